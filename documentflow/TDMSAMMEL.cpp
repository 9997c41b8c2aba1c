// The datasets of the sales collective invoice and what makes a new invoice
// header; the run itself is in TDMSAMMEL_Lauf.cpp.
#include "documentflow/TDMSAMMEL.h"

#include "documents/DepositSummary.h"
#include "documents/rules/DocumentLocks.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DataSetGuards.h"
#include "core/db/ExclusiveOpen.h"

namespace kh {

TDMSAMMEL* DMSAMMEL = nullptr;

namespace {

// Unknown column names surface only at run time, in FieldByName, so the literals below have to
// match the table's columns exactly.
kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

// SetPeriode appends its " AND ..." text directly to this condition. It has to stay a plain AND
// chain: with a bare OR in it, the period would bind to the last part only.
const QString kLieferscheine = QStringLiteral("BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'L'");
// Tb_BelegRE and Tb_BelegPF both use this condition, so each of them lists every sales invoice of
// the current customer, deposit invoices included.
const QString kRechnungen = QStringLiteral("BE_KENNZEICHEN = 'V' AND BE_BELEGART = 'R'");

} // namespace

// BELEG and BELEGPOS are opened through several objects because each keeps its own cursor, filter
// and edit state. Moving through the notes therefore leaves the position in the invoice lists
// alone.
TDMSAMMEL::TDMSAMMEL(kh::db::Connection& conn, DocumentFlowServices services)
    : Tb_Kunden(conn, QStringLiteral("KUNDEN"))
    , Tb_Beleg(conn, QStringLiteral("BELEG"))
    , Tb_BelegPos(conn, QStringLiteral("BELEGPOS"))
    , Tb_BelegRE(conn, QStringLiteral("BELEG"))
    , Tb_BelegPosRE(conn, QStringLiteral("BELEGPOS"))
    , Tb_BelegPF(conn, QStringLiteral("BELEG"))
    , TB_BelegPosPF(conn, QStringLiteral("BELEGPOS"))
    , Qy_Kunden(conn, QStringList{QStringLiteral("SELECT  KD_NUMMER, KD_SAMMELREDRUCK"), QStringLiteral("FROM KUNDEN")}.join(u'\n'))
    , Qy_Firma(conn, QStringLiteral("SELECT * FROM PARAMETER"))
    , m_conn(conn)
    , m_services(std::move(services))
    , m_procs(std::make_unique<TDMPROCS>(conn))
    , m_note(conn, QStringLiteral("SELECT * FROM BELEG WHERE BE_LFDNR = :LFDNR"))
    , m_kopf(conn, QStringLiteral("BELEG"))
    , m_pos(conn, QStringLiteral("SELECT * FROM BELEGPOS WHERE BP_KENNZEICHEN = 'V' AND BP_BELEGART = 'R' AND "
                                 "BP_BELEGNUMMER = :NR"))
{
    // The run's own header and lines: one invoice each, apart from the lists
    // the window shows (which are read again once the run is over).
    m_kopf.BeforePost = [this](kh::db::DataSet& be) { applyOpenItemRules(be, ctx()); };
    // The totals take the deposit VAT from the lines' calculated VAT.
    AddCalcFieldPos(m_pos);
    // A line's calculated values need its header. While m_kopf is closed or empty the handler
    // leaves them unset, so m_kopf has to stand on the invoice before m_pos is read.
    m_pos.OnCalcFields = [this](kh::db::DataSet& bp) {
        if (m_kopf.Active() && !m_kopf.IsEmpty())
            UpdatePosCalcWerte(bp, m_kopf, ctx());
    };
    setupDatasets();
}

TDMSAMMEL::~TDMSAMMEL()
{
    // The global pointer is cleared only if it names this object, so destroying a second instance
    // leaves the program's own one reachable.
    if (DMSAMMEL == this)
        DMSAMMEL = nullptr;
}

// Starts from the program's context, or a default one when no service is wired, and then forces
// sales and invoice. The delivery notes in Tb_Beleg are calculated under these invoice rules too.
DocumentRulesContext TDMSAMMEL::ctx() const
{
    DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    c.richtung = u'V';
    c.belegArt = u'R';
    return c;
}

QDateTime TDMSAMMEL::now() const
{
    return m_services.jetzt ? m_services.jetzt() : QDateTime::currentDateTime();
}

void TDMSAMMEL::setupDatasets()
{
    Tb_Kunden.setName(QStringLiteral("Tb_Kunden"));
    Tb_Kunden.setIndexFieldNames(QStringLiteral("KD_NUMMER"));

    Tb_Beleg.setName(QStringLiteral("Tb_Beleg"));
    Tb_Beleg.setIndexName(QStringLiteral("IND_BE_ADRESSNR"));
    // The note list is a detail of the customer list: moving in Tb_Kunden changes which notes
    // Tb_Beleg shows, and through it which lines Tb_BelegPos shows.
    Tb_Beleg.setMasterSource(&Tb_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("BE_ADRESSNR"));
    Tb_Beleg.setFilterCondition(kLieferscheine);
    // SHFelder is filled at each open and not cleared on close, so it keeps the column names of
    // the last open.
    Tb_Beleg.AfterOpen = [this](kh::db::DataSet& ds) { SHFelder = ds.fieldNames(); };
    // Each close drops the exclusive mode, so the next Open shares the table again and does not
    // shut out other users.
    Tb_Beleg.AfterClose = [this](kh::db::DataSet&) {
        withTag(QStringLiteral("DASR-(14) "), [&] { Tb_Beleg.setExclusive(false); });
    };
    Tb_Beleg.OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };

