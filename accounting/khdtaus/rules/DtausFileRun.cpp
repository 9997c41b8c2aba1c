/*
 * Writes the marked payments of one tab into a DTAUS file and later flags exactly those payments
 * as transferred. DisketteErstellen checks the input, takes the run lock, fills the header and the
 * records of m_dm.DT and saves the file. While it loops it collects the key of each accepted
 * payment in m_imFile, and m_gespeichert turns true once the file is saved. AbschlussZahlungen
 * relies on both: it refuses without a saved file, then updates ZAHLUNGEN in one transaction,
 * makes the safety copy and takes the sent rows off the tab.
 */
#include "accounting/khdtaus/rules/DtausFileRun.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kh::dtaus {

namespace {

const QString OK = QStringLiteral("OK");
const QString LFDNR = QStringLiteral("ZA_LFDNR");
constexpr int Stapel = 5000;   // keys per statement of the closing step (ZA_LFDNR has no index of its own)

QString datum(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString links(const QString& text, int width)
{
    // The last argument keeps longer text whole: a name of 25 characters in a column of 20 pushes
    // the rest of the log line to the right instead of being cut.
    return text.leftJustified(width, QLatin1Char(' '), false);
}

// The range from .. from + n - 1 must lie inside the list; ZahlungenAbschliessen makes sure of it
// by limiting n to the keys that are left.
QVariantList keys(const QList<qint64>& list, int from, int n)
{
    QVariantList out;
    for (int i = from; i < from + n; ++i)
        out << list[i];
    return out;
}

} // namespace

// Only a reference to the data module is kept, so it must outlive this object. The lock is set up
// here and taken later, in DisketteErstellen.
DtausFileRun::DtausFileRun(TDMDTAUS& dm)
    : m_dm(dm), m_lock(dm.connection(), RunLockName)
{
}

DtausFileRun::~DtausFileRun() = default;

QString DtausFileRun::Ausgabeverzeichnis(const DtaParameter& p)
{
    return p.diskette ? p.disketteVerzeichnis : p.verzeichnis;
}

// Any writable directory counts as a disk in the drive; an empty path counts as none.
bool DtausFileRun::DisketteImLaufwerk(const QString& verzeichnis)
{
    const QFileInfo fi(verzeichnis);
    return !verzeichnis.isEmpty() && fi.isDir() && fi.isWritable();
}

// The text is kept even when no callback is set, so Status() works without a window. The colour
// goes only to the callback.
void DtausFileRun::setStatus(const QString& text, bool rot)
{
    m_status = text;
    if (status)
        status(text, rot);
}

// Reads the kind from m_gutschrift, so the run must have set its direction before this is called.
QSet<qint64> DtausFileRun::bereitsAbgeschlossen()
{
    // Payments of this kind another workplace closed since the preparation.
    QSet<qint64> out;
    kh::db::Rows rows = m_dm.connection().select(
        QStringLiteral("SELECT ZA_LFDNR FROM ZAHLUNGEN WHERE ZA_ART = ? AND ZA_DTAUSOK = ?"),
        {m_gutschrift ? QStringLiteral("L") : QStringLiteral("K"), true});
    while (rows.next())
        out.insert(rows.value(0).toLongLong());
    return out;
}

// Needs m_laufkennzeichen and m_lastschrift of the current run and an open Qy_Hausbank standing on
// the chosen bank. BLZAusText throws on text that is not a number, which is why DisketteErstellen
// checks the bank first.
void DtausFileRun::SetzeKopfdaten(const DtaParameter& p)
{
    TDTAUS& dt = m_dm.DT;
    const QDate tag = heute();
    const kh::db::Field& blz = m_dm.Qy_Hausbank.FieldByName(QStringLiteral("KH_A2"));
    dt.setAusfuehrungstermin(tag);
    dt.setBLZ(BLZAusText(blz.asString()));
    dt.setDateiname(QDir(Ausgabeverzeichnis(p)).filePath(p.dateiname));
    dt.setErstellungsdatum(tag);
    dt.setKennzeichen(m_laufkennzeichen);
    dt.setKontonummer(m_dm.Qy_Hausbank.FieldByName(QStringLiteral("KH_A1")).asString().trimmed());
    dt.setKundendiskette(true);
    // Without a parameter row the originator's name stays empty instead of the field access
    // running on an empty query.
    dt.setKundenname(m_dm.Qy_Parameter.Active() && !m_dm.Qy_Parameter.IsEmpty()
                         ? m_dm.Qy_Parameter.FieldByName(QStringLiteral("PA_FIRMENNAME1")).asString()
                         : QString());
    dt.setLastschriften(m_lastschrift);
    dt.setReferenznummer(QStringLiteral("00000000"));
    dt.setWaehrung(t_Waehrung::Euro);
}

// The checks go from cheap to binding: the input first, then the user's consent, then the lock, so
// a refused input never holds the lock. Every exit before the save leaves m_gespeichert false, and
// the closing step then refuses to mark anything.
bool DtausFileRun::DisketteErstellen(DtaTab tab, DtaParameter& p)
{
    TDTAUS& dt = m_dm.DT;
    kh::db::MemTable& table = tab == DtaTab::Kunden ? m_dm.MD_KD : m_dm.MD_LF;
    kh::db::MemTable& mt = m_dm.MT_DTAUS;

    // A new run replaces the payments of the last one: the closing step
    // works only on a file this run saves.
    m_gespeichert = false;
    m_dm.UebernehmeMarkierte(table);
    if (!table.Active() || table.RecordCount() == 0) {
        showInformation(QStringLiteral("Keine Daten vorhanden !"));
        return false;
    }
    if (p.vol.trimmed().isEmpty()) {
        showInformation(QStringLiteral("Keine VOL-Nummer angegeben"));
        return false;
    }
    if (p.dateiname.trimmed().isEmpty()) {
        showInformation(QStringLiteral("Kein Dateiname angegeben"));
        return false;
    }
    if (!p.diskette && !QDir(p.verzeichnis).exists()) {
        showInformation(QStringLiteral("Ausgabeverzeichnis nicht vorhanden !"));
        return false;
    }
    if (!askYesNo(QStringLiteral("Wollen Sie die Ausgabe starten ?")))
        return false;
    // Taken before the closed payments are read, and kept when this method returns.
    // ZahlungenAbschliessen releases it after its commit.
    if (!m_lock.acquire()) {
        showInformation(QStringLiteral("Zahlungsverkehr wird an einem anderen Arbeitsplatz bearbeitet !"));
        return false;
    }

    m_laufkennzeichen.clear();
    m_lastschrift = false;
    if (!m_dm.Qy_Hausbank.Active() || m_dm.Qy_Hausbank.IsEmpty()) {
        showInformation(QStringLiteral("Hausbank: BLZ oder Konto-Nr fehlerhaft !"));
        return false;
    }
    // Kept in the data module because the accompanying slip prints the bank's name and code later.
    m_dm.BankName = m_dm.Qy_Hausbank.FieldByName(QStringLiteral("KH_A3")).asString();
    m_dm.BankBLZ = m_dm.Qy_Hausbank.FieldByName(QStringLiteral("KH_A2")).asString();
    // The tab fixes the direction for the whole run. m_gutschrift later decides which kind
    // bereitsAbgeschlossen reads and which tab loses its sent rows; the text key goes unchanged
    // into every record.
    if (tab == DtaTab::Kunden) {
        m_gutschrift = false;
        m_laufkennzeichen = QStringLiteral("LK");
        m_lastschrift = true;
        m_laufTextschluessel = 0;
    } else {
        m_gutschrift = true;
        m_laufkennzeichen = QStringLiteral("GK");
        m_lastschrift = false;
        m_laufTextschluessel = 8;
    }
    // The house bank is the originator of every record: it passes the same checks as a payee.
    {
        QString fehler;
        try {
            // A blank bank code comes back as 0 and is left to PruefeBLZ, while text that is not a
            // number throws. The catch only has to make fehler non-empty, since the message below
            // is the same in each case.
            fehler = PruefeBLZ(BLZAusText(m_dm.BankBLZ));
        } catch (const DtausError&) {
            fehler = QStringLiteral("BLZ");
        }
        if (fehler.isEmpty())
            fehler = PruefeKonto(m_dm.Qy_Hausbank.FieldByName(QStringLiteral("KH_A1")).asString());
        if (!fehler.isEmpty()) {
            showInformation(QStringLiteral("Hausbank: BLZ oder Konto-Nr fehlerhaft !"));
            return false;
        }
    }

    dt.NeueDatei(heute());
    SetzeKopfdaten(p);

    m_log.clear();
    log(QStringLiteral("------------- K o p f d a t e n ------------------"));
    log(QStringLiteral("Ausführungstermin : ") + datum(dt.Ausfuehrungstermin()));
    log(QStringLiteral("BLZ               : ") + QString::number(dt.BLZ()));
    log(QStringLiteral("Dateiname         : ") + dt.Dateiname());
    log(QStringLiteral("Erstellungsdatum  : ") + datum(dt.Erstellungsdatum()));
    log(QStringLiteral("Kennzeichen       : ") + dt.Kennzeichen());
    log(QStringLiteral("Kontonummer       : ") + dt.Kontonummer());
    log(QStringLiteral("Kundenname        : ") + dt.Kundenname());
    log(QStringLiteral("Referenznummer    : ") + dt.Referenznummer());
    log(QString(55, QLatin1Char('-')));
    if (dt.AuftraggeberGekuerzt())
        log(QStringLiteral("Firmenname für den Auftraggeber auf 54 Zeichen gekürzt"));

    const QSet<qint64> geschlossen = bereitsAbgeschlossen();
    // The field positions are looked up once, so the loop does not search by name for every
    // payment.
    const int okIdx = mt.FieldByName(OK).index();
    const int nrIdx = mt.FieldByName(LFDNR).index();
    const int blzIdx = mt.FieldByName(QStringLiteral("ZA_BLZ")).index();
    const int ktoIdx = mt.FieldByName(QStringLiteral("ZA_KTO")).index();
    const int betragIdx = mt.FieldByName(QStringLiteral("ZA_ZAHLBETRAG")).index();
    const int nameIdx = mt.FieldByName(QStringLiteral("ZA_HINWEIS")).index();
    const int textIdx = mt.FieldByName(QStringLiteral("ZA_TEXT")).index();
    const int anzahl = mt.RecordCount();
    m_imFile.clear();
    if (fortschritt)
        fortschritt(anzahl, 0);
    int gebucht = 0;
    for (mt.First(); !mt.Eof(); mt.Next()) {
        if (!mt.fields(okIdx).asBoolean())
            continue;
        const qint64 nr = mt.fields(nrIdx).asInteger();
        const QString name = mt.fields(nameIdx).asString();
        if (geschlossen.contains(nr)) {
            log(QStringLiteral("Zahlung %1 (%2) ist bereits abgeschlossen und wird nicht übernommen").arg(nr).arg(name));
            continue;
        }
        // Each payment has its own try, so one refused payment is logged and the run goes on. The
        // key is added only after DatensatzUebernehmen has returned: if 12 of the payments 11, 12
        // and 13 throws, m_imFile holds 11 and 13, and 12 stays open in ZAHLUNGEN.
        try {
            dt.NeuerDatensatz();
            tDTA_AktuellerDatensatz& b = dt.AktuellerDatensatz();
            b.Textschluessel = m_laufTextschluessel;
            const QString blzText = mt.fields(blzIdx).asString();
            const QString konto = mt.fields(ktoIdx).asString();
            const Currency betrag = mt.fields(betragIdx).asCurrency();
            const QString zweck = mt.fields(textIdx).asString();
            b.BLZ = BLZAusText(blzText);
            b.Kontonummer = konto;
            b.setBetrag(betrag);
            b.Kundennummer = 0;
            b.Name = name;
            b.Verwendungszweck = zweck;
            // The amount is right-aligned in 15 places with a decimal comma, so 1234.5 shows as
            // 1234,50.
            log(QString::asprintf("%-10lld ", static_cast<long long>(b.BLZ)) + links(konto, 20) + QLatin1Char(' ')
                + QString::asprintf("%15.2f", betrag.toDouble()).replace(QLatin1Char('.'), QLatin1Char(',')) + QLatin1Char(' ')
                + links(name, 20) + QLatin1Char(' ') + links(zweck, 30));
            if (fortschritt)
                fortschritt(0, mt.RecNo());
            setStatus(name, false);
            dt.DatensatzUebernehmen();
            m_imFile << nr;
            ++gebucht;
        } catch (const std::exception& e) {
            log(QStringLiteral("Zahlung %1 (%2) nicht übernommen: %3").arg(nr).arg(name, errorMessage(e)));
        }
        // Also called after a refused payment, then with an unchanged count, but not for rows
        // skipped by continue. It stands outside the try, so an exception thrown here ends the run
        // before anything is saved.
        if (nachZahlung)
            nachZahlung(gebucht);
    }

    return withTag(QStringLiteral("DTA-(18)"), [&] {
        if (p.diskette) {
            if (!askYesNo(QStringLiteral("Legen Sie eine formatierte Diskette in das Laufwerk A:\\ - Weiter ?")))
                return false;
            if (!DisketteImLaufwerk(p.disketteVerzeichnis)) {
                showInformation(QStringLiteral("Keine Diskette im Laufwerk !"));
                return false;
            }
        }
        if (fortschritt)
            fortschritt(0, 0);
        setStatus(QStringLiteral("Bitte Warten - Diskette wird geschrieben !"), true);
        // A file of the same name is replaced only with the user's consent; a refusal leaves the
        // old file and all payments as they are.
        if (QFileInfo::exists(dt.Dateiname())
            && !askYesNo(dt.Dateiname() + QStringLiteral(" bereits vorhanden - Überschreiben ?"))) {
            showInformation(QStringLiteral("DTA nicht abgeschlossen !"));
            return false;
        }
        dt.Speichern();
        // Set only once Speichern has returned. If it throws, the flag stays false and the closing
        // step has no file to work on.
        m_gespeichert = true;
        setStatus(QStringLiteral("fertig !"), false);
        log(QStringLiteral("------------ F u s s d a t e n --------------------"));
        log(QStringLiteral("Anzahl Datensätze : ") + QString::number(dt.AnzahlDatensaetze()));
        log(QStringLiteral("SummeEURO         : ") + allgemeineZahl(dt.SummeEURO().toDouble()));
        log(QStringLiteral("SummeKontoNummer  : ") + QString::number(dt.SummeKontoGanz()));
        log(QStringLiteral("SummeBLZ          : ") + QString::number(dt.SummeBLZGanz()));
        log(QString(51, QLatin1Char('-')));
        showInformation(QStringLiteral("Sie können jetzt unter Protokoll den Begleitzettel einsehen !"));
        m_dm.DTAErstellt = true;
        return true;
    });
}

int DtausFileRun::ZahlungenAbschliessen()
{
    return withTag(QStringLiteral("DTA-(16)"), [&] {
        kh::db::MemTable& mt = m_dm.MT_DTAUS;
        // Without a saved file the list is empty, the loop does not run and the result is 0.
        const QList<qint64> nummern = m_gespeichert ? m_imFile : QList<qint64>();
        kh::db::Connection& conn = m_dm.connection();
        const QDate tag = heute();
        qint64 geaendert = 0;
        conn.begin();
        try {
            // All batches share one transaction, so either every payment is marked or none. 12000
            // keys give three statements with 5000, 5000 and 2000 keys.
            for (int i = 0; i < nummern.size(); i += Stapel) {
                const int n = std::min<int>(Stapel, int(nummern.size()) - i);
                QStringList platz;
                for (int k = 0; k < n; ++k)
                    platz << QStringLiteral("?");
                // The order follows the question marks: new flag, new date, the value a NULL flag
                // counts as, the flag value wanted, then the keys. Rows already closed do not
                // match and keep their first date.
                QVariantList params{true, tag, false, false};
                params += keys(nummern, i, n);
                geaendert += conn.exec(QStringLiteral("UPDATE ZAHLUNGEN SET ZA_DTAUSOK = ?, ZA_DTAUSDATUM = ? "
                                                      "WHERE COALESCE(ZA_DTAUSOK, ?) = ? AND ZA_LFDNR IN (%1)")
                                           .arg(platz.join(QLatin1Char(','))),
                                       params);
            }
            conn.commit();
        } catch (...) {
            // The keys, the saved flag and the lock are untouched at this point, so the closing
            // step can be repeated after a failure.
            conn.rollback();
            throw;
        }
        log(QStringLiteral("Abschluss: %1 Zahlungen als übertragen gekennzeichnet").arg(geaendert));
        // With 10 keys in the file and 8 changed rows, the log reports the other 2.
        if (geaendert < nummern.size())
            log(QStringLiteral("Abschluss: %1 Zahlungen waren bereits abgeschlossen oder nicht mehr vorhanden")
                    .arg(nummern.size() - geaendert));
        mt.Close();
        mt.setInitialRows({});
        mt.Open();
        // Forgetting the keys and the saved flag makes a second call change nothing. The lock goes
        // last, after the commit, so the next workplace already reads the new marks.
        m_imFile.clear();
        m_gespeichert = false;
        m_lock.release();
        return int(geaendert);
    });
}

bool DtausFileRun::Sicherheitskopie(const DtaParameter& p)
{
    const QString vz = Ausgabeverzeichnis(p);
    if (p.diskette) {
        if (!askYesNo(QStringLiteral("Legen Sie eine neue formatierte Diskette\nfür die Sicherheitskopie in das "
                                     "Laufwerk A:\\ - Weiter ?")))
            return false;
        if (!DisketteImLaufwerk(vz)) {
            showInformation(QStringLiteral("keine Diskette im Laufwerk"));
            return false;
        }
    }
    const QString quelle = QDir(vz).filePath(p.dateiname);
    const QString ziel = QDir(vz).filePath(p.kopie + QStringLiteral(".DAT"));
    QFile in(quelle);
    QSaveFile out(ziel);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed copy
    // does not damage an earlier one of the same name.
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray bytes = in.readAll();
        // Progress counts bytes here, not payments as in the file run.
        if (fortschritt)
            fortschritt(int(bytes.size()), 0);
        ok = out.write(bytes) == bytes.size() && out.commit();
        if (fortschritt)
            fortschritt(0, int(bytes.size()));
    }
    if (!ok) {
        out.cancelWriting();
        showError(QStringLiteral("Sicherheitskopie %1 nicht erstellt: %2")
                      .arg(ziel, in.error() != QFileDevice::NoError ? in.errorString() : out.errorString()));
        return false;
    }
    return true;
}

