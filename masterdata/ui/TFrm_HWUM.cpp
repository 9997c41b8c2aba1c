/*
 * Builds the window that switches the home currency and ties it to m_umstellung, which does the
 * actual work. The constructor creates the widgets and installs callbacks through which the run
 * writes its log, shows the chosen currency and locks the start button. The first activation while
 * visible calls Aktivieren and fills the fields of the current currency. After that a double click
 * in the grid takes over a currency, and the start button passes on the two options and starts the
 * run. FormClose closes m_umstellung before the base class closes the form.
 */
#include "masterdata/ui/TFrm_HWUM.h"

#include "masterdata/TDMSTAMM.h"

#include "core/db/DataSetModel.h"
#include "core/ui/DBGrid.h"
#include "core/ui/GridCursor.h"
#include "core/ui/UiServices.h"

#include <array>
#include <utility>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kh {

namespace {

// The line edit is created without a parent; addRow hands it to the widget that owns the form
// layout.
QLineEdit* anzeige(QFormLayout* form, const QString& titel, const QString& name)
{
    auto* e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    form->addRow(titel, e);
    return e;
}

// A group of four read-only fields showing one currency: number, name,
// short name and factor, named ED_<prefix>Nummer and so on.
QGroupBox* waehrungsGruppe(QWidget* parent, const QString& titel, const QString& name, const QString& praefix,
                           std::array<QLineEdit**, 4> felder)
{
    auto* gruppe = new QGroupBox(titel, parent);
    gruppe->setObjectName(name);
    auto* form = new QFormLayout(gruppe);
    // Each pair holds the visible caption and the ending of the object name. They are kept apart
    // because the caption may contain an umlaut: with the prefix "Alt" the third row is labelled
    // "Kürzel", but its field is named ED_AltKuerzel.
    const std::array<std::pair<const char*, const char*>, 4> zeilen{
        {{"Nummer", "Nummer"}, {"Bezeichnung", "Bezeichnung"}, {"Kürzel", "Kuerzel"}, {"Wechselkurs", "Kurs"}}};
    // felder holds the addresses of the form's member pointers, which are filled here. The caller
    // has to pass them in the order of zeilen, or a value would appear under the wrong caption.
    for (size_t i = 0; i < zeilen.size(); ++i)
        *felder[i] = anzeige(form, QString::fromUtf8(zeilen[i].first),
                             QStringLiteral("ED_") + praefix + QLatin1String(zeilen[i].second));
    return gruppe;
}

// Twelve significant digits without trailing zeros: 1.95583 stays "1.95583" and 1.0 becomes "1".
// QString::number ignores the locale, so the separator is a point.
QString kursText(double faktor)
{
    return QString::number(faktor, 'g', 12);
}

} // namespace

