/*
 * Turns a GDI interface file into two sets of output: the KNE files ED00001, ED00002 and EV01, and
 * the texts Pk.asc and Bu.asc for the outside converter. The TSource constructor reads the whole
 * file, finds the date range and opens the two texts. Convert() then creates the KNE files, lets
 * run() parse the lines and fill both sets, and commits them only if run() succeeded. Bookings and
 * accounts with bad data are left out and listed while the rest goes on. MarkBookingsUsed()
 * finally takes the bytes and line indexes of that run and marks the converted bookings in the
 * source.
 */
#include "accounting/ledgerconv/rules/GdiSource.h"

#include "accounting/common/formats/KneFiles.h"
#include "accounting/ledgerconv/rules/ObeFiles.h"
#include "accounting/ledgerconv/rules/Utils.h"

#include "core/base/Codepage.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>

#include <memory>

namespace kh::ledgerconv {

namespace {

const QString ModuleSource = QStringLiteral("GDISource");

QString dirWithSlash(const QString& d)
{
    return d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\')) ? d : d + QLatin1Char('/');
}

// The byte ranges of the file's lines, line ends not included.
struct LineRange
{
    qsizetype begin, length;
};
// run() and MarkBookingsUsed() both number lines by this list, so its rules must stay the same for
// both. "ab\r\ncd" gives {0,2} and {4,2}. Empty lines count, but a line end at the very end of the
// file adds no further line.
QList<LineRange> lineRanges(const QByteArray& bytes)
{
    QList<LineRange> out;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? bytes.size() : nl;
        qsizetype len = end - pos;
        if (len > 0 && bytes[pos + len - 1] == '\r')
            --len;
        out.append({pos, len});
        pos = nl < 0 ? bytes.size() : nl + 1;
    }
    return out;
}

// The sort key yyyymmdd of the date ddmmyy at d (years below 50 are 20yy).
int dateKey(const char* d)
{
    auto two = [d](int at) { return (d[at] - '0') * 10 + (d[at + 1] - '0'); };
    const int yy = two(4);
    // The first digit of the year decides the century: 311224 gives 20241231, 010150 gives
    // 19500101. The digits are not checked here; the caller has to pass six of them.
    return ((d[4] < '5' ? 2000 : 1900) + yy) * 10000 + two(2) * 100 + two(0);
}

// Text that is no number gives 0, which the callers treat as an invalid account.
qint64 strictNumber(const QString& v, int length)
{
    const QString t = AdjustStringLength(v, length, true);
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? n : 0;
}

bool toDays(const QString& text, int& days)
{
    bool ok = false;
    days = text.toInt(&ok);
    return ok;
}

} // namespace

// The KNE files of one Convert() call. They live on its stack and are gone when it returns, on
// every path.
struct TSource::Impl
{
    std::unique_ptr<kne::TKNEControlfile> ev;
    std::unique_ptr<kne::TKNEStammdatenfile> master;
    std::unique_ptr<kne::TKNEBuchungsfile> bookings;
    QString version;
};