    // Sets up one line table under its header table. The handler keeps a reference to master after
    // this lambda is gone, which works because the masters passed in are members of the same
    // object.
    const auto lines = [this](kh::db::Table& t, kh::db::Table& master, const char* name) {
        t.setName(QString::fromLatin1(name));
        t.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
        t.setMasterSource(&master, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                          QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
        AddCalcFieldPos(t);
        t.OnCalcFields = [this, &master](kh::db::DataSet& bp) {
            if (master.Active() && !master.IsEmpty())
                UpdatePosCalcWerte(bp, master, ctx());
        };
    };
    lines(Tb_BelegPos, Tb_Beleg, "Tb_BelegPos");
    lines(Tb_BelegPosRE, Tb_BelegRE, "Tb_BelegPosRE");
    lines(TB_BelegPosPF, Tb_BelegPF, "TB_BelegPosPF");
    // Only the first letter of the trimmed kind counts, in either case: " pf" becomes "P" and is
    // left out, while an empty kind stays in. The handler has an effect only while SetPfandFilter
    // has switched filtering on.
    Tb_BelegPosRE.OnFilterRecord = [](kh::db::DataSet& bp) {
        return f(bp, "BP_POSART").asString().trimmed().left(1).toUpper() != QLatin1String("P");
    };

    for (kh::db::Table* t : {&Tb_BelegRE, &Tb_BelegPF}) {
        t->setName(t == &Tb_BelegRE ? QStringLiteral("Tb_BelegRE") : QStringLiteral("Tb_BelegPF"));
        t->setIndexName(QStringLiteral("IND_BE_ADRESSNR"));
        t->setMasterSource(&Tb_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("BE_ADRESSNR"));
        t->setFilterCondition(kRechnungen);
        t->OnCalcFields = [this](kh::db::DataSet& be) { UpdateCalcWerte(be, ctx()); };
        // Open amount, paid flag and due date follow the invoice's totals; its
        // stamps are those the new header got.
        t->BeforePost = [this](kh::db::DataSet& be) { applyOpenItemRules(be, ctx()); };
    }
}

// Masters open before their details, because a detail takes its key values from the master's
// current record.
void TDMSAMMEL::OpenTables()
{
    Tb_Kunden.Open();
    Tb_Beleg.Open();
    Tb_BelegPos.Open();
    Tb_BelegRE.Open();
    Tb_BelegPosRE.Open();
    Tb_BelegPF.Open();
    TB_BelegPosPF.Open();
}

void TDMSAMMEL::CloseTables()
{
    // The period is taken off before the tables close, so the next OpenTables starts with all
    // delivery notes. The billing-cycle filter of Tb_Kunden is not reset here and stays in force.
    SetPeriode(false, false, {}, {});
    Tb_BelegPosRE.setFiltered(false);
    MT_belegPosPF.Close();
    // Details close before their masters, the reverse of OpenTables.
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{
             &TB_BelegPosPF, &Tb_BelegPF, &Tb_BelegPosRE, &Tb_BelegRE, &Tb_BelegPos, &Tb_Beleg, &Tb_Kunden,
             &Qy_Kunden, &Qy_Firma})
        d->Close();
}

