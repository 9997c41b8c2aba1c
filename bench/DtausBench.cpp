// How fast the payment transfer writes its file and closes its payments.
//   khbench_dtaus sqlite [payments]
//   khbench_dtaus pg "<libpq connection string>" [payments]
// Two figures:
//   file:    [payments] prepared customer debits (default 100,000) from the
//            run table to the saved DTAUS file through the file run (log,
//            checks, records, trailer, save and rename; the copy of the
//            marked rows into the run table is timed apart and taken off),
//            against a plain loop
//            that reads the same rows, builds the same bytes by hand and
//            writes them with one buffered write; both files are compared
//            byte for byte; median and range of five runs and the ratio;
//   closing: the marking of the file's payments in ZAHLUNGEN, seconds.

#include "bench/BenchSupport.h"

#include "accounting/khdtaus/rules/DtausFileRun.h"
#include "accounting/khdtaus/rules/TDMDTAUS.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kh;
using namespace kh::dtaus;

namespace {

// Times the payment file run against a loop that builds the same bytes by hand, then times the
// closing of the payments. fill writes the test rows, TDMDTAUS prepares them, and DtausFileRun
// writes the file DTAUS0; handFile reads the same run table MT_DTAUS. The two files can match only
// while the company name, bank code and account in fill agree with the constants in handFile. The
// closing runs once, after all file rounds. Dialogs are answered by the Prompts subclass: yes
// where that button is offered, otherwise OK.
class Yes : public Prompts
{
public:
    int show(PromptKind, const QString&, const QString&, int buttons) override
    {
        return (buttons & PromptYes) ? PromptYes : PromptOk;
    }
};

// Every payment starts with ZA_DTAUSKZ true and ZA_DTAUSOK false, so the count of ZA_DTAUSOK at
// the end of main shows just the rows that the closing has set.
void fill(db::Connection& c, int n)
{
    // Bank code and account return as fixed text in handFile, the account padded to 0532013000.
    // Change them in both places.
    c.exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_A2, KH_A3) VALUES ('HB', '1', '532013000', '37040044', 'Bank')");
    c.exec("INSERT INTO KHBASIS (KH_ART, KH_IND1, KH_A1, KH_A3) VALUES ('ZA', '1', 'Lastschrift', 'L')");
    c.exec("INSERT INTO PARAMETER (PA_FIRMENNAME1) VALUES (?)", {QString::fromUtf8("Müller & Söhne GmbH")});
    // One transaction holds all inserts; a commit per row would make the setup far slower.
    c.begin();
    // Amounts rise by one cent: raw 10000 is 1.00, so payment 0 has 100 cents and payment 1 has
    // 101, starting again after 9973 rows. No amount has a fraction of a cent for rounding to act
    // on.
    for (int i = 0; i < n; ++i)
        c.exec("INSERT INTO ZAHLUNGEN (ZA_ART, ZA_ZAHLNR, ZA_BLZ, ZA_KTO, ZA_ZAHLBETRAG, ZA_HINWEIS, ZA_TEXT, "
               "ZA_DTAUSKZ, ZA_DTAUSOK, ZA_DATUM) VALUES ('K', 1, ?, ?, ?, ?, ?, ?, ?, ?)",
               {QString::number(10000000 + (i * 7919) % 79999999), QString::number(100000 + i),
                QVariant::fromValue(Currency::fromRaw(10000 + (i % 9973) * 100)),
                QString::fromUtf8("Obsthändler Nr. %1").arg(i),
                QString::fromUtf8("Rechnung %1 vom 01.03.2024 Äpfel und Gemüse").arg(i), true, false,
                QDate(2024, 3, 1)});
    c.commit();
}

// ---- the hand-written file: the same bytes without the component

QByteArray clean(const QString& text)
{
    // The text is raised to upper case before the loop, because the loop knows only capital
    // letters and umlauts. "Müller & Söhne GmbH" becomes "MUELLER & SOEHNE GMBH"; a character
    // outside the permitted set is dropped without a substitute.
    QString t = text;
    t.replace(QChar(0x00DF), QLatin1String("SS"));
    t = t.toUpper();
    QByteArray out;
    out.reserve(t.size() + 4);
    bool blank = false;
    for (QChar ch : std::as_const(t)) {
        const ushort u = ch.unicode();
        if (u == 0xC4) { out += "AE"; blank = false; continue; }
        if (u == 0xD6) { out += "OE"; blank = false; continue; }
        if (u == 0xDC) { out += "UE"; blank = false; continue; }
        // A run of spaces and line breaks shrinks to one blank.
        if (u == ' ' || u == '\r' || u == '\n') {
            if (!blank)
                out += ' ';
            blank = true;
            continue;
        }
        // A character that is dropped below still ends the run, so "A # B" keeps two blanks.
        blank = false;
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '$' || u == '%' || u == '&' || u == '+'
            || u == ',' || u == '-' || u == '.' || u == '/')
            out += char(u);
    }
    return out;
}