// All later work uses the copy of the file read here, and MarkBookingsUsed() compares the file
// with that same copy. Throws SourceOpenError when the source cannot be read or one of the two
// text files cannot be created.
TSource::TSource(const TConvertInfo& info, bool ziron, QDateTime now)
    : m_info(info), m_ziron(ziron), m_now(std::move(now))
{
    m_info.DestPath = dirWithSlash(m_info.DestPath);
    m_info.StartupInfo.DamoPath = dirWithSlash(m_info.StartupInfo.DamoPath);
    // The period: the smallest and greatest "<Dat>=" date of the whole file.
    m_von = QStringLiteral("999949");
    m_bis = QStringLiteral("000050");
    const QString sourceText = QStringLiteral("Quelldatei ") + m_info.SourceFile;
    QFile f(m_info.SourceFile);
    if (!f.open(QIODevice::ReadOnly))
        throw SourceOpenError{sourceText, f.errorString()};
    m_bytes = f.readAll();
    // The start values lie outside all real dates: 999949 gives the key 20499999 and 000050 gives
    // 19500000, so the first date found replaces both. If none is found, they go into the booking
    // header as they are.
    int vonKey = dateKey("999949"), bisKey = dateKey("000050");
    // Searches the raw bytes without parsing lines, so dates of bookings already marked [XX] count
    // too. The step of 6 is the length of "<Dat>=". Values that do not have exactly six digits are
    // passed over.
    for (qsizetype pos = m_bytes.indexOf("<Dat>="); pos >= 0; pos = m_bytes.indexOf("<Dat>=", pos + 6)) {
        qsizetype e = pos + 6;
        while (e < m_bytes.size() && m_bytes[e] >= '0' && m_bytes[e] <= '9')
            ++e;
        if (e - pos - 6 != 6)
            continue;
        const char* d = m_bytes.constData() + pos + 6;
        const int key = dateKey(d);
        if (key < vonKey) {
            vonKey = key;
            m_von = QString::fromLatin1(d, 6);
        }
        if (key > bisKey) {
            bisKey = key;
            m_bis = QString::fromLatin1(d, 6);
        }
    }
    protocolLine(QStringLiteral("Datei initialisieren ") + sourceText);
    m_pkPath = ShortPath(m_info.DestPath) + QStringLiteral("Pk.asc");
    protocolLine(QStringLiteral("Datei initialisieren PK-Datei ") + m_pkPath);
    m_pk = std::make_unique<ObeTextFile>(m_pkPath);
    if (!m_pk->isOpen())
        throw SourceOpenError{QStringLiteral("PK-Datei ") + m_pkPath, QStringLiteral("Datei kann nicht angelegt werden.")};
    m_buPath = ShortPath(m_info.DestPath) + QStringLiteral("Bu.asc");
    protocolLine(QStringLiteral("Datei initialisieren BU-Datei ") + m_buPath);
    m_bu = std::make_unique<ObeTextFile>(m_buPath);
    if (!m_bu->isOpen())
        throw SourceOpenError{QStringLiteral("BU-Datei ") + m_buPath, QStringLiteral("Datei kann nicht angelegt werden.")};
}

TSource::~TSource() = default;

// Callers pick entries by position, so the order is fixed: the two texts first, then the KNE
// files. The names are given whether or not the files exist.
QStringList TSource::writtenFiles() const
{
    return {m_pkPath, m_buPath, m_info.DestPath + QStringLiteral("ED00001"), m_info.DestPath + QStringLiteral("ED00002"),
            m_info.DestPath + QStringLiteral("EV01")};
}