TFrm_HWUM::TFrm_HWUM(TDMSTAMM& stamm, TDMBASIS& basis, QWidget* parent)
    : TFrm_Standard(parent)
    , m_stamm(stamm)
    , m_umstellung(stamm, basis)
{
    runTagged(QStringLiteral("HWU-(1) "), [this] {
        setObjectName(QStringLiteral("Frm_HWUM"));
        setWindowTitle(QStringLiteral("Hauswährung umstellen"));
        DesignHeight = 500;
        DesignWidth = 690;

        // ---- left: memo, current home currency, the two options ----------------
        Memo1 = new QPlainTextEdit(Client);
        Memo1->setObjectName(QStringLiteral("Memo1"));
        Memo1->setReadOnly(true);
        Memo1->setPlainText(hwumHinweise().join(u'\n'));

        auto* alt = waehrungsGruppe(Client, QStringLiteral("Aktuelle Hauswährung"), QStringLiteral("GB_Aktuell"),
                                    QStringLiteral("Alt"), {&ED_AltNummer, &ED_AltBezeichnung, &ED_AltKuerzel, &ED_AltKurs});

        CB_Kunden = new QCheckBox(QStringLiteral("Kunden mit Ursprungshauswährung auch umsetzen"), Client);
        CB_Kunden->setObjectName(QStringLiteral("CB_Kunden"));
        CB_Lieferanten = new QCheckBox(QStringLiteral("Lieferanten  mit Ursprungshauswährung auch umsetzen"), Client);
        CB_Lieferanten->setObjectName(QStringLiteral("CB_Lieferanten"));

        auto* links = new QVBoxLayout;
        links->addWidget(Memo1, 1);
        links->addWidget(alt);
        links->addWidget(CB_Kunden);
        links->addWidget(CB_Lieferanten);

        // ---- right: the currencies and the chosen one -------------------------------
        auto* waehlen = new QLabel(QStringLiteral("Wählen Sie die neue Hauswährung aus !"), Client);
        DBG_Waehrung = new DBGrid(Client);
        DBG_Waehrung->setObjectName(QStringLiteral("DBG_Waehrung"));
        DBG_Waehrung->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBG_Waehrung->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* model = new kh::db::DataSetModel(m_stamm.TB_Waehrung, DBG_Waehrung);
        model->setReadOnly(true);
        model->setColumns({QStringLiteral("WA_NR"), QStringLiteral("WA_BEZEICHNUNG")});
        model->setColumnTitle(QStringLiteral("WA_NR"), QStringLiteral("Nummer"));
        model->setColumnTitle(QStringLiteral("WA_BEZEICHNUNG"), QStringLiteral("Bezeichnung"));
        DBG_Waehrung->setModel(model);
        // The double-click handler hands no row over, so the grid's row and the cursor of
        // TB_Waehrung have to be coupled here.
        followCursor(DBG_Waehrung, m_stamm.TB_Waehrung);
        connect(DBG_Waehrung, &QAbstractItemView::doubleClicked, this, [this] { WaehrungWaehlen(); });

        auto* neu = waehrungsGruppe(Client, QStringLiteral("Neue Hauswährung"), QStringLiteral("GB_Neu"),
                                    QStringLiteral("Neu"), {&ED_NeuNummer, &ED_NeuBezeichnung, &ED_NeuKuerzel, &ED_NeuKurs});
        CB_NeuEuro = new QCheckBox(QStringLiteral("EURO-Währung"), neu);
        CB_NeuEuro->setObjectName(QStringLiteral("CB_NeuEuro"));
        // The box only displays a value: it lets mouse clicks pass through and takes no focus, yet
        // keeps its normal look instead of being greyed out. setChecked in neueZeigen still works.
        CB_NeuEuro->setAttribute(Qt::WA_TransparentForMouseEvents);
        CB_NeuEuro->setFocusPolicy(Qt::NoFocus);
        // The cast relies on waehrungsGruppe giving its group a QFormLayout; another layout there
        // would break this line.
        static_cast<QFormLayout*>(neu->layout())->addRow(QString(), CB_NeuEuro);

        auto* rechts = new QVBoxLayout;
        rechts->addWidget(waehlen);
        rechts->addWidget(DBG_Waehrung, 1);
        rechts->addWidget(neu);

        // ---- bottom: the status text and the start ------------------------------------
        LB_Status = new QLabel(QStringLiteral("***"), Client);
        LB_Status->setObjectName(QStringLiteral("LB_Status"));
        SB_Start = new QPushButton(QStringLiteral("Hauswährung umstellen"), Client);
        SB_Start->setObjectName(QStringLiteral("SB_Start"));
        connect(SB_Start, &QPushButton::clicked, this, [this] { SB_StartClick(); });

        auto* oben = new QHBoxLayout;
        oben->addLayout(links, 1);
        oben->addLayout(rechts, 1);
        auto* unten = new QHBoxLayout;
        unten->addWidget(LB_Status, 1);
        unten->addWidget(SB_Start);
        auto* layout = new QVBoxLayout(Client);
        layout->addLayout(oben, 1);
        layout->addLayout(unten);

        // The status text follows the log from now on; the instructions leave it at "***".
        connect(Memo1, &QPlainTextEdit::textChanged, this,
                [this] { LB_Status->setText(Memo1->document()->lastBlock().text()); });

        // m_umstellung is a member of this form, so the captured pointer stays valid as long as
        // the callbacks exist. Appending a line fires textChanged, which carries it on to
        // LB_Status; clearing the memo empties the status text in the same way.
        m_umstellung.Protokoll = [this](const QString& line) { Memo1->appendPlainText(line); };
        m_umstellung.ProtokollLeeren = [this] { Memo1->clear(); };
        m_umstellung.NeueWaehrungAnzeigen = [this](const WA_REC& w) { neueZeigen(w); };
        m_umstellung.AmEnde = [this] { SB_Start->setEnabled(false); };
    });
}

void TFrm_HWUM::FormActivate()
{
    TFrm_Standard::FormActivate();
    // An activation before the window is visible does not use up the single pass. m_aktiviert is
    // set before the work starts, so later activations skip it even if Aktivieren returned false.
    if (m_aktiviert || !isVisible())
        return;
    m_aktiviert = true;
    runTagged(QStringLiteral("HWU-(3) "), [this] {
        InitFormular(this);
        if (!m_umstellung.Aktivieren())
            return;
        // AlteWaehrung is dereferenced only after Aktivieren has returned true; keep that order.
        const WA_REC& alt = *m_umstellung.AlteWaehrung;
        ED_AltNummer->setText(QString::number(alt.Nummer));
        ED_AltBezeichnung->setText(alt.Bezeichnung);
        ED_AltKuerzel->setText(alt.Kuerzel);
        ED_AltKurs->setText(kursText(alt.Faktor));
    });
}

void TFrm_HWUM::FormClose()
{
    runTagged(QStringLiteral("HWU-(4) "), [this] { m_umstellung.Schliessen(); });
    TFrm_Standard::FormClose();
}

void TFrm_HWUM::WaehrungWaehlen()
{
    // The fields of the new currency are not filled here. That happens through the callback
    // NeueWaehrungAnzeigen, which leads to neueZeigen.
    runIgnoringErrors([this] { m_umstellung.NeueWaehrungUebernehmen(); });
}

void TFrm_HWUM::SB_StartClick()
{
    // The method is public and can be called without the button, so the disabled button alone
    // would not prevent a second run.
    if (m_umstellung.Gelaufen)
        return;
    // The options are copied at the moment of the start; a box changed afterwards no longer
    // reaches m_umstellung.
    m_umstellung.KundenUmsetzen = CB_Kunden->isChecked();
    m_umstellung.LieferantenUmsetzen = CB_Lieferanten->isChecked();
    runTagged(QString(), [this] { m_umstellung.Starten(); });
}

void TFrm_HWUM::neueZeigen(const WA_REC& w)
{
    ED_NeuNummer->setText(QString::number(w.Nummer));
    ED_NeuBezeichnung->setText(w.Bezeichnung);
    ED_NeuKuerzel->setText(w.Kuerzel);
    ED_NeuKurs->setText(kursText(w.Faktor));
    CB_NeuEuro->setChecked(w.EuroKZ);
}

} // namespace kh
