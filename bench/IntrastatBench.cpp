// How fast the Intrastat declaration files are written.
//   khbench_intrastat [lines]
// Two figures, each the median and range of five runs against plain hand
// code that builds the same bytes and writes them with one buffered write
// (the bytes are compared):
//   asc:     [lines] arrival lines of 128 characters through the field
//            tables and their conversion rules;
//   message: [lines] "satz" elements of a DatML-RAW-D message through the
//            message builder (its own escaping writer, ISO-8859-1 bytes).
// The machine load (1-minute load average) is printed before and after.

#include "bench/BenchSupport.h"

#include "exchange/khintrastat/rules/IntraDisk.h"
#include "exchange/khintrastat/rules/TtsmIntraStat.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace kh;
using namespace kh::khintrastat;

namespace {

// Gives the first three fields of /proc/loadavg, the load over 1, 5 and 15 minutes; section()
// includes both ends, so 0 to 2 means three fields. Where the file can't be opened the text is a
// question mark and the run goes on.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

// These values stand a second time as fixed digits in the format text of plainAsc(), for instance
// 40000 right after the country of origin. A change here has to be made there too, or the
// comparison reports different bytes.
IntraParameter parameters()
{
    IntraParameter p;
    p.A(1) = QStringLiteral("11");
    p.A(2) = QStringLiteral("05");
    p.A(4) = QStringLiteral("40000");
    p.A(8) = QStringLiteral("05");
    p.A(9) = QStringLiteral("12345");
    p.A(11) = QStringLiteral("3");
    return p;
}

// Masses and amounts in tenths, so that the plain code rounds them exactly too.
qint64 masseTenths(int i) { return qint64(i % 5000) * 10 + (i % 10); }
// The last digit is a 5 for each i, so an amount lies exactly halfway between two whole numbers
// and the rule for ties decides: i = 2 gives 25, that is 2.5, and i = 3 gives 35, that is 3.5.
qint64 betragTenths(int i) { return qint64(i % 7919) * 10 + 5; }
QString ware(int i) { return QStringLiteral("%1").arg(7020000 + i % 90000, 8, 10, QLatin1Char('0')); }

std::vector<IntraZeile> rows(int n)
{
    std::vector<IntraZeile> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        IntraZeile z;
        z.kz = QStringLiteral("E");
        z.monat = 3;
        z.jahr = 2009;
        z.land = QStringLiteral("NL");
        // Two rows in three leave the origin empty, so the fallback to the country in land is
        // exercised: row 0 has ES, rows 1 and 2 come out as NL.
        z.uLand = i % 3 == 0 ? QStringLiteral("ES") : QString();
        z.warenNummer = ware(i);
        z.bezeichnung = QStringLiteral("Tomaten Klasse %1").arg(i % 7);
        z.gewicht = QString::number(masseTenths(i) / 10) + QLatin1Char('.') + QString::number(masseTenths(i) % 10);
        z.gesamtbetrag = QString::number(betragTenths(i) / 10) + QLatin1Char('.') + QString::number(betragTenths(i) % 10);
        out.push_back(z);
    }
    return out;
}

// Rounds tenths to a whole number in integer arithmetic, with ties going to the even neighbour: 25
// gives 2, 35 gives 4, 26 gives 3. It expects values from zero up, as the two helpers deliver
// them; a negative value would have a negative remainder, which the tests for 5 don't match.
long long halfEven(qint64 tenths)
{
    qint64 whole = tenths / 10, frac = tenths % 10;
    if (frac > 5 || (frac == 5 && whole % 2 != 0))
        ++whole;
    return whole;
}

