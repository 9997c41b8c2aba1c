// How fast the text table writes the AMS harvest file, and the table
// export writes an open result.
//   khbench_textexport [records]
// [records] (default 100,000) harvest records in MD_Ernte written to
// Ernte.txt by tbl_Ernte_ASC (fixed width, Windows-1252, CR LF, temporary
// file renamed when complete), against plain hand code that builds the same
// bytes from the same values and writes them with one buffered write. Then
// as many rows of NOTIZEN, open in a query, exported by KHEXPORT's export
// step as a CSV file and a dBASE table, each against plain hand code writing
// the same bytes in one buffered write (the dBASE records compared from the
// end of the header on), and as a workbook against libxlsxwriter fed the
// same cells directly. Median and range of five runs and the ratio (at most
// 2 for the text, CSV and dBASE files; reported for the workbook). The
// machine load (1-minute load average) is printed with the figures.

#include "bench/BenchSupport.h"

#include "exchange/khams/rules/TDMAMS.h"
#include "exchange/khexport/rules/ExportAuswahl.h"
#include "exchange/khexport/rules/ExportSchritt.h"

#include "core/base/Codepage.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QFile>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kh;
using namespace kh::khams;
using namespace kh::khexport;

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

struct Notiz
{
    qint64 referenz;
    QString referenz1, betreff;
    bool gelesen;
    QDate termin;
};

Notiz notiz(int i)
{
    return {10000 + i, QStringLiteral("Müller %1").arg(i % 1000),
            i % 3 == 0 ? QStringLiteral("Kisten; \"rot\" %1").arg(i) : QStringLiteral("Paletten %1").arg(i), i % 2 == 0,
            QDate(2024, 1, 1).addDays(i % 366)};
}

QString csvField(const QString& v)
{
    if (!v.contains(QLatin1Char(',')) && !v.contains(QLatin1Char('"')))
        return v;
    QString q = v;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QByteArray readAll(const QString& path, qsizetype from = 0)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll().mid(from);
}