// Pads with leading zeros: 216 at width 4 gives 0216. A value with more digits than the width
// keeps its leading digits and loses the last ones, so callers must pass a width that fits.
void num(QByteArray& out, qint64 v, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out.append(buf, width);
}

// Left-aligned field of exactly width bytes: longer text is cut, shorter text is filled with
// blanks.
void alpha(QByteArray& out, const QByteArray& v, int width)
{
    out += v.left(width);
    if (v.size() < width)
        out.append(width - v.size(), ' ');
}

// Builds a 128-byte header, 256 bytes for each marked row and a 128-byte trailer. The fixed
// positions hold only if each field keeps its width.
QByteArray handFile(db::DataSet& mt, const QDate& tag)
{
    QByteArray out;
    out.reserve(128 + mt.RecordCount() * 256 + 128);
    const QByteArray firma = clean(QString::fromUtf8("Müller & Söhne GmbH"));
    out += "0128ALK37040044" "00000000";
    alpha(out, firma, 27);
    out += tag.toString("ddMMyy").toLatin1();
    out += "    " "0532013000" "0000000000";
    out.append(15, ' ');
    out += tag.toString("ddMMyyyy").toLatin1();
    out.append(24, ' ');
    out += '1';
    qint64 anzahl = 0, konten = 0, blzs = 0, cent = 0;
    // Field positions are looked up once, so the loop does no search by name per row.
    const int blzI = mt.FieldByName("ZA_BLZ").index(), ktoI = mt.FieldByName("ZA_KTO").index();
    const int betragI = mt.FieldByName("ZA_ZAHLBETRAG").index(), nameI = mt.FieldByName("ZA_HINWEIS").index();
    const int textI = mt.FieldByName("ZA_TEXT").index(), okI = mt.FieldByName("OK").index();
    for (mt.First(); !mt.Eof(); mt.Next()) {
        if (!mt.fields(okI).asBoolean())
            continue;
        const qint64 blz = mt.fields(blzI).asString().trimmed().toLongLong();
        const qint64 kto = mt.fields(ktoI).asString().trimmed().toLongLong();
        // Raw amounts count ten-thousandths; after rounding to two places, dividing by 100 gives
        // whole cents.
        const qint64 c = mt.fields(betragI).asCurrency().rounded(2).raw() / 100;
        const QByteArray name = clean(mt.fields(nameI).asString());
        const QByteArray text = clean(mt.fields(textI).asString());
        QList<QByteArray> teile;   // the test data need at most two extension parts
        // The first 27 characters go into the fixed part of the record. The rest is cut into
        // pieces of up to 27, marked 01 for the name and 02 for the text.
        for (int i = 27; i < name.size(); i += 27)
            teile << "01" + name.mid(i, 27);
        for (int i = 27; i < text.size(); i += 27)
            teile << "02" + text.mid(i, 27);
        // The length field counts used parts only. The text of payment 5 has 44 characters after
        // clean, which makes one part and 187 + 29 = 216.
        num(out, 187 + 29 * teile.size(), 4);
        out += "C" "00000000";
        num(out, blz, 8);
        num(out, kto, 10);
        out += "0000000000000" "04000" " " "00000000000" "37040044" "0532013000";
        num(out, c, 11);
        out += "   ";
        alpha(out, name, 27);
        out.append(8, ' ');
        alpha(out, firma, 27);
        alpha(out, text, 27);
        out += "1  ";
        num(out, teile.size(), 2);
        // Both part slots are written even when empty, which keeps the record at 256 bytes
        // whatever its length field says.
        for (int i = 0; i < 2; ++i)
            alpha(out, i < teile.size() ? teile[i] : QByteArray(), 29);
        out.append(11, ' ');
        ++anzahl;
        // Running sums of accounts, bank codes and cents, repeated in the trailer.
        konten += kto;
        blzs += blz;
        cent += c;
    }
    out += "0128E     ";
    num(out, anzahl, 7);
    num(out, 0, 13);
    num(out, konten, 17);
    num(out, blzs, 17);
    num(out, cent, 13);
    out.append(51, ' ');
    return out;
}

