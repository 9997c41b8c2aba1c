// The collective invoice run: one customer after the other, each in one
// transaction (see TDMSAMMEL.h).
#include "documentflow/TDMSAMMEL.h"

#include "documents/rules/DocumentTotals.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/GlobalUserFiles.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"

#include <map>

namespace kh {

namespace {

QString yesNo(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// An invalid date gives an empty string, so an unset period bound leaves its log line blank after
// the colon.
QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The number-range failure: the customer is undone and the run ends quietly.
struct NoNumber
{
    // What drawNumber left in its number argument when it failed; customerUnit puts it into the
    // log line.
    qint64 code = 0;
};

// BP_URBELEG and BP_URDATUM take the old number and date before these are overwritten, so each
// line still names the note it came from. The parameters are the new date, the new number, the
// note number.
const QString kMoveInvoice = QStringLiteral(
    "UPDATE BELEGPOS SET BP_URBELEG = BP_BELEGNUMMER, BP_URDATUM = BP_DATUM, BP_DATUM = ?, BP_BELEGNUMMER = ?, "
    "BP_BELEGART = 'R' WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'L' AND BP_BELEGNUMMER = ?");
const QString kDepositLines = QStringLiteral(" AND UPPER(BP_POSART) = 'P'");
const QString kOtherLines = QStringLiteral(" AND (BP_POSART IS NULL OR UPPER(BP_POSART) <> 'P')");
// The subselect is left open: the caller appends an optional line filter and the closing bracket.
// It finds the supplements through lines still filed under the note, so it has to run before
// kMoveInvoice moves those lines.
const QString kMoveSupplements = QStringLiteral(
    "UPDATE BELEGPOSZ SET BP_BELEGART = 'R', BP_BELEGNUMMER = ? WHERE BP_LFDNUMMER IN (SELECT BP_LFDNUMMER FROM "
    "BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'L' AND BP_BELEGNUMMER = ?");

} // namespace

struct TDMSAMMEL::Note
{
    qint64 lfdnr = 0;
    qint64 nummer = 0;
    qint64 liefadr = 0;
    QString gruppe;        // currency, tax kind, order
    // Set by Sammelrechnung after notesOf has read the list; customerUnit passes over notes
    // without it.
    bool taken = false;
};

struct TDMSAMMEL::Invoice
{
    qint64 nummer = 0;     // 0: not opened yet
    bool deposit = false;
    qint64 liefadr = 0;
};

// Results of one customer, held apart until the commit. They reach Protokoll, Belege and Anzahl
// only then, so an undone customer adds no invoice to the totals.
struct TDMSAMMEL::UnitResult
{
    QStringList log;
    QStringList belege;
    int anzahl = 0;
};

// The customer number is bound first because the period condition, with its own parameters, is
// appended behind it. The sort order matters beyond display: it decides which note opens an
// invoice and so supplies its header.
QList<TDMSAMMEL::Note> TDMSAMMEL::notesOf(qint64 kunde)
{
    QList<Note> notes;
    QVariantList p{kunde};
    p << m_periodeParams;
    kh::db::Rows r = m_conn.select(QStringLiteral("SELECT BE_LFDNR, BE_NUMMER, BE_LIEFADR, BE_WAEHRKZ, BE_STEUERART, BE_URAUFTRAG "
                                                  "FROM BELEG WHERE BE_ADRESSNR = ? AND BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L'")
                                       + m_periodeCondition
                                       + (m_nachLieferadresse ? QStringLiteral(" ORDER BY BE_LIEFADR, BE_LFDNR")
                                                              : QStringLiteral(" ORDER BY BE_DATUM, BE_LFDNR")),
                                   p);
    while (r.next()) {
        Note n;
        n.lfdnr = r.value(0).toLongLong();
        n.nummer = r.value(1).toLongLong();
        n.liefadr = r.value(2).toLongLong();
        // Trimmed and upper-cased so that spelling does not split a group: currency 1, tax kind "
        // n" and no order give "1|N|0". A null number counts as 0.
        n.gruppe = QString::number(r.value(3).toLongLong()) + u'|' + r.value(4).toString().trimmed().toUpper() + u'|'
            + QString::number(r.value(5).toLongLong());
        notes << n;
    }
    return notes;
}

// Needs m_note open on the note whose header is to be copied, and an open transaction. A failed
// draw throws before anything is written for this invoice.
void TDMSAMMEL::openInvoice(Invoice& inv, bool deposit, qint64 kunde, UnitResult& unit)
{
    qint64 nummer = 0;
    if (!drawNumber(m_conn, m_services, QStringLiteral("V"), QStringLiteral("R"), nummer))
        throw NoNumber{nummer};
    // The filter on the fresh number lets the dataset hold just the header appended here. The
    // copied columns come first, then newHeaderRules sets what must differ from the note.
    m_kopf.Close();
    m_kopf.setFilterCondition(QStringLiteral("BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' AND BE_NUMMER = ?"), {nummer});
    m_kopf.Open();
    m_kopf.Append();
    copyLikeNamedColumns(m_note, m_kopf);
    newHeaderRules(m_kopf, nummer, deposit);
    m_kopf.Post();
    inv.nummer = nummer;
    inv.deposit = deposit;
    (deposit ? PfandNummer : SammelNummer) = nummer;
    unit.belege << (deposit ? QStringLiteral("P-") : QStringLiteral("S-")) + QString::number(nummer) + u'/'
            + QString::number(kunde);
    ++unit.anzahl;
    unit.log << QStringLiteral("  Sammelbeleg : %1 erstellt").arg(nummer);
}

// Runs once all notes have been moved, since totals and line numbers depend on the full set of
// lines.
void TDMSAMMEL::completeInvoice(const Invoice& inv)
{
    // m_kopf still holds the header opened last. With several invoices in the unit it is another
    // one's, and the totals would go to the wrong document without this reload.
    if (!(m_kopf.Active() && !m_kopf.IsEmpty() && m_kopf.FieldByName(QStringLiteral("BE_NUMMER")).asInteger() == inv.nummer)) {
        m_kopf.Close();
        m_kopf.setFilterCondition(QStringLiteral("BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R' AND BE_NUMMER = ?"), {inv.nummer});
        m_kopf.Open();
        if (m_kopf.IsEmpty())
            throw TaggedError(QStringLiteral("Belegnummer %1 nicht gefunden").arg(inv.nummer));
    }
    const auto openLines = [&] {
        m_pos.Close();
        m_pos.setParam(QStringLiteral("NR"), inv.nummer);
        m_pos.Open();
    };
    // A deposit invoice is renumbered before its lines are read, so the totals work on the new
    // numbers. The other kind is totalled on the lines as moved and renumbered afterwards.
    if (inv.deposit) {
        m_procs->SP_NEUNUMMERIERN(QStringLiteral("V"), QStringLiteral("R"), inv.nummer, 1);
        openLines();
        UpdateBelegWerte(1, m_kopf, m_pos);
    } else {
        openLines();
        UpdateBelegWerte(1, m_kopf, m_pos);
        m_procs->SP_NEUNUMMERIERN(QStringLiteral("V"), QStringLiteral("R"), inv.nummer, 1);
    }
    m_pos.Close();
}

// Locks the chosen notes, then moves them in a single transaction. True lets the run go on to the
// next customer, also when there was nothing to do; false ends it, while customers committed
// earlier stay as they are.
bool TDMSAMMEL::customerUnit(qint64 kunde, bool pfandrechnung, const QList<Note>& notes, const RunProgress& progress)
{
    const QString skipped = QStringLiteral("    LS : %1 gesperrt - übersprungen");
    // Declared outside the try block, so it outlives the transaction: the notes stay locked until
    // the commit or the undoing is over.
    UnitLocks locks(m_conn);
    QList<Note> taken;
    for (const Note& n : notes) {
        if (!n.taken)
            continue;
        if (!locks.lockDocument(n.lfdnr, DocumentKey{QStringLiteral("V"), QStringLiteral("L"), n.nummer})) {
            // Written straight to Protokoll, not to the unit's log, so the skipped note is
            // recorded even if the customer is undone later.
            Protokoll << skipped.arg(n.nummer);
            continue;
        }
        taken << n;
    }
    if (taken.isEmpty())
        return true;

    UnitResult unit;
    const bool perAddress = Lauf.lieferadresse && Lauf.kundenAuswahl == 0 && Lauf.belegArt == 1;
    // Looking up a new key inserts an Invoice with number 0, which is the sign that it must still
    // be opened. Later notes with the same key find the number set and join that invoice.
    std::map<QString, Invoice> invoices;   // by group
    std::map<QString, Invoice> deposits;
    std::vector<Invoice> order;            // completion order
    try {
        kh::db::Transaction tx(m_conn, true);
        for (const Note& n : taken) {
            // Stopping here does not undo anything: the notes moved so far are completed and
            // committed below.
            if (progress.step && progress.next(-1, QString()))
                break;
            // The list was read before the locks were taken, so a note may have been changed or
            // converted in between. It is checked again inside the transaction.
            if (!headerStillIs(m_conn, n.lfdnr, DocumentKey{QStringLiteral("V"), QStringLiteral("L"), n.nummer})) {
                unit.log << skipped.arg(n.nummer);
                continue;
            }
            qint64 pCount = 0, allCount = 0;
            {
                // For a note without lines SUM yields null, which reads as 0. Such a note opens no
                // invoice, yet its header is deleted like the others.
                kh::db::Rows c = m_conn.select(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN UPPER(BP_POSART) = 'P' THEN 1 "
                                                              "ELSE 0 END) FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND "
                                                              "BP_BELEGART = 'L' AND BP_BELEGNUMMER = ?"),
                                               {n.nummer});
                if (c.next()) {
                    allCount = c.value(0).toLongLong();
                    pCount = c.value(1).toLongLong();
                }
            }
            // With 5 lines, 2 of them deposit, and the customer flag set, 3 go to the collective
            // invoice and 2 to the deposit invoice. If all 5 are deposit lines, toInvoice is 0 and
            // no collective invoice is opened. Without the flag all 5 stay together.
            const bool separate = pfandrechnung && pCount > 0;
            const qint64 toInvoice = separate ? allCount - pCount : allCount;
            // With perAddress, delivery address 55 gives "55#1|N|0", otherwise the key is "#1|N|0"
            // and addresses share an invoice.
            const QString key = (perAddress ? QString::number(n.liefadr) : QString()) + u'#' + n.gruppe;
            Invoice* inv = nullptr;
            Invoice* dep = nullptr;
            // The header of a new invoice is copied from the note its first line comes from.
            const auto source = [&] {
                // One note can open both kinds of invoice; the second call then finds the header
                // already loaded.
                if (m_note.Active() && m_note.FieldByName(QStringLiteral("BE_LFDNR")).asInteger() == n.lfdnr)
                    return;
                m_note.Close();
                m_note.setParam(QStringLiteral("LFDNR"), n.lfdnr);
                m_note.Open();
            };
            if (toInvoice > 0) {
                inv = &invoices[key];
                if (inv->nummer == 0) {
                    source();
                    openInvoice(*inv, false, kunde, unit);
                    inv->liefadr = n.liefadr;
                    // The list stores a copy, so the entry may be added only after number and
                    // address are filled in.
                    order.push_back(*inv);
                }
            }
            if (separate) {
                // Keyed by the group alone: deposit lines of different delivery addresses share
                // one invoice even when perAddress splits the others.
                dep = &deposits[n.gruppe];
                if (dep->nummer == 0) {
                    source();
                    openInvoice(*dep, true, kunde, unit);
                    order.push_back(*dep);
                }
            }
            unit.log << QStringLiteral("    LS : %1 ok").arg(n.nummer);
            progress.info(QString::number(n.nummer));
            try {
                withTag(QStringLiteral("SR-(105) "), [&] {
                    // Deposit lines go first. Once moved they are no longer filed under 'L', so
                    // the unfiltered statements for inv pick up just the rest, including lines
                    // with a null BP_POSART.
                    if (dep) {
                        m_conn.exec(kMoveSupplements + kDepositLines + u')', {dep->nummer, n.nummer});
                        m_conn.exec(kMoveInvoice + kDepositLines, {Lauf.belegdatum, dep->nummer, n.nummer});
                    }
                    if (inv) {
                        m_conn.exec(kMoveSupplements + u')', {inv->nummer, n.nummer});
                        m_conn.exec(kMoveInvoice, {Lauf.belegdatum, inv->nummer, n.nummer});
                    }
                });
            } catch (...) {
                unit.log << QStringLiteral("Fehler beim Aktualisieren des Belegposition");
                throw;
            }
            // The header goes last, after its lines and supplements carry the invoice's number.
            withTag(QStringLiteral("SR-(107) "), [&] {
                m_conn.exec(QStringLiteral("DELETE FROM BELEG WHERE BE_LFDNR = ?"), {n.lfdnr});
            });
            unit.log << QStringLiteral("    Lieferschein gelöscht");
        }
        m_note.Close();
        for (const Invoice& inv : order)
            withTag(QStringLiteral("SR-(105) "), [&] { completeInvoice(inv); });
        tx.commit();
    } catch (const NoNumber& e) {
        m_note.Close();
        refreshAfterFailure();
        Protokoll << QStringLiteral("  %1 konnte nicht erstellt werden - Abbruch").arg(e.code);
        return false;
    } catch (const std::exception& e) {
        m_note.Close();
        refreshAfterFailure();
        if (!unit.log.contains(QStringLiteral("Fehler beim Aktualisieren des Belegposition")))
            Protokoll << QStringLiteral("Fehler beim Aktualisieren des Belegposition");
        // Kept for Sammelrechnung, which raises it after the log is saved. A failed number draw
        // leaves m_fehler empty, so that run ends without an exception.
        m_fehler = errorMessage(e);
        Protokoll << m_fehler;
        return false;
    }
    Protokoll << unit.log;
    Belege << unit.belege;
    Anzahl += unit.anzahl;
    return true;
}

// Selects the customers, asks for confirmation, then runs customerUnit for each and writes the
// log. The early exits return an empty result; a started run returns one with the last member
// true, even if it was stopped part-way.
CollectiveRunResult TDMSAMMEL::Sammelrechnung(const QList<qint64>& kunden, const QSet<qint64>& markierteBelege,
                              const RunProgress& progress)
{
    // The customers of the run.
    QList<qint64> lauf;
    // The marks count only for a single customer with belegArt other than 1; in the other cases
    // each note that notesOf finds is taken.
    const bool alleBelege = Lauf.kundenAuswahl != 0 || Lauf.belegArt == 1;
    if (Lauf.kundenAuswahl == 0) {
        if (!kunden.isEmpty())
            lauf << kunden.first();
        else if (Tb_Kunden.Active() && !Tb_Kunden.IsEmpty())
            lauf << Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger();
        int n = 0;
        if (!lauf.isEmpty()) {
            for (const Note& note : notesOf(lauf.first()))
                if (alleBelege || markierteBelege.contains(note.lfdnr))
                    ++n;
        }
        if (n == 0) {
            showInformation(QStringLiteral("keine Belege ausgewählt"));
            return {};
        }
        showInformation(QStringLiteral("%1 Belege ausgewählt !").arg(n));
    } else if (Lauf.kundenAuswahl == 1) {
        lauf = kunden;
        if (lauf.isEmpty()) {
            showInformation(QStringLiteral("keine Kunden ausgewählt !"));
            return {};
        }
        showInformation(QStringLiteral("%1 Kunden ausgewählt !").arg(lauf.size()));
    } else {
        kh::db::ControlsDisabled still(Tb_Kunden);
        for (Tb_Kunden.First(); !Tb_Kunden.Eof(); Tb_Kunden.Next())
            lauf << Tb_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).asInteger();
    }
    if (!askYesNo(QStringLiteral("Mit der Sammelrechnungserstellung beginnen ?")))
        return {};

