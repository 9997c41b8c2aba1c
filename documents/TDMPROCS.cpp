/*
 * Moves values from document lines and arguments into stored-procedure parameters, runs the
 * procedures and copies price results into the caller's reference arguments. Bookings execute and
 * return nothing, while price lookups open a result, read it and close it again through
 * closingAfter. The components are long-lived members, so parameter values stay in them between
 * calls and each wrapper sets its full list before running. Two of the lookups share Qy_Preis and
 * replace its SQL text on each call.
 */
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"

namespace kh {

// A plain pointer without ownership; the constructor and destructor of the module maintain it.
TDMPROCS* DMPROCS = nullptr;

namespace {

using kh::db::DataSet;
using kh::db::StoredProc;

// A line value as it is stored.
QVariant stored(DataSet& line, const char* field)
{
    // Hands the raw value on without converting it to a number or text first.
    return line.FieldByName(QLatin1StringView(field)).value();
}

void set(StoredProc& sp, const char* param, const QVariant& value)
{
    sp.ParamByName(QString::fromLatin1(param)).setValue(value);
}

// A deposit line names its deposit type by number in BP_HAUPTARTIKEL.
qint64 depositTypeOf(DataSet& line)
{
    // Surrounding blanks are accepted, so " 12 " gives 12. Empty text, "12a" or a number beyond 64
    // bits throws, and the message quotes the text untrimmed.
    const QString text = line.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).asString();
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw kh::TaggedError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return n;
}

// Runs f and closes the component afterwards, also when f fails.
template<class F>
void closingAfter(kh::db::DataSet& ds, F&& f)
{
    try {
        f();
    } catch (...) {
        // An error from Close is swallowed here because it would otherwise replace the one that
        // made f fail. After a successful f, the Close below may throw to the caller.
        try { ds.Close(); } catch (...) {}
        throw;
    }
    ds.Close();
}

// The address-article parameters that SET_ADRARTBESTAND and SET_UPDATEBESTAND share.
void addressArticleFromLine(StoredProc& sp, DataSet& line)
{
    set(sp, "TYP", stored(line, "BP_KENNZEICHEN"));
    set(sp, "ART", stored(line, "BP_BELEGART"));
    set(sp, "ARTART", stored(line, "BP_POSART"));
    set(sp, "ARTIKEL", stored(line, "BP_HAUPTARTIKEL"));
    set(sp, "ADRESSE", stored(line, "BP_ADRESSNR"));
    set(sp, "DATUM", stored(line, "BP_DATUM"));
    set(sp, "PREIS", stored(line, "BP_LPREIS"));
    set(sp, "KOLLI", stored(line, "BP_KART_ANZAHL"));
}

} // namespace

// Only pairs each component with its procedure name; parameters are set later, by the wrappers or
// by whoever runs the component directly.
TDMPROCS::TDMPROCS(kh::db::Connection& conn)
    : SP_ARTIKELBESTAND(conn, QStringLiteral("SET_ARTIKELBESTAND")),
      SP_PFANDBESTAND(conn, QStringLiteral("SET_PFANDBESTAND")),
      SP_PARTIEBESTAND(conn, QStringLiteral("SET_PARTIEBESTAND")),
      SP_ADRARTBESTAND(conn, QStringLiteral("SET_ADRARTBESTAND")),
      SP_UPDATEBESTAND(conn, QStringLiteral("SET_UPDATEBESTAND")),
      SP_SETEKPREISINHA(conn, QStringLiteral("SET_EKPREISINHA")),
      SP_SETPOSNR(conn, QStringLiteral("SET_POSNR")),
      SP_PROTOKOLL(conn, QStringLiteral("SET_PROTOKOLL")),
      SP_GETVKPREIS(conn, QStringLiteral("GET_VKPREIS")),
      SP_GETSTPREIS(conn, QStringLiteral("GET_STPREIS")),
      SP_GETEKPREIS(conn, QStringLiteral("GET_EKPREIS")),
      SP_INVBUCHEN(conn, QStringLiteral("SET_INVBUCHEN")),
      SP_INVDATEN(conn, QStringLiteral("SET_INVENTUR")),
      SP_ALLADUMSATZ(conn, QStringLiteral("SETALL_ADUMSATZ")),
      SP_ALLARUMSATZ(conn, QStringLiteral("SETALL_ARUMSATZ")),
      SP_ADDARCHIV(conn, QStringLiteral("ADDARCHIV")),
      SP_LOCKING(conn, QStringLiteral("SET_LOCKING")),
      Qy_Preis(conn)
{
    // A later instance leaves the pointer alone, so creating a second module does not redirect
    // code that uses DMPROCS.
    if (!DMPROCS)
        DMPROCS = this;
}

