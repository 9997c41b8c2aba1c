/*
 * Turns marked purchase delivery notes into collective invoices. Sammelrechnung groups the notes
 * by supplier, currency, tax kind and order and hands each group to invoiceUnit, which locks the
 * notes and then, in one transaction, creates the invoice header, moves the lines to it, deletes
 * the notes and computes the totals. New headers are written and found again through Tb_BelegREEK
 * and Tb_BelegPosREEK, so both must be open before a unit starts. A failing unit is rolled back
 * alone; invoices of earlier units stay. Belege and RechnungsNummer take an invoice only after its
 * commit.
 */
#include "documentflow/TDMSAMMELEK.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/ExclusiveOpen.h"

#include <map>

namespace kh {

TDMSAMMELEK* DMSAMMELEK = nullptr;

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// Thrown when no invoice number could be drawn, so that invoiceUnit can roll back and report this
// case apart from other errors. It is a type of its own and has to pass through withTag unchanged
// to reach its handler. The code is what drawNumber left in the number variable.
struct NoNumber
{
    qint64 code = 0;
};

} // namespace

// lfdnr identifies the header row for locking, re-reading and deleting, while nummer is what the
// lines refer to. Notes may share an invoice only if their gruppe is equal.
struct TDMSAMMELEK::Note
{
    qint64 lfdnr = 0;
    qint64 nummer = 0;
    qint64 lieferant = 0;
    QString gruppe;
};

