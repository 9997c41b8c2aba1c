// What the auxiliary-tables window decides without widgets: its nodes, the
// keys of the number and marker columns, the function-key memo, the template
// tree, the company captions in the INI file and the script files.
#include "masterdata/Basisdaten.h"
#include "masterdata/CodeLists.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

using namespace kh;

// A node's position in basisKnoten() is also its number: eltern, basisUeberschrift and
// hatNummernSpalte all work with it. Inserting or moving a node therefore shifts the expectations
// here and in the number-column test.
TEST(BasisdatenNodes, TwentyTwoNodesTheProducerChildrenAndTheirKinds)
{
    const QList<BasisKnoten>& k = basisKnoten();
    // A wrong count ends the test here, since the lines below index as far as 21.
    ASSERT_EQ(k.size(), BasisKnotenAnzahl);
    QStringList kinds, captions;
    for (const BasisKnoten& n : k) {
        kinds << n.art;
        captions << n.caption;
    }
    // Two nodes have an empty art: 7, which is the parent of a group, and 21, the scripts, which
    // live in files.
    EXPECT_EQ(kinds, (QStringList{"MA", "TO", "SP", "HB", "EG", "ZB", "FO", "", "LO", "KC", "FG", "EF", "EW", "AB", "SL",
                                  "VA", "ZA", "KFZ", "TM", "SR", "FI", ""}));
    EXPECT_EQ(captions.at(4), QStringLiteral("EG-Schlüssel"));
    EXPECT_EQ(captions.at(21), QStringLiteral("SQL-Scripte"));
    // eltern is the parent's index, or -1 at the top level. Nodes 8 (LO) to 14 (SL) give 7, and 15
    // (VA) is back at -1.
    for (int i = 0; i < k.size(); ++i)
        EXPECT_EQ(k.at(i).eltern, i >= 8 && i <= 14 ? 7 : -1) << i;
    EXPECT_EQ(basisUeberschrift(KnotenZahlarten), QStringLiteral("Zahlarten (0=BARVERKAUF)"));
    EXPECT_EQ(basisUeberschrift(0), QStringLiteral("Mitarbeiter"));
    // 22 is one past the last node and yields an empty heading instead of an out-of-range access.
    EXPECT_EQ(basisUeberschrift(22), QString());
    // The payment methods' columns in their order, "KZ" last.
    QStringList za;
    // Only the field name of each pair is compared. KH_A3 comes after KH_A6, so sorting the
    // columns by name would break the order.
    for (const auto& c : k.at(KnotenZahlarten).spalten)
        za << c.first;
    EXPECT_EQ(za, (QStringList{"KH_IND1", "KH_A1", "KH_A2", "KH_A4", "KH_A5", "KH_A6", "KH_A3"}));
}

TEST(BasisdatenKeys, NumberAndMarkerColumnsTakeOnlyTheirCharacters)
{
    // Each row gives a character and the expected answer of both filters. Markers are accepted as
    // 'B' and 'L' but also as 'e' and 'u', so lower case must pass. Rueckschritt passes both
    // filters, otherwise a typing mistake in these columns could not be deleted.
    const struct { QChar c; bool nummer; bool kennzeichen; } cases[] = {
        {u'0', true, false}, {u'9', true, false}, {u'a', false, false}, {u'-', false, false},
        {u' ', false, false}, {u'B', false, true}, {u'e', false, true}, {u'L', false, true},
        {u'u', false, true}, {u'X', false, false}, {Rueckschritt, true, true},
    };
    for (const auto& c : cases) {
        // The code is printed on failure because a backspace or blank would be invisible in the
        // message.
        EXPECT_EQ(nummernZeichen(c.c), c.nummer) << int(c.c.unicode());
        EXPECT_EQ(kennzeichenZeichen(c.c), c.kennzeichen) << int(c.c.unicode());
    }
    QList<int> mit;
    for (int i = 0; i < BasisKnotenAnzahl; ++i)
        if (hatNummernSpalte(i))
            mit << i;
    // By art these are MA, SP, HB, ZB, VA, ZA and SR.
    EXPECT_EQ(mit, (QList<int>{0, 2, 3, 5, 15, 16, 19}));
}

