/*
 * Takes deposit movements of customers and suppliers into the batch table Tb_StapelP, on top of
 * the grid handling of BatchEntryForm. An address or a deposit can be typed, which ColExit checks,
 * or picked with F4, which eventFilter sends to f4Address or f4Deposit. Both ways look for the
 * address in Kunden or Lieferanten according to BP_POSNR of the row, and take a deposit over
 * through SetPfand. Columns are addressed by position, so the order set in the constructor binds
 * the other methods.
 */
#include "stock/ui/TFrm_PfandStapel.h"

#include "stock/BatchRows.h"
#include "stock/BatchTables.h"
#include "stock/TDMLAGERST.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/UiServices.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kh {

TFrm_PfandStapel::TFrm_PfandStapel(TDMLAGERST& module, QWidget* parent)
    : BatchEntryForm(module, DepositBatchPrefix, QStringLiteral("Lagenbuchungen Pfand"), parent)
{
    setObjectName(QStringLiteral("Frm_PfandStapel"));
    setWindowTitle(QStringLiteral("Stapelerfassung Pfand"));
    auto* box = new QGroupBox(QStringLiteral("Erfassungsart"), Client);
    auto* boxLayout = new QVBoxLayout(box);
    RG_Pfandart = new QButtonGroup(this);
    // The ids follow the order of the texts, 0 for Kundenpfand and 1 for Lieferantenpfand;
    // RG_PfandartClick stores them as Erfassungsart.
    int id = 0;
    for (const char* text : {"Kundenpfand", "Lieferantenpfand"}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), box);
        RG_Pfandart->addButton(b, id++);
        boxLayout->addWidget(b);
    }
    RG_Pfandart->button(0)->setChecked(true);
    connect(RG_Pfandart, &QButtonGroup::idClicked, this, &TFrm_PfandStapel::RG_PfandartClick);
    Side->insertWidget(0, box);
    DBG_Pfand = new DBGrid(Client);
    DBG_Pfand->setModel(columnsModel(module.Qy_Pfand, this,
                              {{"PF_NUMMER", "Nr."}, {"PF_BEZEICHNUNG", "Bezeichnung"}, {"SALDO", "Saldo"}}));
    Side->addWidget(DBG_Pfand);
    // ColHint, ColExit and eventFilter use the positions in this list: 0 is the kind, 2 the
    // address, 3 the deposit and 5 the count. Moving or inserting a column means changing the
    // numbers there.
    setColumns({{QStringLiteral("BP_BELEGART"), QStringLiteral("A")},
                {QStringLiteral("BP_DATUM"), QStringLiteral("Datum")},
                {QStringLiteral("BP_ADRESSNR"), QStringLiteral("AdressNr [F4]")},
                {QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("Pfand [F4]")},
                {QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
                {QStringLiteral("BP_KART_ANZAHL"), QStringLiteral("Anzahl ")},
                {QStringLiteral("BP_EINZELPREIS"), QStringLiteral("E.-Preis")},
                {QStringLiteral("BP_NETTO"), QStringLiteral("Gesamt")}});
    LB_Name = new QLabel(Client);
    Below->addWidget(LB_Name);
    DBG_AdrArt = new DBGrid(Client);
    DBG_AdrArt->setModel(columnsModel(module.Qy_AdrArt, this,
                               {{"AA_ADRNR", "Adresse"}, {"AA_HARTNR", "Pfand"}, {"PF_BEZEICHNUNG", "Bezeichnung"},
                                {"AA_VJDATUM", "VT-Datum"}, {"AA_VORJAHR", "Vortrag"}, {"AA_EKMENGE", "EK-Menge"},
                                {"AA_VKMENGE", "VK-Menge"}, {"AA_BESTAND", "Bestand"}}));
    Below->addWidget(DBG_AdrArt);
    // setChecked does not emit idClicked, so the module is told the starting kind here.
    RG_PfandartClick(0);
}

TFrm_PfandStapel::~TFrm_PfandStapel() = default;

// Changes the module's setting only; the address of a row already entered is still looked up by
// the row's own BP_POSNR.
void TFrm_PfandStapel::RG_PfandartClick(int index) { m_module.Erfassungsart = index; }

QString TFrm_PfandStapel::ColHint(int column) const
{
    switch (column) {
    case 0: return QStringLiteral("Z = Zugang A = Abgang");
    case 2: return QStringLiteral("Adressnummer eingeben oder mit [F4] auswählen");
    case 3: return QStringLiteral("Pfandnummer eingeben oder mit [F4] auswählen");
    default: return {};
    }
}

