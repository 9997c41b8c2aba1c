/*
 * Shows one lot in bound controls, with the line it belongs to when the caller hands lines in, and
 * lets it be edited, deleted or created. The constructor builds the controls from the column
 * tables, binds them to the caller's datasets and registers them in Felder by column name.
 * hatPartie decides whether there is a lot, and panelAnpassen turns that into an enabled lot panel
 * or an offered BB_NeuePartie; it runs at activation and again after NeuePartieClick. Both
 * datasets stay the caller's and have to outlive the dialog.
 */
#include "stock/ui/TFrm_Partie.h"

#include "core/app/TDM_DB.h"
#include "core/db/DataSet.h"
#include "core/ui/DBNavigator.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

namespace {

// One control: feld is the column it is bound to and its key in Felder, text its label. The order
// in the tables below is the order on screen.
struct FeldText
{
    const char* feld;
    const char* text;
};

// Read-only figures of the lot, two columns of label and value.
const FeldText kPartieWerte[] = {
    {"PA_NUMMER", "Partie-Nr."}, {"PA_POSNR", "Pos.-Nr."},       {"PA_EKBELEG", "EK-Beleg"},
    {"PA_LIEFER", "Lieferant"},  {"PA_EKMENGE", "EK-Menge"},     {"PA_EKKOLLI", "EK-Kolli"},
    {"PA_EKWERT", "EK-Wert"},    {"PA_EKPREIS", "EK-Preis"},     {"PA_EKKALK", "kalk.EK"},
    {"PA_ST_KG", "St/Kg"},       {"PA_VKMENGE", "VK-Menge"},     {"PA_VKKOLLI", "VK-Kolli"},
    {"PA_VKWERT", "VK-Wert"},    {"PA_VKPREIS", "VK-Preis"},     {"PA_BESTAND", "Bestand-Menge"},
    {"PA_KOLLI", "Bestand-Kolli"}, {"PA_ERLOES", "Erlöswert"},   {"PA_ERLPROZ", "Erlöswert %"},
};
const FeldText kPartieTexte[] = {{"PA_TEXT", "Text"}, {"PA_EAN", "EAN-Code"}};
const FeldText kPartieDaten[] = {{"PA_MHD", "MHD"}, {"PA_HERSTDAT", "Herst-Datum"}, {"PA_VERWDAT", "Verw-Datum"}};
const FeldText kZeile[] = {
    {"BP_HAUPTARTIKEL", "Artikel"}, {"BP_BEZEICHNUNG", "Bezeichnung"}, {"BP_KART_ANZAHL", "Kolli"},
    {"BP_ST_KG", "Stck/kg"},        {"BP_MENGE", "Menge"},             {"BP_EINZELPREIS", "Einzelpreis"},
    {"BP_PARTIE", "Partie-Nr"},
};

// Runs a step of the window: a cancelled step says nothing, other errors
// reach the application's error handler.
template<class F>
void schritt(F&& f)
{
    // The catch sits inside the callback, so an Abort ends the step before runTagged sees it.
    runTagged(QString(), [&] {
        try {
            f();
        } catch (const kh::db::Abort&) {
        }
    });
}

} // namespace