TEST(BasisdatenKeys, TheElevenTextsAreTheLinesTheFunctionKeysRead)
{
    // Slots 1 to 3 and 5 to 9 stay empty on purpose: the memo has to keep them as blank lines. If
    // they were dropped, "F6 Text" would move from slot 4 to slot 1 and land on another key.
    std::array<QString, 11> texte;
    texte[0] = QStringLiteral("Ware in Ordnung");
    texte[4] = QStringLiteral("F6 Text");
    texte[10] = QStringLiteral("letzte");
    const QString memo = tastenMemo(texte);
    EXPECT_EQ(memoLines(memo).size(), 11);
    EXPECT_EQ(functionKeyTexts(memo), texte);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("Ware in Ordnung\r\n\r\n")));
}

TEST(BasisdatenTemplates, SixGroupsOnlyTemplatesOfGroupsZeroToFive)
{
    // The first value picks the group and the last one comes back as inc. A "0" in second place
    // marks the group's own row, which must not appear as a template.
    const QList<VorlagenZeile> rows = {
        {0, "0", "Einkauf-Gruppe", 1},   // the group row itself
        {0, "1", "Lieferschein EK", 2},
        {1, "1", "Rechnung", 3},
        {1, "2", "Gutschrift", 4},
        {6, "1", "fremd", 5},            // no such group
        {-1, "1", "auch fremd", 6},
        {5, "3", "Auftrag", 7},
    };
    const QList<VorlagenGruppe> tree = vorlagenBaum(rows);
    // All six groups exist whatever the rows hold: 2, 3 and 4 have no row here. The titles are
    // fixed too, since group 0 is called "Einkauf" although its row says "Einkauf-Gruppe".
    ASSERT_EQ(tree.size(), 6);
    QStringList groups;
    for (const VorlagenGruppe& g : tree)
        groups << g.titel;
    EXPECT_EQ(groups, (QStringList{"Einkauf", "Verkauf", "Sammelrechnung", "Belegdruck-Einkauf", "Belegdruck-Verkauf",
                                   QStringLiteral("Auftrag auslösen")}));
    ASSERT_EQ(tree[0].vorlagen.size(), 1);
    EXPECT_EQ(tree[0].vorlagen[0].inc, 2);
    // Templates keep the order of the input rows, so inc 3 comes before inc 4.
    ASSERT_EQ(tree[1].vorlagen.size(), 2);
    EXPECT_EQ(tree[1].vorlagen[1].titel, QStringLiteral("Gutschrift"));
    EXPECT_TRUE(tree[2].vorlagen.isEmpty());
    // A single entry shows that the row of group 6 was dropped and not moved into the last group.
    ASSERT_EQ(tree[5].vorlagen.size(), 1);
    EXPECT_EQ(tree[5].vorlagen[0].inc, 7);
}

TEST(BasisdatenCaptions, DefaultsThenWhatWasWrittenOtherSectionsKept)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KISTENHOF.INI"));
    {
        // The block ends the QFile's life, which flushes and closes it before the INI functions
        // open the same path.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Allgemein]\r\nFenster=1\r\n");
    }
    // The file has no section for the captions yet, so the defaults apply: index i gives
    // "Textinfo" with i + 1.
    auto titel = zusatzTitelLesen(ini);
    EXPECT_EQ(titel[0], QStringLiteral("Textinfo 1"));
    EXPECT_EQ(titel[6], QStringLiteral("Textinfo 7"));
    // Changing the first and the last caption exposes a key numbering that is off by one at either
    // end.
    titel[0] = QStringLiteral("Lieferschein-Hinweis");
    titel[6] = QStringLiteral("Bankverbindung");
    QString message;
    ASSERT_TRUE(zusatzTitelSchreiben(ini, titel, &message)) << message.toStdString();
    EXPECT_EQ(zusatzTitelLesen(ini), titel);
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // The foreign section must survive with its CR LF line ends, so writing has to change the file
    // in place of replacing its content.
    EXPECT_TRUE(text.contains(QStringLiteral("[Allgemein]\r\nFenster=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Frm_Basisdaten]")));
    // The key's number is the index plus one: titel[0] is stored as Ed_Zusatz1.
    EXPECT_TRUE(text.contains(QStringLiteral("Ed_Zusatz1=Lieferschein-Hinweis")));
}

