// The order information dialog offscreen: code lists of carriers and
// vehicles, numbers and values read-only, remarks and costs stored by
// "speichern" and by closing.
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/ui/TFrm_Auftraginfo.h"

#include "core/db/Connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kh;

namespace {

class OrderInfoDialog : public test::OrdersDbTest {};

// The KHBASIS and AUFTRAG rows go in before the table is opened and the dialog activated, because
// the code lists and fields are checked straight after FormActivate.
TEST_P(OrderInfoDialog, ShowsTheOrderRowAndStoresWhatMayBeEdited)
{
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('SP', '1', 'Spedition Nord')"));
    db().exec(QStringLiteral("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1) VALUES ('KFZ', '1', 'KH-AB 12')"));
    db().exec(QStringLiteral("INSERT INTO AUFTRAG (AU_NR, AU_LIEFER, AU_LNAME, AU_WERT1) VALUES (150007, 70001, 'Lenz', 12)"));
    kh::db::Table au(db(), QStringLiteral("AUFTRAG"));
    au.Open();
    TFrm_Auftraginfo d(au);
    d.FormActivate(db());
    EXPECT_EQ(d.DBC_Spediteur->itemText(0), QStringLiteral("Spedition Nord"));
    EXPECT_EQ(d.DBC_KFZ->itemText(0), QStringLiteral("KH-AB 12"));
    auto* nr = d.findChild<QLineEdit*>(QStringLiteral("DBE_AU_NR"));
    auto* wert = d.findChild<QLineEdit*>(QStringLiteral("DBE_AU_WERT1"));
    auto* bez = d.findChild<QLineEdit*>(QStringLiteral("DBE_AU_BEZ"));
    auto* fracht = d.findChild<QLineEdit*>(QStringLiteral("DBE_AU_FRACHTSATZ"));
    // findChild returns null for an unknown object name, so this assertion ends the test before
    // the pointers are dereferenced.
    ASSERT_TRUE(nr && wert && bez && fracht);
    EXPECT_EQ(nr->text(), QStringLiteral("150007"));
    EXPECT_TRUE(nr->isReadOnly());
    EXPECT_TRUE(wert->isReadOnly());
    EXPECT_FALSE(bez->isReadOnly());

    // Key clicks reach the field as a user's typing does. setText would not emit textEdited, so an
    // edit made that way could go unnoticed.
    QTest::keyClicks(bez, QStringLiteral("Kartoffeln"));
    d.SpeichernClick();
    EXPECT_EQ(db().selectValue(QStringLiteral("SELECT AU_BEZ FROM AUFTRAG")).toString(), QStringLiteral("Kartoffeln"));
    // Typed characters are inserted into the text already there, so the old rate is cleared first.
    fracht->clear();
    QTest::keyClicks(fracht, QStringLiteral("35.5"));
    d.DBC_Spediteur->setCurrentIndex(0);
    d.accept();   // closing stores a pending edit
    // The value is read back from the database, not from the widget. 35.5 is exact in binary, so
    // plain equality holds.
    EXPECT_EQ(number(QStringLiteral("SELECT AU_FRACHTSATZ FROM AUFTRAG")), 35.5);
}

KH_INSTANTIATE_DB_TEST(OrderInfoDialog);

} // namespace
