// The two collective-invoice windows offscreen: they open past the backup
// notice, list what there is to invoice and make invoices of the choice.
#include "documentflow/TDMSAMMEL.h"
#include "documentflow/TDMSAMMELEK.h"
#include "documentflow/tests/FlowFixture.h"
#include "documentflow/ui/TFrm_SammelREEK.h"
#include "documentflow/ui/TFrm_Sammelrechnung.h"

#include "core/base/IniFile.h"
#include "core/ui/DBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// Closes the notices the windows show while they open.
class NoticeCloser
{
public:
    // A modal notice blocks the code that opened it but still runs an event loop, and the timer
    // fires inside that loop. The closer must therefore exist before the window is activated. The
    // two windows under test are spared by their object names; another modal widget is closed
    // within about 20 ms.
    NoticeCloser()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (w->objectName() != QLatin1String("Frm_Sammelrechnung") && w->objectName() != QLatin1String("Frm_SammelREEK"))
                    w->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class CollectiveWindows : public test::FlowDbTest
{
protected:
    // Replaces the number service by the counter below, so that invoices get 9000, 9001 and so on
    // and the tests can expect exact texts. The lambda captures the fixture, which has to outlive
    // the services.
    DocumentFlowServices numbered()
    {
        DocumentFlowServices s = services();
        s.neueBelegNummer = [this](const QString&, const QString&, qint64& n) {
            n = next++;
            return true;
        };
        return s;
    }
    qint64 next = 9000;
};

TEST_P(CollectiveWindows, SalesWindowInvoicesAllCustomersAndKeepsItsSettings)
{
    QDir().mkpath(tempDir() + "/LOG");
    customer(10001, 1);
    customer(10002, 1);
    // Note 1 goes to customer 10001 and note 2 to 10002, so invoicing all customers must give one
    // invoice for each.
    for (int i = 1; i <= 2; ++i) {
        header("V", "L", i, 10000 + i, QDate(2024, 3, i));
        line("V", "L", i, "A", 2, 1);
    }
    const QString ini = tempDir() + "/KISTENHOF.INI";
    TDMSAMMEL m(db(), numbered());
    {
        // Declared before the window, so it is still polling while the window opens, works and
        // closes.
        NoticeCloser closer;
        TFrm_Sammelrechnung w(m, ini);
        w.show();
        w.FormActivate();
        EXPECT_TRUE(w.SB_Erzeugen->isEnabled());
        EXPECT_EQ(w.DGr_Kunden->model()->rowCount(), 2);
        w.Auswahl->button(2)->click();
        EXPECT_FALSE(w.RG_BelegArt->isVisible());
        w.SB_ErzeugenClick();
        EXPECT_EQ(w.LB_Belege->count(), 2);
        EXPECT_EQ(w.LB_Belege->item(0)->text(), "S-9000/10001");
        EXPECT_TRUE(prompts.texts.contains("Belegerstellung beende. Es wurden 2 erstellt."));
        // Button 3 is the setting read back from the INI file at the end. The list is empty by now
        // because both notes have been invoiced.
        w.Faelligkeit->button(3)->click();
        EXPECT_EQ(w.DGr_Kunden->model()->rowCount(), 0);
        w.close();
    }
    // The window is closed and destroyed before these checks, so they see what it left in the
    // database and in the file rather than its own state.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEG WHERE BE_BELEGART = 'R'"), 2);
    EXPECT_EQ(IniFile(ini).readInteger("SAMMELRECHNUNG", "Faelligkeit"), 3);
}

TEST_P(CollectiveWindows, PurchaseWindowMakesInvoicesOfTheMarkedNotes)
{
    // Three notes of one supplier with one line each, so the line count of the invoice tells how
    // many notes went into it.
    for (int i = 1; i <= 3; ++i) {
        header("E", "L", i, 70001, QDate(2024, 3, i));
        line("E", "L", i, "A", 2, 1);
    }
    db().exec("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1) VALUES (70001, 'Gärtnerei')");
    TDMSAMMELEK m(db(), numbered());
    NoticeCloser closer;
    TFrm_SammelREEK w(m);
    w.show();
    w.FormActivate();
    EXPECT_TRUE(w.SB_Start->isEnabled());
    ASSERT_EQ(w.DBG_Belege->model()->rowCount(), 3);
    auto* sel = w.DBG_Belege->selectionModel();
    // Select without Clear adds to the selection, so the second call keeps row 0 marked. Rows 0
    // and 2 are chosen and row 1 stays out.
    sel->select(w.DBG_Belege->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(w.DBG_Belege->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.SB_StartClick();
    EXPECT_EQ(w.Lb_Belege->count(), 1);
    // Here the supplier comes before the invoice number, the reverse of the sales window's
    // "S-9000/10001".
    EXPECT_EQ(w.Lb_Belege->item(0)->text(), "70001-9000");
    // One line from each of the two marked notes; the unmarked note is the single row left in the
    // list.
    EXPECT_EQ(number("SELECT COUNT(*) FROM BELEGPOS WHERE BP_BELEGART = 'R' AND BP_BELEGNUMMER = 9000"), 2);
    EXPECT_EQ(w.DBG_Belege->model()->rowCount(), 1);
    w.close();
}

KH_INSTANTIATE_DB_TEST(CollectiveWindows);

} // namespace