TDMPROCS::~TDMPROCS()
{
    // Destroying a later instance must not clear the pointer to the first. Once the first is gone,
    // the next module constructed takes its place.
    if (DMPROCS == this)
        DMPROCS = nullptr;
}

// Quantities and total come from the caller, unit prices from the line. With a line raised from 10
// to 12 and booked as a difference, menge is 2 while IPREIS still carries the line's full
// BP_LPREIS.
void TDMPROCS::SP_SETARTIKELBESTAND(DataSet& line, double kolli, double menge, double masse, Currency wert)
{
    StoredProc& sp = SP_ARTIKELBESTAND;
    set(sp, "ITYP", stored(line, "BP_KENNZEICHEN"));
    set(sp, "IART", stored(line, "BP_BELEGART"));
    set(sp, "IARTIKEL", stored(line, "BP_HAUPTARTIKEL"));
    set(sp, "IKOLLI", kolli);
    set(sp, "IMENGE", menge);
    set(sp, "IMASSE", masse);
    set(sp, "IPREIS", stored(line, "BP_LPREIS"));
    set(sp, "IEKPREIS", stored(line, "BP_EKPREIS"));
    set(sp, "IKOLLIPREIS", stored(line, "BP_KOLLIPREIS"));
    set(sp, "IWERT", QVariant::fromValue(wert));
    set(sp, "IDATUM", stored(line, "BP_DATUM"));
    sp.ExecProc();
}

void TDMPROCS::SP_SETPFANDBESTAND(DataSet& line, double menge)
{
    StoredProc& sp = SP_PFANDBESTAND;
    // Converted before any parameter is set, so a bad deposit number leaves the component as the
    // previous booking left it and nothing is run.
    const qint64 pfand = depositTypeOf(line);
    set(sp, "TYP", stored(line, "BP_KENNZEICHEN"));
    set(sp, "ART", stored(line, "BP_BELEGART"));
    set(sp, "PFAND", pfand);
    set(sp, "MENGE", menge);
    sp.ExecProc();
}

// Here the price is an argument too, unlike in SP_SETARTIKELBESTAND, so a change to BP_LPREIS
// alone does not reach this booking.
void TDMPROCS::SP_SETPARTIEBESTAND(DataSet& line, double kolli, double menge, Currency preis, Currency wert, double stKg)
{
    StoredProc& sp = SP_PARTIEBESTAND;
    set(sp, "ITYP", stored(line, "BP_KENNZEICHEN"));
    set(sp, "IART", stored(line, "BP_BELEGART"));
    set(sp, "IPARTIE", stored(line, "BP_PARTIE"));
    set(sp, "IKOLLI", kolli);
    set(sp, "IMENGE", menge);
    set(sp, "IPREIS", QVariant::fromValue(preis));
    set(sp, "IWERT", QVariant::fromValue(wert));
    set(sp, "ISTKG", stKg);
    sp.ExecProc();
}