void TDMSAMMEL::SetFaelligkeit(int item)
{
    // Items 0 to 3 stand for the stored values 1 to 4, so item 2 filters on KD_SAMMELRECHNUNG = 3.
    // Item 4 takes every value but 0, and any other item, 5 or a negative one, lifts the filter.
    if (item >= 0 && item <= 3)
        Tb_Kunden.setFilterCondition(QStringLiteral("KD_SAMMELRECHNUNG = ?"), {item + 1});
    else if (item == 4)
        Tb_Kunden.setFilterCondition(QStringLiteral("KD_SAMMELRECHNUNG <> 0"));
    else
        Tb_Kunden.setFilterCondition(QString());
    // An open list is reopened to apply the condition; a closed one stays closed and takes it at
    // its next Open.
    if (Tb_Kunden.Active()) {
        Tb_Kunden.Close();
        Tb_Kunden.Open();
    }
}

void TDMSAMMEL::SetPeriode(bool on, bool nachLieferdatum, const QDate& von, const QDate& bis)
{
    if (on) {
        const QString column = nachLieferdatum ? QStringLiteral("BE_LIEFDAT") : QStringLiteral("BE_DATUM");
        // arg() replaces both %1 marks with the same column, giving for instance " AND BE_DATUM >=
        // ? AND BE_DATUM <= ?". Both bounds are inclusive, and m_periodeParams has to keep the
        // order von, bis.
        m_periodeCondition = QStringLiteral(" AND %1 >= ? AND %1 <= ?").arg(column);
        m_periodeParams = {von, bis};
    } else {
        m_periodeCondition.clear();
        m_periodeParams.clear();
    }
    Tb_Beleg.setFilterCondition(kLieferscheine + m_periodeCondition, m_periodeParams);
    if (Tb_Beleg.Active())
        Tb_Beleg.Refresh();
}

void TDMSAMMEL::SetLieferadressOrdnung(bool on)
{
    m_nachLieferadresse = on;
    Tb_Beleg.setIndexName(on ? QStringLiteral("IND_BE_LIEFERADR") : QStringLiteral("IND_BE_ADRESSNR"));
    if (Tb_Beleg.Active())
        Tb_Beleg.Refresh();
}

bool TDMSAMMEL::ExklusivTest()
{
    // The answer is kept before the list is opened again. The Open follows a failed test as well,
    // so the window has its notes either way.
    const bool ok = opensExclusively(Tb_Beleg);
    Tb_Beleg.Open();
    return ok;
}

void TDMSAMMEL::SetPfandFilter(bool on)
{
    Tb_BelegPosRE.setFiltered(on);
}

// The note's own kind, number and marks come along with the copy, so newHeaderRules has to run
// after it, not before.
void TDMSAMMEL::CopyBelegKopf(kh::db::DataSet& target)
{
    withTag(QStringLiteral("DASR-(2) "), [&] { copyLikeNamedColumns(Tb_Beleg, target); });
}