    const QString linie(40, u'-');
    const QDateTime start = now();
    // Cleared only after the confirmation, so declining keeps log and results of the previous run.
    Protokoll.clear();
    Protokoll << QStringLiteral("Start Sammelrechnung ") + start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
              << QStringLiteral("Benutzer ") + ctx().benutzer << linie
              << QStringLiteral("KZ        :") + QString::number(Lauf.faelligkeit)
              << QStringLiteral("BelegKZ   :") + QString::number(Lauf.belegArt)
              << QStringLiteral("KundenKZ  :") + QString::number(Lauf.kundenAuswahl)
              << QStringLiteral("Filter    :") + yesNo(Lauf.lieferadresse)
              << QStringLiteral("von Datum :") + dateText(Lauf.von) << QStringLiteral("bis Datum :") + dateText(Lauf.bis)
              << QStringLiteral("Lieferadr :") + yesNo(Lauf.lieferadresse)
              << QStringLiteral("Belegdatum:") + dateText(Lauf.belegdatum) << linie;
    Anzahl = 0;
    Belege.clear();
    LogDatei.clear();
    m_fehler.clear();
    SammelNummer = 0;
    PfandNummer = 0;
    // Only the branch that walks Tb_Kunden can arrive here with an empty list; the other two have
    // returned already.
    if (lauf.isEmpty()) {
        showInformation(QStringLiteral("keine Kunden ausgewählt !"));
        return {};
    }

