/*
 * Sets up the batch entry grid for stock postings on top of BatchEntryForm and adds a second grid
 * with stock figures. ColExit checks and completes the current Tb_StapelA row column by column,
 * and ColHint supplies the prompts. An article gets into the row in two ways, typed and checked in
 * ColExit or picked with F4 in eventFilter, and both end in SetHauptartikel. The options, the
 * article search and the position details come from outside and are tested before use.
 */
#include "stock/ui/TFrm_LagerStapel.h"

#include "stock/BatchRows.h"
#include "stock/BatchTables.h"
#include "stock/TDMLAGERST.h"
#include "stock/ui/StockGrids.h"

#include "core/app/Prompts.h"
#include "core/db/DataSetModel.h"
#include "core/db/Field.h"
#include "core/ui/DBGrid.h"
#include "core/ui/PickListDelegate.h"
#include "core/ui/UiServices.h"

#include <QAction>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace kh {

TFrm_LagerStapel::TFrm_LagerStapel(TDMLAGERST& module, QWidget* parent)
    : BatchEntryForm(module, StockBatchPrefix, QStringLiteral("Lagerbuchungen Artikel"), parent)
{
    setObjectName(QStringLiteral("Frm_LagerStapel"));
    setWindowTitle(QStringLiteral("Stapelerfassung"));
    // The order is fixed by number elsewhere: ColHint, ColExit, eventFilter, the pick list on 3
    // and the hidden column 12 all count from 0 in this list. Inserting a column means adjusting
    // each of them. Column 12 shows BP_EKPREIS under the title "VK-Preis".
    setColumns({{QStringLiteral("BP_BELEGART"), QStringLiteral("A")},
                {QStringLiteral("BP_HAUPTARTIKEL"), QStringLiteral("Artikel [F4]")},
                {QStringLiteral("BP_PARTIE"), QStringLiteral("Partie")},
                {QStringLiteral("BP_ART"), QStringLiteral("Art")},
                {QStringLiteral("BP_DATUM"), QStringLiteral("Datum")},
                {QStringLiteral("BP_BEZEICHNUNG"), QStringLiteral("Bezeichnung")},
                {QStringLiteral("BP_KTR"), QStringLiteral("Zusatzinfo")},
                {QStringLiteral("BP_KART_ANZAHL"), QStringLiteral("Kolli")},
                {QStringLiteral("BP_ST_KG"), QStringLiteral("St/kg")},
                {QStringLiteral("BP_MENGE"), QStringLiteral("Menge")},
                {QStringLiteral("BP_EINZELPREIS"), QStringLiteral("E.-Preis")},
                {QStringLiteral("BP_MASSE"), QStringLiteral("Gewicht")},
                {QStringLiteral("BP_EKPREIS"), QStringLiteral("VK-Preis")},
                {QStringLiteral("BP_NETTO"), QStringLiteral("Gesamt")}});
    // Starts empty and is filled by setPosArten. The grid is its parent because
    // setItemDelegateForColumn doesn't take ownership.
    ArtPickList = new PickListDelegate(QStringList{}, Grid);
    Grid->setItemDelegateForColumn(3, ArtPickList);
    DBG_Artikel = new DBGrid(Client);
    DBG_Artikel->setObjectName(QStringLiteral("DBG_Artikel"));
    DBG_Artikel->setModel(columnsModel(module.Tb_Artikel, this,
        {{"AR_PREISART", "PA"},          {"AR_STCK_KG", "Stck/kg"},   {"AR_INVENTUR", "INV-Menge"},
         {"AR_KOLLIINV", "INV-Kolli"},   {"AR_BESTAND", "Bestand"},   {"AR_KOLLIBESTAND", "Bestand(Kolli)"},
         {"AR_EKMENGE", "EK-Menge"},     {"AR_KOLLIEK", "EK-Kolli"},  {"AR_EKPREIS", "EK-Preis"},
         {"AR_DEKPREIS", "d.EK-Preis"},  {"AR_VKMENGE", "VK-Menge"},  {"AR_KOLLIVK", "VK-Kolli"},
         {"AR_VKPREIS", "VK-Preis"},     {"AR_KOLLIPREIS", "Kolli-Preis"}}));
    Below->addWidget(DBG_Artikel);
    auto* info = new QAction(QStringLiteral("Positionsinformationen"), Grid);
    Grid->addAction(info);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(info, &QAction::triggered, this, [this] {
        if (ZeigeBelegPosInfo && m_module.Tb_StapelA.Active())
            ZeigeBelegPosInfo(m_module.Tb_StapelA);
    });
}

