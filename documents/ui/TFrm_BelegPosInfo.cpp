/*
 * Shows one document line in four groups of controls and lets the clerk correct the fields that
 * belegPosInfoAenderbar releases. The constructor builds the controls from the field tables below
 * and binds them to the caller's dataset, so window and caller work on the same record and the
 * same edit state. Dataset events call back into the window to open or close the stock check box.
 * Ending the dialog through done first settles a pending edit.
 */
#include "documents/ui/TFrm_BelegPosInfo.h"

#include "documents/EntryDialogRules.h"
#include "documents/ui/EntryDialogs.h"

#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {

struct Feld
{
    // Field name in upper case; it is also the key in Felder and, after "DB_", the object name of
    // the control.
    const char* name;
    // Label text, decoded as UTF-8 because of entries such as Kostenträger. An empty label, as for
    // BP_EANCODE, gives a row without a caption.
    const char* label;
};

constexpr Feld kArtikel[] = {
    {"BP_HAUPTARTIKEL", "Artikel-Nr / EAN"}, {"BP_EANCODE", ""},         {"BP_BEZEICHNUNG", "Artikelbezeichnung"},
    {"BP_ARBELEGNUMMER", "Zusatz 1"},        {"BP_ARTIKEL", "Zusatz 2"}, {"BP_PARTIE", "Partie-Nr."},
};
constexpr Feld kMengen[] = {
    {"BP_KART_ANZAHL", "Kolli"},     {"BP_ST_KG", "Stck/Kg"},     {"BP_MENGE", "Menge"},
    {"BP_EINZELPREIS", "Preis"},     {"BP_KOLLIPREIS", "Kollipreis"}, {"BP_LMENGE", "Lagermenge"},
    {"BP_LPREIS", "Lagerpreis"},     {"BP_LWERT", "Lagerwert"},   {"BP_WARENWERT", "Warenwert"},
    {"BP_NETTO", "Gesamt"},          {"BP_ENTSORGUNG", "Entsorgung"}, {"BP_VERGUETUNG", "Verguetung"},
    {"BP_PROVISION", "Provision"},   {"BP_RABATT", "Rabatt"},
};
constexpr Feld kHerkunft[] = {
    {"BP_HANDELSKLASSE", "HKl."},   {"BP_HERKUNFT", "Herkunft"},     {"BP_ULAND", "UrLand"},
    {"BP_VERSLAND", "Vers.Land"},   {"BP_REGION", "Region"},         {"BP_KALIBER", "Kaliber"},
    {"BP_MASSE", "Gewicht"},        {"BP_EKPREIS", "EK-Preis"},      {"BP_FRACHTGR", "Frachgruppe"},
    {"BP_KULTURCODE", "KulturCode"}, {"BP_QUALISTUFE", "Qualistufe"}, {"BP_SOCKELHALLE", "SockelHalle"},
    {"BP_KJEP", "Kolli je Pal."},   {"BP_VKDATUM", "Verkaufsdatum"},
};
constexpr Feld kBuchhaltung[] = {
    {"BP_KST", "Kostenstelle"}, {"BP_KTR", "Kostenträger"}, {"BP_KART", "Kostenart"},
    {"BP_ADRESSNR", "AdressNr"}, {"BP_LAGERART", "Lagerart"}, {"BP_WGR", "WGR"},
    {"BP_PREISART", "Preisart"}, {"BP_LAGFAKT", "Lagerfaktor"},
};

} // namespace