void TDMPROCS::SP_SETADRARTBESTAND(DataSet& line, double menge, Currency wert)
{
    StoredProc& sp = SP_ADRARTBESTAND;
    // Fills everything except MENGE and WERT, the two values in which this booking and
    // SP_SETUPDATEBESTAND differ. A parameter added to only one of the procedures must not go into
    // the shared helper.
    addressArticleFromLine(sp, line);
    set(sp, "MENGE", menge);
    set(sp, "WERT", QVariant::fromValue(wert));
    sp.ExecProc();
}

// Takes quantity and value from the line as well, so it books the whole line and cannot express a
// difference.
void TDMPROCS::SP_SETUPDATEBESTAND(DataSet& line)
{
    StoredProc& sp = SP_UPDATEBESTAND;
    addressArticleFromLine(sp, line);
    set(sp, "MENGE", stored(line, "BP_LMENGE"));
    set(sp, "WERT", stored(line, "BP_LWERT"));
    sp.ExecProc();
}

// Works on a whole document, identified by type, kind and number, and therefore needs no line
// dataset.
void TDMPROCS::SP_NEUNUMMERIERN(const QString& typ, const QString& art, qint64 belegnummer, int sammel)
{
    StoredProc& sp = SP_SETPOSNR;
    set(sp, "TYP", typ);
    set(sp, "ART", art);
    set(sp, "BELEGNR", belegnummer);
    set(sp, "START", 5);
    set(sp, "SCHRITT", 5);
    set(sp, "SRE", sammel);
    sp.ExecProc();
}

void TDMPROCS::SP_EKPREISINHA(const QString& artikel, const QString& art, Currency preis)
{
    StoredProc& sp = SP_SETEKPREISINHA;
    set(sp, "ARTIKEL", artikel);
    set(sp, "ART", art);
    set(sp, "PREIS", QVariant::fromValue(preis));
    sp.ExecProc();
}

// The outputs are written one after another as the fields are read. If Open fails they keep their
// old values; if a later field fails, the earlier ones are already overwritten, so callers should
// not use them after an exception.
void TDMPROCS::SP_VKPREISFINDUNG(const QString& artikel, qint64 adresse, qint64 preisliste, const QDate& datum,
                                 Currency& preis, Currency& preis2, double& rabatt, double& verguetung,
                                 double& entsorgung, double& provision, QString& artikelNr, QString& ean)
{
    withTag(QStringLiteral("DMPROC-(10) "), [&] {
        StoredProc& sp = SP_GETVKPREIS;
        // Nested inside withTag so that errors from opening, reading and the final Close all pass
        // through the tag.
        closingAfter(sp, [&] {
            // The component is public and may have been left open elsewhere. Closing it first
            // makes Open run the procedure with the new parameters.
            if (sp.Active())
                sp.Close();
            set(sp, "IARTIKEL", artikel);
            set(sp, "IADRESSE", adresse);
            set(sp, "IPL", preisliste);
            set(sp, "IDATUM", datum);
            sp.Open();
            preis = sp.FieldByName(QStringLiteral("OPREIS")).asCurrency();
            // The procedure's single price fills both outputs, so they are equal on return.
            preis2 = preis;
            rabatt = sp.FieldByName(QStringLiteral("ORAB")).asFloat();
            verguetung = sp.FieldByName(QStringLiteral("OVERG")).asFloat();
            entsorgung = sp.FieldByName(QStringLiteral("OENTS")).asFloat();
            provision = sp.FieldByName(QStringLiteral("OPROV")).asFloat();
            artikelNr = sp.FieldByName(QStringLiteral("OARTIKEL")).asString();
            ean = sp.FieldByName(QStringLiteral("OEAN")).asString();
        });
    });
}

