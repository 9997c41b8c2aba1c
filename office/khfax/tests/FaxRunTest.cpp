// The price-list fax run against a recording sendfax on the PATH, and the
// recipient entries against lines written by hand from their layout.
#include "office/khfax/rules/FaxRecipients.h"
#include "office/khfax/rules/FaxService.h"

#include "core/base/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kh::khfax;

namespace {

// A sendfax that writes its arguments, one per line, into a file per call.
class RecordingSendfax
{
public:
    explicit RecordingSendfax(int exitCode = 0)
    {
        QDir().mkpath(calls());
        QFile script(dir.filePath("sendfax"));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nn=0\nwhile [ -e %1/call-$n ]; do n=$((n+1)); done\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > %1/call-$n\nexit %2\n")
                         .arg(calls(), QString::number(exitCode))
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8());
    }
    ~RecordingSendfax() { qputenv("PATH", m_path); }
    QString calls() const { return dir.filePath("calls"); }
    QList<QStringList> recorded() const
    {
        QList<QStringList> out;
        for (const QString& f : QDir(calls()).entryList(QDir::Files, QDir::Name)) {
            QFile file(QDir(calls()).filePath(f));
            file.open(QIODevice::ReadOnly);
            out << QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        }
        return out;
    }
    QTemporaryDir dir;

private:
    QByteArray m_path;
};

class FaxRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = dir.filePath("Preisliste1.pdf");
        QFile f(document);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4 Preise");
        f.close();
        settings.warteschlange = dir.filePath("EXPORT/FAX");
        options.route = FaxRoute::WinFax;
        options.prefix = QStringLiteral("0");
        list.chosen = true;
        list.document = document;
        list.entries = {{QStringLiteral("Müller"), QStringLiteral("49"), QStringLiteral("40"), QStringLiteral("123 456")},
                        {QStringLiteral("Ohne Nummer"), QStringLiteral("49"), QStringLiteral("40"), QString()},
                        {QString(), QStringLiteral("49"), QStringLiteral("40"), QStringLiteral("999")}};
    }
    QStringList run(QList<FaxList> lists = {})
    {
        if (lists.isEmpty())
            lists = {list};
        TWinFAX fax(settings, nullptr);
        QStringList log;
        runFaxLists(fax, options, lists, [&](const QString& l) { log << l; });
        return log;
    }
    QTemporaryDir dir;
    QString document;
    FaxSettings settings;
    FaxRunOptions options;
    FaxList list;
};

} // namespace

TEST(FaxEntries, FixedColumnsCutToTheirWidths)
{
    // Name to 30, country to 10, area to 10, number to 30.
    const QString handWritten = QStringLiteral("Obsthof Müller                49        40        4711                          ");
    EXPECT_EQ(entryLine({QStringLiteral("Obsthof Müller"), QStringLiteral("49"), QStringLiteral("40"), QStringLiteral("4711")}),
              handWritten);
    EXPECT_EQ(readEntry(handWritten),
              (Empfaenger_Rec{QStringLiteral("Obsthof Müller"), QStringLiteral("49"), QStringLiteral("40"), QStringLiteral("4711")}));

    // A name of exactly 30 characters: the country still starts at character 31.
    const QString thirty = QString(30, QLatin1Char('N'));
    const QString line = entryLine({thirty, QStringLiteral("43"), QStringLiteral("1"), QStringLiteral("555")});
    EXPECT_EQ(line.mid(30, 2), QStringLiteral("43"));
    // A longer one is cut and shifts nothing.
    const Empfaenger_Rec cut = readEntry(entryLine({thirty + "XYZ", QStringLiteral("43"), QStringLiteral("1"), QStringLiteral("555")}));
    EXPECT_EQ(cut, (Empfaenger_Rec{thirty, QStringLiteral("43"), QStringLiteral("1"), QStringLiteral("555")}));
    EXPECT_EQ(line.size(), 80);
}

TEST(FaxEntries, SettingsFromTheIniWithTheirDefaults)
{
    QTemporaryDir dir;
    kh::IniFile ini(dir.filePath("KISTENHOF.INI"));
    FaxSettings s = FaxSettings::from(ini, dir.filePath("EXPORT"));
    EXPECT_EQ(s.befehl, QStringLiteral("sendfax"));
    EXPECT_EQ(s.sparzeit, QStringLiteral("22:00"));
    EXPECT_EQ(s.warteschlange, QDir(dir.filePath("EXPORT")).filePath("FAX"));
    ini.writeString("FAX", "BEFEHL", "/opt/fax/bin/faxsend");
    ini.writeString("FAX", "SPARZEIT", "21:30");
    s = FaxSettings::from(ini, dir.filePath("EXPORT"));
    EXPECT_EQ(s.befehl, QStringLiteral("/opt/fax/bin/faxsend"));
    EXPECT_EQ(s.sparzeit, QStringLiteral("21:30"));
}

