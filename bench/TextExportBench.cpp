// How fast the text table writes the AMS harvest file.
//   khbench_textexport [records]
// One figure: [records] (default 100,000) harvest records in MD_Ernte
// written to Ernte.txt by tbl_Ernte_ASC (fixed width, Windows-1252, CR LF,
// temporary file renamed when complete), against plain hand code that builds
// the same bytes from the same values and writes them with one buffered
// write; median and range of five runs and the ratio (at most 2). The
// machine load (1-minute load average) is printed with the figures.

#include "bench/BenchSupport.h"

#include "exchange/khams/rules/TDMAMS.h"

#include "core/base/Codepage.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kh;
using namespace kh::khams;

namespace {

double load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// The values of record i, field by field in layout order.
std::vector<QString> values(int i)
{
    const auto& felder = ernteFelder();
    std::vector<QString> v;
    v.reserve(felder.size());
    for (size_t k = 0; k < felder.size(); ++k) {
        const int w = felder[k].width;
        QString s = k == 8 ? QStringLiteral("Äpfel Elstar Kl. I %1").arg(i) : QString::number(i * 7 + int(k));
        v.push_back(s.left(w));
    }
    return v;
}

void report(const char* what, std::vector<double> ours, std::vector<double> plain)
{
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    const double mo = bench::median(ours), mp = bench::median(plain);
    std::printf("%-10s ours %.3f s [%.3f..%.3f]  plain %.3f s [%.3f..%.3f]  ratio %.2f  load %.2f\n", what, mo,
                ours.front(), ours.back(), mp, plain.front(), plain.back(), mp > 0 ? mo / mp : 0.0, load());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir dir;
    kh::db::ConnectionParams params;
    params.engine = kh::db::Engine::SQLite;
    params.database = dir.filePath(QStringLiteral("bench.add"));
    params.create = true;
    kh::db::Connection conn;
    conn.open(params);
    TDMAMS ams(conn);
    ams.MD_Ernte.Open();
    const auto& felder = ernteFelder();
    std::vector<std::vector<QString>> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        rows.push_back(values(i));
        ams.MD_Ernte.Append();
        for (size_t k = 0; k < felder.size(); ++k)
            ams.MD_Ernte.fields(int(k)).setAsString(rows.back()[k]);
        ams.MD_Ernte.Post();
    }
    ams.tbl_Ernte_ASC.FileName = dir.filePath(QStringLiteral("Ernte.txt"));
    const QString plainFile = dir.filePath(QStringLiteral("plain.txt"));

    std::vector<double> ours, plain;
    for (int run = 0; run < 5; ++run) {
        ours.push_back(bench::seconds([&] { ams.tbl_Ernte_ASC.Execute(); }));
        plain.push_back(bench::seconds([&] {
            QString text;
            text.reserve(qsizetype(n) * 346);
            for (const auto& r : rows) {
                for (size_t k = 0; k < felder.size(); ++k)
                    text += r[k].leftJustified(felder[k].width, QLatin1Char(' '), true);
                text += QStringLiteral("\r\n");
            }
            QFile f(plainFile);
            f.open(QIODevice::WriteOnly);
            f.write(toAnsi(text));
        }));
    }
    QFile a(ams.tbl_Ernte_ASC.FileName), b(plainFile);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    if (a.readAll() != b.readAll()) {
        std::printf("the two files differ\n");
        return 1;
    }
    std::printf("Ernte.txt, %d records of 344 characters\n", n);
    report("Ernte.txt", ours, plain);
    return 0;
}