// Follows the same close, set, open and read sequence as SP_VKPREISFINDUNG, but depends on the
// quantity and returns only a price.
void TDMPROCS::SP_STAFFELPREIS(qint64 adresse, const QString& artikel, double menge, Currency& preis)
{
    withTag(QStringLiteral("DMPROC-(11) "), [&] {
        StoredProc& sp = SP_GETSTPREIS;
        closingAfter(sp, [&] {
            if (sp.Active())
                sp.Close();
            set(sp, "IADRESSE", adresse);
            set(sp, "IARTIKEL", artikel);
            set(sp, "IMENGE", menge);
            sp.Open();
            preis = sp.FieldByName(QStringLiteral("OPREIS")).asCurrency();
        });
    });
}

// The output order differs from SP_VKPREISFINDUNG: verguetung comes last here but directly after
// rabatt there. All four are double references, so swapped arguments compile without complaint.
void TDMPROCS::SP_EKPREISFINDUNG(const QString& artikel, qint64 adresse, Currency& preis, double& rabatt,
                                 double& entsorgung, double& provision, double& verguetung)
{
    // Qy_Preis may still hold the text of SP_PFPREISFINDUNG, so it is closed and given its own
    // text on each call. The parameters are set after the text, since their names come from it.
    Qy_Preis.Close();
    Qy_Preis.setSQL(QStringLiteral("EXECUTE PROCEDURE GET_EKPREIS (:IARTIKEL,:IADRESSE)"));
    Qy_Preis.ParamByName(QStringLiteral("IARTIKEL")).setValue(artikel);
    Qy_Preis.ParamByName(QStringLiteral("IADRESSE")).setValue(adresse);
    // Only opening and reading need the guard, because the query is still closed while text and
    // parameters are set.
    closingAfter(Qy_Preis, [&] {
        Qy_Preis.Open();
        preis = Qy_Preis.FieldByName(QStringLiteral("OPREIS")).asCurrency();
        rabatt = Qy_Preis.FieldByName(QStringLiteral("ORAB")).asFloat();
        verguetung = Qy_Preis.FieldByName(QStringLiteral("OVERG")).asFloat();
        entsorgung = Qy_Preis.FieldByName(QStringLiteral("OENTS")).asFloat();
        provision = Qy_Preis.FieldByName(QStringLiteral("OPROV")).asFloat();
    });
}

void TDMPROCS::SP_PFPREISFINDUNG(const QString& art, const QString& artikel, qint64 adresse, const QDate& datum,
                                 Currency& preis)
{
    withTag(QStringLiteral("DMPROC-(11) "), [&] {
        Qy_Preis.Close();
        // Replaces any GET_EKPREIS text left by SP_EKPREISFINDUNG; neither lookup may rely on the
        // text of an earlier call.
        Qy_Preis.setSQL(QStringLiteral("EXECUTE PROCEDURE GET_PFANDPREIS (:IART,:IARTIKEL,:IADRESSE,:IDATUM)"));
        Qy_Preis.ParamByName(QStringLiteral("IART")).setValue(art);
        Qy_Preis.ParamByName(QStringLiteral("IARTIKEL")).setValue(artikel);
        Qy_Preis.ParamByName(QStringLiteral("IADRESSE")).setValue(adresse);
        Qy_Preis.ParamByName(QStringLiteral("IDATUM")).setValue(datum);
        closingAfter(Qy_Preis, [&] {
            Qy_Preis.Open();
            preis = Qy_Preis.FieldByName(QStringLiteral("OPREIS")).asCurrency();
        });
    });
}

// Over-long values are shortened silently instead of failing: a 14-character action keeps its
// first 10. Shorter or empty strings pass unchanged.
void TDMPROCS::SP_SETPROTOKOLL(const QString& benutzer, const QString& aktion, qint64 belegnummer,
                               const QString& text)
{
    StoredProc& sp = SP_PROTOKOLL;
    set(sp, "IUSER", benutzer.left(10));
    set(sp, "IAKTION", aktion.left(10));
    set(sp, "IBELEG", belegnummer);
    set(sp, "ITEXT", text.left(100));
    sp.ExecProc();
}

} // namespace kh