TEST_F(FaxRun, OneCallPerListWithTheValidRecipientsOnly)
{
    RecordingSendfax sendfax;
    const QStringList log = run();
    ASSERT_EQ(sendfax.recorded().size(), 1);
    EXPECT_EQ(sendfax.recorded().first(), (QStringList{"-n", "-r", "Testfax", "-d", "Müller@04940123456", document}));
    EXPECT_EQ(log.first(), QStringLiteral("Aufbereitung für Liste 1 3 Faxe"));
    EXPECT_TRUE(log.contains(QStringLiteral("Object initialisiert")));
    EXPECT_TRUE(log.contains(QStringLiteral("Empf=Müller Fax=123 456")));
    EXPECT_TRUE(log.contains(QStringLiteral("...Senden erfolgreich")));
    EXPECT_EQ(log.last(), QStringLiteral("Object entfernt"));
}

TEST_F(FaxRun, FailuresMissingServiceAndEmptyLists)
{
    {
        RecordingSendfax failing(3);
        EXPECT_TRUE(run().contains(QStringLiteral("...Fehler beim Senden-Fehlercode=3")));
    }
    {
        RecordingSendfax gone;
        qputenv("PATH", gone.calls().toUtf8());  // no sendfax anywhere
        const QStringList log = run();
        EXPECT_TRUE(log.contains(QStringLiteral("Kein Faxdienst eingerichtet: sendfax nicht gefunden")));
        EXPECT_FALSE(log.contains(QStringLiteral("Empf=Müller Fax=123 456"))) << "the list stops";
        EXPECT_TRUE(gone.recorded().isEmpty());
    }
    {
        RecordingSendfax sendfax;
        FaxList empty = list;
        empty.entries.clear();
        FaxList noDocument = list;
        noDocument.document = dir.filePath("fehlt.pdf");
        const QStringList log = run({empty, noDocument});
        EXPECT_TRUE(log.contains(QStringLiteral("kein Empfänger angegeben")));
        EXPECT_TRUE(log.contains(dir.filePath("fehlt.pdf") + QStringLiteral(" nicht vorhanden")));
        EXPECT_TRUE(sendfax.recorded().isEmpty());
    }
}

TEST_F(FaxRun, TimeOffPeakHoldAndTheRoutesThatSendNothing)
{
    RecordingSendfax sendfax;
    options.sendTime = true;
    options.hold = true;  // a given time switches holding off
    options.date = QStringLiteral("24.12.2026");
    options.time = QStringLiteral("13:45:00");
    run();
    options.offPeak = true;  // off-peak wins over the given time
    run();
    const auto calls = sendfax.recorded();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].mid(calls[0].indexOf("-a"), 2), (QStringList{"-a", "13:45 24.12.2026"}));
    EXPECT_EQ(calls[1].mid(calls[1].indexOf("-a"), 2), (QStringList{"-a", "22:00"}));

    options = FaxRunOptions();
    options.route = FaxRoute::WinFax;
    options.hold = true;
    run();
    EXPECT_EQ(sendfax.recorded().size(), 2) << "held: no call";
    const QStringList jobs = QDir(settings.warteschlange).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(jobs.size(), 1);
    QFile recipients(QDir(settings.warteschlange).filePath(jobs.first() + "/EMPFAENGER.TXT"));
    ASSERT_TRUE(recipients.open(QIODevice::ReadOnly));
    EXPECT_EQ(recipients.readAll(), QByteArray("BETREFF=Testfax\r\nMüller@4940123456\r\n"));
    EXPECT_TRUE(QFile::exists(QDir(settings.warteschlange).filePath(jobs.first() + "/Preisliste1.pdf")));

    for (FaxRoute route : {FaxRoute::Modem, FaxRoute::FritzFax}) {
        options.route = route;
        FaxList second = list;
        const QStringList log = run({list, FaxList(), second});
        EXPECT_EQ(log, (QStringList{"Aufbereitung für Liste 1 3 Faxe", "Aufbereitung für Liste 3 3 Faxe"}));
    }
    EXPECT_EQ(sendfax.recorded().size(), 2);
}
