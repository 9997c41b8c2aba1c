// The converter's run on a large interface file (100,000 bookings with two
// contra lines each, every fifth in a foreign currency, 5,000 person
// accounts), file to files, against a plain loop that reads the same file and
// writes the same EV01/ED bytes through one buffered stream. The outputs are
// compared; the run with the real protocol file is reported beside it.
//
//   khbench_ledgerconv [bookings] [runs]
#include "accounting/ledgerconv/rules/GdiSource.h"
#include "accounting/ledgerconv/rules/Protocol.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace kh::ledgerconv;

namespace {

// The argument is a copy, so sorting it leaves the caller's run order alone. An even count
// averages the two middle values: 1, 2, 4, 9 gives 3. At least one value is needed, which main
// ensures by raising runs to 1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Account lines come first, then each booking with its two contra lines directly below it;
// plainLoop depends on that adjacency. Bookings take the accounts in turn by remainder, so
// accounts must be above 0.
QByteArray makeFile(int bookings, int accounts)
{
    QByteArray f = "[GDI-Fibu]\r\n[ANSI]\r\n[WAEHRUNG]=2\r\n\r\n[ETW]=1,1\r\n";
    for (int a = 0; a < accounts; ++a) {
        const QByteArray n = QByteArray::number(10000 + a);
        f += "[Pk]=" + n + " <Nam>=Kunde " + n + " <SuN>=K" + n + " <Str>=Weg " + QByteArray::number(a % 97 + 1)
             + " <Ort>=12345 Berlin <Uid>= \r\n";
    }
    for (int b = 0; b < bookings; ++b) {
        const QByteArray nr = QByteArray::number(100000 + b);
        // The booking balances: 119.00 equals the two contra lines with their tax, 50.00 + 9.50
        // and 55.61 + 3.89, which are 59.50 each.
        f += "[Bu]=" + QByteArray::number(10000 + b % accounts) + "<Art>=R<BNr>=" + nr
             + "<Dat>=150107<Txt>=Rechnung " + nr + "<Btr>=119.00<BDa>=150107";
        // Bookings 4, 9, 14 and so on carry a foreign amount. At 131.17 to 119.00 the two
        // converted halves miss the total by one cent, so these bookings also reach the difference
        // record in plainLoop.
        if (b % 5 == 4)
            f += "<ISO>=USD<WBt>=131.17";
        f += "\r\n<GKt>=8400<Txt>=Erl\xF6se<Btr>=-50.00<StB>=-9.50\r\n"
             "<GKt>=8300<Txt>=Erl\xF6se 7%<Btr>=-55.61<StB>=-3.89\r\n";
    }
    return f;
}

// ---- the plain loop: the same bytes without the converter's machinery ----------

struct Blocks
{
    QByteArray bytes;
    void record(const QByteArray& r)
    {
        // A record that would fill the block to 250 bytes or more starts a new block, and the rest
        // of the old one becomes zero bytes. With 200 bytes used, a record of 49 stays, while one
        // of 50 moves on and leaves 56 zeros.
        const qsizetype used = bytes.size() % 256;
        if (used + r.size() >= 250)
            bytes.append(256 - used, '\0');
        bytes += r;
    }
    void close()
    {
        // A partly used last block is filled up, a full one is left alone: 300 bytes become 512,
        // 512 stay 512.
        const qsizetype used = bytes.size() % 256;
        if (used)
            bytes.append(256 - used, '\0');
    }
    // Rounds up, so 257 bytes count as 2 blocks. After close() the size is a multiple of 256 and
    // the count is exact.
    int count() const { return int((bytes.size() + 255) / 256); }
};

// Takes the text after the first occurrence of tag up to the next '<' or the end of the line,
// without outer blanks. The tag must include its '='. A missing tag and a blank value both come
// back empty.
QByteArray valueOf(const QByteArray& line, const char* tag)
{
    const qsizetype p = line.indexOf(tag);
    if (p < 0)
        return {};
    const qsizetype s = p + qstrlen(tag);
    qsizetype e = s;
    while (e < line.size() && line[e] != '<')
        ++e;
    return line.mid(s, e - s).trimmed();
}

// Reads an amount with a dot and exactly two decimals, as makeFile writes them: "-9.50" gives
// -950. The sign comes off first and goes back on at the end, so an amount such as -0.50 keeps it.
qint64 cents(const QByteArray& amount)
{
    const bool neg = amount.startsWith('-');
    const QByteArray a = neg ? amount.mid(1) : amount;
    const qsizetype dot = a.indexOf('.');
    const qint64 v = a.left(dot).toLongLong() * 100 + a.mid(dot + 1).toLongLong();
    return neg ? -v : v;
}

// Zero counts as positive and becomes "+0"; QByteArray::number already supplies the minus.
QByteArray signedText(qint64 v)
{
    return v < 0 ? QByteArray::number(v) : "+" + QByteArray::number(v);
}

void plainLoop(const QString& sourcePath, const QString& dir)
{
    QFile in(sourcePath);
    in.open(QIODevice::ReadOnly);
    const QByteArray all = in.readAll();
    const QList<QByteArray> lines = all.split('\n');
    const QByteArray version = "1,4,4,SELF";
    Blocks ed1, ed2;
    // The literals are split so that a digit after a hex escape is not read as part of it: "\x18"
    // followed by "1" must stay two characters. The identifiers in both heads have to agree with
    // the TConvertInfo filled in main.
    ed1.bytes = QByteArray("\x1D\x18" "1" "1  " "13" "A " "0001234" "00042" "018907", 28) + QByteArray(36, ' ') + "y";
    ed1.bytes += '\xB6' + version + "\x1Cy";
    ed2.bytes = QByteArray("\x1D\x18" "1" "1  " "11" "A " "0001234" "00042" "000107" "150107" "150107" "001", 43)
                + QByteArray(36, ' ') + "y";
    ed2.bytes += '\xB5' + version + "\x1Cy";
    qint64 total = 0;
    QList<QByteArray> accounts;
    QByteArray pending;  // [Pk] lines kept for the end
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        // Splitting at the line feed leaves the carriage return at the end of each line, where it
        // would get into the last value.
        if (l.endsWith('\r'))
            l.chop(1);
        if (l.startsWith("[Pk]=")) {
            accounts << l;
            continue;
        }
        if (!l.startsWith("[Bu]="))
            continue;
        const QByteArray account = valueOf(l, "[Bu]=");
        const QByteArray nr = valueOf(l, "<BNr>=");
        // Keeps day and month of the ddmmyy text. Further down toInt drops a leading zero, so
        // "150107" gives 1501 and a date of "050107" would give 501.
        const QByteArray date = valueOf(l, "<Dat>=").left(4);
        // Cutting at 30 bytes can leave a blank at the end, hence the second trim.
        const QByteArray text = valueOf(l, "<Txt>=").left(30).trimmed();
        const QByteArray iso = valueOf(l, "<ISO>=");
        qint64 entry[2];
        QByteArray konto[2];
        // Relies on two contra lines following each booking; the index is not checked against the
        // end of the list.
        for (int k = 0; k < 2; ++k) {
            QByteArray c = lines[i + 1 + k];
            if (c.endsWith('\r'))
                c.chop(1);
            konto[k] = valueOf(c, "<GKt>=");
            // Net and tax are added and the sign is turned: -50.00 and -9.50 become +5950 cents.
            entry[k] = -(cents(valueOf(c, "<Btr>=")) + cents(valueOf(c, "<StB>=")));
        }
        // Steps over the two contra lines just read; the loop's own increment then reaches the
        // next line.
        i += 2;
        QByteArray head = "a";
        const QByteArray tail = "d" + QByteArray::number(date.toInt()) + "e" + account + "\x1E" + text + "\x1C\xB3";
        if (iso.isEmpty()) {
            for (int k = 0; k < 2; ++k) {
                ed2.record(signedText(entry[k]) + "a" + konto[k] + '\xBD' + nr + '\x1C' + tail + "EUR\x1Cy");
                total += entry[k];
            }
        } else {
            const qint64 foreign = cents(valueOf(l, "<WBt>="));
            const qint64 home = cents(valueOf(l, "<Btr>="));
            // The rate is foreign per home currency, kept as an integer with six decimals: 13117 /
            // 11900 gives 1102269. The home amount must not be zero.
            const qint64 rate = std::llround((long double)std::llabs(foreign) * 1000000.0L / std::llabs(home));
            const QByteArray r = QByteArray::number(rate);
            qint64 sum = 0;
            for (int k = 0; k < 2; ++k) {
                // Converts the absolute amount and puts the sign back afterwards. 5950 cents at
                // 1102269 are 6558.50 and round to 6559.
                qint64 conv = std::llround((long double)std::llabs(entry[k]) * rate / 1000000.0L);
                if (entry[k] < 0)
                    conv = -conv;
                sum += conv;
                // The literal is split after \xB4 because the E of EUR is a hex digit and would be
                // taken into the escape.
                ed2.record(signedText(conv) + "a" + konto[k] + '\xBD' + nr + '\x1C' + tail + iso + "\x1Cm"
                           + QByteArray::number(std::llabs(entry[k])) + "\xB4" "EUR\x1Cn" + r + "y");
                total += conv;
            }
            // Rounding each half can miss the booking's foreign amount: 6559 + 6559 is 13118
            // against 13117. The missing -1 goes to the second contra account with a home amount
            // of zero, so the records add up to the booking.
            if (sum != foreign) {
                const qint64 diff = foreign - sum;
                ed2.record(signedText(diff) + "a" + konto[1] + '\xBD' + nr + '\x1C' + tail + iso
                           + "\x1Cm0000000000\xB4" "EUR\x1Cn" + r + "y");
                total += diff;
            }
        }
    }
    for (const QByteArray& l : accounts) {
        const QByteArray n = valueOf(l, "[Pk]=");
        const QByteArray ort = valueOf(l, "<Ort>=");
        // Splits "12345 Berlin" at the first blank into the t106 and t107 fields. Without a blank
        // both would receive the whole text.
        const qsizetype blank = ort.indexOf(' ');
        QByteArray r = "t101\x1E" "2\x1Cyt102\x1E" + n + "\x1Cyt103\x1E" + valueOf(l, "<Nam>=") + "\x1Cy";
        r += "t106\x1E" + ort.left(blank) + "\x1Cyt107\x1E" + ort.mid(blank + 1) + "\x1Cyt108\x1E" + valueOf(l, "<Str>=")
             + "\x1Cy";
        ed1.record(r);
    }
    ed1.record("z");
    ed1.close();
    // The sign of the total is carried by the letter, w below zero and x otherwise, and the digits
    // are absolute. The sum must include the difference records, as they are part of the data.
    ed2.record((total < 0 ? "w" : "x") + QByteArray::number(std::llabs(total)) + "yz");
    ed2.close();
    // An entry is 128 bytes long, like the head of EV01 below. The block count is padded to five
    // digits but not cut, so a larger count would shift the fields after it. Both files must be
    // closed before they are counted.
    auto entry = [&](const char* file, const char* app, int blocks, const QByteArray& batch, const QByteArray& from,
                     const QByteArray& to) {
        QByteArray e = QByteArray("V") + file + app + "0A" + "0001234" + "00042" + batch + from + to + "001" + "    ";
        e += QByteArray::number(blocks).rightJustified(5, '0') + "001" + " " + "1" + version.leftJustified(14, ' ');
        return e + QByteArray(53, ' ');
    };
    QByteArray ev = "1  " "   " "0001234" "1234     " " " "00002" "00002" + QByteArray(95, ' ');
    ev += entry("00001", "13", ed1.count(), "018907", QByteArray(10, ' '), QByteArray(6, ' '));
    ev += entry("00002", "11", ed2.count(), "000107", "0000150107", "150107");
    for (const auto& [name, bytes] : {std::pair<const char*, const QByteArray*>{"EV01", &ev}, {"ED00001", &ed1.bytes},
                                      {"ED00002", &ed2.bytes}}) {
        QFile out(QDir(dir).filePath(QString::fromLatin1(name)));
        out.open(QIODevice::WriteOnly);
        out.write(*bytes);
    }
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int bookings = args.value(1, QStringLiteral("100000")).toInt();
    const int runs = std::max(1, args.value(2, QStringLiteral("5")).toInt());
    QTemporaryDir tmp;
    const QString source = tmp.filePath("GDIFIBU2.STD");
    const QByteArray file = makeFile(bookings, 5000);
    for (const char* d : {"conv", "plain", "damo"})
        QDir(tmp.path()).mkpath(QString::fromLatin1(d));

