// The composer's list rules, the comma-list form of attachments, the
// contacts file and the hand-over to the desktop mail program (a recording
// xdg-email on the PATH), by the composer and by the serial-letter routines.
#include "core/app/Prompts.h"
#include "core/mail/CommaList.h"
#include "core/mail/DesktopMail.h"
#include "core/mail/MailAddress.h"
#include "core/mail/MailComposerRules.h"
#include "core/mail/TDMSMTP.h"
#include "core/mail/VCardContacts.h"
#include "RecordingXdgEmail.h"

#include <gtest/gtest.h>


using namespace kh;

// Checks the text rules behind a composed mail and the hand-over to xdg-email, without any
// network. Three tests call free functions on local lists, a fixture file and literal card text.
// The other two put a RecordingXdgEmail on the PATH, send through it and compare the recorded
// argument lists whole. PATH and the installed prompts object belong to the whole process, so the
// recorder has to live through the sends it is to record.
TEST(MailCommaList, PathsWithBlanksCommasAndQuotesComeBackWhole)
{
    const QStringList paths{QStringLiteral("/tmp/plain.pdf"), QStringLiteral("/tmp/Liste 1,2.pdf"),
                            QStringLiteral("/tmp/Ü \"x\".txt"), QStringLiteral("/tmp/a\"b")};
    const QString text = toCommaText(paths);
    // The first path stays bare. The others are wrapped in quotes and a quote inside is doubled,
    // so /tmp/a"b becomes "/tmp/a""b".
    EXPECT_EQ(text, QStringLiteral("/tmp/plain.pdf,\"/tmp/Liste 1,2.pdf\",\"/tmp/Ü \"\"x\"\".txt\",\"/tmp/a\"\"b\""));
    EXPECT_EQ(fromCommaText(text), paths);
    struct Case { const char* text; QStringList entries; };
    // Blanks around an entry are trimmed and empty entries vanish, even a quoted one, so an empty
    // string cannot survive the way through the text form.
    for (const Case& c : {Case{"   ", {}}, Case{"", {}}, Case{" a.txt , b.txt,,", {"a.txt", "b.txt"}},
                          Case{"\"x y\" ,z", {"x y", "z"}}, Case{"\"\",a", {"a"}}}) {
        EXPECT_EQ(fromCommaText(QString::fromUtf8(c.text)), c.entries) << c.text;
    }
}

