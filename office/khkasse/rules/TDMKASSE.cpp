/*
 * Keeps the cash days in KASSENTAGE and their bookings in KASSENBUCH, and holds the day's totals
 * in step with the bookings. Posting a new booking derives its amounts before the write and adds
 * them to the day row after it, so a post belongs inside a transaction. Steps that change a day
 * lock its row, check it, write it and then refresh the datasets; a failure rolls back and
 * resynchronises them. Parameters and home currency have to be loaded before new rows can take
 * them over. Payments are read into a memory copy, marked there and booked one transaction at a
 * time.
 */
#include "office/khkasse/rules/TDMKASSE.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/Dialect.h"

namespace kh::kasse {

using kh::db::DataSet;

// One day row as read under lock. bestand serves for comparison; tagSchreiben computes the balance
// anew from the other figures and ignores it.
struct TDMKASSE::Tag
{
    QDate datum;
    Currency anfang, ende, bestand, ein, aus, ust, vst;
    bool ok = false;
};

TDMKASSE::TDMKASSE(kh::db::Connection& conn)
    : Tb_Tage(conn, QStringLiteral("KASSENTAGE")), Tb_Kasse(conn, QStringLiteral("KASSENBUCH")),
      Qy_Parameter(conn, QStringLiteral("SELECT * FROM PARAMETER")),
      Qy_Hauswaehrung(conn, QStringLiteral("SELECT * FROM WAEHRUNG WHERE WA_NR = 1")),
      Qy_Zahlarten(conn, QStringLiteral("SELECT KH_IND1, KH_A1, KH_A2, KH_A3 FROM KHBASIS WHERE KH_ART = 'ZA' "
                                        "AND KH_A3 = 'B' ORDER BY KH_IND1")),
      Qy_Zahlungen(conn), SQL_KASSE(conn), m_conn(conn)
{
    Tb_Tage.setName(QStringLiteral("Tb_Tage"));
    Tb_Kasse.setName(QStringLiteral("Tb_Kasse"));
    MM_Zahlungen.setName(QStringLiteral("MM_Zahlungen"));
    // Sorted by date, so that Last() in ZumLetztenTag lands on the latest day.
    Tb_Tage.setIndexFieldNames(QStringLiteral("KT_DATUM"));
    Tb_Kasse.setIndexFieldNames(QStringLiteral("KA_DATUM;KA_LFD"));
    // Tb_Kasse follows the day Tb_Tage stands on and shows the bookings of that date.
    Tb_Kasse.setMasterSource(&Tb_Tage, QStringLiteral("KT_DATUM"), QStringLiteral("KA_DATUM"));
    // The derived day figures the report templates print.
    for (const char* name : {"KT_EIN_N", "KT_AUS_N", "KT_SSTEUER", "KT_SNETTO"})
        Tb_Tage.addCalculatedField(QLatin1String(name), kh::db::FieldType::Currency, 0, {}, QStringLiteral("#,##0.00"));
    Tb_Tage.OnNewRecord = [this](DataSet& ds) { Tb_TageNewRecord(ds); };
    Tb_Tage.BeforePost = [this](DataSet& ds) { Tb_TageBeforePost(ds); };
    Tb_Tage.OnCalcFields = [this](DataSet& ds) { Tb_TageCalcFields(ds); };
    // Deleting is refused for days here and for bookings below; a removed booking would leave the
    // day's totals without their basis.
    Tb_Tage.BeforeDelete = [](DataSet&) { throw TaggedError(MeldungNichtLoeschbar); };
    Tb_Kasse.OnNewRecord = [this](DataSet& ds) { Tb_KasseNewRecord(ds); };
    Tb_Kasse.BeforePost = [this](DataSet& ds) { Tb_KasseBeforePost(ds); };
    Tb_Kasse.AfterPost = [this](DataSet& ds) { Tb_KasseAfterPost(ds); };
    Tb_Kasse.BeforeDelete = [](DataSet&) { throw TaggedError(MeldungNichtLoeschbar); };
}

TDMKASSE::~TDMKASSE() = default;

// Closes both tables before switching the exclusive flag, then reopens them. If one cannot be
// opened, both end up closed with the flag cleared, and the error goes on to the caller.
void TDMKASSE::TabellenOeffnen(bool exklusiv)
{
    Tb_Tage.Close();
    Tb_Kasse.Close();
    Tb_Tage.setExclusive(exklusiv);
    Tb_Kasse.setExclusive(exklusiv);
    try {
        Tb_Kasse.Open();
        Tb_Tage.Open();
    } catch (...) {
        TabellenSchliessen();
        throw;
    }
}

void TDMKASSE::TabellenSchliessen()
{
    Tb_Kasse.Close();
    Tb_Tage.Close();
    Tb_Kasse.setExclusive(false);
    Tb_Tage.setExclusive(false);
}

// Reads the cash account into Geldkonto, which becomes empty when PARAMETER has no row, and
// returns the entries of the payment kinds. A kind with KH_IND1 "3" and text "Bar" becomes
// "3-Bar"; one with a number such as "3a" is skipped.
QStringList TDMKASSE::LoadParameter()
{
    return withTag(QStringLiteral("KAS-(6) "), [&] {
        Qy_Parameter.Close();
        Qy_Parameter.Open();
        Geldkonto = Qy_Parameter.IsEmpty() ? QString() : Qy_Parameter.FieldByName("PA_GELDKONTO").asString().trimmed();
        Qy_Parameter.Close();
        Qy_Zahlarten.Close();
        Qy_Zahlarten.Open();
        QStringList eintraege;
        for (Qy_Zahlarten.First(); !Qy_Zahlarten.Eof(); Qy_Zahlarten.Next())
            if (auto nr = zahlartNummer(Qy_Zahlarten.FieldByName("KH_IND1").asString()))
                eintraege << zahlartEintrag(*nr, Qy_Zahlarten.FieldByName("KH_A1").asString());
        return eintraege;
    });
}

// Without a currency row 1 the three members keep the values they had.
void TDMKASSE::LoadHauswaehrung()
{
    withTag(QStringLiteral("KAS-(8) "), [&] {
        Qy_Hauswaehrung.Close();
        Qy_Hauswaehrung.Open();
        if (!Qy_Hauswaehrung.IsEmpty()) {
            HauswaehrungName = Qy_Hauswaehrung.FieldByName("WA_BEZEICHNUNG").asString().trimmed();
            HauswaehrungNr = int(Qy_Hauswaehrung.FieldByName("WA_NR").asInteger());
            HauswaehrungFaktor = Qy_Hauswaehrung.FieldByName("WA_FAKTOR").asFloat();
        }
        Qy_Hauswaehrung.Close();
    });
}

// --- days ------------------------------------------------------------------------

std::optional<LetzterTag> TDMKASSE::ZumLetztenTag()
{
    // Moves the cursor as well as reading: afterwards aktuellerTag() and the booking list refer to
    // this last day.
    Tb_Tage.Last();
    if (Tb_Tage.IsEmpty())
        return std::nullopt;
    LetzterTag t;
    t.datum = Tb_Tage.FieldByName("KT_DATUM").asDate();
    t.abgeschlossen = Tb_Tage.FieldByName("KT_OK").asBoolean();
    t.bestand = Tb_Tage.FieldByName("KT_BESTAND").asCurrency();
    t.ende = Tb_Tage.FieldByName("KT_ENDE").asCurrency();
    return t;
}

// Goes to the day of that date. When there is none, the cursor returns to the record it stood on,
// so the day shown does not change.
bool TDMKASSE::ZumTag(const QDate& datum)
{
    const int was = Tb_Tage.RecNo();
    if (Tb_Tage.Locate(QStringLiteral("KT_DATUM"), datum))
        return true;
    if (was > 0)
        Tb_Tage.setRecNo(was);
    return false;
}

// Gives an invalid date when the table is closed or empty; callers that need a fallback test
// isValid().
QDate TDMKASSE::aktuellerTag()
{
    if (!Tb_Tage.Active() || Tb_Tage.IsEmpty())
        return {};
    return Tb_Tage.FieldByName("KT_DATUM").asDate();
}

// A closed or empty table counts as not closed off, so false does not prove that there is an open
// day.
bool TDMKASSE::IsKasseAbgeschlossen()
{
    return Tb_Tage.Active() && !Tb_Tage.IsEmpty() && Tb_Tage.FieldByName("KT_OK").asBoolean();
}

// Reads the stored day, not the dataset's copy, with the lock clause of the dialect. It belongs
// inside a transaction, because the lock lasts no longer than that.
std::optional<TDMKASSE::Tag> TDMKASSE::tagGesperrt(const QDate& datum)
{
    kh::db::Rows r = m_conn.select(
        QStringLiteral("SELECT KT_DATUM, KT_ANFANG, KT_ENDE, KT_BESTAND, KT_EINNAHMEN, KT_AUSGABEN, KT_USTEUER, "
                       "KT_VSTEUER, KT_OK FROM KASSENTAGE WHERE KT_DATUM = ?")
            + m_conn.dialect().forUpdate(),
        {datum});
    if (!r.next())
        return std::nullopt;
    Tag t;
    t.datum = r.value(0).toDate();
    t.anfang = Currency::fromVariant(r.value(1));
    t.ende = Currency::fromVariant(r.value(2));
    t.bestand = Currency::fromVariant(r.value(3));
    t.ein = Currency::fromVariant(r.value(4));
    t.aus = Currency::fromVariant(r.value(5));
    t.ust = Currency::fromVariant(r.value(6));
    t.vst = Currency::fromVariant(r.value(7));
    t.ok = r.value(8).toBool();
    // Read to the end, so that no statement is still reading when the caller writes or commits.
    while (r.next()) {}
    return t;
}

// Derives the balance from opening amount, receipts and payments: 100.00 + 50.00 − 30.00 gives
// 120.00, whatever t.bestand says. The closing amount and the flag are written as the caller set
// them.
void TDMKASSE::tagSchreiben(const Tag& t)
{
    const Currency bestand = t.anfang + t.ein - t.aus;
    const qint64 n = m_conn.exec(
        QStringLiteral("UPDATE KASSENTAGE SET KT_ANFANG = ?, KT_ENDE = ?, KT_BESTAND = ?, KT_EINNAHMEN = ?, "
                       "KT_AUSGABEN = ?, KT_USTEUER = ?, KT_VSTEUER = ?, KT_OK = ? WHERE KT_DATUM = ?"),
        {QVariant::fromValue(t.anfang), QVariant::fromValue(t.ende), QVariant::fromValue(bestand),
         QVariant::fromValue(t.ein), QVariant::fromValue(t.aus), QVariant::fromValue(t.ust),
         QVariant::fromValue(t.vst), t.ok, t.datum});
    // The row has gone since it was read; throwing makes the surrounding transaction roll back.
    if (n != 1)
        throw TaggedError(MeldungTagGeaendert);
}

// Brings the datasets back to the stored state. It is called from catch blocks that rethrow, so an
// error of its own is swallowed to keep the first one visible. Open edits are cancelled first, as
// a refresh needs a dataset that is not being edited.
void TDMKASSE::nachFehler()
{
    // After a rollback the datasets may hold rows the database no longer has.
    try {
        if (Tb_Kasse.isEditing())
            Tb_Kasse.Cancel();
        if (Tb_Tage.isEditing())
            Tb_Tage.Cancel();
        TagAuffrischen();
        Tb_Kasse.Refresh();
    } catch (const std::exception&) {
    }
}

// Frame for a change of a day: the step runs in a transaction and errors carry the given tag. The
// transaction object lives inside the try block, so it is gone, and an uncommitted step rolled
// back, before nachFehler() reads the tables again. The refresh after success lies outside: should
// it fail, the error is reported but the committed change stands.
template<class F>
void TDMKASSE::tagSchritt(const QString& tag, F&& schritt)
{
    withTag(tag, [&] {
        try {
            kh::db::Transaction tx(m_conn);
            schritt();
            tx.commit();
        } catch (...) {
            nachFehler();
            throw;
        }
        TagAuffrischen();
    });
}

// The result is filled whenever the call returns, since a missing day and a closed one both throw.
// Callers may therefore dereference it without a test.
std::optional<TDMKASSE::Tag> TDMKASSE::offenerTagGesperrt(const QDate& datum)
{
    std::optional<Tag> t = tagGesperrt(datum);
    if (!t)
        throw TaggedError(MeldungTagGeaendert);
    if (t->ok)
        throw TaggedError(MeldungTagAbgeschlossen);
    return t;
}

// Rereads the day without making the linked bookings reload. The link is released on the error
// path too; otherwise the bookings would stop following the day.
void TDMKASSE::TagAuffrischen()
{
    if (!Tb_Tage.Active())
        return;
    Tb_Kasse.holdMasterLink();
    try {
        Tb_Tage.Refresh();
    } catch (...) {
        Tb_Kasse.releaseMasterLink();
        throw;
    }
    // The bookings the dataset holds are the stored ones: they stay.
    Tb_Kasse.releaseMasterLink();
}

// Creates the day and its opening deposit together or not at all. With 200.00 carried over and
// 50.00 paid in, the day starts at 200.00, the booking raises the receipts to 50.00, and the
// balance becomes 250.00. A deposit of zero makes no booking, a negative one is refused.
void TDMKASSE::NeuerTag(Currency vortag, Currency bareinlage)
{
    if (bareinlage < Currency())
        throw TaggedError(MeldungBetragNichtKorrekt);
    try {
        kh::db::Transaction tx(m_conn);
        Tb_Tage.Append();
        Tb_Tage.FieldByName("KT_ANFANG").setAsCurrency(vortag);
        // The day must be posted before the deposit, because the booking's AfterPost updates this
        // row and throws when it finds none.
        Tb_Tage.Post();
        if (bareinlage > Currency())
            BucheBareinlage(bareinlage);
        tx.commit();
    } catch (...) {
        nachFehler();
        throw;
    }
    TagAuffrischen();
}

// Closes an open day without a count, its balance becoming the closing amount. The caller passes
// the balance the user saw; if the locked row is closed, missing or differs from it, someone else
// has changed the day and nothing is written.
void TDMKASSE::TagAutomatischAbschliessen(Currency angezeigterBestand)
{
    tagSchritt(QStringLiteral("KAS-(14) "), [&] {
        std::optional<Tag> t = tagGesperrt(aktuellerTag());
        if (!t || t->ok || t->bestand != angezeigterBestand)
            throw TaggedError(MeldungTagGeaendert);
        t->ok = true;
        t->ende = t->bestand;
        tagSchreiben(*t);
    });
}

// Clears the flag and sets the closing amount back to zero; the totals stay as they are. The
// caller supplies the error tag, and a day that is already open is accepted.
void TDMKASSE::TagWiederOeffnen(const QString& tag)
{
    tagSchritt(tag, [&] {
        std::optional<Tag> t = tagGesperrt(aktuellerTag());
        if (!t)
            throw TaggedError(MeldungTagGeaendert);
        t->ok = false;
        t->ende = Currency();
        tagSchreiben(*t);
    });
}

// Closes the day on a drawer count. With 500.00 expected, 500.00 counted and 300.00 withdrawn, a
// payment of 300.00 is booked, the balance falls to 200.00 and the closing amount is 200.00.
void TDMKASSE::Kassenabschluss(Currency soll, Currency gezaehlt, Currency entnahme)
{
    if (entnahme < Currency() || gezaehlt < Currency() || gezaehlt - entnahme < Currency())
        throw TaggedError(MeldungBetragNichtKorrekt);
    // Compared to the cent, as amounts carry four places while a count of coins and notes has two:
    // 500.004 still matches 500.00.
    if (gezaehlt.rounded(2) != soll.rounded(2))
        throw TaggedError(MeldungSollAbweichung);
    tagSchritt(QStringLiteral("KAS-(60) "), [&] {
        const QDate datum = aktuellerTag();
        std::optional<Tag> t = offenerTagGesperrt(datum);
        // The expected amount comes from the screen; this second check holds it against the locked
        // row, in case a booking was made elsewhere in the meantime.
        if (t->bestand.rounded(2) != soll.rounded(2))
            throw TaggedError(MeldungTagGeaendert);
        // Booked while the day is still open, since AfterPost refuses a closed one.
        if (entnahme > Currency())
            BucheBarentnahme(entnahme.rounded(4));
        // Read again because the withdrawal has just raised the day's payments. Writing back the
        // earlier copy would wipe that out.
        t = tagGesperrt(datum);
        t->ende = gezaehlt - entnahme;
        t->ok = true;
        tagSchreiben(*t);
    });
}

// Rebuilds the four totals of the open day from its bookings; the opening amount stays and
// tagSchreiben derives the balance from both.
void TDMKASSE::NeuRechnen()
{
    tagSchritt(QStringLiteral("KAS-(105) "), [&] {
        const QDate datum = aktuellerTag();
        std::optional<Tag> t = offenerTagGesperrt(datum);
        const kh::db::Dialect& d = m_conn.dialect();
        kh::db::Rows r = m_conn.select(QStringLiteral("SELECT KA_ART, %1, %2 FROM KASSENBUCH WHERE KA_DATUM = ? "
                                                      "GROUP BY KA_ART")
                                           .arg(d.sumMoney(QStringLiteral("KA_BRUTTO")),
                                                d.sumMoney(QStringLiteral("KA_STEUER"))),
                                       {datum});
        // Set to zero first, because a kind without bookings yields no group and would otherwise
        // keep its old total.
        t->ein = t->aus = t->ust = t->vst = Currency();
        while (r.next()) {
            const QString art = r.value(0).toString().trimmed();
            if (art == QLatin1String("E")) {
                t->ein = Currency::fromVariant(r.value(1));
                t->ust = Currency::fromVariant(r.value(2));
            } else if (art == QLatin1String("A")) {
                t->aus = Currency::fromVariant(r.value(1));
                t->vst = Currency::fromVariant(r.value(2));
            }
        }
        tagSchreiben(*t);
    });
}

// --- bookings --------------------------------------------------------------------

void TDMKASSE::NeueBuchung()
{
    // Tb_KasseNewRecord fills in the defaults; nothing is stored until BuchungSpeichern posts the
    // record.
    Tb_Kasse.Append();
}

// Stores the booking being entered. False means it was turned down with a message and can be
// corrected; a real failure discards the entry and throws.
bool TDMKASSE::BuchungSpeichern(const QString& text)
{
    if (Tb_Kasse.FieldByName("KA_BRUTTO").asCurrency() == Currency()) {
        showInformation(MeldungFehlerhafteBuchung);
        return false;
    }
    Tb_Kasse.FieldByName("KA_TEXT").setAsString(text);
    try {
        // The day's figures are read back before the commit: in the same
        // transaction the read needs no snapshot of its own. The days are
        // read to the end, so that no statement still reads when the
        // transaction ends (on SQLite it would hold back the checkpoints).
        kh::db::Transaction tx(m_conn);
        Tb_Kasse.Post();
        if (!Tb_Kasse.isEditing()) {
            TagAuffrischen();
            Tb_Tage.fetchAll();
        }
        // Reached after BeforePost and AfterPost have run, so booking and day totals become final
        // together.
        tx.commit();
    } catch (const kh::db::Abort&) {
        // Thrown by Tb_KasseBeforePost before anything was written. The record stays in edit mode,
        // unlike in the handler below.
        return false;
    } catch (...) {
        if (Tb_Kasse.isEditing())
            Tb_Kasse.Cancel();
        nachFehler();
        throw;
    }
    return true;
}

// Appends a booking with rate 0, so tax is zero and net equals gross. It opens no transaction of
// its own; NeuerTag and Kassenabschluss call it inside theirs, so that a later failure takes the
// booking back too.
void TDMKASSE::buchungAnhaengen(const QString& art, Currency betrag, const QString& text)
{
    Tb_Kasse.Append();
    Tb_Kasse.FieldByName("KA_ART").setAsString(art);
    Tb_Kasse.FieldByName("KA_TEXT").setAsString(text);
    Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(betrag);
    Tb_Kasse.FieldByName("KA_STSATZ").setAsFloat(0.0);
    Tb_Kasse.Post();
}

void TDMKASSE::BucheBareinlage(Currency betrag)
{
    withTag(QStringLiteral("KAS-(10) "), [&] { buchungAnhaengen(QStringLiteral("E"), betrag, TextBareinlage); });
}

void TDMKASSE::BucheBarentnahme(Currency betrag)
{
    withTag(QStringLiteral("KAS-(12) "), [&] { buchungAnhaengen(QStringLiteral("A"), betrag, TextBarentnahme); });
}

// --- events ----------------------------------------------------------------------

void TDMKASSE::Tb_TageNewRecord(DataSet& ds)
{
    // KT_BESTAND is not among these defaults because Tb_TageBeforePost derives it on every post.
    ds.FieldByName("KT_DATUM").setAsDate(heute());
    ds.FieldByName("KT_WAEHRUNG").setAsInteger(HauswaehrungNr);
    ds.FieldByName("KT_WAFAKT").setAsFloat(HauswaehrungFaktor);
    ds.FieldByName("KT_OK").setAsBoolean(false);
    for (const char* f : {"KT_ANFANG", "KT_ENDE", "KT_EINNAHMEN", "KT_AUSGABEN", "KT_USTEUER", "KT_VSTEUER"})
        ds.FieldByName(QLatin1String(f)).setAsCurrency(Currency());
}

void TDMKASSE::Tb_TageBeforePost(DataSet& ds)
{
    // Same formula as in tagSchreiben and Tb_KasseAfterPost; a change has to be made in all three.
    ds.FieldByName("KT_BESTAND").setAsCurrency(ds.FieldByName("KT_ANFANG").asCurrency()
                                               + ds.FieldByName("KT_EINNAHMEN").asCurrency()
                                               - ds.FieldByName("KT_AUSGABEN").asCurrency());
}

void TDMKASSE::Tb_TageCalcFields(DataSet& ds)
{
    const Currency einN = ds.FieldByName("KT_EINNAHMEN").asCurrency() - ds.FieldByName("KT_USTEUER").asCurrency();
    const Currency ausN = ds.FieldByName("KT_AUSGABEN").asCurrency() - ds.FieldByName("KT_VSTEUER").asCurrency();
    ds.FieldByName("KT_EIN_N").setAsCurrency(einN);
    ds.FieldByName("KT_AUS_N").setAsCurrency(ausN);
    ds.FieldByName("KT_SSTEUER").setAsCurrency(ds.FieldByName("KT_USTEUER").asCurrency()
                                               - ds.FieldByName("KT_VSTEUER").asCurrency());
    ds.FieldByName("KT_SNETTO").setAsCurrency(einN - ausN);
}

void TDMKASSE::Tb_KasseNewRecord(DataSet& ds)
{
    const QDateTime now = jetzt();
    const QDate tag = aktuellerTag();
    // A booking belongs to the day shown, which may be earlier than today; without a day it falls
    // back to today. The voucher date is today's date either way.
    ds.FieldByName("KA_DATUM").setAsDate(tag.isValid() ? tag : now.date());
    ds.FieldByName("KA_ART").setAsString(QStringLiteral("E"));
    ds.FieldByName("KA_GELDKONTO").setAsString(Geldkonto);
    ds.FieldByName("KA_BELEGDATUM").setAsDate(now.date());
    ds.FieldByName("KA_USER").setAsString(Benutzer.left(10));
    ds.FieldByName("KA_ERFDATUM").setAsDateTime(now);
}

// Guards two cases: a change to a stored booking, which may touch nothing but the two accounts,
// and a new booking, whose tax, net, receipt and payment amounts are derived here from kind, gross
// and rate.
void TDMKASSE::Tb_KasseBeforePost(DataSet& ds)
{
    if (ds.State() == kh::db::DataSetState::Edit) {
        // Only the accounts of a written booking may change.
        for (const QString& name : ds.fieldNames()) {
            if (name.compare(QLatin1String("KA_KONTO"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("KA_GELDKONTO"), Qt::CaseInsensitive) == 0)
                continue;
            kh::db::Field& f = ds.FieldByName(name);
            if (f.isCalculated())
                continue;
            if (f.value() != ds.storedValue(name))
                throw TaggedError(MeldungNichtAenderbar);
        }
        // Even the accounts are fixed once the day is closed. The stored row is asked, as the
        // dataset may be older.
        std::optional<Tag> t = tagGesperrt(ds.FieldByName("KA_DATUM").asDate());
        if (!t || t->ok)
            throw TaggedError(MeldungTagAbgeschlossen);
        // Tells Tb_KasseAfterPost to leave the totals alone; a changed account must not count the
        // amount a second time.
        m_neueBuchung = false;
        return;
    }
    const Currency brutto = ds.FieldByName("KA_BRUTTO").asCurrency();
    if (brutto == Currency() || ds.FieldByName("KA_DATUM").isNull()) {
        showInformation(MeldungFehlerhafteBuchung);
        // Abort ends the post without a further message; BuchungSpeichern turns it into false.
        throw kh::db::Abort();
    }
    const QString art = ds.FieldByName("KA_ART").asString().trimmed();
    const Buchungsbetraege b = buchungsbetraege(art, brutto, ds.FieldByName("KA_STSATZ").asFloat());
    ds.FieldByName("KA_STEUER").setAsCurrency(b.steuer);
    ds.FieldByName("KA_NETTO").setAsCurrency(b.netto);
    ds.FieldByName("KA_EIN").setAsCurrency(b.ein);
    ds.FieldByName("KA_AUS").setAsCurrency(b.aus);
    m_neueBuchung = true;
}

// Adds a new booking to the totals of its day: with opening 100.00, receipts 50.00 and payments
// 30.00, a receipt of 20.00 gives receipts of 70.00 and a balance of 140.00.
void TDMKASSE::Tb_KasseAfterPost(DataSet& ds)
{
    if (!m_neueBuchung)
        return;
    m_neueBuchung = false;
    const QString art = ds.FieldByName("KA_ART").asString().trimmed();
    // Other kinds leave the totals untouched, in line with NeuRechnen, which skips them too.
    if (art != QLatin1String("E") && art != QLatin1String("A"))
        return;
    // Same transaction as the booking's insert: both stand or neither. The
    // update locks the day row and adds to what is stored at that moment;
    // a closed day matches no row.
    const bool ein = art == QLatin1String("E");
    const kh::db::Dialect& d = m_conn.dialect();
    const QString summe = ein ? QStringLiteral("KT_EINNAHMEN") : QStringLiteral("KT_AUSGABEN");
    const QString steuer = ein ? QStringLiteral("KT_USTEUER") : QStringLiteral("KT_VSTEUER");
    // In standard SQL the right-hand sides see the row's old values. The balance therefore adds
    // the amount itself instead of relying on the total assigned beside it.
    const QString bestand = ein ? QStringLiteral("KT_ANFANG + (KT_EINNAHMEN + ?) - KT_AUSGABEN")
                                : QStringLiteral("KT_ANFANG + KT_EINNAHMEN - (KT_AUSGABEN + ?)");
    const QVariant brutto = QVariant::fromValue(ds.FieldByName("KA_BRUTTO").asCurrency());
    const QVariant st = QVariant::fromValue(ds.FieldByName("KA_STEUER").asCurrency());
    // The placeholders are bound by position: gross for the total, tax for the tax total, gross
    // again for the balance, then the date and the flag.
    const qint64 n = m_conn.exec(QStringLiteral("UPDATE KASSENTAGE SET %1 = %2, %3 = %4, KT_BESTAND = %5 "
                                                "WHERE KT_DATUM = ? AND KT_OK = ?")
                                     .arg(summe, d.roundMoney(summe + QStringLiteral(" + ?")), steuer,
                                          d.roundMoney(steuer + QStringLiteral(" + ?")), d.roundMoney(bestand)),
                                 {brutto, st, brutto, ds.FieldByName("KA_DATUM").asDate(), false});
    if (n != 1)
        throw TaggedError(MeldungTagAbgeschlossen);
}

// --- take-over -------------------------------------------------------------------

bool TDMKASSE::ZahlungenEinlesen()
{
    // Fills MM_Zahlungen with the payments not yet taken over that match the chosen kinds,
    // addresses and date. True means there is at least one.
    MM_Zahlungen.Close();
    Qy_Zahlungen.Close();
    if (Zahlarten.isEmpty()) {
        showInformation(MeldungKeineZahlarten);
        return false;
    }
    return withTag(QStringLiteral("KAS-(65) "), [&] {
        Lesedatum = heute();
        QStringList lines{QStringLiteral("SELECT * FROM ZAHLUNGEN"),
                          QStringLiteral(" WHERE (ZA_KASSE = :KASSE OR ZA_KASSE IS NULL)")};
        QStringList kinds;
        // One named parameter per kind, so two kinds give ":ZA0,:ZA1". The list cannot be empty
        // here, as that case has returned above.
        for (int i = 0; i < Zahlarten.size(); ++i)
            kinds << QStringLiteral(":ZA%1").arg(i);
        lines << QStringLiteral(" AND ZA_ZAHLNR IN (") + kinds.join(QLatin1Char(',')) + QLatin1Char(')');
        const std::optional<qint64> von = bereichsWert(Von), bis = bereichsWert(Bis);
        // 1 selects payments of art "K", 2 those of "L"; with another value neither the art nor
        // the number range restricts the list.
        if (Adressauswahl == 1 || Adressauswahl == 2) {
            lines << QStringLiteral(" AND ZA_ART = :ART");
            if (von)
                lines << QStringLiteral(" AND ZA_ADRESSNR >= :VON");
            if (bis)
                lines << QStringLiteral(" AND ZA_ADRESSNR <= :BIS");
        }
        if (NurBisDatum)
            lines << QStringLiteral(" AND ZA_DATUM <= :DATUM");
        lines << QStringLiteral(" ORDER BY ZA_ZAHLNR, ZA_LFDNR");
        Qy_Zahlungen.setSQL(lines);
        Qy_Zahlungen.setParam(QStringLiteral("KASSE"), false);
        for (int i = 0; i < Zahlarten.size(); ++i)
            Qy_Zahlungen.setParam(QStringLiteral("ZA%1").arg(i), Zahlarten[i]);
        // The conditions mirror those that built the text, so that a parameter is set exactly when
        // its placeholder exists. A change to one side needs the same change on the other.
        if (Adressauswahl == 1 || Adressauswahl == 2) {
            Qy_Zahlungen.setParam(QStringLiteral("ART"), Adressauswahl == 1 ? QStringLiteral("K") : QStringLiteral("L"));
            if (von)
                Qy_Zahlungen.setParam(QStringLiteral("VON"), *von);
            if (bis)
                Qy_Zahlungen.setParam(QStringLiteral("BIS"), *bis);
        }
        if (NurBisDatum) {
            // The limit is the cash day shown; today's date stands in when there is none.
            const QDate tag = aktuellerTag();
            Qy_Zahlungen.setParam(QStringLiteral("DATUM"), tag.isValid() ? tag : Lesedatum);
        }
        Qy_Zahlungen.Open();
        // The marks live only in the memory copy, in its ZA_KASSE column.
        MM_Zahlungen.clearFields();
        std::vector<QVariantList> rows;
        for (int i = 0; i < Qy_Zahlungen.fieldCount(); ++i) {
            const kh::db::Field& f = Qy_Zahlungen.fields(i);
            // A column whose type the query cannot tell is kept as text.
            MM_Zahlungen.addField(f.name(), f.type() == kh::db::FieldType::Unknown ? kh::db::FieldType::String : f.type(),
                                  f.size(), f.decimals());
        }
        const int kasse = Qy_Zahlungen.FindField(QStringLiteral("ZA_KASSE"))->index();
        for (Qy_Zahlungen.First(); !Qy_Zahlungen.Eof(); Qy_Zahlungen.Next()) {
            QVariantList row;
            // The flag column starts as false in every row, also where the database holds null, so
            // nothing is marked after reading.
            for (int i = 0; i < Qy_Zahlungen.fieldCount(); ++i)
                row << (i == kasse ? QVariant(false) : Qy_Zahlungen.fields(i).value());
            rows.push_back(std::move(row));
        }
        MM_Zahlungen.setInitialRows(std::move(rows));
        MM_Zahlungen.Open();
        return !MM_Zahlungen.IsEmpty();
    });
}

// Sets or clears the mark in every row of the memory copy and returns to the first; the database
// is not touched.
void TDMKASSE::AlleMarkieren(bool markiert)
{
    if (!MM_Zahlungen.Active())
        return;
    for (MM_Zahlungen.First(); !MM_Zahlungen.Eof(); MM_Zahlungen.Next()) {
        MM_Zahlungen.Edit();
        MM_Zahlungen.FieldByName("ZA_KASSE").setAsBoolean(markiert);
        MM_Zahlungen.Post();
    }
    MM_Zahlungen.First();
}

// Books the marked payments and returns how many were booked. Each has its own transaction: if the
// second of three fails, the first stays booked, the third is not tried and the error goes to the
// caller.
int TDMKASSE::ZahlungenUebernehmen()
{
    if (!MM_Zahlungen.Active() || MM_Zahlungen.IsEmpty())
        return 0;
    // Finishes an edit still open in the list, so that a mark set last is counted as well.
    MM_Zahlungen.CheckBrowseMode();
    // The numbers are collected before booking starts; amounts and texts are then read afresh from
    // the database, not from the copy.
    QList<qint64> nummern;
    for (MM_Zahlungen.First(); !MM_Zahlungen.Eof(); MM_Zahlungen.Next())
        if (MM_Zahlungen.FieldByName("ZA_KASSE").asBoolean()
            && MM_Zahlungen.FieldByName("ZA_ZAHLBETRAG").asCurrency() != Currency())
            nummern << MM_Zahlungen.FieldByName("ZA_LFDNR").asInteger();
    int gebucht = 0;
    try {
        for (qint64 nr : nummern) {
            withTag(QStringLiteral("KAS-(70) "), [&] {
                try {
                    kh::db::Transaction tx(m_conn);
                    // The row as it is now, locked: flagged meanwhile means taken over elsewhere.
                    kh::db::Rows r = m_conn.select(
                        QStringLiteral("SELECT ZA_ART, ZA_ADRESSNR, ZA_TEXT, ZA_BELEG, ZA_BELEGDATUM, ZA_ZAHLBETRAG, "
                                       "ZA_ZAHLART FROM ZAHLUNGEN WHERE ZA_LFDNR = ? AND (ZA_KASSE = ? OR ZA_KASSE IS NULL)")
                            + m_conn.dialect().forUpdate(),
                        {nr, false});
                    // Returning leaves the lambda, not the loop: this payment is skipped without
                    // being counted and the next one follows.
                    if (!r.next())
                        return;
                    const QString zaArt = r.value(0).toString().trimmed();
                    const QVariant adresse = r.value(1);
                    const QString text = r.value(2).toString();
                    const QVariant beleg = r.value(3);
                    const QVariant belegdatum = r.value(4);
                    const Currency betrag = Currency::fromVariant(r.value(5));
                    const QString zahlart = r.value(6).toString();
                    while (r.next()) {}
                    if (betrag == Currency())
                        return;
                    Tb_Kasse.Append();
                    // Money from art "K" comes in as a receipt; any other art is booked as a
                    // payment.
                    Tb_Kasse.FieldByName("KA_ART").setAsString(zaArt == QLatin1String("K") ? QStringLiteral("E")
                                                                                           : QStringLiteral("A"));
                    Tb_Kasse.FieldByName("KA_KONTO").setAsString(adresse.isNull() ? QString()
                                                                                  : QString::number(adresse.toLongLong()));
                    Tb_Kasse.FieldByName("KA_TEXT").setAsString(text);
                    Tb_Kasse.FieldByName("KA_BELEG").setAsString(beleg.isNull() ? QString() : beleg.toString());
                    Tb_Kasse.FieldByName("KA_BELEGDATUM").setValue(belegdatum.toDate());
                    Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(betrag);
                    Tb_Kasse.FieldByName("KA_ZAHLART").setAsString(zahlart);
                    Tb_Kasse.FieldByName("KA_HINWEIS").setAsString(QStringLiteral("ZÜ"));
                    // Runs the same events as a booking typed by hand, so the day's totals change
                    // within this transaction, and a closed day stops it with an error.
                    Tb_Kasse.Post();
                    SQL_KASSE.setSQL(QStringLiteral("UPDATE ZAHLUNGEN SET ZA_KASSE = :JA WHERE ZA_LFDNR = :NR "
                                                    "AND (ZA_KASSE = :NEIN OR ZA_KASSE IS NULL)"));
                    SQL_KASSE.setParam(QStringLiteral("JA"), true);
                    SQL_KASSE.setParam(QStringLiteral("NR"), nr);
                    SQL_KASSE.setParam(QStringLiteral("NEIN"), false);
                    // The flag was set in the meantime, so the booking just posted is rolled back
                    // too; otherwise the payment would be in the cash book twice.
                    if (SQL_KASSE.ExecSQL() != 1) {
                        tx.rollback();
                        nachFehler();
                        return;
                    }
                    tx.commit();
                    // Counted after the commit, so the result covers stored bookings only.
                    ++gebucht;
                } catch (...) {
                    nachFehler();
                    throw;
                }
            });
        }
    } catch (...) {
        // Some payments may already be booked, so the day and the list are reread before the error
        // goes on.
        TagAuffrischen();
        ZahlungenEinlesen();
        throw;
    }
    TagAuffrischen();
    // Payments just booked drop out of the list, and the rest come back unmarked.
    ZahlungenEinlesen();
    return gebucht;
}

} // namespace kh::kasse
