// The export, the closing and the mail hand-over of a run.
#include "exchange/khedi/edi/EdiRun.h"

#include "exchange/khedi/edi/EdiFormat.h"

#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/base/RecordLayout.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"
#include "core/db/Field.h"
#include "core/db/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace kh::khedi {

namespace {

// An empty directory stays empty; adding a slash would turn a relative file name into a path from
// the root. Both slash kinds count as an ending.
QString withSlash(const QString& dir)
{
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')) ? dir : dir + QLatin1Char('/');
}

} // namespace

// Any exception before commit() destroys the QSaveFile uncommitted, which discards the temporary
// file and leaves the target as it was.
void saveListFile(QByteArrayView bytes, const QString& target, const std::function<void(QSaveFile&)>& beforeCommit)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error((target + QStringLiteral(": ") + file.errorString()).toStdString());
    constexpr qsizetype kBlock = 64 * 1024;
    // 150000 bytes go out as 65536, 65536 and 18928. With no bytes the loop is skipped and an
    // empty file is committed.
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        const qsizetype n = std::min(kBlock, bytes.size() - at);
        // A short write counts as a failure, so a truncated list cannot reach the commit.
        if (file.write(bytes.data() + at, n) != n)
            throw LayoutError(file.errorString().toStdString());
    }
    if (beforeCommit)
        beforeCommit(file);
    if (!file.commit())
        throw std::runtime_error((target + QStringLiteral(": ") + file.errorString()).toStdString());
}

// Numbers of the documents holding a GLN or EAN that fails its check digit
// (all of them when the issuer's own GLN fails).
QStringList EdiRun::gs1Fehler()
{
    QStringList out;
    kh::db::Query& q = m_dm.Qy_Beleg();
    // An empty issuer GLN is not counted as bad here; only a filled one with a wrong check digit
    // condemns the documents.
    const bool issuerBad = !m_dm.firma().iln.isEmpty() && !glnValid(m_dm.firma().iln);
    for (q.First(); !q.Eof(); q.Next()) {
        const EdiBeleg b = readBeleg(q);
        bool bad = issuerBad || (!b.iln.isEmpty() && !glnValid(b.iln)) || (!b.lIln.isEmpty() && !glnValid(b.lIln));
        // Lines are opened only when the header numbers passed, which saves a query for documents
        // already known to be bad. One bad line is enough, so the loop below ends at the first.
        if (!bad) {
            m_dm.openBelegpos(b);
            kh::db::Query& pos = m_dm.Qy_Belegpos();
            for (pos.First(); !pos.Eof() && !bad; pos.Next()) {
                EdiPosition p = readPosition(pos);
                m_dm.findAdrArt(p);
                // Missing EANs pass; unlike PruefePosition, this test rejects only numbers that
                // are present and wrong.
                bad = (!p.eancode.isEmpty() && !eanValid(p.eancode)) || (!p.aaEan.isEmpty() && !eanValid(p.aaEan));
            }
        }
        if (bad)
            out << QString::number(b.nummer);
    }
    return out;
}