TDMSAMMELEK::TDMSAMMELEK(kh::db::Connection& conn, DocumentFlowServices services)
    : Tb_EKBelege(conn, QStringLiteral("BELEG"))
    , Tb_EKBelegPos(conn, QStringLiteral("BELEGPOS"))
    , Tb_Liefer(conn, QStringLiteral("LIEFER"))
    , Tb_BelegREEK(conn, QStringLiteral("BELEG"))
    , Tb_BelegPosREEK(conn, QStringLiteral("BELEGPOS"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_note(conn, QStringLiteral("SELECT * FROM BELEG WHERE BE_LFDNR = :LFDNR"))
{
    Tb_EKBelege.setName(QStringLiteral("Tb_EKBelege"));
    Tb_EKBelege.setIndexName(QStringLiteral("IND_BE_ADRESSNR"));
    // There is no master here: the list holds the purchase notes of all suppliers, and the
    // supplier record in Tb_Liefer follows the current note.
    Tb_EKBelege.setFilterCondition(QStringLiteral("BE_BELEGART = 'L' AND BE_KENNZEICHEN = 'E'"));
    Tb_EKBelegPos.setName(QStringLiteral("Tb_EKBelegPos"));
    Tb_EKBelegPos.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    Tb_EKBelegPos.setMasterSource(&Tb_EKBelege, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                  QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    Tb_Liefer.setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    Tb_Liefer.setMasterSource(&Tb_EKBelege, QStringLiteral("BE_ADRESSNR"), QStringLiteral("LI_NUMMER"));
    Tb_BelegREEK.setName(QStringLiteral("Tb_BelegREEK"));
    Tb_BelegREEK.setIndexFieldNames(QStringLiteral("BE_ADRESSNR"));
    // All purchase invoices are listed, whatever the supplier, so invoiceUnit can find the new one
    // by its number alone.
    Tb_BelegREEK.setFilterCondition(QStringLiteral("BE_BELEGART = 'R' AND BE_KENNZEICHEN = 'E'"));
    Tb_BelegREEK.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
    // The open amount and due date follow the totals before every post.
    Tb_BelegREEK.BeforePost = [this](kh::db::DataSet& be) { applyOpenItemRules(be, ctx()); };
    Tb_BelegPosREEK.setName(QStringLiteral("Tb_BelegPosREEK"));
    Tb_BelegPosREEK.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    Tb_BelegPosREEK.setMasterSource(&Tb_BelegREEK, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                                    QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    AddCalcFieldPos(Tb_BelegPosREEK);
    Tb_BelegPosREEK.OnCalcFields = [this](kh::db::DataSet& bp) {
        // Line values are calculated from the header, so nothing is computed while no invoice is
        // current.
        if (Tb_BelegREEK.Active() && !Tb_BelegREEK.IsEmpty())
            UpdatePosCalcWerte(bp, Tb_BelegREEK, ctx());
    };
}

TDMSAMMELEK::~TDMSAMMELEK()
{
    if (DMSAMMELEK == this)
        DMSAMMELEK = nullptr;
}

// Purchase and invoice are forced over whatever the program's context says, so the rules called
// from here work for the invoice being made.
DocumentRulesContext TDMSAMMELEK::ctx() const
{
    DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    c.richtung = u'E';
    c.belegArt = u'R';
    return c;
}

QDateTime TDMSAMMELEK::now() const
{
    return m_services.jetzt ? m_services.jetzt() : QDateTime::currentDateTime();
}

void TDMSAMMELEK::OpenTables()
{
    Tb_EKBelege.Open();
    Tb_EKBelegPos.Open();
    Tb_Liefer.Open();
    Tb_BelegREEK.Open();
    Tb_BelegPosREEK.Open();
}

// Closes in the reverse order of OpenTables, details before the tables they follow.
void TDMSAMMELEK::CloseTables()
{
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&Tb_BelegPosREEK, &Tb_BelegREEK, &Tb_Liefer,
                                                                      &Tb_EKBelegPos, &Tb_EKBelege})
        d->Close();
}

bool TDMSAMMELEK::TabellenTest()
{
    return opensExclusively(Tb_EKBelege);
}

// A hit moves the note list to a note of this supplier, and the linked lines and supplier record
// move with it. False means that no listed note belongs to the supplier.
bool TDMSAMMELEK::SucheLieferant(qint64 lieferant)
{
    return Tb_EKBelege.Locate(QStringLiteral("BE_ADRESSNR"), lieferant);
}

// Makes one invoice from one group. Done lets the run go on, even if nothing was made; Ended means
// the user broke off at a locked note; NoNumber means the message was already shown. Other errors
// are thrown after the rollback. position runs on across the units for the progress display.
TDMSAMMELEK::Unit TDMSAMMELEK::invoiceUnit(const QList<Note>& notes, const RunProgress& progress, int& position)
{
    // Declared before the transaction, so the locks are released only after it has been committed
    // or rolled back.
    UnitLocks locks(m_conn);
    QList<Note> taken;
    // Every question is asked before the transaction begins.
    for (const Note& n : notes) {
        if (locks.lockDocument(n.lfdnr, DocumentKey{QStringLiteral("E"), QStringLiteral("L"), n.nummer})) {
            taken << n;
            continue;
        }
        // Answering no leaves out just this note: of 11, 12 and 13 with 12 locked, 11 and 13 are
        // still invoiced. Answering yes ends the run before this unit has written anything.
        if (askYesNo(QStringLiteral("Beleg %1 gesperrt - abbrechen").arg(n.nummer)))
            return Unit::Ended;
    }
    if (taken.isEmpty())
        return Unit::Done;

    const DocumentRulesContext c = ctx();
    const bool keepDates = c.stOption(StOpt::EKBelegdatumUebernehmen);
    const QDate heute = now().date();
    qint64 rechnung = 0;
    qint64 lieferant = 0;
    // Positions are numbered through the whole invoice, not per note: a note with three lines
    // followed by one with two gives 1 to 5.
    int zaehler = 1;
    kh::db::Transaction tx(m_conn, true);
    try {
        for (const Note& n : taken) {
            ++position;
            // The answer of next() is not used here. A stop takes effect between units, never in
            // the middle of an invoice.
            progress.next(position, QString::number(n.nummer));
            // The note may have been moved or deleted between its selection and the lock, so it is
            // checked again and passed over if it is no longer this purchase note.
            if (!headerStillIs(m_conn, n.lfdnr, DocumentKey{QStringLiteral("E"), QStringLiteral("L"), n.nummer}))
                continue;
            // The line ids are collected first, because the updates below change the very columns
            // this query selects by. BP_LFDNUMMER settles the order of lines with equal positions.
            QList<qint64> lines;
            kh::db::Rows r = m_conn.select(QStringLiteral("SELECT BP_LFDNUMMER FROM BELEGPOS WHERE BP_KENNZEICHEN = 'E' AND "
                                                          "BP_BELEGART = 'L' AND BP_BELEGNUMMER = ? ORDER BY BP_POSNR, BP_LFDNUMMER"),
                                           {n.nummer});
            while (r.next())
                lines << r.value(0).toLongLong();
            // Lets go of the finished result before the same table is updated.
            r = kh::db::Rows();
            // A number is drawn only once there is a line to move. If the first note is empty and
            // the second is not, the header is copied from the second; if all are empty, no number
            // is used up.
            if (rechnung == 0 && !lines.isEmpty()) {
                withTag(QStringLiteral("SREK-(4) "), [&] {
                    if (!drawNumber(m_conn, m_services, QStringLiteral("E"), QStringLiteral("R"), rechnung))
                        throw NoNumber{rechnung};
                    m_note.Close();
                    m_note.setParam(QStringLiteral("LFDNR"), n.lfdnr);
                    m_note.Open();
                    kh::db::Table& be = Tb_BelegREEK;
                    be.Append();
                    withTag(QStringLiteral("SREDM-(0) "), [&] {
                        // The copy comes first, since it also brings the note's kind, number and
                        // marks, which the following lines overwrite for the invoice.
                        copyLikeNamedColumns(m_note, be);
                        f(be, "BE_KENNZEICHEN").setValue(QStringLiteral("E"));
                        f(be, "BE_BELEGART").setValue(QStringLiteral("R"));
                        f(be, "BE_NUMMER").setValue(rechnung);
                        // The invoice is dated today in every case; keepDates decides only about
                        // the dates of the lines.
                        f(be, "BE_DATUM").setValue(heute);
                        f(be, "BE_URDATUM").setNull();
                        f(be, "BE_URBELEG").setNull();
                        for (const char* b : {"BE_ERLEDIGT", "BE_AUSGEDRUCKT", "BE_GDI", "BE_STORNO"})
                            f(be, b).setValue(false);
                        f(be, "BE_DRUCKDATUM").setNull();
                        f(be, "BE_DRUCKZAHL").setValue(0);
                        f(be, "BE_AENDAT").setValue(now());
                        f(be, "BE_ERFDAT").setValue(now());
                        f(be, "BE_ERFUSER").setValue(c.benutzer);
                        f(be, "BE_USER").setValue(c.benutzer);
                    });
                    // Posting runs applyOpenItemRules on amounts still copied from one note. They
                    // are provisional until UpdateBelegWerte has added up the moved lines.
                    be.Post();
                    m_note.Close();
                    lieferant = n.lieferant;
                });
            }
            withTag(QStringLiteral("SREK-(6) "), [&] {
                // SQL reads the right-hand sides from the old row, so BP_URBELEG and BP_URDATUM
                // receive the note's number and date although the same statement replaces them.
                // The second form has one more placeholder, the date, in front, and the parameter
                // list below has to match.
                const QString move = keepDates
                    ? QStringLiteral("UPDATE BELEGPOS SET BP_URBELEG = BP_BELEGNUMMER, BP_URDATUM = BP_DATUM, "
                                     "BP_BELEGNUMMER = ?, BP_BELEGART = 'R', BP_POSNR = ? WHERE BP_LFDNUMMER = ?")
                    : QStringLiteral("UPDATE BELEGPOS SET BP_URBELEG = BP_BELEGNUMMER, BP_URDATUM = BP_DATUM, BP_DATUM = ?, "
                                     "BP_BELEGNUMMER = ?, BP_BELEGART = 'R', BP_POSNR = ? WHERE BP_LFDNUMMER = ?");
                for (qint64 id : lines) {
                    // BP_POSNR is a small integer: refused rather than wrapped.
                    if (zaehler > 32767)
                        throw TaggedError(QStringLiteral("Positionsnummer über 32767 - Rechnung %1").arg(rechnung));
                    QVariantList p;
                    if (!keepDates)
                        p << heute;
                    p << rechnung << zaehler++ << id;
                    m_conn.exec(move, p);
                    // BELEGPOSZ stores kind and number itself, so its row has to follow the line
                    // or it would still point to the deleted note.
                    m_conn.exec(QStringLiteral("UPDATE BELEGPOSZ SET BP_BELEGART = 'R', BP_BELEGNUMMER = ? WHERE BP_LFDNUMMER = ?"),
                                {rechnung, id});
                }
            });
            progress.info(QStringLiteral("Lieferschein löschen !"));
            // The header is deleted only after its lines carry the invoice number. A note without
            // lines is deleted here as well.
            withTag(QStringLiteral("SREK-(7) "), [&] {
                m_conn.exec(QStringLiteral("DELETE FROM BELEG WHERE BE_LFDNR = ?"), {n.lfdnr});
            });
        }
        if (rechnung != 0) {
            progress.info(QStringLiteral("Belegwerte neu berechnen"));
            withTag(QStringLiteral("SREK-(6) "), [&] {
                // UpdateBelegWerte works on the current records, so the table is first placed on
                // the new invoice. The lines were moved by direct SQL, which the dataset does not
                // notice, hence the Refresh before adding up.
                if (!Tb_BelegREEK.Locate(QStringLiteral("BE_NUMMER"), rechnung))
                    throw TaggedError(QStringLiteral("Belegnummer %1 nicht gefunden").arg(rechnung));
                Tb_BelegPosREEK.Refresh();
                UpdateBelegWerte(0, Tb_BelegREEK, Tb_BelegPosREEK);
            });
        }
        tx.commit();
    } catch (const NoNumber& e) {
        m_note.Close();
        tx.rollback();
        if (Tb_BelegREEK.isEditing())
            Tb_BelegREEK.Cancel();
        Tb_BelegREEK.Refresh();
        progress.end();
        showError(numberRangeMessage(e.code));
        return Unit::NoNumber;
    } catch (...) {
        m_note.Close();
        tx.rollback();
        // Errors while tidying up are swallowed, so that the throw below passes on the one that
        // stopped the unit.
        try {
            if (Tb_BelegREEK.isEditing())
                Tb_BelegREEK.Cancel();
            Tb_BelegREEK.Refresh();
        } catch (...) {
        }
        throw;
    }
    // Reached only after the commit. The entry is supplier, hyphen, invoice: supplier 700 and
    // invoice 4711 give "700-4711".
    if (rechnung != 0) {
        RechnungsNummer = rechnung;
        Belege << QString::number(lieferant) + u'-' + QString::number(rechnung);
    }
    return Unit::Done;
}

// Answers the number of invoices made. If the user declines or nothing is marked it is 0, and
// Belege still holds the list of the previous run.
int TDMSAMMELEK::Sammelrechnung(const QList<qint64>& markiert, const RunProgress& progress)
{
    if (!askYesNo(QStringLiteral("Mit der Sammelrechnungserstellung beginnen ?")))
        return 0;
    if (markiert.isEmpty()) {
        showInformation(QStringLiteral("keine Lieferscheine ausgewählt !"));
        return 0;
    }
    // The invoices: runs of consecutive notes of one supplier, within a run
    // one per currency, tax kind and order, in the order they first occur.
    QList<QList<Note>> units;
    {
        // No supplier is expected to have the number -1, so the first note opens a new run.
        qint64 lastSupplier = -1;
        std::map<QString, int> inRun;
        for (qint64 lfdnr : markiert) {
            kh::db::Rows r = m_conn.select(QStringLiteral("SELECT BE_NUMMER, BE_ADRESSNR, BE_WAEHRKZ, BE_STEUERART, BE_URAUFTRAG "
                                                          "FROM BELEG WHERE BE_LFDNR = ? AND BE_KENNZEICHEN = 'E' AND "
                                                          "BE_BELEGART = 'L'"),
                                           {lfdnr});
            // A marked note that is gone or no longer a purchase delivery note is left out without
            // a message.
            if (!r.next())
                continue;
            Note n;
            n.lfdnr = lfdnr;
            n.nummer = r.value(0).toLongLong();
            n.lieferant = r.value(1).toLongLong();
            // Tax kind is compared without outer blanks or case, currency exactly as stored. A
            // missing order reads as 0 and so groups with order 0.
            n.gruppe = r.value(2).toString() + u'|' + r.value(3).toString().trimmed().toUpper() + u'|'
                + QString::number(r.value(4).toLongLong());
            // Groups do not reach across a change of supplier. Notes of suppliers A, A, B, A with
            // equal currency, tax kind and order give three invoices, so the order of markiert
            // matters.
            if (n.lieferant != lastSupplier) {
                inRun.clear();
                lastSupplier = n.lieferant;
            }
            auto it = inRun.find(n.gruppe);
            if (it == inRun.end()) {
                // The map holds positions in units, not pointers, because append may move the
                // inner lists.
                it = inRun.emplace(n.gruppe, int(units.size())).first;
                units.append(QList<Note>());
            }
            units[it->second] << n;
        }
    }
    if (!Tb_BelegREEK.Active())
        Tb_BelegREEK.Open();
    if (!Tb_BelegPosREEK.Active())
        Tb_BelegPosREEK.Open();
    progress.begin(int(markiert.size()));
    Belege.clear();
    int position = 0;
    try {
        for (const QList<Note>& unit : units) {
            // Asked before each unit; a stop keeps the invoices already committed.
            if (progress.next(position + 1, QString::number(unit.first().nummer)))
                break;
            const Unit u = invoiceUnit(unit, progress, position);
            // invoiceUnit has already closed the progress display and shown the message, so the
            // run returns at once without the closing message.
            if (u == Unit::NoNumber) {
                if (Tb_EKBelege.Active())
                    Tb_EKBelege.Refresh();
                return int(Belege.size());
            }
            // After a break-off the run still ends normally and reports the invoices made so far.
            if (u == Unit::Ended)
                break;
        }
    } catch (...) {
        progress.end();
        // The list is refreshed because earlier units may have removed notes; a failure in doing
        // so must not replace the error being passed on.
        try {
            Tb_EKBelege.Refresh();
        } catch (...) {
        }
        throw;
    }
    withTag(QStringLiteral("SREK-(8) "), [&] { progress.end(); });
    if (Tb_EKBelege.Active())
        Tb_EKBelege.Refresh();
    showInformation(QStringLiteral("Belegerstellung beende. Es wurden %1 erstellt.").arg(Belege.size()));
    return int(Belege.size());
}

} // namespace kh