bool TFrm_PfandStapel::ColExit(int column)
{
    kh::db::Table& row = m_module.Tb_StapelP;
    switch (column) {
    case 0:
        return directionLeft(row);
    case 2: {
        // The row's own entry kind decides where its address lives.
        const bool liefer = row.FieldByName(QStringLiteral("BP_POSNR")).asInteger() == 1;
        // With BP_POSNR 1 the number is sought in Lieferanten by LI_NUMMER, with another value in
        // Kunden by KD_NUMMER. A dataset that was not set gives the same message as an unknown
        // number.
        kh::db::DataSet* t = liefer ? Lieferanten : Kunden;
        const qint64 nr = row.FieldByName(QStringLiteral("BP_ADRESSNR")).asInteger();
        if (!t || !t->Locate(liefer ? QStringLiteral("LI_NUMMER") : QStringLiteral("KD_NUMMER"), nr)) {
            showInformation(QStringLiteral("Adressnummer nicht gefunden !"));
            return false;
        }
        if (LB_Name)
            LB_Name->setText(t->FieldByName(liefer ? QStringLiteral("LI_NAME1") : QStringLiteral("KD_NAME1")).asString());
        jumpTo(3);
        return true;
    }
    case 3: {
        // An empty text is refused before the lookup, because toLongLong would turn it into 0 and
        // number 0 would be sought. Blanks around a number are dropped, so 12 typed with spaces is
        // still sought as 12.
        const QString nr = row.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed();
        if (!Pfandarten || nr.isEmpty() || !Pfandarten->Locate(QStringLiteral("PF_NUMMER"), nr.toLongLong())) {
            showInformation(QStringLiteral("Pfand nicht vorhanden !"));
            return false;
        }
        // Works from the record Locate has just found, so it has to come after it. The jump then
        // passes the description in 4 and goes to the count in 5.
        m_module.SetPfand(row, *Pfandarten);
        jumpTo(5);
        return true;
    }
    default:
        return true;
    }
}

void TFrm_PfandStapel::f4Address()
{
    kh::db::Table& row = m_module.Tb_StapelP;
    const bool liefer = row.Active() && row.FieldByName(QStringLiteral("BP_POSNR")).asInteger() == 1;
    const auto& suche = liefer ? SucheLiefer : SucheKunden;
    kh::db::DataSet* t = liefer ? Lieferanten : Kunden;
    // The search gets the row's present number and, when it returns true, has to leave t on the
    // chosen address, since the lines below read from that record.
    if (!suche || !t || !suche(row.FieldByName(QStringLiteral("BP_ADRESSNR")).asString()))
        return;
    if (!t->FieldByName(liefer ? QStringLiteral("LI_ADRART") : QStringLiteral("KD_ADRART")).asBoolean()) {
        showInformation(liefer ? QStringLiteral("Für den Lieferanten sollen keine Pfandbestände geführt werden !")
                               : QStringLiteral("Für den Kunden sollen keine Pfandbestände geführt werden !"));
        return;
    }
    // Edit mode is entered only after the choice has been accepted, so a cancelled or refused
    // search leaves the row as it was.
    if (!row.isEditing())
        row.Edit();
    row.FieldByName(QStringLiteral("BP_ADRESSNR"))
        .setValue(t->FieldByName(liefer ? QStringLiteral("LI_NUMMER") : QStringLiteral("KD_NUMMER")).value());
}

void TFrm_PfandStapel::f4Deposit()
{
    kh::db::Table& row = m_module.Tb_StapelP;
    if (!SuchePfandkiste || !Pfandarten || !SuchePfandkiste())
        return;
    // Both flags have to be set; a deposit kind with just one of them is refused.
    if (!Pfandarten->FieldByName(QStringLiteral("PF_PFANDOK")).asBoolean() ||
        !Pfandarten->FieldByName(QStringLiteral("PF_ADRART")).asBoolean()) {
        showInformation(QStringLiteral("Für diese Pfandart sollen keine Bestände geführt werden !"));
        return;
    }
    if (!row.isEditing())
        row.Edit();
    m_module.SetPfand(row, *Pfandarten);
}

bool TFrm_PfandStapel::eventFilter(QObject* watched, QEvent* event)
{
    // F4 in column 2 or 3 is used up here even when the search ends without a choice. Other keys,
    // other columns and a closed table go on to the base class.
    if (watched == Grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 &&
        m_module.Tb_StapelP.Active()) {
        const int column = Grid->currentIndex().column();
        if (column == 2 || column == 3) {
            runTagged(QStringLiteral("LBU-(24) "), [&] { column == 2 ? f4Address() : f4Deposit(); });
            return true;
        }
    }
    return BatchEntryForm::eventFilter(watched, event);
}

} // namespace kh