TEST(MailRecipients, EveryAddressPassesTheCheckAndComesOnceWithoutRegardToCase)
{
    // In turn: line breaks that would start a header line of their own, two addresses in one, no
    // at sign, a domain without a dot, a blank inside.
    for (const char* bad : {"a@b.de\r\nBcc: c@d.de", "a@b.de\n", "a@b.de,c@d.de", "kein-at.de", "a@b", "a b@c.de"})
        EXPECT_FALSE(isMailRecipient(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isMailRecipient(QStringLiteral("einkauf@meyer-obst.de")));

    QStringList list;
    EXPECT_EQ(empfaengerHinzufuegen(list, QStringLiteral("Einkauf@Meyer.de")), EmpfaengerErgebnis::Hinzugefuegt);
    // The entry is trimmed and compared without case. The list keeps the spelling that came first.
    EXPECT_EQ(empfaengerHinzufuegen(list, QStringLiteral(" einkauf@meyer.de ")), EmpfaengerErgebnis::Doppelt);
    EXPECT_EQ(empfaengerHinzufuegen(list, QStringLiteral("a@b.de\r\nBcc: c@d.de")), EmpfaengerErgebnis::Ungueltig);
    // Two customers with one address, both checked; the unchecked one stays out.
    const QStringList adressen{QStringLiteral("x@hof.de"), QStringLiteral("y@hof.de"), QStringLiteral("X@HOF.DE"),
                               QStringLiteral("kaputt")};
    EXPECT_FALSE(markierteHinzufuegen(list, adressen, {true, false, true, true}));
    EXPECT_EQ(list, (QStringList{QStringLiteral("Einkauf@Meyer.de"), QStringLiteral("x@hof.de")}));

    QStringList files;
    EXPECT_TRUE(anhangHinzufuegen(files, QStringLiteral("/a/b.pdf")));
    // A path already listed and an empty path are both refused with false and leave the list
    // alone.
    EXPECT_FALSE(anhangHinzufuegen(files, QStringLiteral("/a/b.pdf")));
    EXPECT_FALSE(anhangHinzufuegen(files, QString()));
    EXPECT_EQ(files.size(), 1);

    QStringList three{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The result is the smaller of the removed index and the new last index, which gives -1 for an
    // emptied list.
    EXPECT_EQ(eintragEntfernen(three, 1), 1); // "3" now at the place of "2"
    EXPECT_EQ(eintragEntfernen(three, 1), 0); // the last went: the new last
    EXPECT_EQ(eintragEntfernen(three, 0), -1);
}

TEST(MailContacts, TheFileGivesNameAndFirstAddressOfEveryContactCard)
{
    const std::optional<MailKontakte> k = readVCardFile(QStringLiteral(KH_SOURCE_DIR "/core/tests/mail/fixtures/KONTAKTE.VCF"));
    ASSERT_TRUE(k.has_value());
    // Group card and card without address skipped; escapes and folded lines read.
    EXPECT_EQ(k->NAME, (QStringList{QStringLiteral("Meyer, Obst"), QStringLiteral("Gärtnerei Ähm"), QStringLiteral("Meyer, Obst"),
                                    QStringLiteral("Bauer Kurz")}));
    // NAME and EMAIL are parallel: index 2 is the second "Meyer, Obst" and its own address.
    EXPECT_EQ(k->EMAIL, (QStringList{QStringLiteral("einkauf@meyer-obst.test"), QStringLiteral("gaertnerei@aehm.test"),
                                     QStringLiteral("zweiter@meyer-obst.test"), QStringLiteral("bauer@hof.test")}));
    // A name twice: the first card's address.
    EXPECT_EQ(kontaktAdresse(k->NAME, k->EMAIL, QStringLiteral("Meyer, Obst")), QStringLiteral("einkauf@meyer-obst.test"));
    // A file that cannot be read gives no value at all, which keeps it apart from a readable file
    // without contacts.
    EXPECT_FALSE(readVCardFile(QStringLiteral("/nonexistent/KONTAKTE.VCF")).has_value());
    // A card without its END line is dropped, although name and address are there.
    EXPECT_TRUE(parseVCards("BEGIN:VCARD\nFN:Abgeschnitten\nEMAIL:a@b.de\n").NAME.isEmpty());
}


TEST(DesktopMailHandOver, OneCallPerRecipientWithEveryFileAndNoProgramMeansNothingHandedOver)
{
    kh::test::RecordingXdgEmail xdg;
    const ComposedMail mail{QStringLiteral("Betreff ä").repeated(15), QStringLiteral("Zeile 1\nZeile 2"),
                            {QStringLiteral("a@kunde.de"), QStringLiteral("b@kunde.de")},
                            {QStringLiteral("/tmp/Liste 1,2.pdf"), QStringLiteral("/tmp/b.txt")}};
    QStringList infos;
    ASSERT_TRUE(sendeAnDesktop(mail, [&](const QString& info, int) { infos << info; }));
    // The files are sorted by name, so entry i is call i only up to ten calls; call-10 would come
    // before call-2.
    const QList<QStringList> calls = xdg.recorded();
    ASSERT_EQ(calls.size(), 2);
    // The recorder writes one argument per line and splits at line breaks, so the single two-line
    // body argument shows up as two entries.
    for (int i = 0; i < 2; ++i) {
        // The subject goes whole: 135 characters.
        EXPECT_EQ(calls[i], (QStringList{"--utf8", "--subject", mail.betreff, "--body", "Zeile 1", "Zeile 2", "--attach",
                                         "/tmp/Liste 1,2.pdf", "--attach", "/tmp/b.txt", mail.empfaenger[i]}));
    }
    EXPECT_TRUE(infos.contains(QStringLiteral("b@kunde.de.. send")));
    // A serial letter's several recipients go in one hand-over, hidden from each other.
    EXPECT_EQ(xdgEmailArguments({QStringLiteral("S"), QStringLiteral("T"), {QStringLiteral("a@x.de"), QStringLiteral("b@x.de")}, {}}),
              (QStringList{"--utf8", "--subject", "S", "--body", "T", "--bcc", "a@x.de", "--bcc", "b@x.de"}));

    // PATH now points at the directory of recorded calls, which holds no program. The count of two
    // below shows that nothing more ran.
    xdg.entfernen();
    EXPECT_FALSE(sendeAnDesktop(mail, {}));
    EXPECT_EQ(xdg.recorded().size(), 2);
}

namespace {

// Answers every prompt with PromptOk at once and keeps its text, so a test runs without a dialog
// and can check what the user would have read.
class Shown : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString& text, int) override
    {
        texts << text;
        return PromptOk;
    }
    QStringList texts;
};

} // namespace