TFrm_LagerStapel::~TFrm_LagerStapel() = default;

void TFrm_LagerStapel::setPosArten(const QStringList& nameValueLines)
{
    ArtPickList->setEntries(namesOfNameValueLines(nameValueLines));
}

// The column is set once directly and again after each model reset. The option is asked for anew
// each time, and an unset ekOption13 counts as off, which hides the column.
void TFrm_LagerStapel::FormActivate()
{
    // The sales price column only under purchase option 13, also after the
    // grid is rebuilt for an opened batch.
    const auto vkPreis = [this] { Grid->setColumnHidden(12, !(ekOption13 && ekOption13())); };
    // Activation can happen repeatedly; without this flag each one would add another connection
    // and the handler would run several times per reset.
    if (!m_vkPreisBound) {
        m_vkPreisBound = true;
        connect(m_model, &QAbstractItemModel::modelReset, this, vkPreis);
    }
    vkPreis();
    BatchEntryForm::FormActivate();
}

QString TFrm_LagerStapel::ColHint(int column) const
{
    switch (column) {
    case 0: return QStringLiteral("Z = Zugang A = AbgangMit [F7] letzten Satz duplizieren");
    case 1: return QStringLiteral("Artikelnummer eingeben oder mit [F4] auswählen");
    case 2: return QStringLiteral("PartieNummer eingeben");
    case 3: return QStringLiteral("Positionsart eingeben");
    default: return {};
    }
}

// Works on the row as the user leaves a column. False means the entry was refused, and a message
// has been shown in the cases handled here; columns without a case are accepted as they are.
bool TFrm_LagerStapel::ColExit(int column)
{
    kh::db::Table& row = m_module.Tb_StapelA;
    switch (column) {
    case 0:
        return directionLeft(row);
    case 1: {
        const QString nr = row.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString().trimmed();
        // The test also moves Hauptartikel to the typed number, and SetHauptartikel below reads
        // from that position. An unset Hauptartikel is answered like an unknown article.
        if (nr.isEmpty() || !Hauptartikel || !Hauptartikel->Locate(QStringLiteral("HA_ARTIKELNUMMER"), nr)) {
            showInformation(nr.isEmpty() ? QStringLiteral("Artikel nicht vorhanden !")
                                         : nr + QStringLiteral(" Artikel nicht vorhanden !"));
            return false;
        }
        m_module.SetHauptartikel(row, *Hauptartikel, &m_module.Tb_HAPartie);
        // Goes on to "Art", passing over the lot in column 2.
        jumpTo(3);
        return true;
    }
    case 7:
        // Runs before the check for zero, so the row has already been worked through when an entry
        // of 0 is refused.
        stockKolliLeft(row);
        if (row.FieldByName(QStringLiteral("BP_KART_ANZAHL")).asFloat() == 0) {
            showInformation(QStringLiteral("Bitte Kollianzahl eingeben !"));
            return false;
        }
        return true;
    case 8: stockKolliLeft(row); return true;
    case 9: stockMengeLeft(row); return true;
    // An unset vkOption25 is passed as false.
    case 11: stockGewichtLeft(row, vkOption25 && vkOption25()); return true;
    default: return true;
    }
}

// Takes F4 only in the article column and only when both the search and Hauptartikel are set;
// other events go to the base class.
bool TFrm_LagerStapel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4 &&
        Grid->currentIndex().column() == 1 && SucheHauptArtikel && Hauptartikel) {
        runTagged(QStringLiteral("LBU-(24) "), [&] {
            kh::db::Table& row = m_module.Tb_StapelA;
            // The search sets this when a lot was chosen. It decides whether SetHauptartikel gets
            // the lot table, whereas a typed number in ColExit always passes it.
            bool lot = false;
            if (!SucheHauptArtikel(row.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString(), lot))
                return;
            // The row must be in edit state before SetHauptartikel writes to it. This comes after
            // the search, so a cancelled one leaves the row untouched.
            if (!row.isEditing())
                row.Edit();
            m_module.SetHauptartikel(row, *Hauptartikel, lot ? &m_module.Tb_HAPartie : nullptr);
        });
        // The key counts as handled even when the search was cancelled, so the grid doesn't act on
        // F4 as well.
        return true;
    }
    return BatchEntryForm::eventFilter(watched, event);
}

} // namespace kh