// Returns true only when run() came through and all files were finished and committed without an
// error. Rejected bookings or accounts do not make it false; they appear in the result text.
bool TSource::Convert()
{
    protocolLine(Separator);
    protocolLine(QStringLiteral("Prozedur Convert"));
    protocolLine(QStringLiteral("Erstelle KNE-Dateien"));
    Impl impl;
    impl.version = kne::VersionText();
    const kne::KneSinks sinks{[this](const QString& l) { m_result << l; }, [](const QString& l) { protocolLine(l); }};
    auto create = [&](const char* routine, auto&& make) {
        try {
            make();
            return true;
        } catch (const kne::KneError& e) {
            ShowErrorBox(QStringLiteral("KNEGenerator"), QString::fromLatin1(routine), e.message(), true);
            return false;
        }
    };
    const QString& dest = m_info.DestPath;
    // The files are created in this order, and the first failure ends the call after its error
    // box, so below this point all three exist.
    if (!create("TKNEControlfile.Create", [&] {
            impl.ev = std::make_unique<kne::TKNEControlfile>(dest + QStringLiteral("EV01"), m_info.BeraterID,
                                                            m_info.BeraterID, 2, 2);
        })
        || !create("TKNEStammdatenfile.Create",
                   [&] { impl.master = std::make_unique<kne::TKNEStammdatenfile>(dest + QStringLiteral("ED00001"), sinks); })
        || !create("TKNEBuchungsfile.Create", [&] {
               impl.bookings = std::make_unique<kne::TKNEBuchungsfile>(dest + QStringLiteral("ED00002"), sinks);
           }))
        return false;
    impl.ev->WriteHeader();
    impl.master->WriteHeader(m_info.UserTag, m_info.BeraterID, m_info.MandantenID, m_info.Abrechnungsjahr,
                             impl.version);
    impl.bookings->WriteHeader(m_info.UserTag, m_info.BeraterID, m_info.MandantenID, m_info.AbrechnungsID, m_von,
                               m_bis, impl.version);
    // Here the KNE files are ANSI from the start. Otherwise run() switches them when it meets an
    // [ANSI] line.
    if (m_ziron) {
        impl.master->SetAnsi();
        impl.bookings->SetAnsi();
    }
    m_badBookings.clear();
    m_badAccounts.clear();
    m_converted.clear();

    bool ok = false;
    try {
        if (!kne::CheckDestPath(dest, [](const QString& q) {
                return !services().ask || services().ask(QStringLiteral("Frage"), q);
            }))
            return false;
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        ShowErrorBox(ModuleSource, QStringLiteral("TSource.CheckDestPath()"), QString(), false);
    }
    try {
        ok = run(impl);
    } catch (const ProgramEnd&) {
        throw;
    } catch (const EWrongYear&) {
        // One booking outside the year stops the whole run. As ok stays false, nothing is
        // committed, not even bookings already written.
        if (services().message)
            services().message(QStringLiteral("Abrechnungsjahr weicht ab."),
                               QStringLiteral("Die Buchungen liegen nicht im angegebenen Abrechnungsjahr. Es wurden "
                                              "keine Daten konvertiert."),
                               MessageIcon::Warning);
    } catch (const ConvError& e) {
        ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TSource.Convert()"), e.message(), true);
    } catch (const kne::KneError& e) {
        ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TSource.Convert()"), e.message(), true);
    } catch (const std::exception& e) {
        ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TSource.Convert()"), QString::fromUtf8(e.what()), true);
    }
    if (ok) {
        // Everything took its final name, or the run failed.
        try {
            // The data files are finished first because the entries of the control file take over
            // their block counts and periods.
            impl.master->Finish();
            impl.bookings->Finish();
            // For the year 25 the number passed here is 18925; the entry for the bookings carries
            // the real batch number instead.
            impl.ev->WriteEntry(1, impl.master->ApplicationNumber(), impl.master->BlockCount(),
                                impl.master->PeriodFrom(), impl.master->PeriodTo(), m_info.UserTag,
                                m_info.MandantenID, QStringLiteral("189") + m_info.Abrechnungsjahr, impl.version);
            impl.ev->WriteEntry(2, impl.bookings->ApplicationNumber(), impl.bookings->BlockCount(),
                                impl.bookings->PeriodFrom(), impl.bookings->PeriodTo(), m_info.UserTag,
                                m_info.MandantenID, m_info.AbrechnungsID, impl.version);
            // The batch file is kept for the record, never run; it is written before the
            // files take their final names, so that its failure leaves none of them.
            protocolLine(QStringLiteral("TSource.WriteBat()"));
            if (!writeTextFile(m_info.DestPath + QStringLiteral("Execute.bat"),
                               batLines(ShortPath(m_info.StartupInfo.DamoPath), m_info.StartupInfo.DeleteSource,
                                        m_pkPath, m_buPath)))
                throw ENoBat(QStringLiteral("Die Stapelverarbeitungsdatei konnte nicht geschrieben werden."));
            if (!m_pk->commit())
                throw EWritePkFail(QStringLiteral("Personenkonto kann nicht gespeichert werden."));
            if (!m_bu->commit())
                throw EWriteBuFail(QStringLiteral("Buchung kann nicht gespeichert werden."));
            // The control file comes last, so it takes its final name only after the two data
            // files it describes.
            impl.master->commit();
            impl.bookings->commit();
            impl.ev->commit();
        } catch (const ConvError& e) {
            ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TSource.Convert()"), e.message(), true);
            ok = false;
        } catch (const kne::KneError& e) {
            ShowErrorBox(QStringLiteral("Main"), QStringLiteral("TSource.Convert()"), e.message(), true);
            ok = false;
        }
    }
    protocolLine(QStringLiteral("KNE-Dateien schließen"));
    protocolLine(Separator);
    return ok;
}