TEST(BasisdatenFiles, ChosenFilesKeepTheirNameOnly)
{
    EXPECT_EQ(dateiName(QStringLiteral("/home/x/andere/RECHNUNG.rtm")), QStringLiteral("RECHNUNG.rtm"));
    // Backslashes must split on every platform. QFileInfo alone treats them as ordinary characters
    // outside Windows.
    EXPECT_EQ(dateiName(QStringLiteral("C:\\Daten\\Bilder\\fr.bmp")), QStringLiteral("fr.bmp"));
    EXPECT_EQ(dateiName(QStringLiteral("nur.rtm")), QStringLiteral("nur.rtm"));
}

TEST(BasisdatenScripts, ListedNamesOnlyWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The directory mixes both kinds of script with a file of another extension and an .SQL file
    // that has neither prefix.
    write(QStringLiteral("SSQL_KUNDEN.SQL"), "SELECT * FROM KUNDEN\r\n");
    write(QStringLiteral("SSQL_ARTIKEL.SQL"), "SELECT 1");
    write(QStringLiteral("PGD_LIEFER.SQL"), "SELECT * FROM LIEFER");
    write(QStringLiteral("NOTIZ.TXT"), "x");
    write(QStringLiteral("GEHEIM.SQL"), "geheim");
    // The flag picks the prefix: false lists SSQL_ files, true PGD_ files. The result is sorted by
    // name, as ARTIKEL was written after KUNDEN but comes first.
    const QStringList standard = scriptDateien(dir.path(), false);
    EXPECT_EQ(standard, (QStringList{"SSQL_ARTIKEL.SQL", "SSQL_KUNDEN.SQL"}));
    EXPECT_EQ(scriptDateien(dir.path(), true), QStringList{"PGD_LIEFER.SQL"});
    // QDir takes an empty path as the current directory, so without a rule of its own this call
    // would list whatever lies there.
    EXPECT_TRUE(scriptDateien(QString(), false).isEmpty());

    EXPECT_EQ(scriptLesen(dir.path(), QStringLiteral("SSQL_KUNDEN.SQL"), standard), QStringLiteral("SELECT * FROM KUNDEN\r\n"));
    // Names outside the list, also with a directory of their own, are refused.
    for (const QString& name : {QStringLiteral("GEHEIM.SQL"), QStringLiteral("../GEHEIM.SQL"), QStringLiteral("PGD_LIEFER.SQL"),
                                QString()}) {
        // PGD_LIEFER.SQL exists and is a script, yet it is refused because the list passed in is
        // the one of the other kind.
        EXPECT_THROW(scriptLesen(dir.path(), name, standard), std::runtime_error) << name.toStdString();
        EXPECT_THROW(scriptSchreiben(dir.path(), name, standard, QStringLiteral("DROP TABLE KUNDEN")), std::runtime_error)
            << name.toStdString();
    }
    // Being in the list is not enough: a name with a directory part is refused even when the list
    // contains it.
    QStringList tricked = standard;
    tricked << QStringLiteral("../GEHEIM.SQL");
    EXPECT_THROW(scriptSchreiben(dir.path(), QStringLiteral("../GEHEIM.SQL"), tricked, QStringLiteral("x")), std::runtime_error);

    const QString neu = QStringLiteral("SELECT * FROM KUNDEN WHERE KD_ORT = 'Köln'");
    scriptSchreiben(dir.path(), QStringLiteral("SSQL_KUNDEN.SQL"), standard, neu);
    EXPECT_EQ(scriptLesen(dir.path(), QStringLiteral("SSQL_KUNDEN.SQL"), standard), neu);
    QFile f(dir.filePath(QStringLiteral("SSQL_KUNDEN.SQL")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The ö is the single byte F6; UTF-8 would have stored C3 B6.
    EXPECT_EQ(f.readAll(), QByteArray("SELECT * FROM KUNDEN WHERE KD_ORT = 'K\xF6ln'")) << "kept in the ANSI code page";
    f.close();
    // A text the code page cannot hold is not written with question marks.
    const QString euroZeichen = QStringLiteral("-- Preis in ₹ und ₺");
    // Neither currency sign exists in the ANSI code page. The text must still come back unchanged,
    // so it is stored in another encoding that scriptLesen recognises.
    scriptSchreiben(dir.path(), QStringLiteral("SSQL_ARTIKEL.SQL"), standard, euroZeichen);
    EXPECT_EQ(scriptLesen(dir.path(), QStringLiteral("SSQL_ARTIKEL.SQL"), standard), euroZeichen);
    // Nothing else was left behind or touched.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
    QFile g(dir.filePath(QStringLiteral("GEHEIM.SQL")));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), QByteArray("geheim"));
}