TEST(SerialLetterMail, BothRoutinesHandTheWholeMailOverAndTheModeChangesNothing)
{
    Shown shown;
    setPrompts(&shown);
    kh::test::RecordingXdgEmail xdg;
    SmtpRec rec;
    TDMSMTP smtp(rec);
    // The subject has 8 x 20 = 160 characters and must arrive whole. The recipients are one comma
    // text whose blank after the comma must not reach the arguments.
    const _OutlookRec brief{QStringLiteral("Angebot ").repeated(20), QStringLiteral("Sehr geehrte Damen und Herren"),
                            QStringLiteral("a@kunde.de, b@kunde.de"), toCommaText({QStringLiteral("/tmp/Brief 1.pdf"), QStringLiteral("/tmp/b.txt")})};
    smtp.SetMAPIModus(2);
    // The 7 is not taken: the 2 set before stays.
    smtp.SetMAPIModus(7);
    EXPECT_EQ(smtp.MAPIModus(), 2);
    EXPECT_TRUE(smtp.MailAnOutlook(brief));
    EXPECT_TRUE(smtp.MailAnMAPI(brief));
    const QList<QStringList> calls = xdg.recorded();
    ASSERT_EQ(calls.size(), 2);
    // Each routine makes one call for both recipients, with the files ahead of the --bcc pairs.
    const QStringList expected{"--utf8", "--subject", brief.Betreff, "--body", brief.Text, "--attach", "/tmp/Brief 1.pdf",
                               "--attach", "/tmp/b.txt", "--bcc", "a@kunde.de", "--bcc", "b@kunde.de"};
    EXPECT_EQ(calls[0], expected);
    EXPECT_EQ(calls[1], expected);
    // No outbox notice.
    EXPECT_TRUE(shown.texts.isEmpty());

    EXPECT_FALSE(smtp.MailAnOutlook({QStringLiteral("S"), QStringLiteral("T"), QStringLiteral("a@b.de\r\nBcc: c@d.de"), {}}));
    EXPECT_EQ(shown.texts, QStringList{QStringLiteral("E-Mail nicht korrekt!")});
    xdg.entfernen();
    EXPECT_FALSE(smtp.MailAnMAPI(brief));
    // The notice about the bad address is still first in the list, hence last().
    EXPECT_EQ(shown.texts.last(), QStringLiteral("Keine Verbindung zu Outlook "));
    // Still the two calls from above: neither the bad address nor the missing program led to a
    // recorded call.
    EXPECT_EQ(xdg.recorded().size(), 2);
    // Taken out while shown still exists, since the pointer handed in above refers to this local
    // object.
    setPrompts(nullptr);
}
