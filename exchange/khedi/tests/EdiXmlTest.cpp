// The XML mode: one Latin-1 file per document, values escaped so that an XML
// reader gets them back; a settings file missing or a file name taken twice
// stops the run before anything is written.
#include "EdiFixture.h"

#include "core/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QProcess>
#include <QStandardPaths>

namespace kh::test {
namespace {

using namespace kh::khedi;

// Extends the EDI fixture with a settings file and inputs for the XML mode. Nothing here calls
// writeIni on its own: a test that needs EDIXML.INI calls it before Aufbereiten, and the settings
// test relies on its absence at the start.
class EdiXmlTest : public EdiTest
{
protected:
    QString xmlDir() const { return tempDir() + QStringLiteral("/xml"); }
    // Creates the export directory as well, because tests open and list files in it. The ASSERT
    // leaves only this helper, not the calling test. The keys include a lower-case be_brutto,
    // expected back as BE_BRUTTO, and NICHTDA, which the expected output does not contain.
    void writeIni()
    {
        QDir().mkpath(xmlDir());
        QFile ini(programDir() + QStringLiteral("/EDIXML.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[SYSTEM]\r\nEXPDIR=" + xmlDir().toUtf8() + "\r\n"
                   "[BELEG]\r\nBE_NUMMER=\r\nBE_NAME1=\r\nbe_brutto=\r\nBE_EDIOK=\r\nNICHTDA=\r\n"
                   "[BELEGPOS]\r\nBP_POSNR=\r\nBP_BEZEICHNUNG=\r\n"));
    }
    // In XML mode the customers come from the kunden list, which is why the tests pass nullptr for
    // the single customer.
    EdiEingaben xmlEingaben() const
    {
        EdiEingaben e = eingaben();
        e.xml = true;
        e.kunden = {10102};
        return e;
    }
};

// Pins the whole file, including indentation and column order. The order differs from the settings
// file: BE_EDIOK is listed there after BE_NAME1 but expected before it.
TEST_P(EdiXmlTest, DocumentFileIsLatin1WithEveryValueReadableBack)
{
    writeIni();
    // One value holds the awkward cases together: markup characters, an umlaut that Latin-1 can
    // hold, a euro sign that it cannot, and a line break.
    const QString name = QStringLiteral("Obst & \"Gemüse\" <Süd> €\r\nFiliale");
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NAME1 = ? WHERE BE_BELEGART = 'R'"), {name});
    EdiEingaben e = xmlEingaben();
    // With the unchanged date range both the invoice and the credit note would be taken. Both
    // carry number 100, and the run would stop on the duplicate.
    e.bisDatum = QDate(2026, 12, 1);   // the invoice alone
    ASSERT_TRUE(run->Aufbereiten(nullptr, e));
    ASSERT_TRUE(run->Exportieren(nullptr, e));

    const QStringList expected{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"), QStringLiteral("<VQ-LINVOICE-v1.0>"),
        QStringLiteral("<ABSENDER>"), QStringLiteral("<Adresse NAME=\"Obsthof Müller,Marktstr. 1,12345 Großstadt\"/>"),
        QStringLiteral("<USt-ID UID=\"DE123456789\"/>"), QStringLiteral("<GLN ILN=\"4012345000009\"/>"),
        QStringLiteral("<SteuerNR SID=\"12/345/67890\"/>"), QStringLiteral("</ABSENDER>"), QStringLiteral("<BELEG NR=\"VR100\">"),
        QStringLiteral(" <BELEGKOPF>"), QStringLiteral("  <METADATA>"), QStringLiteral("   <FIELDS>"),
        QStringLiteral("<FIELD ATTRNAME=\"BE_NUMMER\"/>"), QStringLiteral("<FIELD ATTRNAME=\"BE_EDIOK\"/>"),
        QStringLiteral("<FIELD ATTRNAME=\"BE_NAME1\"/>"), QStringLiteral("<FIELD ATTRNAME=\"BE_BRUTTO\"/>"),
        QStringLiteral("   </FIELDS>"), QStringLiteral("  </METADATA>"), QStringLiteral(" <ROWDATA>"),
        QStringLiteral(" <ROW BE_NUMMER=\"100\" BE_EDIOK=\"False\" BE_NAME1=\"Obst &#38; &#34;Gemüse&#34; &#60;Süd&#62; "
                       "&#8364;Filiale\" BE_BRUTTO=\"129,14\"/>"),
        QStringLiteral(" </ROWDATA>"), QStringLiteral("</BELEGKOPF>"), QStringLiteral("<BELEGPOS>"), QStringLiteral("  <METADATA>"),
        QStringLiteral("   <FIELDS>"), QStringLiteral("<FIELD ATTRNAME=\"BP_BEZEICHNUNG\"/>"),
        QStringLiteral("<FIELD ATTRNAME=\"BP_POSNR\"/>"), QStringLiteral("   </FIELDS>"), QStringLiteral("  </METADATA>"),
        QStringLiteral(" <ROWDATA>"), QStringLiteral("<ROW BP_BEZEICHNUNG=\"Äpfel Elstar\" BP_POSNR=\"1\"/>"),
        QStringLiteral("<ROW BP_BEZEICHNUNG=\"Lieferung frisch\" BP_POSNR=\"2\"/>"),
        QStringLiteral("<ROW BP_BEZEICHNUNG=\"Bananen &#8364; Aktion\" BP_POSNR=\"3\"/>"),
        QStringLiteral("<ROW BP_BEZEICHNUNG=\"Pfandkiste\" BP_POSNR=\"4\"/>"),
        QStringLiteral("<ROW BP_BEZEICHNUNG=\"Petersilie gratis\" BP_POSNR=\"5\"/>"), QStringLiteral(" </ROWDATA>"),
        QStringLiteral("</BELEGPOS>"), QStringLiteral("</BELEG>"), QStringLiteral("</VQ-LINVOICE-v1.0>"),
    };
    const QString path = xmlDir() + QStringLiteral("/EDI_100.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QStringList got = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    // The line loop only gives readable failures and ends at the shorter list. The byte comparison
    // after it catches missing or extra lines and a wrong final line break.
    for (int i = 0; i < std::min(got.size(), expected.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    EXPECT_TRUE(bytes == (expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(dm->SH_BELEGE.size(), 1);

    // an XML reader gets the values back (the line break inside the value is gone)
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // The skip leaves the test here, after the byte checks have already run.
    if (python.isEmpty())
        GTEST_SKIP() << "no python3";
    QProcess p;
    // Index 2 picks the third position, the one with the euro sign. The script writes UTF-8 bytes
    // to the raw buffer, so the console encoding cannot change the result.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys,xml.etree.ElementTree as E\n"
                                    "r=E.parse(sys.argv[1]).getroot()\n"
                                    "row=r.find('BELEG/BELEGKOPF/ROWDATA/ROW')\n"
                                    "sys.stdout.buffer.write((row.get('BE_NAME1')+'|'+r.findall('BELEG/BELEGPOS/ROWDATA/ROW')[2]"
                                    ".get('BP_BEZEICHNUNG')).encode('utf-8'))\n"),
                     path});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("Obst & \"Gemüse\" <Süd> €Filiale|Bananen € Aktion"));
}

TEST_P(EdiXmlTest, ClosingAnXmlRunMarksButLeavesTheCounter)
{
    writeIni();
    const EdiEingaben e = xmlEingaben();
    // Gives the credit note its own number. Otherwise both documents would map to EDI_100.xml and
    // Exportieren would refuse.
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NUMMER = 101 WHERE BE_BELEGART = 'G'"));
    ASSERT_TRUE(run->Aufbereiten(nullptr, e));
    ASSERT_TRUE(run->Exportieren(nullptr, e));
    EXPECT_TRUE(QFile::exists(xmlDir() + QStringLiteral("/EDI_100.xml")));
    EXPECT_TRUE(QFile::exists(xmlDir() + QStringLiteral("/EDI_101.xml")));
    ASSERT_TRUE(run->Abschliessen());
    EXPECT_TRUE(ediOk("R", 100));
    EXPECT_TRUE(ediOk("G", 101));
    EXPECT_EQ(counter(), 7);
}

// The second document's file fails before its rename: its earlier file
// stays byte for byte, no temporary file is left, and nothing can be closed.
TEST_P(EdiXmlTest, ADocumentWhoseWriteFailsLeavesNoPartialFileAndMarksNothing)
{
    writeIni();
    const EdiEingaben e = xmlEingaben();
    db().exec(QStringLiteral("UPDATE BELEG SET BE_NUMMER = 101 WHERE BE_BELEGART = 'G'"));
    {
        // An older file under the second document's name lets the test tell an untouched file from
        // a replaced one. The inner scope closes it, and so flushes it, before the run starts.
        QFile old(xmlDir() + QStringLiteral("/EDI_101.xml"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alte Datei\r\n");
    }
    ASSERT_TRUE(run->Aufbereiten(nullptr, e));
    QStringList attempted;
    // The hook gets each document's QSaveFile before its commit. The flush puts real data into the
    // temporary file, and cancelWriting on the second call makes that commit fail and discard it.
    run->beforeCommit = [&attempted](QSaveFile& f) {
        attempted << QFileInfo(f.fileName()).fileName();
        f.flush();
        if (attempted.size() == 2)
            f.cancelWriting();
    };
    EXPECT_THROW(run->Exportieren(nullptr, e), std::runtime_error);
    // ordered by number: the invoice 100 first, the credit note 101 second
    EXPECT_EQ(attempted, (QStringList{QStringLiteral("EDI_100.xml"), QStringLiteral("EDI_101.xml")}));
    // Hidden files are listed too, so a leftover temporary file would show whatever its name.
    // EDI_100.xml is present because its commit came before the failure.
    EXPECT_EQ(QDir(xmlDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("EDI_100.xml"), QStringLiteral("EDI_101.xml")}));
    QFile f(xmlDir() + QStringLiteral("/EDI_101.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("alte Datei\r\n"));
    // Although the first file was written, no document is remembered as exported, and this is what
    // makes Abschliessen refuse below.
    EXPECT_TRUE(dm->SH_BELEGE.isEmpty());
    // Cleared so that the comparison below sees only the prompt from Abschliessen.
    prompts->texts.clear();
    EXPECT_FALSE(run->Abschliessen());
    EXPECT_EQ(prompts->texts, QStringList{QStringLiteral("Beleg müssen erst exportiert werden !")});
    EXPECT_FALSE(ediOk("R", 100));
    EXPECT_FALSE(ediOk("G", 101));
}

// The invoice and the credit note both keep number 100 here, so each would be written to
// EDI_100.xml. The directory must still be empty afterwards.
TEST_P(EdiXmlTest, TwoDocumentsOfOneFileNameStopTheRunBeforeWriting)
{
    writeIni();
    const EdiEingaben e = xmlEingaben();
    ASSERT_TRUE(run->Aufbereiten(nullptr, e));
    EXPECT_FALSE(run->Exportieren(nullptr, e));
    EXPECT_EQ(prompts->texts.last(), QStringLiteral("Belegnummer 100 doppelt - XML-Export abgebrochen"));
    EXPECT_TRUE(QDir(xmlDir()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(run->Abschliessen());
}

// Removes one precondition at a time: first the settings file is missing, then it exists but no
// customer is selected. The last part loads a settings file without a SYSTEM section to see the
// defaults.
TEST_P(EdiXmlTest, SettingsFileAndSelectionAreNeeded)
{
    EdiEingaben e = xmlEingaben();
    EXPECT_FALSE(run->Aufbereiten(nullptr, e));
    EXPECT_EQ(prompts->texts.first(), programDir() + QStringLiteral("/EDIXML.INI nicht vorhanden"));
    writeIni();
    e.kunden.clear();
    EXPECT_FALSE(run->Aufbereiten(nullptr, e));
    // without EXPDIR and PRAEFIX: the tenant's export directory and "EDI_"
    QFile ini(programDir() + QStringLiteral("/EDIXML.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[BELEG]\r\nBE_NUMMER=\r\n");
    // Closing writes the buffered text to disk before LadeEDIXML reads the file.
    ini.close();
    EdiXmlSettings s;
    ASSERT_TRUE(LadeEDIXML(programDir(), exportDir(), s));
    EXPECT_EQ(s.exportDir, exportDir());
    EXPECT_EQ(s.praefix, QStringLiteral("EDI_"));
}

// Needs no database, so it is a plain TEST outside the parameterised fixture.
TEST(EdiXmlText, EscapesMarkupControlsAndWhatLatin1CannotHold)
{
    // The # is escaped as well, yet the # inside a produced reference is not escaped again: &
    // gives &#38; and nothing longer.
    EXPECT_EQ(XMLText(QStringLiteral("A&B#<>\"")), QStringLiteral("A&#38;B&#35;&#60;&#62;&#34;"));
    // CR and LF vanish without a replacement, while the tab and the control character 1 each
    // become one space.
    EXPECT_EQ(XMLText(QStringLiteral("eins\r\nzwei\tdrei\x01")), QStringLiteral("einszwei drei "));
    // The apple lies outside the 16-bit range and takes two QChars in a QString. It must come out
    // as one reference, 127822, not as two for the surrogate halves.
    EXPECT_EQ(XMLText(QStringLiteral("€ ä ") + QString::fromUcs4(U"\U0001F34E")), QStringLiteral("&#8364; ä &#127822;"));
}

KH_INSTANTIATE_DB_TEST(EdiXmlTest);

} // namespace
} // namespace kh::test