bool DtausFileRun::AbschlussZahlungen(const DtaParameter& p)
{
    if (!askYesNo(QStringLiteral("Ist die DTA-Ausgabe OK ?")))
        return false;
    if (!m_gespeichert) {
        showInformation(QStringLiteral("Keine DTA-Datei erstellt !"));
        return false;
    }
    return withTag(QStringLiteral("DTAUS-(22)"), [&] {
        // The keys of the file's rows, to take them off the tab afterwards.
        const QSet<qint64> gesendet(m_imFile.cbegin(), m_imFile.cend());
        // Empties m_imFile, which is why the keys were copied before this call. An exception here
        // skips the copy and leaves the rows on the tab.
        ZahlungenAbschliessen();
        Sicherheitskopie(p);   // a failed copy is reported; the marks stand
        m_dm.Neuladen();
        // The tab is chosen by the direction of the last run, not by the tab the user is looking
        // at now.
        kh::db::MemTable& table = m_gutschrift ? m_dm.MD_LF : m_dm.MD_KD;
        // Neuladen does not touch the working tables, so the sent rows are removed here by key.
        // Payments that were refused stay on the tab.
        removeRows(table, [&](kh::db::DataSet& ds) { return gesendet.contains(ds.FieldByName(LFDNR).asInteger()); });
        showInformation(QStringLiteral("DTA-Procedure erfolgreich beendet !"));
        m_dm.DTAAbgeschlossen = true;
        return true;
    });
}

bool DtausFileRun::DarfBeenden()
{
    // Without a saved file there is nothing to close, and the window may go without a question.
    if (m_dm.DTAErstellt && !m_dm.DTAAbgeschlossen)
        return askYesNo(QStringLiteral("Die Zahlungen sind nicht abgeschlossen !\nWollen sie trotzdem beenden ?"));
    return true;
}

} // namespace kh::dtaus