// Bookings are written as soon as they are read, whereas person accounts are collected and written
// at the end. A file that cannot be written throws and ends the run; bad data only puts the
// booking or account on its list.
bool TSource::run(Impl& impl)
{
    const TConvertInfo& in = m_info;
    const QDateTime& now = m_now;
    // The ini files, like Pk.asc and Bu.asc, are written in KNE mode as well. Whether the outside
    // converter runs is decided later, in ConverterRun::start().
    if (!writeTextFile(in.StartupInfo.DamoPath + QStringLiteral("Eingabe.ini"),
                       inputIniLines(m_buPath, m_pkPath, in.BeraterID, in.MandantenID, in.UserTag, in.AbrechnungsID, now)))
        throw ENoInputIni(QStringLiteral("Die Datei input.ini konnte nicht geschrieben werden."));
    protocolLine(QStringLiteral("TSource.WriteInputIni()"));
    if (!writeTextFile(in.StartupInfo.DamoPath + QStringLiteral("Ausgabe.ini"),
                       outputIniLines(ShortPath(in.DestPath), now)))
        throw ENoOutputIni(QStringLiteral("Die Datei output.ini konnte nicht geschrieben werden."));
    protocolLine(QStringLiteral("TSource.WriteOutputIni()"));
    protocolLine(QStringLiteral("TSource.WriteHeaders()"));
    if (!m_pk->writeLine(generatedLine(now)) || !m_bu->writeLine(generatedLine(now)))
        throw ENoHeaders(QStringLiteral("Die Dateiheader konnten nicht geschrieben werden."));

    const QList<LineRange> ranges = lineRanges(m_bytes);
    Codepage cp = Codepage::Cp850;
    // The characters of the 256 bytes in both code pages, for reading lines fast.
    auto tableOf = [](Codepage c) {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        return kh::decode(all, c);
    };
    const QString cp850 = tableOf(Codepage::Cp850), ansi = tableOf(Codepage::Windows1252);
    // cp is captured by reference, so an [ANSI] line changes how the lines after it are read, not
    // those before. Each byte gives one character, so a line is as long as its byte range.
    auto lineAt = [&](int i) {
        const unsigned char* data = reinterpret_cast<const unsigned char*>(m_bytes.constData()) + ranges[i].begin;
        const qsizetype len = ranges[i].length;
        const QChar* table = (cp == Codepage::Cp850 ? cp850 : ansi).constData();
        QString line(len, Qt::Uninitialized);
        QChar* out = line.data();
        for (qsizetype k = 0; k < len; ++k)
            out[k] = table[data[k]];
        return line;
    };
    std::vector<TPk> accounts;

    int i = 0;
    const int n = int(ranges.size());
    while (i < n) {
        const QString line = lineAt(i);
        if (line == QLatin1String("[ANSI]")) {
            cp = Codepage::Windows1252;
            impl.master->SetAnsi();
            impl.bookings->SetAnsi();
            ++i;
            continue;
        }
        const TagLine t(line);
        if (t.kind() == QLatin1String("Pk")) {
            TPk pk;
            pk.number = strictNumber(t.value(QStringLiteral("[Pk]")), 10);
            pk.name = AdjustStringLength(t.value(QStringLiteral("<Nam>")), 40, false);
            if (!HasChars(pk.name))
                pk.name = QStringLiteral("(Kein Name angegeben)");
            pk.street = AdjustStringLength(t.value(QStringLiteral("<Str>")), 36, false);
            pk.postalCode = AdjustStringLength(t.value(QStringLiteral("<PLZ>")), 10, false);
            // Two layouts of the address: with <PLZ>, town and country have tags of their own;
            // without it, one <Ort> holds all three parts and SplitOrt() separates them. The tags
            // <ORT> and <Ort> differ in spelling, so keep both as they are.
            if (!pk.postalCode.isEmpty()) {
                pk.town = AdjustStringLength(t.value(QStringLiteral("<ORT>")), 40, false);
                pk.country = AdjustStringLength(t.value(QStringLiteral("<Lnd>")), 5, false);
            } else {
                const OrtParts o = SplitOrt(AdjustStringLength(t.value(QStringLiteral("<Ort>")), 40, false));
                pk.country = o.country;
                pk.postalCode = o.postalCode;
                pk.town = o.town;
            }
            pk.bankName = AdjustStringLength(t.value(QStringLiteral("<BnN>")), 27, false);
            pk.bankAccount = AdjustStringLength(t.value(QStringLiteral("<BKt>")), 10, false);
            pk.bankCode = AdjustStringLength(t.value(QStringLiteral("<BLZ>")), 8, false);
            pk.netDays = AdjustStringLength(t.value(QStringLiteral("<NTg>")), 3, false);
            pk.discount1Percent = AdjustStringLength(t.value(QStringLiteral("<S1%>")), 3, false);
            pk.discount2Percent = AdjustStringLength(t.value(QStringLiteral("<S2%>")), 3, false);
            pk.discount1Days = AdjustStringLength(t.value(QStringLiteral("<S1T>")), 2, false);
            pk.discount2Days = AdjustStringLength(t.value(QStringLiteral("<S2T>")), 2, false);
            pk.vatNumber = AdjustStringLength(t.value(QStringLiteral("<UId>")), 20, false);
            pk.bra = AdjustStringLength(t.value(QStringLiteral("<Bra>")), 20, false);
            pk.knl = AdjustStringLength(t.value(QStringLiteral("<KnL>")), 20, false);
            // An account without a usable number is still collected, so that it can be listed with
            // its name at the end.
            pk.valid = pk.number != 0;
            accounts.push_back(std::move(pk));
            ++i;
            continue;
        }
        // Other lines are passed over. This includes bookings marked [XX] by an earlier run,
        // together with their contra lines, so they are not converted again.
        if (t.kind() != QLatin1String("Bu")) {
            ++i;
            continue;
        }

        // A booking: its [Bu] line, then its contra lines up to the next "[" line.
        const int bookingLine = i;
        TBuchung b;
        b.account = strictNumber(t.value(QStringLiteral("[Bu]")), 10);
        b.documentNumber = AdjustStringLength(t.value(QStringLiteral("BNr")), 12, true);
        const QString rawDat = t.value(QStringLiteral("Dat"));
        b.date = rawDat.isEmpty() ? QString() : AdjustStringLength(GDIDateToDatev(rawDat), 4, true);
        b.netDays = AdjustStringLength(t.value(QStringLiteral("NTg")), 3, false);
        b.valueDate = AdjustStringLength(t.value(QStringLiteral("VDa")), 6, false);
        b.kpfd = AdjustStringLength(t.value(QStringLiteral("KPFD")), 6, false);
        b.foreignAmount = GDIDoubleToDatev(AdjustStringLength(t.value(QStringLiteral("WBt")), 30, false));
        b.amount = GDIDoubleToDatev(AdjustStringLength(t.value(QStringLiteral("Btr")), 30, false));
        b.currency = AdjustStringLength(t.value(QStringLiteral("ISO")), 3, false);
        if (b.currency.isEmpty())
            b.currency = AdjustStringLength(t.value(QStringLiteral("WKz")), 2, false);
        if (b.currency.isEmpty())
            b.currency = QStringLiteral("99");  // the suite writes no code for the home currency
        b.bll = AdjustStringLength(t.value(QStringLiteral("BlL")), 30, false);
        b.vatNumber = AdjustStringLength(t.value(QStringLiteral("<UId>")), 20, false);
        b.text = AdjustStringLength(t.value(QStringLiteral("Txt")), 30, false);

        // Due date.
        int days = 0;
        const bool hasDays = HasChars(b.netDays) && toDays(b.netDays, days);
        // The first source that is filled wins: KPFD, then the value date plus net days, then the
        // value date alone, then the document date with the net days. In the last case accounts
        // above 69999 get no due date, and negative days go to DayOfNextMonth(). For VDa 010125
        // with NTg 14, the 14 days count from 1 January, whatever the document date is.
        if (HasChars(b.kpfd))
            b.dueDate = b.kpfd;
        else if (HasChars(b.valueDate) && hasDays)
            b.dueDate = AddDays(b.valueDate, days);
        else if (HasChars(b.valueDate))
            b.dueDate = b.valueDate;
        else if (hasDays) {
            if (b.account > 69999)
                b.dueDate.clear();
            else if (days < 0)
                b.dueDate = DayOfNextMonth(rawDat, days);
            else
                b.dueDate = AddDays(rawDat, days);
        }

        // The date is ddmmyy, so position 4 holds the year: 311224 in a run for 25 compares 24
        // with 25 and throws. This comes before the validity check, so a booking that would be
        // rejected anyway can also end the run.
        if (rawDat.size() == 6 && rawDat.mid(4, 2) != in.Abrechnungsjahr)
            throw EWrongYear(QStringLiteral("Abrechnungsjahr weicht ab."));
        // BlL A1 and Txt Miete become !A1!Miete. With a BlL the text is never empty, even if Txt
        // is missing.
        if (!b.bll.isEmpty())
            b.text = QLatin1Char('!') + b.bll + QLatin1Char('!') + b.text;
        // From here on valid can only change to false; the contra lines, the currency and the rate
        // may still reject the booking.
        b.valid = b.account != 0 && HasChars(b.documentNumber) && HasChars(b.date) && HasChars(b.text);

        // Lines up to the first contra line belong to the booking; after it the
        // first line without "GKt", and always a "[" line, ends it.
        int j = i + 1;
        while (j < n) {
            const QString l = lineAt(j);
            if (l.startsWith(QLatin1Char('[')))
                break;
            const TagLine c(l);
            const QString gkt = c.value(QStringLiteral("GKt"));
            if (gkt.isEmpty()) {
                if (!b.entries.isEmpty())
                    break;
                ++j;
                continue;
            }
            TBuchungsInfo e;
            e.account = strictNumber(gkt, 10);
            const QString net = GDIDoubleToDatev(c.value(QStringLiteral("Btr")));
            const QString tax = GDIDoubleToDatev(c.value(QStringLiteral("StB")));
            e.costCentre = AdjustStringLength(c.value(QStringLiteral("<Kst>")), 8, false);
            e.costUnit = AdjustStringLength(c.value(QStringLiteral("<Ktr>")), 12, false);
            // The contra amount is net plus tax with the sign turned: 100.00 and 19.00 give minus
            // 119.00. If either part is missing or the contra account is 0, the whole booking is
            // rejected, not just this line.
            if (HasChars(net) && HasChars(tax))
                e.amount = AdjustStringLength(NegateDatev(AddDatev(net, tax)), 10, true);
            if (!HasChars(net) || !HasChars(tax) || !HasChars(e.amount) || e.account == 0)
                b.valid = false;
            b.entries.append(e);
            ++j;
        }
        // j stands on the line that ended the booking, which the outer loop reads next. It is
        // taken over before the checks below, so that a rejected booking also moves the loop
        // forward.
        i = j;
        if (b.entries.isEmpty())
            b.valid = false;

        QString code;
        if (b.valid) {
            try {
                // An unknown currency is caught here so that it costs only this booking and not
                // the whole run.
                code = kne::currencyCode(b.currency);
            } catch (const kne::KneError&) {
                b.valid = false;
            }
        }
        const bool euro = code == QLatin1String("EUR");
        QString rate;
        qint64 home = 0, foreign = 0;
        // The home amount must not be 0 because the rate relates the foreign amount to it. foreign
        // is kept in cents for the comparison with the converted sum below.
        if (b.valid && !euro) {
            // A foreign booking needs both amounts to give a rate.
            if (!datevCents(b.amount, home) || home == 0 || !datevCents(b.foreignAmount, foreign))
                b.valid = false;
            else
                rate = ExchangeRate(b.foreignAmount, b.amount);
        }
        if (!b.valid) {
            m_badBookings << b.documentNumber;
            continue;
        }

        kne::KneBooking k;
        k.bookingAccount = QString::number(b.account);
        k.date = b.date;
        k.documentNumber = b.documentNumber;
        k.currency = b.currency;
        k.dueDate = b.dueDate;
        k.text = b.text;
        k.vatNumber = b.vatNumber;
        // Each contra line gives one record. k is reused, so what was set above holds for all of
        // them, and only amount, contra account and cost fields change.
        if (euro) {
            for (const TBuchungsInfo& e : b.entries) {
                if (protocolActive())
                    protocolLine(
                        QStringLiteral("Schreibe Euro-Buchung (KNE) Kto=%1Gkt=%2").arg(e.account).arg(b.account));
                k.amount = e.amount;
                k.account = QString::number(e.account);
                k.costCentre = e.costCentre;
                k.costUnit = e.costUnit;
                impl.bookings->WriteRecord(k);
            }
        } else {
            QString sum = QStringLiteral("+0000000000");
            k.baseCurrency = QStringLiteral("99");
            k.rate = rate;
            for (const TBuchungsInfo& e : b.entries) {
                if (protocolActive())
                    protocolLine(QStringLiteral("Schreibe Fremdwährungs-Buchung (KNE)Kto=%1Gkt=%2")
                                     .arg(e.account)
                                     .arg(b.account));
                // Contra amounts are in home currency. The record carries the converted value as
                // its amount and the home value, without its sign, as base amount.
                const QString converted = ConvertAmount(e.amount, rate);
                sum = AddDatev(sum, converted);
                k.amount = converted;
                k.account = QString::number(e.account);
                k.costCentre = e.costCentre;
                k.costUnit = e.costUnit;
                k.baseAmount = DropFirstChar(e.amount);
                impl.bookings->WriteRecord(k);
            }
            qint64 sumCents = 0;
            datevCents(sum, sumCents);
            // Three contra amounts converted to 33.33 each add up to 99.99; against a foreign
            // amount of 100.00 one more record of 0.01 follows, with base amount zero. It uses the
            // account and cost fields of the last contra line, which are still in k.
            if (sumCents != foreign) {
                // The rounding difference of the converted amounts.
                k.amount = AddDatev(b.foreignAmount, NegateDatev(sum));
                k.baseAmount = QStringLiteral("0000000000");
                impl.bookings->WriteRecord(k);
            }
        }
        if (protocolActive())
            protocolLine(QStringLiteral("TSource.WriteBuchung() (OBE) %1").arg(b.account));
        ObeBooking o{b.documentNumber, b.date, QString::number(b.account), b.text, {}};
        // Bu.asc gets the home amounts, for foreign bookings too, and so needs no line for the
        // rounding difference.
        for (const TBuchungsInfo& e : b.entries)
            if (!m_bu->writeLine(buLine(o, {e.amount, QString::number(e.account)}, in.Waehrung)))
                throw EWriteBuFail(QStringLiteral("Buchung kann nicht gespeichert werden."));
        // Only bookings written in full are noted. Rejected ones keep their [Bu] in the source and
        // can be converted after they are corrected.
        m_converted << bookingLine;
    }

    // The person accounts in file order; a number seen before is left out.
    QSet<qint64> seen;
    for (const TPk& pk : accounts) {
        if (pk.valid && seen.contains(pk.number))
            continue;
        if (!pk.valid) {
            m_badAccounts << QString::number(pk.number) + QStringLiteral(": ") + pk.name;
            continue;
        }
        seen.insert(pk.number);
        const QString number = QString::number(pk.number);
        // 10000 to 69999 are written as debtors, everything else as creditors, so 9999 and 70000
        // are both creditors. The two records take different fields in a fixed order: only debtors
        // carry the bank data, only creditors the second discount.
        if (pk.number < 10000 || pk.number > 69999) {
            protocolLine(QStringLiteral("Schreibe Kreditor (KNE) ") + number);
            impl.master->WriteKreditor({number, pk.name, pk.knl, pk.street, pk.postalCode, pk.town, pk.netDays,
                                        pk.discount1Days, pk.discount1Percent, pk.discount2Days, pk.discount2Percent,
                                        pk.vatNumber, pk.bra});
        } else {
            protocolLine(QStringLiteral("Schreibe Debitor (KNE) ") + number);
            impl.master->WriteDebitor({number, pk.name, pk.street, pk.postalCode, pk.town, pk.bankName,
                                      pk.bankAccount, pk.bankCode, pk.netDays, pk.discount1Percent, pk.vatNumber,
                                      pk.bra});
        }
        protocolLine(QStringLiteral("TSource.WritePk() (OBE) ") + number);
        if (!m_pk->writeLine(pkLine(number, pk.name)))
            throw EWritePkFail(QStringLiteral("Personenkonto kann nicht gespeichert werden."));
    }

    // The result text.
    auto both = [this](const QString& l) {
        m_result << l;
        protocolLine(l);
    };
    if (m_badAccounts.isEmpty() && m_badBookings.isEmpty()) {
        both(QStringLiteral("Die Zwischendateien wurden erfolgreich erzeugt."));
        m_result << QString();
    } else {
        both(QStringLiteral("Während der Konvertierung traten Fehler auf."));
        if (!m_badAccounts.isEmpty()) {
            m_result << QStringLiteral("Die folgenden Personenkonten konnten aufgrund ungültiger Daten")
                     << QStringLiteral("nicht konvertiert werden:");
            protocolLine(QStringLiteral(
                "Die folgenden Personenkonten konnten aufgrund ungültiger Daten nicht konvertiert werden."));
            for (const QString& a : m_badAccounts)
                both(a);
        }
        if (!m_badBookings.isEmpty()) {
            if (!m_badAccounts.isEmpty())
                m_result << QString();
            m_result << QStringLiteral("Die folgenden Belege konnten aufgrund ungültiger Buchungsdaten")
                     << QStringLiteral("nicht konvertiert werden (bitte Betrag, Datum, Buchungstext, Steuerbetrag, "
                                       "Gegenkonto, etc. prüfen):");
            protocolLine(
                QStringLiteral("Die folgenden Belege konnten aufgrund ungültiger Buchungsdaten nicht konvertiert werden:"));
            protocolLine(QStringLiteral("(Bitte Betrag, Datum, Buchungstext, Steuerbetrag, Gegenkonto, etc. prüfen)"));
            for (const QString& d : m_badBookings)
                both(d);
        }
        m_result << QString();
        both(QStringLiteral("Überprüfen Sie daher die Übergabedatei auf Fehler."));
    }
    // True even when bookings or accounts were rejected: the good ones are still committed and
    // marked, and the lists above name the rest.
    return true;
}