TFrm_Partie::TFrm_Partie(kh::db::DataSet& partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung,
                         QWidget* parent)
    : TFrm_Standard(parent)
    , m_partie(partie)
    , m_zeilen(zeilen)
    , m_umgebung(std::move(umgebung))
{
    setObjectName(QStringLiteral("Frm_Partie"));
    setWindowTitle(QStringLiteral("Aktuelle Partie"));
    DesignWidth = 620;
    DesignHeight = 475;

    // Top panel: status, "Neue Partie", the navigator on the lot.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 4);
    LB_Status = new QLabel(QStringLiteral("***"), Panel1);
    LB_Status->setObjectName(QStringLiteral("LB_Status"));
    LB_Status->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    BB_NeuePartie = new QPushButton(QStringLiteral("Neue Partie"), Panel1);
    BB_NeuePartie->setObjectName(QStringLiteral("BB_NeuePartie"));
    BB_NeuePartie->setVisible(false);
    DBNavigator1 = new DBNavigator(Panel1, DBNavigator::Buttons(DBNavigator::Delete | DBNavigator::Edit | DBNavigator::Post
                                                                | DBNavigator::Cancel | DBNavigator::Refresh));
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    top->addWidget(LB_Status);
    top->addWidget(BB_NeuePartie);
    top->addWidget(DBNavigator1);
    top->addStretch();
    // An existing layout has to be a QBoxLayout, since the static_cast does not check it. The new
    // row goes in front of what is already there.
    if (auto* panelLayout = Panel1->layout())
        static_cast<QBoxLayout*>(panelLayout)->insertLayout(0, top);
    else
        Panel1->setLayout(top);

    auto* client = new QVBoxLayout(Client);
    client->setContentsMargins(6, 6, 6, 6);

    // Lot panel.
    PN_Partie = new QFrame(Client);
    PN_Partie->setObjectName(QStringLiteral("PN_Partie"));
    auto* grid = new QGridLayout(PN_Partie);
    m_partieBinder = new DataBinder(m_partie, this);
    int row = 0;
    int col = 0;
    // Puts a label and its control at row and col and moves on. col switches between 0 and 2,
    // giving two pairs in a row; a wide control spans columns 1 to 3 and ends the row. The first
    // figure thus sits in columns 0 and 1 of row 0, the second in 2 and 3, the third in row 1.
    const auto place = [&](const char* text, QWidget* w, bool wide = false) {
        grid->addWidget(new QLabel(QString::fromUtf8(text), PN_Partie), row, col);
        grid->addWidget(w, row, col + 1, 1, wide ? 3 : 1);
        if (wide || col == 2) {
            col = 0;
            ++row;
        } else {
            col = 2;
        }
    };
    for (const FeldText& f : kPartieWerte) {
        auto* e = new QLineEdit(PN_Partie);
        e->setObjectName(QStringLiteral("DBE_") + QLatin1String(f.feld));
        e->setReadOnly(true);
        m_partieBinder->bind(e, QLatin1String(f.feld));
        Felder.insert(QLatin1String(f.feld), e);
        place(f.text, e);
    }
    // The 18 figures fill rows 0 to 8 and end with col at 0. With an odd number the last row would
    // be half full, and a wide field started at col 2 would run past the grid's four columns.
    if (col != 0) {
        col = 0;
        ++row;
    }
    for (const FeldText& f : kPartieTexte) {
        auto* e = new QLineEdit(PN_Partie);
        e->setObjectName(QStringLiteral("DBE_") + QLatin1String(f.feld));
        m_partieBinder->bind(e, QLatin1String(f.feld));
        Felder.insert(QLatin1String(f.feld), e);
        place(f.text, e, true);
    }
    for (const FeldText& f : kPartieDaten) {
        auto* d = new QDateEdit(PN_Partie);
        d->setObjectName(QStringLiteral("DBE_") + QLatin1String(f.feld));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        m_partieBinder->bind(d, QLatin1String(f.feld));
        Felder.insert(QLatin1String(f.feld), d);
        place(f.text, d);
    }
    auto* erledigt = new QCheckBox(QStringLiteral("abgerechnet"), PN_Partie);
    erledigt->setObjectName(QStringLiteral("DBC_PA_ERLEDIGT"));
    m_partieBinder->bind(erledigt, QStringLiteral("PA_ERLEDIGT"));
    Felder.insert(QStringLiteral("PA_ERLEDIGT"), erledigt);
    // The two texts took rows 9 and 10 and the first two dates row 11; the third date leaves row
    // 12 half full with row still at 12, hence row + 1.
    grid->addWidget(erledigt, row + 1, 1);
    client->addWidget(PN_Partie);

    // Line panel with the line box.
    PN_Position = new QFrame(Client);
    PN_Position->setObjectName(QStringLiteral("PN_Position"));
    auto* posLayout = new QVBoxLayout(PN_Position);
    posLayout->setContentsMargins(0, 0, 0, 0);
    GB_Position = new QGroupBox(PN_Position);
    GB_Position->setObjectName(QStringLiteral("GB_Position"));
    auto* posGrid = new QGridLayout(GB_Position);
    posLayout->addWidget(GB_Position);
    client->addWidget(PN_Position);
    client->addStretch();

    // Without lines there is no second binder and Felder holds no BP_ entries, so a lookup such as
    // BP_MENGE has to allow for a missing control.
    if (m_zeilen) {
        m_zeilenBinder = new DataBinder(*m_zeilen, this);
        int i = 0;
        for (const FeldText& f : kZeile) {
            auto* e = new QLineEdit(GB_Position);
            e->setObjectName(QStringLiteral("DBE_") + QLatin1String(f.feld));
            const QString feld = QLatin1String(f.feld);
            e->setReadOnly(feld == u"BP_HAUPTARTIKEL" || feld == u"BP_BEZEICHNUNG");
            m_zeilenBinder->bind(e, feld);
            Felder.insert(feld, e);
            posGrid->addWidget(new QLabel(QString::fromUtf8(f.text), GB_Position), 0, i);
            posGrid->addWidget(e, 1, i);
            ++i;
        }
    } else {
        GB_Position->setVisible(false);
        PN_Position->setFixedHeight(0);
        LB_Status->setText(QStringLiteral("keine Partie angelegt !"));
    }

    DBNavigator1->setDataSet(&m_partie);
    // Deleting a lot needs right 8; without it the delete does not happen.
    DBNavigator1->beforeAction = [this](DBNavigator::Button b) {
        if (b != DBNavigator::Delete)
            return true;
        // The caller's check comes first when there is one. Without it DM_DB decides, and with no
        // DM_DB the delete is refused.
        if (m_umgebung.recht)
            return m_umgebung.recht(8);
        return DM_DB && DM_DB->CheckUserRecht(8);
    };
    connect(BB_NeuePartie, &QPushButton::clicked, this, [this] { NeuePartieClick(); });
}

