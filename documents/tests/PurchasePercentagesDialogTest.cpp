// The purchase entry's "Rab./Ents/RV/Prov": the percentages dialog on the
// current header; OK with a change and Yes puts the changed values into the
// lines and stores the header, No or cancel leave header and lines as stored.
#include "documents/tests/PurchaseModuleFixture.h"
#include "documents/ui/TFrm_EKBeleg.h"
#include "documents/ui/TFrm_Rabatte.h"

#include "core/app/NumberRanges.h"
#include "core/tests/uiservices/ModalSteps.h"
#include "core/ui/UiServices.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

using namespace kh;
using kh::test::AnswerNo;
using kh::test::typeText;
using kh::test::whenShown;

namespace {

class PurchasePercentages : public kh::test::PurchaseModuleDbTest
{
protected:
    void TearDown() override
    {
        w.reset();
        m.reset();
        kh::uiServices().reportError = nullptr;
        PurchaseModuleDbTest::TearDown();
    }

    // A stored delivery note with two article lines, in its entry window.
    void openDocument()
    {
        kh::uiServices().reportError = [this](const QString& message, const QString&) { errors << message; };
        m = makeModule("L");
        newDocument(*m);
        appendLine(*m, 10);
        appendLine(*m, 4);
        EKBelegUmgebung u;
        u.context = [this] {
            DocumentRulesContext c = context();
            c.ekOptionen = ekOptionen;
            c.vkOptionen = vkOptionen;
            c.richtung = u'E';
            c.belegArt = u'L';
            c.nummernkreise = &ranges;
            return c;
        };
        w = std::make_unique<TFrm_EKBeleg>(*m, u);
    }

    // Runs the command; the dialog gets the discount typed and is closed by OK or cancel.
    void percentages(const QString& rabatt, bool ok)
    {
        whenShown<TFrm_Rabatte>([&](TFrm_Rabatte& d) {
            d.ED_Rabatt->setFocus();
            d.ED_Rabatt->selectAll();
            typeText(d.ED_Rabatt, rabatt);
            (ok ? d.BB_OK : d.BB_Abbruch)->click();
        });
        w->ProzentDialog();
    }

    double linesWithDiscount(double rabatt)
    {
        return number(QStringLiteral("SELECT COUNT(*) FROM BELEGPOS WHERE BP_RABATT = %1").arg(rabatt));
    }

    kh::NumberRangeBounds ranges;
    std::unique_ptr<TDMBelegEK> m;
    std::unique_ptr<TFrm_EKBeleg> w;
    QStringList errors;
};

TEST_P(PurchasePercentages, YesPutsTheChangedDiscountIntoEveryLine)
{
    openDocument();
    percentages(QStringLiteral("5"), true);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    EXPECT_TRUE(prompts.texts.contains("Wollen Sie die Werte ändern ?"));
    EXPECT_EQ(m->TB_BelegEK.State(), kh::db::DataSetState::Browse);
    EXPECT_DOUBLE_EQ(number("SELECT BE_RABATT FROM BELEG"), 5);
    EXPECT_EQ(linesWithDiscount(5), 2);
}

TEST_P(PurchasePercentages, NoOrCancelLeavesHeaderAndLines)
{
    AnswerNo nein;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        if (!m)
            openDocument();
        kh::setPrompts(&nein);
        percentages(QStringLiteral("7"), ok);
        kh::setPrompts(&prompts);
        EXPECT_EQ(nein.texts.contains("Wollen Sie die Werte ändern ?"), ok);
        nein.texts.clear();
        EXPECT_EQ(m->TB_BelegEK.State(), kh::db::DataSetState::Browse);
        EXPECT_DOUBLE_EQ(m->TB_BelegEK.FieldByName("BE_RABATT").asFloat(), 0);
        EXPECT_DOUBLE_EQ(number("SELECT COALESCE(BE_RABATT, 0) FROM BELEG"), 0);
        EXPECT_EQ(linesWithDiscount(7), 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

KH_INSTANTIATE_DB_TEST(PurchasePercentages);

} // namespace