// lines holds indexes into the lines of converted, so they fit only a file with exactly the same
// bytes. Every check that fails returns false before anything is written.
bool MarkBookingsUsed(const QString& sourcePath, const QByteArray& converted, const QList<int>& lines)
{
    QLockFile lock(sourcePath + QStringLiteral(".lock"));
    // With 0 a lock is not taken over merely because of its age. It is held until the function
    // returns, so reading, comparing and writing belong together for all who use the same lock
    // file.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(2000))
        return false;
    QFile f(sourcePath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = f.readAll();
    f.close();
    // The hand-over may have written a new file meanwhile: its bookings are not ours.
    if (bytes != converted)
        return false;
    const QList<LineRange> ranges = lineRanges(bytes);
    for (int i : lines) {
        if (i < 0 || i >= ranges.size())
            return false;
        const LineRange& r = ranges[i];
        // The line must still begin with [Bu]. An index listed twice fails here, as the first pass
        // has already changed the line to [XX].
        if (r.length < 4 || bytes.mid(r.begin, 4) != "[Bu]")
            return false;
        // Old and new mark are both four bytes long, so the ranges computed above stay right for
        // the lines still to come.
        bytes.replace(r.begin, 4, "[XX]");
    }
    // QSaveFile writes to a temporary file and replaces the source only in commit(); if writing
    // fails, the old file stays as it was.
    QSaveFile out(sourcePath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}

} // namespace kh::ledgerconv