// Initialises again, reopens the documents, rejects bad numbers and duplicate names, and only then
// produces output. Converter runs collect their records in SH_EDI and write one file at the end;
// XML runs write a file per document inside the loop. SH_BELEGE receives the keys that
// Abschliessen may mark. A cancelled run also returns true, but with SH_BELEGE empty, so closing
// it is refused.
bool EdiRun::Exportieren(const EdiKunde* kunde, const EdiEingaben& e)
{
    const bool xmlRun = e.xml;
    // The window values may have changed since the preparation, so they are read anew. For a
    // repeated list the user is therefore asked again.
    const bool ok = xmlRun ? InitXML(e) : (kunde && InitKonverter(*kunde, e));
    if (!ok) {
        showInformation(QStringLiteral("Initialisierung fehlgeschlagen !"));
        return false;
    }
    EdiRunParams& p = m_dm.params;
    // Checked for converter runs alone, since XML documents take their directory from the XML
    // settings.
    if (!xmlRun && !QFileInfo(exportVerzeichnis).isDir()) {
        showInformation(QStringLiteral("Exportverzeichnis nicht vorhanden !"));
        return false;
    }
    if (!xmlRun && p.exportDateiname.trimmed().isEmpty()) {
        showInformation(QStringLiteral("kein Dateiname angegeben !"));
        return false;
    }
    kh::db::Query& q = m_dm.Qy_Beleg();
    // An open documents query is the sign that the preparation has run.
    if (!q.Active()) {
        showInformation(QStringLiteral("Bereiten Sie erst Daten auf!"));
        return false;
    }
    // The documents of exactly these parameters (the customer may have changed since step 1).
    m_dm.SH_BELEGE.clear();
    // Emptied before the work starts, so records of an earlier export cannot end up in this file,
    // and an early return leaves nothing to close.
    m_dm.SH_EDI.clear();
    RE_EDI.clear();
    try {
        m_dm.openFirma();
        // Init copied the ILN before the issuer's data were reloaded, so it is taken again from
        // the fresh record.
        p.ilnRES = m_dm.firma().iln;
        m_dm.openBeleg();

        // Covers all documents before the first one is written, so one bad number stops the whole
        // export. The scan moves the cursor, which is why later loops start with First().
        const QStringList bad = gs1Fehler();
        if (!bad.isEmpty()) {
            const QString msg = QStringLiteral("GLN/EAN ungültig in Beleg ") + bad.join(QStringLiteral(", "))
                                + QStringLiteral(" - Export abgebrochen");
            RE_PROT << kTrennlinie << msg;
            showInformation(msg);
            return false;
        }
        QStringList xmlNames;
        if (xmlRun) {
            // File names are compared before any is written, because a second document with the
            // same name would replace the first one's file.
            QSet<QString> seen;
            for (q.First(); !q.Eof(); q.Next()) {
                const QString name = XMLDateiname(xml, q);
                if (seen.contains(name)) {
                    const QString msg = QStringLiteral("Belegnummer %1 doppelt - XML-Export abgebrochen")
                                            .arg(q.FieldByName(QStringLiteral("BE_NUMMER")).asInteger());
                    RE_PROT << kTrennlinie << msg;
                    showInformation(msg);
                    return false;
                }
                seen.insert(name);
            }
        }

        m_dm.SummenMwSt(TDMEDI::Summen::Reset);
        if (progress.start)
            progress.start(QStringLiteral("EDI-Export"), q.RecordCount());
        // Keys wait here, and for converter runs they reach SH_BELEGE only after the list file has
        // been saved.
        QList<EdiBelegKey> written;
        bool cancelled = false;
        // The converter told once for the run.
        const bool see = p.typ == QLatin1String("SEE"), vmr = p.typ == QLatin1String("VMR"),
                   rwe = p.typ == QLatin1String("RWE");
        if (vmr)
            m_dm.VMRStart();
        for (q.First(); !q.Eof(); q.Next()) {
            const EdiBeleg b = readBeleg(q);
            if (step(QStringLiteral("Beleg : ") + QString::number(b.nummer))) {
                cancelled = true;
                break;
            }
            if (xmlRun) {
                XMLBeleg(m_dm, xml, q, beforeCommit);
                RE_PROT << QString::number(b.nummer) + QLatin1Char(' ') + formatFixed(QStringLiteral("%10.2f"), b.brutto)
                               + QLatin1Char(' ') + b.name1;
            } else {
                if (see)
                    m_dm.SEEKopf(b);
                else if (vmr)
                    m_dm.VMRKopf(b);
                else
                    m_dm.RWEKopf(b);
                // Line numbering starts over for each document.
                m_dm.lineCounter = 0;
                m_dm.openBelegpos(b);
                kh::db::Query& pos = m_dm.Qy_Belegpos();
                for (pos.First(); !pos.Eof(); pos.Next()) {
                    // Counted before text lines are skipped, so these use up a number: for the
                    // types A, T, A the written lines get 1 and 3.
                    ++m_dm.lineCounter;
                    EdiPosition line = readPosition(pos);
                    if (isCode(line.posart, 'T'))
                        continue;
                    // Fills in the customer's article data before the converter sees the line;
                    // readPosition does not supply them.
                    m_dm.findAdrArt(line);
                    if (see)
                        m_dm.SEEPosition(line, b);
                    else if (vmr)
                        m_dm.VMRPosition(line);
                    else
                        m_dm.RWEPosition(line, b);
                }
                if (see)
                    m_dm.SEEBelegende(b);
                else if (vmr)
                    m_dm.VMRBelegende(b);
                else
                    m_dm.RWEBelegende(b);
            }
            // Added after the document's records have been produced, so a cancelled document does
            // not enter the totals.
            m_dm.SummenMwSt(TDMEDI::Summen::Add, &b);
            if (rwe)
                m_dm.RWEBelegsumme(b);
            written.append({b.kennzeichen, b.belegart, b.nummer});
            // An XML document counts once its own file is in place.
            if (xmlRun)
                m_dm.SH_BELEGE.append(written.last());
        }
        if (progress.finish)
            progress.finish();
        m_dm.SummenMwSt(TDMEDI::Summen::Close);
        if (p.typ == QLatin1String("SEE"))
            m_dm.SEEListenende();

        RE_PROT << kTrennlinie << QStringLiteral("Summen");
        for (size_t i = 0; i < 3; ++i) {
            const QString n = QString::number(i + 1);
            RE_PROT << QStringLiteral("SUM_NETTO%1 :").arg(n) + formatFixed(QStringLiteral("%10.2f"), m_dm.slot[i].netto)
                    << QStringLiteral("SUM_MWST%1  :").arg(n) + formatFixed(QStringLiteral("%10.2f"), m_dm.slot[i].mwst)
                    << QStringLiteral("SUM_SATZ%1  :").arg(n) + formatFixed(QStringLiteral("%10.2f"), m_dm.slot[i].satz)
                    << QStringLiteral("SUM_BRUTTO%1:").arg(n) + formatFixed(QStringLiteral("%10.2f"), m_dm.slot[i].brutto);
        }
        if (cancelled) {
            // Nothing of a cancelled run may be closed.
            m_dm.SH_BELEGE.clear();
            RE_PROT << QStringLiteral("Export abgebrochen - keine Datei geschrieben");
        } else if (!xmlRun) {
            RE_EDI = m_dm.SH_EDI.lines();
            const QString target = withSlash(exportVerzeichnis) + ausgabeDatei;
            // The order matters: if saving throws, SH_BELEGE is still empty and no document can be
            // marked as handed over without its file.
            saveListFile(m_dm.SH_EDI.bytes(), target, beforeCommit);
            m_dm.SH_BELEGE = written;
            RE_PROT << QStringLiteral("Ausgabedatei :") + target;
        }
    } catch (const std::exception& ex) {
        if (progress.finish)
            progress.finish();
        // XML documents may already have entered their keys, so the list is emptied here as well;
        // a failed run cannot be closed.
        m_dm.SH_BELEGE.clear();
        RE_PROT << QStringLiteral("Export fehlgeschlagen: ") + QString::fromUtf8(ex.what());
        // Saved before the rethrow, because the function's normal log call at the end is not
        // reached on this path.
        if (!m_logDir.isEmpty())
            SaveAutoLogFile(m_logDir, QStringLiteral("EDI"), RE_PROT);
        throw std::runtime_error(std::string("EDI-(16) ") + ex.what());
    }
    if (!m_logDir.isEmpty())
        SaveAutoLogFile(m_logDir, QStringLiteral("EDI"), RE_PROT);
    return true;
}

