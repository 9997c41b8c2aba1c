// Serial letters to PDF: 2,000 customers, each with a two-page letter text,
// through the shipped letter form, against the same run with the text as a
// plain stretching text of the same characters:
//   khbench_letters sqlite [customers] [runs]
//   khbench_letters pg "<libpq connection string>" [customers] [runs]
// Prints letters per second (median and range over the runs), the ratio of
// rich to plain, and the machine's load. Targets: at least 40 letters/s on
// SQLite, a ratio of at most 2.

#include "BenchSupport.h"

#include "office/khsbrief/rules/SerialLetters.h"

#include "core/db/Connection.h"
#include "core/report/Report.h"
#include "core/report/ReportTemplate.h"
#include "core/richtext/DocumentFile.h"
#include "core/richtext/RtfReader.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kh;

namespace {

// Returns the first three fields, the averages over 1, 5 and 15 minutes, or an empty string where
// the file cannot be opened.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

// Umlauts and the euro sign are written as hex escapes of code page 1252, such as \'fc and \'80,
// which keeps the source plain ASCII. The sixty position lines give the letter its length.
QByteArray letterText()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs22 Sehr geehrte Damen und Herren,\\par\\par "
                     "unser \\b Herbstangebot\\b0  f\\'fcr Sie: \\'c4pfel und Birnen zu 3,50 \\'80 je Kiste.\\par ";
    for (int i = 1; i <= 60; ++i)
        rtf += "Position " + QByteArray::number(i) + ": frische Ware aus der Region, t\\'e4glich geliefert.\\par ";
    rtf += "\\par Mit freundlichen Gr\\'fc\\'dfen\\par Ihr Kistenhof-Team\\par }";
    return rtf;
}

// The form with its rich text replaced by a stretching text of the same characters.
void makePlain(report::ReportTemplate& t, const QString& text)
{
    // Looks through the detail band of the main report and leaves its other items as they are, so
    // the two runs differ in the letter text alone.
    for (report::Item& item : t.main.detail.items)
        if (item.kind == report::ItemKind::RichText) {
            item.kind = report::ItemKind::Text;
            item.stretch = true;
            item.text = text;
            // Matches the letter's \fs22, as RTF counts font sizes in half points: 22 is 11 pt.
            item.font.size = 11;
        }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object, which picks its platform plugin when it is
    // built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_letters sqlite|pg [conninfo] [customers] [runs]\n");
        return 2;
    }
    const int customers = args.next(QStringLiteral("2000")).toInt();
    // At least one run, because the median and the range need a value.
    const int runs = std::max(1, args.next(QStringLiteral("5")).toInt());
    bench::ScratchDatabase scratch(args, QStringLiteral("khbench_letters"));
    db::Connection conn;
    conn.open(scratch.params());
    bench::createStructureTables(conn, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"),
                                 {QStringLiteral("KUNDEN"), QStringLiteral("PARAMETER")});
    conn.exec(QStringLiteral("INSERT INTO PARAMETER (PA_FIRMENNAME1, PA_FIRMENORT) VALUES ('Kistenhof Obst GmbH', 'Hamburg')"));
    {
        // One transaction for all customers spares a commit for each row.
        db::Transaction tx(conn);
        for (int i = 1; i <= customers; ++i)
            conn.exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_STRASSE, KD_PLZ, KD_ORT, KD_EMAIL) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {i, QStringLiteral("Kunde %1").arg(i), QStringLiteral("Marktweg %1").arg(i % 200 + 1),
                       QString::number(20000 + i % 9000), QStringLiteral("Hamburg"), QStringLiteral("k%1@kunde.test").arg(i)});
        tx.commit();
    }

    QTemporaryDir dir;
    // Form and letter text go into the one folder that SerialLetters is given below; loadLetter
    // then names them without a path.
    QFile::copy(QStringLiteral(KH_SOURCE_DIR "/data/reports/SEBRBrief.rtm"), dir.filePath("SEBRBrief.rtm"));
    QFile text(dir.filePath("Brief.rtf"));
    text.open(QIODevice::WriteOnly);
    text.write(letterText());
    // Closing writes out the buffered text before the letters are loaded from the file.
    text.close();
    QTextDocument doc;
    richtext::readRtf(letterText(), doc);
    // The plain text comes from the same RTF, so both runs set the same characters.
    const QString plain = richtext::plainTextOf(doc);

    khsbrief::SerialLetters letters(conn, dir.path());
    // A result that is not empty ends the benchmark before anything is measured.
    if (!letters.prepare({}, false, {}, {}).isEmpty())
        return 1;

    // Each call loads a new report, so the change made by makePlain does not reach the next rich
    // run. Loading and changing the form stay outside the measured time, which covers Print alone.
    auto once = [&](bool rich) {
        report::Report report;
        letters.loadLetter(report, QStringLiteral("SEBRBrief.rtm"), QStringLiteral("Brief.rtf"));
        if (!rich)
            makePlain(report.Template, plain);
        // Leaves room for the whole run: 2,000 letters of two pages need about 4,000.
        report.MaxPages = 100000;
        report.DeviceType = report::DevicePdf;
        report.TextFileName = dir.filePath(rich ? "rich.pdf" : "plain.pdf");
        return bench::seconds([&] { report.Print(); });
    };
    std::vector<double> richRates, plainRates;
    const QString loadBefore = loadAverage();
    for (int r = 0; r < runs; ++r) {
        // The two kinds take turns, so a change in the machine's load touches both.
        richRates.push_back(customers / once(true));
        plainRates.push_back(customers / once(false));
    }
    const double rich = bench::median(richRates), plainRate = bench::median(plainRates);
    std::printf("khbench_letters %s: %d letters, %d runs\n", scratch.engineName(), customers, runs);
    std::printf("  rich text  : %.1f letters/s (median), range %.1f - %.1f\n", rich,
                *std::min_element(richRates.begin(), richRates.end()), *std::max_element(richRates.begin(), richRates.end()));
    std::printf("  plain text : %.1f letters/s (median), range %.1f - %.1f\n", plainRate,
                *std::min_element(plainRates.begin(), plainRates.end()),
                *std::max_element(plainRates.begin(), plainRates.end()));
    // Rates are the inverse of times, so the time ratio is plain over rich: 100 against 50 letters
    // per second gives 2.00. Missing a target changes the printout but not the exit code.
    std::printf("  time rich / time plain: %.2f (target <= 2), target >= 40 letters/s on SQLite\n", plainRate / rich);
    std::printf("  load average before %s, after %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
