// The report data module on both engines: the document texts from the code
// lists, the users' full names, the amount in words by language, and the
// printed mark that works on a locked document without its header rules.
#include "documentflow/tests/DocumentPrintFixture.h"

#include "documentflow/DocumentPrintRun.h"

#include "core/app/ErrorTags.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace kh;

namespace {

class ReportModule : public test::DocumentPrintDbTest
{
protected:
    // The texts of document nummer as the templates read them.
    QVariantMap texte(qint64 nummer)
    {
        // SetBelegTexte works on the current record of the table passed in, so the document is
        // located first. The values are copied before CloseDruckDaten, which closes MD_BelegText.
        // Upper case keys make the lookups independent of how the field names are spelled.
        kh::db::Table be(db(), QStringLiteral("BELEG"));
        be.Open();
        EXPECT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), nummer));
        rep->SetBelegTexte(be);
        rep->OpenDruckDaten();
        QVariantMap out;
        for (int i = 0; i < rep->MD_BelegText.fieldCount(); ++i)
            out.insert(rep->MD_BelegText.fields(i).name().toUpper(), rep->MD_BelegText.fields(i).value());
        rep->CloseDruckDaten();
        EXPECT_FALSE(rep->MD_BelegText.Active());
        return out;
    }
};

TEST_P(ReportModule, DocumentTextsComeInTheirPairsFromTheCodeLists)
{
    const QVariantMap t = texte(4711);
    // Most entries come as a short name and a longer text under the same name with _TEXT; the two
    // users come as login and full name. The amount in words is "***" here because the Polish
    // wording is not in use.
    const std::pair<const char*, QString> expected[] = {
        {"MITARBEITER", QStringLiteral("Hans Meier")},
        {"MITARBEITER_TEXT", QStringLiteral("Verkauf Obst")},
        {"VERSANDART", QStringLiteral("Abholung")},
        {"VERSANDART_TEXT", QStringLiteral("Abholung ab Lager")},
        {"ZAHLUNGSBEDINGUNG", QStringLiteral("14 Tage")},
        {"ZAHLUNGSBEDINGUNG_TEXT", QStringLiteral("zahlbar in 14 Tagen netto")},
        {"ZAHLART", QStringLiteral("Überweisung")},
        {"ZAHLART_TEXT", QStringLiteral("per Banküberweisung")},
        {"TOUR", QStringLiteral("Tour Bodensee")},
        {"TOUR_TEXT", QStringLiteral("montags")},
        {"USER", QStringLiteral("ADMIN")},
        {"USERNAME", QStringLiteral("Administrator")},
        {"BUSER", QStringLiteral("MEIER")},
        {"BUSERNAME", QStringLiteral("Hans Meier")},
        {"BRUTTOZAHLWORT", QStringLiteral("***")},
    };
    // Values are trimmed, so padding around a text does not count as a difference.
    for (const auto& [field, value] : expected)
        EXPECT_EQ(t.value(QString::fromLatin1(field)).toString().trimmed(), value) << field;
    // The module itself keeps the tour's code, while the fields hold its texts.
    EXPECT_EQ(rep->Tour, QStringLiteral("T1"));
}

TEST_P(ReportModule, AnUnknownDocumentUserAndMissingCodesPrintPlaceholders)
{
    // Three gaps at once: a user without a known full name, no tour at all, and a payment term
    // that the code list does not have. The user prints as the bare login with "***" for the name;
    // the other two print empty. The employee's name shows that the remaining texts are still
    // filled.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_USER = 'XAVER', BE_TOUR = NULL, BE_ZB = 9 WHERE BE_NUMMER = 4711"));
    const QVariantMap t = texte(4711);
    EXPECT_EQ(t.value(QStringLiteral("BUSER")).toString().trimmed(), QStringLiteral("XAVER"));
    EXPECT_EQ(t.value(QStringLiteral("BUSERNAME")).toString(), QStringLiteral("***"));
    EXPECT_TRUE(t.value(QStringLiteral("TOUR")).toString().isEmpty());
    EXPECT_TRUE(t.value(QStringLiteral("ZAHLUNGSBEDINGUNG_TEXT")).toString().isEmpty());
    EXPECT_EQ(t.value(QStringLiteral("MITARBEITER")).toString().trimmed(), QStringLiteral("Hans Meier"));
}

TEST_P(ReportModule, TheAmountInWordsIsPolishOnlyAndNeedsTheWordFile)
{
    // The program directory is pointed at a temporary directory without the word file, so the
    // first call falls back to "***" even though the language is Polish.
    programmVerzeichnis = tempDir();
    sprache = QStringLiteral("PLK");
    EXPECT_EQ(texte(4711).value(QStringLiteral("BRUTTOZAHLWORT")).toString(), QStringLiteral("***"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/ZW_POLEN.INI"), QDir(tempDir()).filePath(QStringLiteral("ZW_POLEN.INI"))));
    // The words stand for 1335, and the fraction is written as 92/100. The same module succeeds
    // here after the failed first call, so a missing file is not remembered for good.
    EXPECT_EQ(texte(4711).value(QStringLiteral("BRUTTOZAHLWORT")).toString(),
              QStringLiteral("tysiąc trzysta trzydzieści pięć 92/100"));
    // The word file is still in place, so it is the language alone that brings back "***".
    sprache = QStringLiteral("DE");
    EXPECT_EQ(texte(4711).value(QStringLiteral("BRUTTOZAHLWORT")).toString(), QStringLiteral("***"));
}

TEST_P(ReportModule, MarkingALockedDocumentRunsNoHeaderRulesAndCountsOnce)
{
    kh::db::Table be(db(), QStringLiteral("BELEG"));
    be.Open();
    ASSERT_TRUE(be.Locate(QStringLiteral("BE_NUMMER"), 4711));
    // The archive name comes without an extension, in the form that archiveReportPdf takes and
    // adds ".pdf" to.
    EXPECT_EQ(rep->GetArchivFileName(be), QStringLiteral("VL_4711"));
    int rulesRun = 0;
    // BeforeEdit stands for the lock and would stop an ordinary Edit; BeforePost counts how often
    // the header rules run. markiereGedruckt must get past both and still store its mark.
    be.BeforeEdit = [](kh::db::DataSet&) { throw TaggedError(QStringLiteral("Beleg gesperrt")); };
    be.BeforePost = [&rulesRun](kh::db::DataSet&) { ++rulesRun; };
    markiereGedruckt(*rep, be);
    EXPECT_EQ(rulesRun, 0);
    // The handlers may only be out of action while the mark is written. Both must be set again
    // afterwards, and the Edit below proves that the lock really works once more.
    ASSERT_TRUE(be.BeforeEdit);
    ASSERT_TRUE(be.BeforePost);
    EXPECT_THROW(be.Edit(), TaggedError);
    EXPECT_EQ(value(QStringLiteral("SELECT BE_DRUCKZAHL FROM BELEG WHERE BE_NUMMER = 4711")).toInt(), 3);
    EXPECT_TRUE(value(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 4711")).toBool());
    EXPECT_EQ(value(QStringLiteral("SELECT BE_DRUCKDATUM FROM BELEG WHERE BE_NUMMER = 4711")).toDate(), QDate(2026, 3, 5));
    // A second document shows that the mark reaches only the current record.
    EXPECT_FALSE(value(QStringLiteral("SELECT BE_AUSGEDRUCKT FROM BELEG WHERE BE_NUMMER = 4712")).toBool());
}

// The TEST_P bodies run only through this instantiation, which supplies their parameter.
KH_INSTANTIATE_DB_TEST(ReportModule);

} // namespace