void writeOnce(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QByteArray plainAsc(int n)
{
    QByteArray out;
    out.reserve(qsizetype(n) * 130);
    char line[160];
    for (int i = 0; i < n; ++i) {
        const QByteArray w = ware(i).toLatin1();
        const char* origin = i % 3 == 0 ? "ES" : "NL";
        const long long masse = halfEven(masseTenths(i)), betrag = halfEven(betragTenths(i));
        // The format text yields 128 characters plus CR and LF. That rests on fixed widths: six
        // digits for 1001 + i, which holds up to 998999 lines, eight for the goods number, two for
        // the origin and eleven for the mass and for the amount, which is printed twice.
        std::snprintf(line, sizeof line,
                      "110300%06d  0512345000000001  NL05  1136            %s %s40000%11lld             %11lld%11lld0309"
                      "2       \r\n",
                      1001 + i, w.constData(), origin, masse, betrag, betrag);
        out.append(line, 130);
    }
    return out;
}

void header(TtsmIntraStat& m)
{
    // A fixed clock in place of the current time: the message carries date and time, and the plain
    // text has them as 20090402 and 090507, so a moving clock would make the bytes differ.
    m.uhr = [] { return QDateTime(QDate(2009, 4, 2), QTime(9, 5, 7)); };
    m.tAbsender.meldID = QStringLiteral("M1");
    m.tAbsender.name = QStringLiteral("Obst GmbH");
    m.tAbsender.str = QStringLiteral("Hauptstr.");
    m.tAbsender.hausnummer = QStringLiteral("1");
    m.tAbsender.plz = QStringLiteral("12345");
    m.tAbsender.ort = QStringLiteral("Bonn");
    m.tAbsender.persname = QStringLiteral("Huber");
    m.tAbsender.tel = QStringLiteral("0228");
    m.tEmpfaenger.StaID = QStringLiteral("99");
    m.tErhebung.ErhID = QStringLiteral("0035");
    m.tErhebung.ErhJahr = QStringLiteral("2009");
    m.tErhebung.ErhMonat = QStringLiteral("03");
    m.tBerichtsEmpf.StaID = QStringLiteral("00");
    m.tBerichtsEmpf.Materialnr = QStringLiteral("MAT1");
    m.tBerichtsEmpf.BerichtseinheitsID = QStringLiteral("BE1");
}

// The calls follow the nesting of the message: the head, then the direction with its period, then
// BeginneEingang() and the positions, and Speichern() last. The builder is created per call, so
// its setup belongs to the measured time.
void facilityMessage(const std::vector<IntraZeile>& rs, const QString& path)
{
    TtsmIntraStat m;
    header(m);
    m.PruefeKopf();
    m.ErzeugeKopf(false);
    m.tVerkehrsRichtung.Verkehrsrichtung = QStringLiteral("E");
    m.tVerkehrsRichtung.BezugsJahr = QStringLiteral("2009");
    m.tVerkehrsRichtung.BezugsMonat = QStringLiteral("03");
    m.BeginneEingang();
    int nr = 100000;
    for (const IntraZeile& z : rs) {
        auto& p = m.tPositionEingang;
        p.Belegnummer = QString::number(++nr);
        p.Geschaeftsart = QStringLiteral("11");
        p.Verkehrszweig = QStringLiteral("3");
        p.Versendungsland = z.land;
        p.Ursprungsland = z.uLand.isEmpty() ? z.land : z.uLand;
        p.Bestimmungsregion = QStringLiteral("05");
        p.Warenbezeichnung = z.bezeichnung;
        p.Warennummer = z.warenNummer;
        // Mass and amount come from the running number and not from the row, so that
        // plainMessage() can repeat them with the same sums: the first position has nr 100001,
        // which gives 1 and 4973.
        p.Eigenmasse = QString::number(nr % 5000);
        p.Rechnungsbetrag = QString::number(nr % 7919);
        p.StatistischerWert = p.Rechnungsbetrag.str();
        p.MengeInBesondererME = QStringLiteral("0");
        // A position that fails the check is left out here, while plainMessage() writes each row,
        // so a single rejected row makes the comparison report a difference.
        if (m.PruefeEingang())
            m.SchreibeEingang();
    }
    m.Speichern(path);
}

// Values go in without escaping, which works because the rows hold just letters, digits and
// blanks. A row text with an ampersand would have to be escaped here by hand to match the
// builder's output.
QByteArray plainMessage(const std::vector<IntraZeile>& rs)
{
    QByteArray out;
    out.reserve(qsizetype(rs.size()) * 700 + 2000);
    // The application name, its version, the class attributes and the remark "leer" are not set in
    // header(); they have to match what the builder puts in by itself.
    out += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
           "<DatML-RAW-D xmlns=\"http://www.destatis.de/schema/datml-raw/2.0/de\" version=\"2.0\">"
           "<protokoll><dokumentinstanz><datum>20090402</datum><uhrzeit>090507</uhrzeit>"
           "<anwendung><anwendungsname>KISTENHOF2000</anwendungsname><version>3.0</version></anwendung>"
           "</dokumentinstanz></protokoll>"
           "<absender><kennung klasse=\"MELDID\">M1</kennung>"
           "<identifikation><identitaet><organisation><name>Obst GmbH</name></organisation></identitaet>"
           "<adresse><strasse>Hauptstr.</strasse><hausnummer>1</hausnummer><postleitzahl>12345</postleitzahl>"
           "<ort>Bonn</ort></adresse></identifikation>"
           "<kontakt><identitaet><person><nachname>Huber</nachname></person></identitaet>"
           "<telefon>0228</telefon></kontakt></absender>"
           "<empfaenger><kennung klasse=\"STAID\">99</kennung></empfaenger>"
           "<nachricht><erhebung><kennung klasse=\"ERHID\">0035</kennung></erhebung>"
           "<berichtszeitraum><jahr>2009</jahr><monat>03</monat></berichtszeitraum>"
           "<berichtsempfaenger><kennung klasse=\"STAID\">00</kennung></berichtsempfaenger>"
           "<material><kennung klasse=\"INTRASTAT\">MAT1</kennung></material>"
           "<hmm name=\"BerichtseinheitID\"><wert>BE1</wert></hmm>"
           "<hmm name=\"Bemerkungen\"><wert>leer</wert></hmm>"
           "<segment><hmm name=\"Verkehrsrichtung\"><wert>E</wert></hmm>"
           "<hmm name=\"Bezugsjahr\"><wert>2009</wert></hmm><hmm name=\"Bezugsmonat\"><wert>03</wert></hmm>"
           "<datensegment>";
    auto mm = [&out](const char* name, const QByteArray& value) {
        out += "<mm name=\"";
        out += name;
        out += "\"><wert>";
        out += value;
        out += "</wert></mm>";
    };
    int nr = 100000;
    for (const IntraZeile& z : rs) {
        ++nr;
        out += "<satz>";
        mm("Belegnummer", QByteArray::number(nr));
        mm("Geschaeftsart", "11");
        mm("Verkehrszweig", "3");
        mm("Versendungsland", z.land.toLatin1());
        mm("Ursprungsland", (z.uLand.isEmpty() ? z.land : z.uLand).toLatin1());
        mm("Bestimmungsregion", "05");
        mm("Warenbezeichnung", z.bezeichnung.toLatin1());
        mm("Warennummer", z.warenNummer.toLatin1());
        mm("Eigenmasse", QByteArray::number(nr % 5000));
        mm("Rechnungsbetrag", QByteArray::number(nr % 7919));
        mm("StatistischerWert", QByteArray::number(nr % 7919));
        mm("MengeInBesondererME", "0");
        out += "</satz>";
    }
    out += "</datensegment></segment></nachricht></DatML-RAW-D>";
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Figures
{
    double median, low, high;
};
// There is no warm-up run, so the first run with its cold caches counts too; the median keeps it
// from deciding the figure. The measured functions overwrite their file in each run, so the bytes
// compared afterwards are those of the last one.
Figures measure(const std::function<void()>& fn)
{
    std::vector<double> t;
    for (int i = 0; i < 5; ++i)
        t.push_back(bench::seconds(fn));
    return {bench::median(t), *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end())};
}

void report(const char* what, int n, const Figures& ours, const Figures& plain, bool same)
{
    std::printf("%-8s %7d lines: ours %.3f s (%.3f-%.3f), plain %.3f s (%.3f-%.3f), ratio %.2f, bytes %s\n", what, n,
                ours.median, ours.low, ours.high, plain.median, plain.low, plain.high, ours.median / plain.median,
                same ? "equal" : "DIFFERENT");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, and max() turns that, like a negative count, into
    // one line.
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    QTemporaryDir dir;
    const std::vector<IntraZeile> rs = rows(n);
    const QList<IntraZeile> list(rs.begin(), rs.end());
    const IntraParameter p = parameters();
    const QString ours = dir.filePath(QStringLiteral("ours.asc")), plain = dir.filePath(QStringLiteral("plain.asc"));

    const Figures ascOurs = measure([&] {
        IntraDisk disk;
        disk.exportRichtung(Einkauf, list, p, ours);
    });
    // plainAsc() is called inside the measured function, so building the bytes counts as well as
    // writing them.
    const Figures ascPlain = measure([&] { writeOnce(plain, plainAsc(n)); });
    report("asc", n, ascOurs, ascPlain, readAll(ours) == readAll(plain));

    const QString oursXml = dir.filePath(QStringLiteral("ours.xml")), plainXml = dir.filePath(QStringLiteral("plain.xml"));
    const Figures xmlOurs = measure([&] { facilityMessage(rs, oursXml); });
    const Figures xmlPlain = measure([&] { writeOnce(plainXml, plainMessage(rs)); });
    report("message", n, xmlOurs, xmlPlain, readAll(oursXml) == readAll(plainXml));
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