// A file that cannot be opened gives an empty array, which can't equal the hand-built bytes: those
// hold at least header and trailer.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::BenchArgs args(app.arguments());
    if (!args.ok()) {
        std::fprintf(stderr, "usage: khbench_dtaus sqlite|pg [conninfo] [payments]\n");
        return 2;
    }
    const int n = args.next("100000").toInt();
    bench::ScratchDatabase scratch(args, "khbench_dtaus");
    db::Connection conn;
    conn.open(scratch.params());
    bench::createStructureTables(conn, QDir(KH_SOURCE_DIR).filePath("data/KISTENHOF.DBS"),
                                 {"ZAHLUNGEN", "KHBASIS", "PARAMETER"});
    fill(conn, n);
    Yes yes;
    setPrompts(&yes);

    TDMDTAUS dm(conn);
    dm.Oeffnen();
    if (!dm.DatenAufbereiten({1}, false, {}, {}))
        return 1;
    QTemporaryDir dir;
    DtaParameter p;
    p.verzeichnis = dir.path();
    p.kopie = "KOPIE";
    DtausFileRun run(dm);
    // Taken once, so all five hand files carry the same date.
    const QDate tag = QDate::currentDate();

    std::vector<double> ours, copy, hand;
    QByteArray handBytes;
    for (int i = 0; i < 5; ++i) {
        // The whole file run, including its own copy of the marked rows.
        ours.push_back(bench::seconds([&] {
            if (!run.DisketteErstellen(DtaTab::Kunden, p))
                std::fprintf(stderr, "file run failed\n");
        }));
        // The same copy alone, to be taken off the whole run. It also leaves MT_DTAUS filled for
        // the hand loop that follows.
        copy.push_back(bench::seconds([&] { dm.UebernehmeMarkierte(dm.MD_KD); }));
        hand.push_back(bench::seconds([&] {
            handBytes = handFile(dm.MT_DTAUS, tag);
            QFile f(dir.filePath("HAND"));
            if (!f.open(QIODevice::WriteOnly) || f.write(handBytes) != handBytes.size())
                std::fprintf(stderr, "hand file not written\n");
        }));
    }
    const QByteArray file = readAll(dir.filePath("DTAUS0"));
    // Compares the file of the last round with the hand bytes in memory and with those on disk, so
    // a failed hand write shows here too.
    const bool same = file == handBytes && file == readAll(dir.filePath("HAND"));
    auto range = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    const auto [oMin, oMax] = range(ours);
    const auto [hMin, hMax] = range(hand);
    std::printf("%s file: %d payments, %lld bytes, identical %s\n", scratch.engineName(), n,
                static_cast<long long>(file.size()), same ? "yes" : "NO");
    const auto [cMin, cMax] = range(copy);
    const double mOurs = bench::median(ours), mCopy = bench::median(copy), mHand = bench::median(hand);
    std::printf("  file run, whole      median %.3f s (%.3f..%.3f)\n", mOurs, oMin, oMax);
    std::printf("  of it: marked rows into MT_DTAUS  median %.3f s (%.3f..%.3f)\n", mCopy, cMin, cMax);
    std::printf("  MT_DTAUS to saved file          %.3f s\n", mOurs - mCopy);
    std::printf("  hand code from MT_DTAUS  median %.3f s (%.3f..%.3f)\n", mHand, hMin, hMax);
    std::printf("  ratio from MT_DTAUS %.2f, whole run %.2f\n", (mOurs - mCopy) / mHand, mOurs / mHand);

    // The closing changes the payments and is therefore timed once, not five times.
    const double closing = bench::seconds([&] { run.ZahlungenAbschliessen(); });
    const int marked = conn.selectValue("SELECT COUNT(*) FROM ZAHLUNGEN WHERE ZA_DTAUSOK = ?", {true}).toInt();
    std::printf("%s closing: %d payments marked in %.3f s\n", scratch.engineName(), marked, closing);
    setPrompts(nullptr);
    return same && marked == n ? 0 : 1;
}