// Sets fields only: the caller must have kopf in insert or edit state and post it afterwards.
// Lauf.belegdatum has to be set by then, as it becomes the invoice date.
void TDMSAMMEL::newHeaderRules(kh::db::DataSet& kopf, qint64 nummer, bool deposit)
{
    const QDateTime jetzt = now();
    f(kopf, "BE_KENNZEICHEN").setValue(QStringLiteral("V"));
    f(kopf, "BE_BELEGART").setValue(QStringLiteral("R"));
    f(kopf, "BE_NUMMER").setValue(nummer);
    f(kopf, "BE_DATUM").setValue(Lauf.belegdatum);
    // For a run at 14:35 a deposit invoice is stamped 14:35 with the current user. A collective
    // invoice gets the same day at 00:00, and its user columns keep what they held before.
    if (deposit) {
        f(kopf, "BE_AENDAT").setValue(jetzt);
        f(kopf, "BE_ERFDAT").setValue(jetzt);
        const QString user = ctx().benutzer;
        f(kopf, "BE_ERFUSER").setValue(user);
        f(kopf, "BE_USER").setValue(user);
    } else {
        f(kopf, "BE_AENDAT").setValue(QDateTime(jetzt.date(), QTime(0, 0)));
        f(kopf, "BE_ERFDAT").setValue(QDateTime(jetzt.date(), QTime(0, 0)));
    }
    // The source numbers stay on the lines; the order stays on the header,
    // since an invoice never gathers notes of two orders.
    f(kopf, "BE_URDATUM").setNull();
    f(kopf, "BE_URBELEG").setNull();
    // These marks may come from the copied note; left standing, the new invoice would start out as
    // printed, cancelled or paid.
    for (const char* n : {"BE_ERLEDIGT", "BE_GDI", "BE_STORNO", "BE_AUSGEDRUCKT", "BE_ZAHLUNG"})
        f(kopf, n).setValue(false);
    f(kopf, "BE_DRUCKDATUM").setNull();
    f(kopf, "BE_DRUCKZAHL").setValue(0);
    // The amounts are zeroed before the post, because applyOpenItemRules runs in BeforePost and
    // works out the open amount there.
    f(kopf, "BE_ZAHLBETRAG").setValue(0.0);
    f(kopf, "BE_SKBETRAG").setValue(0.0);
}

void TDMSAMMEL::SetDruckKZ(kh::db::DataSet& kopf)
{
    withTag(QStringLiteral("DASR-(1) "), [&] {
        if (setBelegDruckdatum) {
            setBelegDruckdatum(kopf);
            return;
        }
        // Without a print module: the same marks, without the header rules.
        kh::db::HandlersDetached ohneRegeln(kopf, {&kh::db::DataSet::BeforePost});
        // A failed Post leaves the record in edit state, so it is cancelled before the error goes
        // on to withTag for its tag. The detached handler comes back on either way out.
        try {
            kopf.Edit();
            f(kopf, "BE_AUSGEDRUCKT").setValue(true);
            f(kopf, "BE_DRUCKDATUM").setValue(now().date());
            f(kopf, "BE_DRUCKZAHL").setValue(f(kopf, "BE_DRUCKZAHL").asInteger() + 1);
            kopf.Post();
        } catch (...) {
            if (kopf.isEditing())
                kopf.Cancel();
            throw;
        }
    });
}

void TDMSAMMEL::CopyBelegPosPFToMT()
{
    // The kh:: prefix is needed: inside the class the member of the same name hides the free
    // function that does the copying.
    kh::CopyBelegPosPFToMT(Tb_BelegPosRE, MT_belegPosPF);
}

// Cleans up after a failed customer. Each dataset has its own try block and errors are swallowed,
// so one that cannot be reset does not keep the others from it or cover the error that led here.
void TDMSAMMEL::refreshAfterFailure()
{
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&m_kopf, &m_pos}) {
        try {
            if (d->isEditing())
                d->Cancel();
            d->Close();
        } catch (const std::exception&) {
        }
    }
    // The lists are refreshed only if open, so that they show what the database holds now; m_kopf
    // and m_pos above are closed instead.
    for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&Tb_BelegRE, &Tb_BelegPF, &Tb_Beleg}) {
        try {
            if (d->isEditing())
                d->Cancel();
            if (d->Active())
                d->Refresh();
        } catch (const std::exception&) {
        }
    }
}

} // namespace kh