    // These values must give the same identifiers as the literals in plainLoop, such as 1234 for
    // "0001234" and 42 for "00042", or the comparison fails.
    TConvertInfo info;
    info.SourceFile = source;
    info.DestPath = tmp.filePath("conv") + QLatin1Char('/');
    info.StartupInfo.DamoPath = tmp.filePath("damo") + QLatin1Char('/');
    info.UserTag = QStringLiteral("A");
    info.BeraterID = QStringLiteral("1234");
    info.MandantenID = QStringLiteral("42");
    info.AbrechnungsID = QStringLiteral("0107");
    info.Abrechnungsjahr = QStringLiteral("07");

    std::vector<double> conv, plain, withProtocol, convCpu, plainCpu;
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    // Wall-clock seconds; the process's CPU seconds go to cpuOut (less moved by the machine's load).
    auto time = [&](const std::function<void()>& fn, std::vector<double>* cpuOut = nullptr) {
        QElapsedTimer t;
        // The CPU clock is read outside the wall-clock span, before its start and after its end,
        // so reading it does not count as wall time.
        const double c0 = cpu();
        t.start();
        fn();
        const double wall = double(t.nsecsElapsed()) / 1e9;
        if (cpuOut)
            cpuOut->push_back(cpu() - c0);
        return wall;
    };
    bool same = true;
    for (int r = 0; r < runs; ++r) {
        QFile f(source);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(file);
        f.close();
        // The service holds a plain pointer to this local object, which therefore has to live
        // until the conversion is over.
        TProtocol nullSink;
        services().protocol = &nullSink;
        conv.push_back(time(
            [&] {
                // The source object is built and destroyed inside the timed call, so its set-up
                // counts as conversion time.
                TSource s(info);
                if (!s.Convert() || !s.unconvertedBookings().isEmpty())
                    std::fprintf(stderr, "conversion failed\n");
            },
            &convCpu));
        if (qEnvironmentVariableIsSet("KH_BENCH_CONVERTER_ONLY"))
            return 0;  // for profiling the converter alone
        plain.push_back(time([&] { plainLoop(source, tmp.filePath("plain")); }, &plainCpu));
        // One differing file in one run keeps same false to the end; later files are then no
        // longer read.
        for (const char* name : {"EV01", "ED00001", "ED00002"})
            same = same && readAll(tmp.filePath(QStringLiteral("conv/") + QString::fromLatin1(name)))
                               == readAll(tmp.filePath(QStringLiteral("plain/") + QString::fromLatin1(name)));
        // This run writes into the conv folder again after the comparison, so its output is timed
        // but not compared.
        TProtocol real(tmp.filePath("protokoll.log"), false);
        services().protocol = &real;
        withProtocol.push_back(time([&] {
            TSource s(info);
            s.Convert();
        }));
        // Both protocol objects end with this turn of the loop, so the shared pointer is cleared
        // first.
        services().protocol = nullptr;
    }
    auto range = [](const std::vector<double>& v) {
        return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    };
    QFile load(QStringLiteral("/proc/loadavg"));
    load.open(QIODevice::ReadOnly);
    const QByteArray loadavg = load.readAll().trimmed();
    const auto [cMin, cMax] = range(conv);
    const auto [pMin, pMax] = range(plain);
    const auto [wMin, wMax] = range(withProtocol);
    std::printf("bookings %d, runs %d, load %s\n", bookings, runs, loadavg.constData());
    std::printf("converter (null protocol): median %.3f s, range %.3f-%.3f s\n", median(conv), cMin, cMax);
    std::printf("plain loop:                median %.3f s, range %.3f-%.3f s\n", median(plain), pMin, pMax);
    std::printf("converter (protocol file): median %.3f s, range %.3f-%.3f s\n", median(withProtocol), wMin, wMax);
    const auto [ccMin, ccMax] = range(convCpu);
    const auto [pcMin, pcMax] = range(plainCpu);
    std::printf("CPU time: converter median %.3f s (%.3f-%.3f), plain loop median %.3f s (%.3f-%.3f)\n",
                median(convCpu), ccMin, ccMax, median(plainCpu), pcMin, pcMax);
    // The limit is just printed for the reader. The exit code depends on the outputs being equal,
    // not on the ratio.
    std::printf("ratio converter/plain: wall %.2f, CPU %.2f (limit 2.00); outputs %s\n", median(conv) / median(plain),
                median(convCpu) / median(plainCpu), same ? "equal" : "DIFFER");
    return same ? 0 : 1;
}