// The result of NOTIZEN as CSV, dBASE and workbook; false when the files differ.
bool tableExport(kh::db::Connection& conn, const QTemporaryDir& dir, int n)
{
    bench::createStructureTables(conn, QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"), {QStringLiteral("NOTIZEN")});
    std::vector<Notiz> rows;
    rows.reserve(size_t(n));
    conn.begin();
    for (int i = 0; i < n; ++i) {
        rows.push_back(notiz(i));
        const Notiz& r = rows.back();
        conn.exec(QStringLiteral("INSERT INTO NOTIZEN (NO_REFERENZ, NO_REFERENZ1, NO_BETREFF, NO_GELESEN, NO_TERMINDAT) "
                                 "VALUES (?, ?, ?, ?, ?)"),
                  {r.referenz, r.referenz1, r.betreff, r.gelesen, r.termin});
    }
    conn.commit();
    kh::db::Query q(conn);
    ExportAuswahl a;
    a.tabelle = QStringLiteral("NOTIZEN");
    a.felder = QStringList{QStringLiteral("NO_REFERENZ"), QStringLiteral("NO_REFERENZ1"), QStringLiteral("NO_BETREFF"),
                           QStringLiteral("NO_GELESEN"), QStringLiteral("NO_TERMINDAT")};
    ergebnisOeffnen(q, anweisungErstellen(conn, a));
    q.RecordCount();

    const QString ours = dir.filePath(QStringLiteral("ours"));
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    const auto remove = [&] { QFile::remove(ours); };

    // CSV, comma, header line.
    ExportOptionen csv;
    csv.typ = ExportTyp::Text;
    csv.trenn = 0;
    csv.textColumn = true;
    std::vector<double> o, p;
    for (int run = 0; run < 5; ++run) {
        remove();
        o.push_back(bench::seconds([&] { exportieren(q, csv, ours); }));
        p.push_back(bench::seconds([&] {
            QString text = QStringLiteral("NO_REFERENZ,NO_REFERENZ1,NO_BETREFF,NO_GELESEN,NO_TERMINDAT\r\n");
            text.reserve(qsizetype(n) * 64);
            for (const Notiz& r : rows) {
                text += QString::number(r.referenz) + QLatin1Char(',') + csvField(r.referenz1) + QLatin1Char(',')
                        + csvField(r.betreff) + QLatin1Char(',')
                        + (r.gelesen ? QStringLiteral("True") : QStringLiteral("False")) + QLatin1Char(',')
                        + r.termin.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("\r\n");
            }
            QFile f(plainFile);
            f.open(QIODevice::WriteOnly);
            f.write(toAnsi(text));
        }));
    }
    if (readAll(ours) != readAll(plainFile)) {
        std::printf("the two CSV files differ\n");
        return false;
    }
    report("CSV", o, p);

    // dBASE: the same records after the header.
    ExportOptionen dbf;
    o.clear();
    p.clear();
    const std::vector<DbfSpalte> spalten = dbfSpalten(q);
    int recordLength = 1;
    for (const DbfSpalte& s : spalten)
        recordLength += s.width;
    const qsizetype header = 32 + 32 * qsizetype(spalten.size()) + 1;
    for (int run = 0; run < 5; ++run) {
        remove();
        o.push_back(bench::seconds([&] { exportieren(q, dbf, ours); }));
        p.push_back(bench::seconds([&] {
            QByteArray bytes(header, '\0');
            bytes.reserve(header + qsizetype(n) * recordLength + 1);
            bytes[0] = 0x03;
            for (const Notiz& r : rows) {
                bytes += ' ';
                bytes += QByteArray::number(r.referenz).rightJustified(spalten[0].width, ' ');
                bytes += toAnsi(r.referenz1).leftJustified(spalten[1].width, ' ', true);
                bytes += toAnsi(r.betreff).leftJustified(spalten[2].width, ' ', true);
                bytes += r.gelesen ? 'T' : 'F';
                bytes += r.termin.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            }
            bytes += char(0x1a);
            QFile f(plainFile);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }));
    }
    const QByteArray ourRecords = readAll(ours, header), plainRecords = readAll(plainFile, header);
    // The table's end mark is optional for readers; compare the records.
    if (ourRecords.left(qsizetype(n) * recordLength) != plainRecords.left(qsizetype(n) * recordLength)) {
        std::printf("the two dBASE tables differ\n");
        return false;
    }
    report("DBF", o, p);

    // Workbook against the library fed directly.
    ExportOptionen xlsx;
    xlsx.typ = ExportTyp::Excel;
    o.clear();
    p.clear();
    for (int run = 0; run < 5; ++run) {
        remove();
        o.push_back(bench::seconds([&] { exportieren(q, xlsx, ours); }));
        p.push_back(bench::seconds([&] {
            lxw_workbook* book = workbook_new(QFile::encodeName(plainFile).constData());
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            lxw_format* date = workbook_add_format(book);
            format_set_num_format(date, "dd.mm.yyyy");
            const char* titles[] = {"NO_REFERENZ", "NO_REFERENZ1", "NO_BETREFF", "NO_GELESEN", "NO_TERMINDAT"};
            for (int c = 0; c < 5; ++c)
                worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c], nullptr);
            lxw_row_t row = 1;
            for (const Notiz& r : rows) {
                worksheet_write_number(sheet, row, 0, double(r.referenz), nullptr);
                worksheet_write_string(sheet, row, 1, r.referenz1.toUtf8().constData(), nullptr);
                worksheet_write_string(sheet, row, 2, r.betreff.toUtf8().constData(), nullptr);
                worksheet_write_boolean(sheet, row, 3, r.gelesen, nullptr);
                lxw_datetime d{r.termin.year(), r.termin.month(), r.termin.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, 4, &d, date);
                ++row;
            }
            workbook_close(book);
        }));
    }
    report("XLSX", o, p);
    return true;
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
    std::printf("KHEXPORT, %d rows of NOTIZEN (5 fields) from an open result\n", n);
    return tableExport(conn, dir, n) ? 0 : 1;
}
