// The takeover dialog offscreen: it lists the source documents, counts the
// marked ones and takes them over on "Übernahme starten".
#include "documentflow/TDMWANDELN.h"
#include "documentflow/tests/FlowFixture.h"
#include "documentflow/ui/TFrm_uebernahme.h"

#include "core/ui/DBGrid.h"

#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Drives the takeover window against seeded documents: marking grid rows updates the counter, and
// the start button hands the marked documents to TDMWANDELN and refreshes the list. The radio
// buttons choose the source kind and thereby what the grid shows. The module must be constructed
// before the window, which works on it.
class TakeoverWindow : public test::FlowDbTest {};

TEST_P(TakeoverWindow, MarkedDeliveryNotesBecomeInvoices)
{
    for (int i = 1; i <= 3; ++i) {
        header("V", "L", i, 10001, QDate(2024, 3, i));
        line("V", "L", i, "A", i, 1);
    }
    header("V", "N", 9, 10001, QDate(2024, 3, 1));
    DocumentFlowServices s = services();
    qint64 next = 700;
    s.neueBelegNummer = [&next](const QString&, const QString&, qint64& n) {
        n = next++;
        return true;
    };
    TDMWANDELN m(db(), s);
    TFrm_uebernahme w(m, "V", "R");
    w.show();
    w.FormActivate();
    EXPECT_TRUE(w.RG_EKART->isVisible());
    EXPECT_EQ(w.RG_EKART0->text(), "Angebot");
    EXPECT_EQ(w.windowTitle(), "Belegwandlung VK-Beleg von Lieferschein ->Rechnung");
    ASSERT_EQ(w.DBG_Beleg->model()->rowCount(), 3);
    auto* sel = w.DBG_Beleg->selectionModel();
    // Rows 0 and 2 are documents 1 and 3; leaving out the middle one shows that the selection is
    // taken over, not a range.
    sel->select(w.DBG_Beleg->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(w.DBG_Beleg->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(w.ST_ANZ->text(), "2");
    w.Bt_StartenClick();
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R' AND BE_URBELEG IN (1, 3)"), 2);
    // Three listed less two taken over leaves document 2.
    EXPECT_EQ(w.DBG_Beleg->model()->rowCount(), 1);

    // The offer choice lists the offers.
    w.RG_EKART0->setChecked(true);
    EXPECT_EQ(w.QuellArt(), "N");
    EXPECT_EQ(w.DBG_Beleg->model()->rowCount(), 1);
    w.close();
}

KH_INSTANTIATE_DB_TEST(TakeoverWindow);

} // namespace