TFrm_BelegPosInfo::TFrm_BelegPosInfo(DataSet& zeilen, QWidget* parent)
    : TFrm_Standard(parent)
    , m_zeilen(zeilen)
{
    setObjectName(QStringLiteral("Frm_BelegPosInfo"));
    setWindowTitle(QStringLiteral("Belegpositionsinformationen"));
    DesignHeight = 520;
    DesignWidth = 860;
    m_binder = new DataBinder(zeilen, this);
    connect(m_binder, &DataBinder::writeFailed, this, [](const QString& m) { reportError(m); });

    // "<- Zurück" and the navigator on the line dataset in the top panel.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    BB_Zurueck = new QPushButton(QStringLiteral("<- Zurück"), Panel1);
    BB_Zurueck->setObjectName(QStringLiteral("BB_Zurueck"));
    BB_Zurueck->setAutoDefault(false);
    connect(BB_Zurueck, &QPushButton::clicked, this, [this] { close(); });
    top->addWidget(BB_Zurueck);
    DBNavigator1 = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Moving | DBNavigator::Edit
                                                                | DBNavigator::Post | DBNavigator::Cancel
                                                                | DBNavigator::Refresh));
    DBNavigator1->setDataSet(&zeilen);
    top->addWidget(DBNavigator1);
    top->addStretch();
    if (auto* panel = qobject_cast<QBoxLayout*>(Panel1->layout()))
        panel->insertLayout(0, top, 1);

    auto* grid = new QGridLayout(Client);
    // Builds one group box and places it at the given row and column of the grid. It returns the
    // form layout so that further rows can be added afterwards, as is done for the check boxes
    // under Buchhaltung.
    auto gruppe = [&](const QString& titel, const auto& felder, int zeile, int spalte) {
        auto* box = new QGroupBox(titel, Client);
        auto* form = new QFormLayout(box);
        for (const Feld& f : felder) {
            const QString name = QLatin1String(f.name);
            // A control is read-only for two separate reasons: the rules do not release the field,
            // or this dataset does not have it. In the second case the line edit stays unbound and
            // empty, so the form keeps the same rows whatever fields the dataset has.
            const bool nurLesen = !belegPosInfoAenderbar(name) || !zeilen.FindField(name);
            QWidget* w = nullptr;
            if (name == u"BP_VKDATUM" && zeilen.FindField(name)) {
                auto* d = new QDateEdit(box);
                d->setCalendarPopup(true);
                d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
                m_binder->bind(d, name);
                w = d;
            } else {
                auto* e = new QLineEdit(box);
                if (zeilen.FindField(name))
                    m_binder->bind(e, name);
                e->setReadOnly(nurLesen);
                w = e;
            }
            // Without a focus policy the tab order passes over read-only controls. Only the others
            // get the event filter, as only they can gain the focus that it colours.
            if (nurLesen)
                w->setFocusPolicy(Qt::NoFocus);
            else
                w->installEventFilter(this);
            w->setObjectName(QStringLiteral("DB_") + name);
            Felder.insert(name, w);
            form->addRow(QString::fromUtf8(f.label), w);
        }
        grid->addWidget(box, zeile, spalte);
        return form;
    };
    gruppe(QStringLiteral("Artikel"), kArtikel, 0, 0);
    gruppe(QStringLiteral("Mengen und Preise"), kMengen, 1, 0);
    gruppe(QStringLiteral("Herkunft und Qualität"), kHerkunft, 0, 1);
    QFormLayout* buchhaltung = gruppe(QStringLiteral("Buchhaltung"), kBuchhaltung, 1, 1);

    CB_EZOK = new QCheckBox(QStringLiteral("EZ OK"), Client);
    CB_EZOK->setObjectName(QStringLiteral("DB_BP_EZOK"));
    CB_Lager = new QCheckBox(QStringLiteral("Lager"), Client);
    CB_Lager->setObjectName(QStringLiteral("DB_BP_LAGER"));
    for (auto [box, feld] : {std::pair{CB_EZOK, "BP_EZOK"}, std::pair{CB_Lager, "BP_LAGER"}}) {
        if (zeilen.FindField(QLatin1String(feld)))
            m_binder->bind(box, QLatin1String(feld));
        Felder.insert(QLatin1String(feld), box);
        buchhaltung->addRow(QString(), box);
    }
    // A stock-effective line stays stock-effective: the flag only goes on,
    // so the box is closed while the stored line has it.
    zeilen.addListener(this);
    // The listener hears only later events, so the first state is set by hand.
    LagerKzFreigeben();
}

// Decides from the stored value of BP_LAGER, which is read only in Browse state; during an edit
// the field may already hold the clerk's new tick. Example: stored false, the clerk ticks the box,
// the dataset is now editing, and the early return leaves the box open so that the tick can be
// taken back before the post.
void TFrm_BelegPosInfo::LagerKzFreigeben()
{
    bool gespeichert = false;
    if (m_zeilen.Active() && m_zeilen.State() == DataSetState::Browse && m_zeilen.FindField(QStringLiteral("BP_LAGER")))
        gespeichert = m_zeilen.FieldByName(QStringLiteral("BP_LAGER")).asBoolean();
    else if (m_zeilen.isEditing())
        return;   // keeps what the stored line allowed
    CB_Lager->setEnabled(lagerKzAenderungErlaubt(gespeichert, false));
}

void TFrm_BelegPosInfo::dataSetEvent(DataSet&, kh::db::DataSetEvent, const kh::db::Field*)
{
    LagerKzFreigeben();
}

TFrm_BelegPosInfo::~TFrm_BelegPosInfo()
{
    // Listening ends before the members go, since a later event would reach CB_Lager of a
    // half-destroyed window. The dataset is the caller's and lives on.
    stopListening();
    if (DBNavigator1)
        DBNavigator1->setDataSet(nullptr);
}

bool TFrm_BelegPosInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* w = qobject_cast<QWidget*>(watched)) {
        if (event->type() == QEvent::FocusIn)
            SetEnterColor(w);
        else if (event->type() == QEvent::FocusOut)
            SetExitColor(w);
    }
    return TFrm_Standard::eventFilter(watched, event);
}

bool TFrm_BelegPosInfo::AenderungenSichern()
{
    if (!m_zeilen.Active() || !m_zeilen.isEditing())
        return true;
    if (!m_zeilen.Modified()) {
        // An edit without a change asks nothing and holds no lock.
        m_zeilen.Cancel();
        return true;
    }
    if (!askYesNo(QStringLiteral("Änderungen speichern ?"))) {
        m_zeilen.Cancel();
        return true;
    }
    // The result of runTagged is the answer, so a failed post reaches done as false.
    return runTagged(QStringLiteral("BPI-(1) "), [this] { m_zeilen.Post(); });
}

void TFrm_BelegPosInfo::done(int result)
{
    // Returning without the base call keeps the dialog running.
    if (!AenderungenSichern())
        return;
    TFrm_Standard::done(result);
}

void ZeigeBelegPosInfo(DataSet& zeilen)
{
    // The window lives on the stack and exec blocks until the dialog has ended, so its reference
    // to zeilen is used only while the caller waits.
    TFrm_BelegPosInfo fenster(zeilen, applicationMainWindow());
    fenster.exec();
}

} // namespace kh