    progress.begin(int(lauf.size()));
    try {
        for (int i = 0; i < lauf.size(); ++i) {
            const qint64 kunde = lauf[i];
            // Stopping is possible between customers, where no transaction is open.
            if (progress.next(i + 1, QString::number(kunde)))
                break;
            Protokoll << QStringLiteral("Kunden-Nr :") + QString::number(kunde);
            QList<Note> notes = notesOf(kunde);
            if (notes.isEmpty())
                continue;
            for (Note& n : notes)
                n.taken = alleBelege || markierteBelege.contains(n.lfdnr);
            const bool pfand = m_conn.selectValue(QStringLiteral("SELECT KD_PFANDRECHNUNG FROM KUNDEN WHERE KD_NUMMER = ?"),
                                                  {kunde})
                                   .toBool();
            // An empty RunProgress is passed, so the stop test inside the unit is off and a
            // customer is done whole or not at all.
            if (!customerUnit(kunde, pfand, notes, RunProgress{}))
                break;
        }
    } catch (const std::exception& e) {
        m_fehler = errorMessage(e);
        Protokoll << m_fehler;
    }
    m_kopf.Close();
    m_note.Close();
    // The lists show what the run made; a list that cannot be read again is
    // noted in the log, the run's own error (if any) is the one raised.
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&Tb_Beleg, &Tb_BelegRE, &Tb_BelegPF}) {
        try {
            if (d->Active() && !d->isEditing())
                d->Refresh();
        } catch (const std::exception& e) {
            Protokoll << errorMessage(e);
        }
    }
    Protokoll << linie << QStringLiteral("Ende Sammelrechnung ") + now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const QString logDir = m_services.logVerzeichnis ? m_services.logVerzeichnis() : QString();
    // Saved before a stored error is raised, so a failed run leaves its log too.
    LogDatei = SaveAutoLogFile(logDir, QStringLiteral("SARE"), Protokoll, now());
    if (LogDatei.isEmpty())
        showInformation(GetLogFileName(logDir, QStringLiteral("SARE"), now()) + QStringLiteral(" nicht gespeichert"));
    withTag(QStringLiteral("SR-(111) "), [&] { progress.end(); });
    if (!m_fehler.isEmpty())
        throw TaggedError(m_fehler);
    return CollectiveRunResult{Belege, Anzahl, true};
}

} // namespace kh
