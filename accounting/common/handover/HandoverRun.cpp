/*
 * Runs the hand-over in stages: check the master data and fill GDITAB, write its rows to the
 * transfer file along with a protocol, then mark the sources as handed over; a separate path takes
 * the marks back. The stages can be called one by one or chained by Deutschland. They share the
 * data module, whose range fields hold one kind at a time, the workstation lock, and
 * m_uebertragen, which tells that a completed transfer still waits to be closed. Questions and
 * messages go through optional callbacks.
 */
#include "accounting/common/handover/HandoverRun.h"

#include "accounting/common/handover/TDMFIBU.h"

#include "core/app/ErrorTags.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/RecordLayout.h"
#include "core/db/Connection.h"
#include "core/db/StoredProc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace kh::fibu {

using kh::gdi::GdiRow;

namespace {

// Closing log line of Starten and Abschliessen, written after an exception as well as after
// success.
const QString Ende = QStringLiteral("Übernahme beendet... !");
const QString Belegt = QStringLiteral("FIBU-Übergabe läuft bereits an einem anderen Arbeitsplatz !");

// KHGDI's tags: a text, "-(", a number and ")".
QString tag(const QString& text, int n)
{
    return text + QStringLiteral("-(%1)").arg(n);
}

QString janein(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// C:/Fibu becomes C:/Fibu/. An empty directory stays empty, since a slash alone would mean the
// root directory.
QString dirWithSlash(const QString& d)
{
    QString s = QDir::fromNativeSeparators(d);
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}

// Keeps null apart from a stored 0, so an account that is not set does not turn into account 0.
std::optional<qint64> optInt(kh::db::DataSet& t, const char* name)
{
    const kh::db::Field& f = t.FieldByName(QString::fromLatin1(name));
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

std::optional<QDate> optDate(kh::db::DataSet& t, const char* name)
{
    const kh::db::Field& f = t.FieldByName(QString::fromLatin1(name));
    if (f.isNull())
        return std::nullopt;
    return f.asDate();
}

QString optText(kh::db::DataSet& t, const char* name)
{
    const kh::db::Field& f = t.FieldByName(QString::fromLatin1(name));
    return f.isNull() ? QString() : f.asString();
}

// Copies the current record into a plain row, so that transfer can close the table and compare
// rows in memory. K and A are trimmed because they are compared with single letters later. A
// missing WA counts as currency 1, as in the preparation procedures.
GdiRow rowOf(kh::db::DataSet& t)
{
    GdiRow r;
    r.K = t.FieldByName(QStringLiteral("K")).asString().trimmed();
    r.A = t.FieldByName(QStringLiteral("A")).asString().trimmed();
    r.NR = t.FieldByName(QStringLiteral("NR")).asInteger();
    r.KONTO = optInt(t, "KONTO");
    r.HKONTO = optInt(t, "HKONTO");
    r.SATZ = t.FieldByName(QStringLiteral("SATZ")).asFloat();
    r.DATUM = optDate(t, "DATUM");
    r.FIBU = optText(t, "FIBU");
    r.BWERT = t.FieldByName(QStringLiteral("BWERT")).asCurrency();
    r.NETTO = t.FieldByName(QStringLiteral("NETTO")).asCurrency();
    if (!t.FieldByName(QStringLiteral("BRUTTO")).isNull())
        r.BRUTTO = t.FieldByName(QStringLiteral("BRUTTO")).asCurrency();
    r.STEUER = t.FieldByName(QStringLiteral("STEUER")).asCurrency();
    r.WA = t.FieldByName(QStringLiteral("WA")).isNull() ? 1 : int(t.FieldByName(QStringLiteral("WA")).asInteger());
    r.ADRESS = t.FieldByName(QStringLiteral("ADRESS")).asInteger();
    r.NAME = optText(t, "NAME");
    r.STBETRAG = t.FieldByName(QStringLiteral("STBETRAG")).asCurrency();
    r.ST1 = optInt(t, "ST1");
    r.ST2 = optInt(t, "ST2");
    r.NTG = optInt(t, "NTG");
    if (!t.FieldByName(QStringLiteral("SP1")).isNull())
        r.SP1 = t.FieldByName(QStringLiteral("SP1")).asFloat();
    if (!t.FieldByName(QStringLiteral("SP2")).isNull())
        r.SP2 = t.FieldByName(QStringLiteral("SP2")).asFloat();
    r.TEXT = optText(t, "TEXT");
    r.ZDATUM = optDate(t, "ZDATUM");
    r.K1 = t.FieldByName(QStringLiteral("K1")).asInteger();
    return r;
}

// Columns are read by position, so each query passed in has to deliver them in the order of the
// two SELECTs in transfer. A null taxation kind stays empty instead of becoming 0.
std::vector<kh::gdi::GdiPerson> persons(kh::db::Connection& c, const QString& sql)
{
    std::vector<kh::gdi::GdiPerson> out;
    kh::db::Rows r = c.select(sql);
    auto text = [&](int i) { return r.value(i).isNull() ? QString() : r.value(i).toString(); };
    while (r.next()) {
        kh::gdi::GdiPerson p{text(0), text(1), text(2), text(3), text(4), text(5), text(6), std::nullopt};
        if (!r.value(7).isNull())
            p.besteuerung = r.value(7).toInt();
        out.push_back(p);
    }
    return out;
}

// Widths and alignment of the nine protocol columns, matched by index with the header cells
// written in transfer.
const QList<int> Breiten{7, 5, 12, 10, 25, 15, 7, 5, 8};
const QList<bool> Rechts{false, false, false, false, false, true, true, true, true};

QString betrag(kh::Currency c)
{
    return kh::gdi::GDIBetrag(c);
}

} // namespace

// The C locale keeps the names independent of the machine's language. 15 May 2024, 14:30 becomes
// 2024MayWed_1430; the day appears as a weekday name, so stamps can repeat and
// AblaufprotokollSpeichern adds a counter where a name is taken.
QString GetZeitStempel(const QDateTime& t)
{
    return QLocale::c().toString(t, QStringLiteral("yyyyMMMddd_hhmm"));
}

// Sets the cells side by side without separators. Padding does not shorten a cell: one longer than
// its width pushes the rest to the right, which is why transfer cuts texts to 25 characters.
// Trailing blanks go, so 70001 and R with widths 7 and 5 give "70001  R".
QString protokollZeile(const QStringList& cells, const QList<int>& widths, const QList<bool>& right)
{
    QString line;
    for (int i = 0; i < cells.size() && i < widths.size(); ++i)
        line += right.value(i) ? cells[i].rightJustified(widths[i], QLatin1Char(' '))
                               : cells[i].leftJustified(widths[i], QLatin1Char(' '));
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    return line;
}

// Keeps a reference to dm, which therefore has to outlive the run. The lock is only set up here;
// lockRun takes it.
HandoverRun::HandoverRun(TDMFIBU& dm, HandoverUser user)
    : m_dm(dm), m_user(std::move(user)), m_lock(dm.DB, QStringLiteral("FIBU"))
{
}

HandoverRun::~HandoverRun() = default;

void HandoverRun::log(const QString& line)
{
    Ablaufprotokoll << line;
}

void HandoverRun::step(int percent, const QString& text)
{
    log(text);
    if (fortschritt)
        fortschritt(percent, text);
}

// m_protFile is no file but a pointer to m_protFileLines, set while a protocol file is wanted;
// otherwise the line goes to the memo Protokoll.
void HandoverRun::prot(const QString& line)
{
    if (m_protFile)
        m_protFile->append(line);
    else
        Protokoll << line;
}

// Starten calls this while the lock from Aufbereiten is still held, so acquire has to succeed for
// the holder too.
bool HandoverRun::lockRun()
{
    if (m_lock.acquire())
        return true;
    if (hinweis)
        hinweis(Belegt);
    return false;
}

// Sets up m_dm for one kind and logs the choice. It changes the caller's settings: empty bounds
// are filled in for all three kinds, whichever is asked for. The options go to m_dm in any case,
// the range only for a known kind: 1 and 5 mean purchases, 2, 4 and 6 sales, 3 payments. m_dm has
// a single set of range fields, so each such call overwrites the last.
void HandoverRun::Auswahl(int kind, HandoverSettings& s)
{
    for (KindRange* k : {&s.we, &s.wa, &s.za}) {
        for (QString* v : {&k->vonBeleg, &k->vonAdresse})
            if (v->trimmed().isEmpty())
                *v = QStringLiteral("1");
        for (QString* b : {&k->bisBeleg, &k->bisAdresse})
            if (b->trimmed().isEmpty())
                *b = QStringLiteral("9999999999");
    }
    m_dm.ErzeugerKZ = s.erzeugerKz;
    m_dm.GDIKz = s.gdiKz;
    m_dm.Sofortabschluss = s.sofortabschluss;
    m_dm.DatevIntern = s.datevIntern;
    m_dm.Sofortprotokoll = s.sofortprotokoll;
    m_dm.AllePersonenkonten = s.allePersonenkonten;
    log(QString());
    log(QStringLiteral("----------------------"));
    log(QStringLiteral("Erzeugerkennzeichen :") + janein(s.erzeugerKz));
    log(QStringLiteral("KZ berücksichtigen  :") + janein(s.gdiKz));
    log(QStringLiteral("Sofortabschluss     :") + janein(s.sofortabschluss));
    log(QStringLiteral("Interne DATEVE      :") + janein(s.datevIntern));
    log(QStringLiteral("Sofortprotokoll     :") + janein(s.sofortprotokoll));
    log(QStringLiteral("Alle Personenkonten :") + janein(s.allePersonenkonten));
    log(QStringLiteral("----------------------"));
    const KindRange* k = kind == 1 || kind == 5 ? &s.we : kind == 2 || kind == 4 || kind == 6 ? &s.wa : kind == 3 ? &s.za : nullptr;
    if (!k)
        return;
    m_dm.VBeleg = k->vonBeleg.toLongLong();
    m_dm.BBeleg = k->bisBeleg.toLongLong();
    m_dm.VAdresse = k->vonAdresse.toLongLong();
    m_dm.BAdresse = k->bisAdresse.toLongLong();
    m_dm.VDatum = k->vonDatum;
    m_dm.BDatum = k->bisDatum;
    if (kind <= 3)
        log(kind == 1 ? QStringLiteral("Wareneingang") : kind == 2 ? QStringLiteral("Warenausgang") : QStringLiteral("Zahlungen"));
    log(QStringLiteral("von Beleg   ") + k->vonBeleg);
    log(QStringLiteral("bis Beleg   ") + k->bisBeleg);
    log(QStringLiteral("von Adresse ") + k->vonAdresse);
    log(QStringLiteral("bis Adresse ") + k->bisAdresse);
    log(QStringLiteral("von Datum   ") + k->vonDatum.toString(QStringLiteral("dd.MM.yyyy")));
    log(QStringLiteral("bis Datum   ") + k->bisDatum.toString(QStringLiteral("dd.MM.yyyy")));
    if (kind <= 3)
        log(QString());
}

// First stage: once the checks pass it empties GDITAB and runs the procedure of each active kind.
// It returns false when the lock is taken, the directory does not exist or gaps in the accounts
// are not accepted; up to that point the old rows are untouched. After success the lock stays held
// for Starten.
bool HandoverRun::Aufbereiten(HandoverSettings& s)
{
    const bool stamped = program == HandoverProgram::Khgdi;
    const QString stamp = stamped ? QStringLiteral(" ") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy-hh:mm:ss"))
                                  : QString();
    Ablaufprotokoll.clear();
    log(QStringLiteral("***  Start  Datenaufbereitung  ***") + stamp);
    log(QString());
    if (!lockRun())
        return false;
    try {
        const QString dir = dirWithSlash(s.verzeichnis);
        log(QStringLiteral("Protokoll wird im Verzeichnis %1 angelegt").arg(QDir::toNativeSeparators(dir)));
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            if (hinweis)
                hinweis(QStringLiteral("FIBU-Ausgabeverzeichnis nicht vorhanden !"));
            // While an earlier transfer still waits for Abschliessen, GDITAB holds the rows to be
            // marked, so the lock is kept; otherwise a failed check gives it back.
            if (!m_uebertragen)
                m_lock.release();
            return false;
        }
        log(QString());
        log(QStringLiteral("Check Steuerschlüssel :"));
        // Each record the check queries return is a gap in the master data; it is logged and makes
        // the question further down necessary.
        bool fehlt = false;
        m_dm.Qy_CheckSS.Open();
        for (m_dm.Qy_CheckSS.First(); !m_dm.Qy_CheckSS.Eof(); m_dm.Qy_CheckSS.Next()) {
            log(m_dm.Qy_CheckSS.FieldByName(QStringLiteral("SS_BEZ")).asString());
            fehlt = true;
        }
        m_dm.Qy_CheckSS.Close();
        // True when the range runs into a later year, for example 15.12.2023 to 10.01.2024. For
        // purchases and sales that leaves a warning in the log and does not stop the run.
        auto spaeter = [](const KindRange& k) {
            return k.vonDatum.isValid() && k.bisDatum.isValid() && k.bisDatum.year() > k.vonDatum.year();
        };
        if (s.we.aktiv && spaeter(s.we))
            log(QStringLiteral("EK-Datum problematisch"));
        if (s.wa.aktiv && spaeter(s.wa))
            log(QStringLiteral("VK-Datum problematisch"));
        if (s.za.aktiv) {
            log(QStringLiteral("ZA-Datum problematisch"));
            m_dm.QY_CheckZA.Open();
            for (m_dm.QY_CheckZA.First(); !m_dm.QY_CheckZA.Eof(); m_dm.QY_CheckZA.Next()) {
                log(QStringLiteral("ZA:") + m_dm.QY_CheckZA.FieldByName(QStringLiteral("KH_A1")).asString());
                fehlt = true;
            }
            m_dm.QY_CheckZA.Close();
            if (spaeter(s.za))
                log(QStringLiteral("ZA-Datum problematisch"));
        }
        // With no frage callback the answer counts as no, so gaps then stop the run.
        if (fehlt && !(frage && frage(QStringLiteral("Zahlarten und Steuerschlüssel fehlerhaft\nEs fehlen Kontoangaben - Weiter ?")))) {
            if (!m_uebertragen)
                m_lock.release();
            return false;
        }

        m_dm.Tb_GDI.Close();
        step(10, QStringLiteral("FIBU-Übernahme"));
        // A new preparation: whatever was transferred before is no longer what the table holds.
        m_uebertragen = false;
        // The procedures append to GDITAB, so without this the rows of the last preparation would
        // be handed over again.
        m_dm.Qy_EmptyTab.ExecSQL();
        log(QString());
        log(QStringLiteral("GDI-Tabelle gelöscht"));
        if (s.we.aktiv) {
            step(20, QStringLiteral("Wareneingang-Übernahme"));
            // Has to run before bindRange, because it puts this kind's range into m_dm, where
            // another kind's values may still stand.
            Auswahl(1, s);
            step(30, QStringLiteral("Kopiere Wareneingang in Ergebnistabelle... !"));
            m_dm.bindRange(m_dm.GDI_PROCEK);
            m_dm.GDI_PROCEK.ParamByName(QStringLiteral("GDIKZ")).setValue(m_dm.GDIKz);
            m_dm.GDI_PROCEK.ParamByName(QStringLiteral("ERZEUGERKZ")).setValue(m_dm.ErzeugerKZ);
            m_dm.GDI_PROCEK.ExecProc();
            log(QStringLiteral("Anzahl Datensätze %1").arg(m_dm.GDI_PROCEK.ParamByName(QStringLiteral("ANZAHL")).value().toLongLong()));
        }
        if (s.wa.aktiv) {
            Auswahl(2, s);
            step(40, QStringLiteral("Kopiere Warenausgang in Ergebnistabelle... !"));
            m_dm.bindRange(m_dm.GDI_PROCVK);
            // Sales take GDIKZ but not ERZEUGERKZ, and payments neither, matching the inputs the
            // procedures are registered with.
            m_dm.GDI_PROCVK.ParamByName(QStringLiteral("GDIKZ")).setValue(m_dm.GDIKz);
            m_dm.GDI_PROCVK.ExecProc();
            log(QStringLiteral("Anzahl Datensätze %1").arg(m_dm.GDI_PROCVK.ParamByName(QStringLiteral("ANZAHL")).value().toLongLong()));
        }
        if (s.za.aktiv) {
            Auswahl(3, s);
            step(50, QStringLiteral("Bearbeiten Zahlungen... !"));
            m_dm.bindRange(m_dm.GDI_PROCZA);
            m_dm.GDI_PROCZA.ExecProc();
            log(QStringLiteral("Anzahl Datensätze %1").arg(m_dm.GDI_PROCZA.ParamByName(QStringLiteral("ANZAHL")).value().toLongLong()));
        }
        step(50, QStringLiteral("Datenaufbereitung beendet !"));
        // Extends the line that step has just logged, so no other line may be logged in between.
        if (stamped)
            Ablaufprotokoll.last() += QStringLiteral(" ")
                                      + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy-hh:mm:ss"));
        return true;
    } catch (const std::exception& e) {
        if (!stamped)
            throw kh::TaggedError(QStringLiteral("FIBU-(60)") + kh::errorMessage(e));
        throw kh::TaggedError(tag(QStringLiteral("Fehler bei Datenaufbereitung"), 39) + QLatin1Char('\n')
                              + kh::errorMessage(e));
    }
}

// Second stage: writes GDITAB to GDIFIBU2.STD. It takes the lock itself and works from what the
// table holds, so it can also follow an earlier preparation. m_uebertragen is cleared first and
// set only after the file is committed; Abschliessen therefore cannot mark rows whose file was not
// completed. An empty table or a file that does not open ends it with false, while errors during
// writing are thrown.
bool HandoverRun::Starten(HandoverSettings& s)
{
    if (!lockRun())
        return false;
    m_uebertragen = false;
    kh::db::Table& tb = m_dm.Tb_GDI;
    // The filter is off so that documents and payments are counted together.
    m_dm.setFilterAktiv(false);
    tb.Open();
    const int anzahl = tb.RecordCount();
    log(QStringLiteral("%1 Daten aufbereitet").arg(anzahl));
    tb.Close();
    if (anzahl == 0) {
        if (hinweis)
            hinweis(QStringLiteral("Keine Daten vorhanden !"));
        return false;
    }
    const QString path = dirWithSlash(s.verzeichnis) + QStringLiteral("GDIFIBU2.STD");
    kh::gdi::GdiFile file;
    try {
        if (!file.GDIDateiOeffnen(path, frage))
            return false;
    } catch (const std::exception&) {
        if (fehler)
            fehler(QStringLiteral("%1 nicht vorhanden !").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    try {
        transfer(s, file);
        file.commit();
    } catch (const std::exception& e) {
        // transfer may have stopped halfway, so the protocol goes back to the memo and the table
        // is closed before the error is passed on under the program's own tag.
        m_protFile = nullptr;
        tb.Close();
        log(Ende);
        if (program == HandoverProgram::Khfibu)
            throw kh::TaggedError(QStringLiteral("FIBU-(56)") + kh::errorMessage(e));
        throw kh::TaggedError(tag(QStringLiteral("Fehler bei Datenaufbereitung"), 40) + QLatin1Char('\n')
                              + kh::errorMessage(e));
    }
    m_uebertragen = true;
    log(Ende);
    log(QStringLiteral("Protokoll Bitte prüfen und Übernahme abschließen (nächster Schritt)!"));
    return true;
}

// Writes head, currencies, customers, suppliers, documents and payments in this order, with the
// protocol alongside. The commit of the transfer file is left to Starten.
void HandoverRun::transfer(HandoverSettings& s, kh::gdi::GdiFile& file)
{
    kh::db::Connection& c = m_dm.DB;
    step(60, QStringLiteral("Schreibe Kopfinformationen... !"));
    file.GDISchreibeKopf(s.euro);
    step(65, QStringLiteral("Schreibe Währungen... !"));
    {
        std::vector<kh::gdi::GdiWaehrung> w;
        kh::db::Rows r = c.select(QStringLiteral("SELECT WA_FIBU, WA_FAKTOR FROM WAEHRUNG ORDER BY WA_NR"));
        while (r.next())
            w.push_back({r.value(0).isNull() ? QString() : r.value(0).toString(), r.value(1).toDouble()});
        file.GDISchreibeWaehrungen(w);
    }
    step(70, QStringLiteral("Schreibe Kunden... !"));
    // Either all customers or those the data module's query selects; both have to deliver the
    // columns in the order persons reads.
    file.GDISchreibeKunden(persons(
        c, s.allePersonenkonten
               ? QStringLiteral("SELECT KD_NUMMER, KD_NAME1, KD_SUCHNAME, KD_STRASSE, KD_PLZ, KD_ORT, KD_EG_UST_ID, "
                                "KD_BESTEUERUNG FROM KUNDEN ORDER BY KD_NUMMER")
               : m_dm.Qy_BEKunden.SQL()));
    step(75, QStringLiteral("Schreibe Lieferanten... !"));
    file.GDISchreibeLieferanten(persons(
        c, s.allePersonenkonten
               ? QStringLiteral("SELECT LI_NUMMER, LI_NAME1, LI_SUCHNAME, LI_STRASSE, LI_PLZ, LI_ORT, LI_EG_UST_ID, "
                                "LI_BESTEUERUNG FROM LIEFER ORDER BY LI_NUMMER")
               : m_dm.Qy_BELiefer.SQL()));

    // The protocol's header always goes to the memo.
    Protokoll.clear();
    Protokoll << QString() << QStringLiteral("FIBU-Übergabe ") + QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    // KHGDI names who ran it; the wizard's protocol names the tenant only.
    if (program == HandoverProgram::Khgdi)
        Protokoll << m_user.login + QLatin1Char('/') + m_user.name;
    Protokoll << m_user.mandant;
    m_protFileLines.clear();
    m_protFile = nullptr;
    std::unique_ptr<QSaveFile> protFile;
    // QSaveFile puts GDIPROT.TXT in place only on commit, so an aborted run leaves an existing one
    // as it was. If it cannot be opened, m_protFile stays null and the protocol goes to the memo
    // instead of stopping the run.
    if (s.sofortprotokoll) {
        protFile = std::make_unique<QSaveFile>(dirWithSlash(s.verzeichnis) + QStringLiteral("GDIPROT.TXT"));
        if (!protFile->open(QIODevice::WriteOnly)) {
            protFile.reset();
            if (hinweis)
                hinweis(QStringLiteral("Konte Protokolldatei nicht anlegen !"));
        } else {
            m_protFile = &m_protFileLines;
        }
    }
    prot(QString());
    prot(protokollZeile({QStringLiteral("Konto"), QStringLiteral("Art"), QStringLiteral("Beleg"), QStringLiteral("Datum"),
                         QStringLiteral("Text"), QStringLiteral("Betrag"), QStringLiteral("GKto"), QStringLiteral("StS"),
                         QStringLiteral("Steuer")},
                        Breiten, Rechts));

    // The totals are members and would otherwise go on from the previous run.
    m_belege = m_zahlungen = 0;
    m_brutto = m_netto = m_steuer = m_zahlSumme = kh::Currency();
    step(80, QStringLiteral("Übernahme Buchungen... !"));
    kh::db::Table& tb = m_dm.Tb_GDI;
    // 1 selects the documents, 0 further down the payments; the value is set before the filter is
    // switched on and the table opened.
    m_dm.NurBelege = 1;
    m_dm.setFilterAktiv(true);
    tb.Open();
    std::vector<GdiRow> rows;
    for (tb.First(); !tb.Eof(); tb.Next())
        rows.push_back(rowOf(tb));
    tb.Close();
    // Rows i to j - 1 form one document: each following row is compared with the first one until
    // newDocument reports a change. Three rows of one document followed by another give j = 3 for
    // i = 0. Only adjacent rows are joined, so the rows of a document must stand together in the
    // table.
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i + 1;
        while (j < rows.size() && !kh::gdi::newDocument(rows[i], rows[j]))
            ++j;
        const GdiRow& b = rows[i];
        file.GDISchreibeBeleg(b);
        // Sign of the gross amount in protocol and total: sales credit notes and purchase invoices
        // count as negative, the other two as positive. The amount comes from the first row, since
        // each row of a document repeats it.
        const bool neg = (b.K == QLatin1String("V") && b.A == QLatin1String("G"))
                         || (b.K == QLatin1String("E") && b.A == QLatin1String("R"));
        const kh::Currency brutto = b.BRUTTO.value_or(kh::Currency());
        const QString datum = kh::gdi::GDIDatum(b.DATUM);
        prot(QString());
        prot(protokollZeile({QString::number(b.ADRESS), b.A, QString::number(b.NR), datum, b.NAME.left(25),
                             betrag(neg ? -brutto : brutto)},
                            Breiten, Rechts));
        m_brutto += neg ? -brutto : brutto;
        // The group's SS for the protocol: the tax key of its first row.
        for (const kh::gdi::GdiContra& g : kh::gdi::contraLines(&rows[i], j - i, s.bruttoGleichNetto)) {
            m_steuer += g.steuer;
            m_netto += g.betrag;
            file.GDISchreibeGegenkonto(g.konto, g.text, g.steuer, g.betrag);
            prot(protokollZeile({g.konto, b.A, QString::number(b.NR), datum, b.NAME.left(25), betrag(g.betrag),
                                 QString::number(b.ADRESS), QString(), betrag(g.steuer)},
                                {7, 5, 12, 10, 25, 15, 7, 5, 7}, Rechts));
        }
        ++m_belege;
        if (nachBeleg)
            nachBeleg(m_belege);
        i = j;
    }

    // Depends on the settings of this call, not on whether GDITAB contains payments.
    if (s.za.aktiv) {
        step(85, QStringLiteral("Übernahme Buchungen... !"));
        m_dm.NurBelege = 0;
        m_dm.setFilterAktiv(true);
        tb.Open();
        std::vector<GdiRow> zahlungen;
        for (tb.First(); !tb.Eof(); tb.Next())
            zahlungen.push_back(rowOf(tb));
        tb.Close();
        for (const GdiRow& z : zahlungen) {
            file.GDISchreibeZahlung(z);
            file.GDISchreibeZahlungGegenkonto(z);
            if (!z.STBETRAG.isZero())
                file.GDISchreibeZahlungSteuer(z);
            // A customer's payment is negative on the person's line and positive on the contra
            // lines, a supplier's the other way round. With BRUTTO 1190.00, NETTO 1166.20, BWERT
            // 20.00 and STEUER 3.80 a customer's lines read -1190.00, 1166.20 and 20.00 plus 3.80
            // tax, which add up to 0.
            const bool kunde = z.A == QLatin1String("K");
            const kh::Currency brutto = z.BRUTTO.value_or(kh::Currency());
            const QString datum = z.ZDATUM ? kh::gdi::GDIDatum(z.ZDATUM)
                                           : QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
            const QString text = z.TEXT.isEmpty() ? QStringLiteral("<ohne Buchungstext>") : z.TEXT.left(25);
            // HKONTO wins where it is set and differs from KONTO, also when KONTO is empty; with
            // neither the cell stays blank.
            const QString konto = (z.HKONTO && z.HKONTO != z.KONTO) ? QString::number(*z.HKONTO)
                                                                     : (z.KONTO ? QString::number(*z.KONTO) : QString());
            prot(QString());
            prot(protokollZeile({QString::number(z.ADRESS), QStringLiteral("Z"), QString::number(z.NR), datum, text,
                                 betrag(kunde ? -brutto : brutto)},
                                Breiten, Rechts));
            prot(protokollZeile({konto, QStringLiteral("Z"), QString::number(z.NR), datum, text,
                                 betrag(kunde ? z.NETTO : -z.NETTO), QString::number(z.ADRESS)},
                                Breiten, Rechts));
            if (!z.STBETRAG.isZero())
                prot(protokollZeile({konto, QStringLiteral("S"), QString::number(z.NR), datum, text,
                                     betrag(kunde ? z.BWERT : -z.BWERT), QString::number(z.ADRESS),
                                     betrag(kunde ? z.STEUER : -z.STEUER)},
                                    {7, 5, 12, 10, 25, 15, 7, 12}, Rechts));
            m_zahlSumme += kunde ? brutto : -brutto;
            ++m_zahlungen;
        }
    }

    step(90, QStringLiteral("Schreibe Fußinformationen... !"));
    // The footer shows amounts without sign; a run with more purchases than sales has a negative
    // m_brutto.
    auto abs = [](kh::Currency c) { return c < kh::Currency() ? -c : c; };
    prot(QString());
    prot(QString());
    prot(QStringLiteral("Anzahl Rechnungssätze : ") + QString::number(m_belege).rightJustified(15));
    prot(QStringLiteral("Gesamt Brutto         : ") + betrag(abs(m_brutto)).rightJustified(15));
    prot(QStringLiteral("Gesamt Netto          : ") + betrag(abs(m_netto)).rightJustified(15));
    prot(QStringLiteral("Steuerbetrag          : ") + betrag(abs(m_steuer)).rightJustified(15));
    prot(QString());
    prot(QStringLiteral("Anzahl Zahlungen      : ") + QString::number(m_zahlungen).rightJustified(15));
    prot(QStringLiteral("Gesamt Zahlungen      : ") + betrag(abs(m_zahlSumme)).rightJustified(15));
    if (protFile) {
        // The collected lines are written in one go at the end. A failed commit throws, and since
        // Starten commits the transfer file only afterwards, that file is not committed either.
        const kh::LayoutFile lf;
        for (const QString& l : m_protFileLines)
            lf.writeLine(*protFile, l);
        m_protFile = nullptr;
        if (!protFile->commit())
            throw kh::TaggedError((program == HandoverProgram::Khfibu ? QStringLiteral("FIBU-(30)")
                                                                      : tag(QStringLiteral("FIBU"), 14) + QLatin1Char(' '))
                                  + protFile->errorString());
    }
}

// Last stage: marks the sources as handed over and ends the run. It needs a completed transfer and
// an explicit yes; a missing callback counts as no. On an exception m_uebertragen and the lock
// stay as they are, so closing can be tried again.
bool HandoverRun::Abschliessen()
{
    if (!m_uebertragen) {
        if (hinweis)
            hinweis(QStringLiteral("Die Übergabe kann erst nach einer vollständigen Übernahme abgeschlossen werden !"));
        return false;
    }
    if (!(frageJaNeinAbbruch && frageJaNeinAbbruch(QStringLiteral("Wollen Sie die Übergabe jetzt abschließen ?"))))
        return false;
    step(50, QStringLiteral("Abschluss FIBU-Übergabe!"));
    try {
        // Marks and the SET_PROTOKOLL entry belong to one transaction, so neither is stored
        // without the other. The counts are logged only after the commit.
        kh::db::Transaction tx(m_dm.DB);
        const QVariantMap out = kh::db::runProcedure(m_dm.DB, QStringLiteral("FIBU_SETFIBUKZ"), {}).outputs();
        const qint64 be = out.value(QStringLiteral("OANZAHLBE")).toLongLong();
        const qint64 za = out.value(QStringLiteral("OANZAHLZA")).toLongLong();
        kh::db::runProcedure(m_dm.DB, QStringLiteral("SET_PROTOKOLL"),
                             {{QStringLiteral("IUSER"), m_user.login}, {QStringLiteral("IAKTION"), QStringLiteral("FIBU")},
                              {QStringLiteral("IBELEG"), be}, {QStringLiteral("ITEXT"), QStringLiteral("Abschluss FIBU-Übergabe!")}});
        tx.commit();
        log(QStringLiteral("%1 Belege gekennzeichnet").arg(be));
        log(QStringLiteral("%1 Zahlungen gekennzeichnet").arg(za));
    } catch (const std::exception& e) {
        log(Ende);
        throw kh::TaggedError(tag(QStringLiteral("FIBU"), 48) + QLatin1Char(' ') + kh::errorMessage(e));
    }
    log(QStringLiteral("sofortigen Abschluss ist erfolgt !!"));
    log(Ende);
    // Prevents closing the same transfer twice; with no rows left to be marked the lock can go.
    m_uebertragen = false;
    m_lock.release();
    return true;
}

// Takes the marks back for the ranges of the active kinds, using the data module's queries, after
// checking the user's right and asking for confirmation.
bool HandoverRun::Ruecksetzen(HandoverSettings& s)
{
    if (!m_user.recht2) {
        if (hinweis)
            hinweis(QStringLiteral("Sie haben nicht genügend Rechte"));
        return false;
    }
    if (systemPasswort && !systemPasswort())
        return false;
    // Noted before lockRun, so that a refusal below gives back only a lock taken here and not one
    // held from an earlier stage.
    const bool hielt = m_lock.held();
    if (!lockRun())
        return false;
    Ablaufprotokoll.clear();
    log(QStringLiteral("***  Start  Datenaufbereitung  ***"));
    log(QString());
    // This first pass logs the ranges and fills empty bounds before the question. The calls inside
    // the transaction are still needed, because afterwards m_dm holds just the last active kind.
    if (s.we.aktiv)
        Auswahl(1, s);
    if (s.wa.aktiv)
        Auswahl(2, s);
    if (s.za.aktiv)
        Auswahl(3, s);
    if (!(frageJaNeinAbbruch && frageJaNeinAbbruch(QStringLiteral("Wollen Sie das Rücksetzten des GDI-Kennzeichen starten ?")))) {
        if (!hielt)
            m_lock.release();
        return false;
    }
    try {
        kh::db::Transaction tx(m_dm.DB);
        if (s.we.aktiv) {
            Auswahl(1, s);
            m_dm.bindRange(m_dm.Qy_GDIKZ);
            // One query serves both directions; KZ selects purchases (E) or sales (V).
            m_dm.Qy_GDIKZ.setParam(QStringLiteral("KZ"), QStringLiteral("E"));
            m_dm.Qy_GDIKZ.ExecSQL();
        }
        if (s.wa.aktiv) {
            Auswahl(2, s);
            m_dm.bindRange(m_dm.Qy_GDIKZ);
            m_dm.Qy_GDIKZ.setParam(QStringLiteral("KZ"), QStringLiteral("V"));
            m_dm.Qy_GDIKZ.ExecSQL();
        }
        if (s.za.aktiv) {
            Auswahl(3, s);
            m_dm.bindRange(m_dm.Qy_GDIKZZ);
            m_dm.Qy_GDIKZZ.ExecSQL();
        }
        kh::db::runProcedure(m_dm.DB, QStringLiteral("SET_PROTOKOLL"),
                             {{QStringLiteral("IUSER"), m_user.login}, {QStringLiteral("IAKTION"), QStringLiteral("FIBU")},
                              {QStringLiteral("IBELEG"), 0}, {QStringLiteral("ITEXT"), QStringLiteral("Rücksetzten beendet !")}});
        tx.commit();
    } catch (const std::exception& e) {
        log(QStringLiteral("Rücksetzten abgebrochen !"));
        if (hinweis)
            hinweis(QStringLiteral("Rücksetzten abgebrochen !"));
        throw kh::TaggedError(tag(QStringLiteral("FIBU"), 50) + QLatin1Char(' ') + kh::errorMessage(e));
    }
    log(QStringLiteral("Rücksetzten beendet !"));
    if (hinweis)
        hinweis(QStringLiteral("Rücksetzten beendet !"));
    // The marks the prepared rows were chosen by have changed.
    m_uebertragen = false;
    // Released even if it was held on entry, since the earlier transfer can no longer be closed.
    m_lock.release();
    return true;
}

// Runs the stages in a row; a false from Aufbereiten skips Starten. The result is also false when
// the closing is declined, although the transfer file is then already written. The run log is
// saved on success, refusal and exception alike, and an exception is passed on unchanged.
bool HandoverRun::Deutschland(HandoverSettings& s, const QString& logDir)
{
    bool ok = false;
    try {
        ok = Aufbereiten(s) && Starten(s);
        if (ok) {
            if (s.sofortabschluss)
                ok = Abschliessen();
            else
                log(QStringLiteral("ohne sofortigen Abschluss !!"));
        }
    } catch (...) {
        logSpeichern(logDir);
        throw;
    }
    logSpeichern(logDir);
    return ok;
}

QString HandoverRun::logSpeichern(const QString& logDir) const
{
    if (program == HandoverProgram::Khgdi)
        return AblaufprotokollSpeichern(logDir, QDateTime::currentDateTime());
    if (logDir.isEmpty() || !QFileInfo(logDir).isDir())
        return {};
    return kh::SaveAutoLogFile(logDir, QStringLiteral("FIBU"), Ablaufprotokoll);
}

// Returns the path written, or an empty text on failure. Write errors are caught here, which
// matters because Deutschland saves the log while it is passing on an exception that a new one
// would replace.
QString HandoverRun::AblaufprotokollSpeichern(const QString& dir, const QDateTime& now) const
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return {};
    const QString base = dirWithSlash(dir) + QStringLiteral("FIBU_") + GetZeitStempel(now);
    QString path = base + QStringLiteral(".txt");
    // A taken name gets _2, then _3 and so on, so an earlier log keeps its file.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QStringLiteral("_%1.txt").arg(n);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const kh::LayoutFile lf;
    try {
        for (const QString& l : Ablaufprotokoll)
            lf.writeLine(f, l);
    } catch (const std::exception&) {
        return {};
    }
    return f.commit() ? path : QString();
}

} // namespace kh::fibu