TFrm_Partie::~TFrm_Partie()
{
    // The binders and the navigator let go of the caller's datasets first.
    DBNavigator1->setDataSet(nullptr);
}

bool TFrm_Partie::hatPartie() const
{
    if (!m_partie.Active())
        return false;
    // Comes before the tests for empty and for the number, so a record being edited counts as a
    // lot even with PA_NUMMER at 0.
    if (m_partie.isEditing())
        return true;
    if (m_partie.IsEmpty())
        return false;
    // Outside editing, a record with PA_NUMMER 0 counts as no lot, one with 12 does.
    return m_partie.FieldByName(QStringLiteral("PA_NUMMER")).asInteger() != 0;
}

void TFrm_Partie::panelAnpassen()
{
    const bool da = hatPartie();
    PN_Partie->setEnabled(da);
    BB_NeuePartie->setVisible(!da && bool(m_umgebung.neuePartie));
}

void TFrm_Partie::FormActivate()
{
    TFrm_Standard::FormActivate();
    schritt([this] { panelAnpassen(); });
}

void TFrm_Partie::NeuePartieClick()
{
    if (!m_umgebung.neuePartie)
        return;
    schritt([this] {
        PN_Partie->setEnabled(true);
        m_umgebung.neuePartie();
    });
    // A step of its own, so it also runs after the callback was cancelled: the panel enabled above
    // is then disabled again if there is still no lot.
    schritt([this] {
        m_partieBinder->refresh();
        panelAnpassen();
    });
}

int ShowPartie(kh::db::DataSet* partie, kh::db::DataSet* zeilen, PartieDialogUmgebung umgebung)
{
    // 0 is also the value of QDialog::Rejected, so a missing dataset looks like a dismissed dialog
    // to the caller.
    if (!partie)
        return 0;
    TFrm_Partie form(*partie, zeilen, std::move(umgebung), applicationMainWindow());
    return form.exec();
}

} // namespace kh