// Marks the exported documents and moves the customer's list counter in one transaction, so either
// both take effect or neither does. It returns false when nothing was exported, the user declines,
// the list number has been taken or the database reports an error. Unlike Exportieren, it reports
// a database error in the protocol instead of throwing.
bool EdiRun::Abschliessen()
{
    RE_PROT << QStringLiteral("Abschluss EDI-Übergabe") << kTrennlinie;
    for (const EdiBelegKey& k : m_dm.SH_BELEGE)
        RE_PROT << QString::number(k.nummer);
    RE_PROT << kTrennlinie;
    if (m_dm.SH_BELEGE.isEmpty()) {
        showInformation(QStringLiteral("Beleg müssen erst exportiert werden !"));
        return false;
    }
    if (!askYesNo(QStringLiteral("EDI-Übergabe jetzt abschließen ?")))
        return false;
    m_dm.closeAll();
    EdiRunParams& p = m_dm.params;
    kh::db::Connection& db = m_dm.connection();
    const QString kunde = QString::number(p.kundenNr);
    // Last list 12 and new list 13 move the counter. Repeating list 12 marks the documents again
    // but leaves the counter alone, and XML runs have no counter.
    const bool neueListe = p.typ != QLatin1String("XML") && p.neueRL > p.lastRL;
    const QString mark = QStringLiteral("UPDATE BELEG SET BE_EDIOK = TRUE WHERE BE_KENNZEICHEN = :KZ AND BE_BELEGART = :BA "
                                        "AND BE_NUMMER = :NR");
    try {
        db.begin(true);
        try {
            if (neueListe) {
                // Another user may have closed this list meanwhile: the counter
                // is read again under its row lock.
                const QVariant current = db.selectValue(
                    QStringLiteral("SELECT KH_I3 FROM KHBASIS WHERE KH_ART = 'NK' AND KH_IND1 = 'AMS' AND KH_IND2 = ?")
                        + db.dialect().forUpdate(),
                    {kunde});
                // With 13 requested, a stored 13 or more means the number is gone, while 12 lets
                // the run continue. The rollback is explicit because this return bypasses the
                // catch block and would leave the transaction and row lock open.
                if (current.toInt() >= p.neueRL) {
                    db.rollback();
                    const QString msg = QStringLiteral("RL-Nummer %1 wurde inzwischen vergeben - bitte neu aufbereiten").arg(p.neueRL);
                    RE_PROT << msg;
                    showInformation(msg);
                    return false;
                }
            }
            for (const EdiBelegKey& k : m_dm.SH_BELEGE)
                db.exec(mark, QVariantMap{{QStringLiteral("KZ"), k.kennzeichen},
                                          {QStringLiteral("BA"), k.belegart},
                                          {QStringLiteral("NR"), k.nummer}});
            if (neueListe) {
                // Caught just to name the failing step in the protocol; the rethrow takes the
                // outer handler to the rollback, which undoes the document marks too.
                try {
                    m_dm.SetRLNummer(kunde, p.neueRL, p.rlDatum);
                } catch (const std::exception&) {
                    RE_PROT << QStringLiteral("RL-nummer konnte nicht gesetzt werden");
                    throw;
                }
            }
            db.commit();
        } catch (...) {
            // Guarded because the transaction may already have ended when the exception arrives,
            // for instance through a failed commit.
            if (db.inTransaction())
                db.rollback();
            throw;
        }
    } catch (const std::exception& ex) {
        RE_PROT << QStringLiteral("Fehler beim Abschluss") << QString::fromUtf8(ex.what()) << mark;
        return false;
    }
    RE_PROT << QStringLiteral("Kunden-Nr : ") + kunde << QStringLiteral("RL-Nummer : ") + QString::number(p.neueRL)
            << QStringLiteral("RL-Datum  : ") + p.rlDatum.toString(QStringLiteral("dd.MM.yyyy"));
    // Keeps the parameters in step with the stored counter: closing the same run once more
    // compares 13 with 13 and no longer counts as a new list.
    if (neueListe)
        p.lastRL = p.neueRL;
    // Reopening fetches the customer rows again, so that they show the moved counter; a query that
    // is not open stays closed.
    if (m_dm.Qy_Kunden().Active()) {
        m_dm.Qy_Kunden().Close();
        m_dm.Qy_Kunden().Open();
    }
    return true;
}

// Only assembles the values and sends nothing. The file name comes from the last InitKonverter
// call, or is the default "EDIText.TXT" if there was none, so it belongs after an export. The
// attachment path uses the directory passed in, while the composer's own directory is the tenant's
// export directory.
EdiMail EdiRun::Mail(const EdiKunde& kunde, const QString& exportDir, const QDate& heute) const
{
    EdiMail m;
    m.subject = QStringLiteral("EDI-Versand vom ") + heute.toString(QStringLiteral("dd.MM.yyyy"));
    m.directory = m_tenantExportDir;
    m.mask = QStringLiteral("*.*");
    m.recipient = kunde.email;
    m.body = QStringLiteral("Sehr geehrte Damen und Herren\r\n\r\nanbei die EDI-Datei") + ausgabeDatei;
    m.attachment = withSlash(exportDir) + ausgabeDatei;
    return m;
}

} // namespace kh::khedi
