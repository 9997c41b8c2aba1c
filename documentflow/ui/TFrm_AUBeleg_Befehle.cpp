// The order window's commands: discounts, printing and the line pop-up menu,
// the payment terms, and whether the lines page may be left.
#include "documentflow/ui/TFrm_AUBeleg.h"

#include "documentflow/OrderPaymentTerms.h"
#include "documentflow/TDMAUFTRAG.h"
#include "documentflow/ui/OrderLinesModel.h"
#include "documentflow/ui/OrderInfoPages.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/SalesEntryRules.h"
#include "documents/ui/LfdNrGrid.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/ui/DataBinder.h"
#include "core/ui/UiServices.h"

#include <QLineEdit>

#include <QAction>
#include <QHeaderView>
#include <QTableView>

namespace kh {

namespace {

// Returns a reference to the field itself, so `setValue` on the result writes into the dataset's
// current row.
kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

} // namespace

// The four rates are read before the dialog opens, because the dialog edits the header in place
// and `RabatteUebernehmen` is handed the values from before the change.
void TFrm_AUBeleg::RabattClick()
{
    kh::db::DataSet& be = m_module.Tb_Beleg;
    const double rabatt = f(be, "BE_RABATT").asFloat(), provision = f(be, "BE_PROVISION").asFloat(),
                 entsorgung = f(be, "BE_ENTSORGUNG").asFloat(), verguetung = f(be, "BE_VERGUETUNG").asFloat();
    // A header already being edited or inserted keeps its state; only one at rest is put into edit
    // mode.
    if (!be.isEditing())
        be.Edit();
    // A missing dialog counts as a declined one: the edit is cancelled and nothing is passed on.
    if (!m_services.rabattDialog || !m_services.rabattDialog(be)) {
        be.Cancel();
        return;
    }
    if (!be.Modified())
        return;
    if (!askYesNo(QStringLiteral("Wollen Sie die Werte ändern ?")))
        return;
    m_module.RabatteUebernehmen(rabatt, provision, entsorgung, verguetung);
}

void TFrm_AUBeleg::Bt_DruckenClick()
{
    if (m_module.Tb_BelegPos.IsEmpty()) {
        showInformation(QStringLiteral("keine Auftragspositionen vorhanden !"));
        return;
    }
    if (m_services.drucken)
        m_services.drucken();
}

void TFrm_AUBeleg::Neuberechnen1Click()
{
    kh::db::DataSet& be = m_module.Tb_Beleg;
    if (!be.Active() || be.IsEmpty())
        return;
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    // Settles the line dataset before the position is read, so the number remembered is that of a
    // line at rest.
    bp.CheckBrowseMode();
    // With no lines the variant stays invalid, which skips the `Locate` after the recalculation.
    const QVariant posnr = bp.IsEmpty() ? QVariant() : bp.FieldByName(QStringLiteral("BP_POSNR")).value();
    UpdateBelegWerte(1, be, bp);
    // Posting the header re-reads its lines; the user stays on the line he was on.
    if (posnr.isValid() && bp.Active())
        bp.Locate(QStringLiteral("BP_POSNR"), posnr);
}

void TFrm_AUBeleg::Positionsinfo1Click()
{
    if (m_services.positionsInfo && m_module.Tb_BelegPos.Active() && !m_module.Tb_BelegPos.IsEmpty())
        m_services.positionsInfo(m_module.Tb_BelegPos);
}

void TFrm_AUBeleg::Kalkulation1Click()
{
    if (m_services.kalkulation && m_module.Tb_Beleg.Active())
        m_services.kalkulation(m_module.Tb_Beleg, m_module.Tb_BelegPos);
}

void TFrm_AUBeleg::Grideinstellungenlschen1Click()
{
    // The tag is tied to errors raised while the layout is being deleted.
    runTagged(QStringLiteral("EK-(40) "), [this] {
        if (m_services.gridLoeschen)
            m_services.gridLoeschen(DGr_BELEGPOS);
    });
}

void TFrm_AUBeleg::Zeilenhhe1Click()
{
    QHeaderView* rows = DGr_BELEGPOS->verticalHeader();
    // The header's own minimum would otherwise limit how low the rows can go, so it is lowered
    // before the next height is set.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(naechsteZeilenhoehe(rows->defaultSectionSize()));
    // Comes last because the number column has to match the height just set in the grid.
    DBG_LfdNr->angleichen();
}

void TFrm_AUBeleg::DBLC_ZBExit()
{
    // The header is stored only when the terms were actually taken over.
    if (zahlungsbedingungUebernehmen(m_module.DB(), m_module.Tb_Beleg))
        m_module.AuftragSpeichern();
}

bool TFrm_AUBeleg::PC_PosChanging()
{
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    if (!bp.Active())
        return true;
    // The empty line the grid began holds nothing to lose.
    if (bp.State() == kh::db::DataSetState::Insert && !bp.Modified())
        bp.Cancel();
    // An untouched new line was cancelled above, so the page may be left. A new line with typed
    // content is still in edit state and holds the user here, as does an existing line opened for
    // editing, even if unchanged.
    return !bp.isEditing();
}

void TFrm_AUBeleg::lfdNranzeigen1Click()
{
    DBG_LfdNr->setNurNummer(!DBG_LfdNr->nurNummer());
    // The check mark is read back from the number column, so the menu shows the state really in
    // force.
    lfdNrAnzeigen->setChecked(DBG_LfdNr->nurNummer());
}

void TFrm_AUBeleg::Bt_LieferadresseClick()
{
    kh::db::DataSet& be = m_module.Tb_Beleg;
    // An empty header dataset is accepted only while a new header is being entered.
    if (!be.Active() || (be.IsEmpty() && !be.isEditing()) || !m_services.lieferAdresseSuchen)
        return;
    if (!m_module.Tb_KdLiefAdr.Active())
        m_module.Tb_KdLiefAdr.Open();
    if (!m_services.lieferAdresseSuchen(m_module.Tb_KdLiefAdr))
        return;
    try {
        m_module.LieferadresseZuweisen(m_module.Tb_KdLiefAdr);
    } catch (...) {
        // The assignment may have changed some header fields before it failed, so the display is
        // refreshed before the error travels on.
        m_kopf->refresh();
        throw;
    }
    m_kopf->refresh();
    DEd_BE_LIEFADR->setFocus();
}

// The result tells the caller whether the key is used up. F4 on a served column returns true even
// if the search was abandoned; a key on the description returns false, so it still reaches the
// editor.
bool TFrm_AUBeleg::GridTaste(int key)
{
    const QModelIndex current = DGr_BELEGPOS->currentIndex();
    kh::db::DataSet& bp = m_module.Tb_BelegPos;
    if (m_rot || !current.isValid() || !bp.Active())
        return false;
    if (current.column() == OrderColumn::Bezeichnung) {
        // Every key goes to the text templates; typing itself goes on.
        if (m_services.textVorlage)
            m_services.textVorlage(bp, key);
        return false;
    }
    if (key != Qt::Key_F4)
        return false;
    if (current.column() == OrderColumn::Erzeuger && m_services.sucheLiefer && m_services.liefer) {
        if (m_services.sucheLiefer(QString())) {
            // The supplier number can go into an existing line, which must first be in edit mode;
            // a line being inserted already is.
            if (!bp.isEditing())
                bp.Edit();
            f(bp, "BP_ERZEUGER").setValue(f(*m_services.liefer, "LI_NUMMER").value());
        }
        return true;
    }
    // The deposit number can be chosen only while the line is new, so no `Edit` is needed before
    // writing. On an existing line F4 falls through and returns false.
    if (current.column() == OrderColumn::PfandNr && bp.State() == kh::db::DataSetState::Insert && m_services.suchePfand) {
        if (m_services.suchePfand())
            f(bp, "BP_PFANDNR").setValue(f(m_module.Tb_Pfandart, "PF_NUMMER").value());
        return true;
    }
    return false;
}

} // namespace kh
