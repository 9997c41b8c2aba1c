/*
 * Shared steps that the document modules hang on their datasets' events or call from them. Nearly
 * everything works directly on the current record of the datasets passed in, so the caller has to
 * position them first, and several steps move a cursor themselves. A step refuses by throwing:
 * Abort after the user has been told, TaggedError when the message travels with the exception.
 * Context, user and rules come in as arguments, and the only state kept is what the installed
 * handlers capture.
 */
#include "documents/DocumentModuleRules.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentLocks.h"
#include "documents/rules/LineArithmetic.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/TDMPROCS.h"

#include "core/app/DocumentContext.h"
#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"
#include "core/db/MemTable.h"
#include "core/db/StoredProc.h"
#include "core/db/Table.h"
#include "masterdata/RecordDefaults.h"

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// First character in upper case: "k" and "Kx" both give "K", and an empty field gives an empty
// string that matches no kind.
QString kindOf(kh::db::DataSet& line, const char* field)
{
    return f(line, field).asString().left(1).toUpper();
}

} // namespace

QVariantList recordSnapshot(kh::db::DataSet& ds)
{
    // Skipped fields leave no gap: if field 1 is calculated, the value of field 2 sits at index 1.
    // Whoever reads the list must skip the same fields, or values land under the wrong column.
    QVariantList v;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (!ds.fields(i).isCalculated())
            v << ds.fields(i).value();
    return v;
}

bool drawNumberWithProcedure(kh::db::Connection& conn, const QString& typ, const QString& art, qint64& nummer)
{
    kh::db::StoredProc getNummer(conn, QStringLiteral("GET_NUMMER"));
    getNummer.ParamByName(QStringLiteral("FTYP")).setAsString(typ);
    getNummer.ParamByName(QStringLiteral("FART")).setAsString(art);
    getNummer.ExecProc();
    nummer = getNummer.ParamByName(QStringLiteral("FNummer")).asInteger();
    // Both 0 and 1 count as no number drawn. nummer is overwritten even then, so callers must go
    // by the result.
    return nummer != 0 && nummer != 1;
}

void drawNumbersWithProcedureUnlessSet(std::function<bool(const QString&, const QString&, qint64&)>& draw,
                                       kh::db::Connection& conn)
{
    // A way of drawing that the module has set is kept. The default holds conn by reference, so
    // the connection must outlive draw.
    if (!draw)
        draw = [&conn](const QString& t, const QString& a, qint64& n) { return drawNumberWithProcedure(conn, t, a, n); };
}

void keepHeadersOfKind(kh::db::Table& be, std::function<DocumentRulesContext()> kind)
{
    be.setIndexFieldNames(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"));
    // kind is asked at each opening, so a changed direction or type takes effect with the next
    // open. The range fixes the first two index fields and leaves BE_NUMMER free, which lets every
    // number of that kind through; the index order above must therefore keep these two in front.
    be.BeforeOpen = [&be, kind = std::move(kind)](kh::db::DataSet&) {
        const DocumentRulesContext c = kind();
        const QVariantList key{QString(c.richtung), QString(c.belegArt)};
        be.setRange(key, key);
    };
    be.AfterClose = [&be](kh::db::DataSet&) { be.cancelRange(); };
}

void initNewHeader(kh::db::DataSet& be, qint64 nummer, const DocumentRulesContext& c, const RecordDefaultsContext& d,
                   const std::function<void()>& moduleValues)
{
    // The earlier setting is remembered and put back at the end, so a caller that had already
    // switched calculation off keeps it off.
    const bool calc = be.autoCalcFields();
    be.setAutoCalcFields(false);
    // Number, direction and type go in first, so that the defaults and moduleValues can already
    // read them from the record.
    f(be, "BE_NUMMER").setValue(nummer);
    f(be, "BE_KENNZEICHEN").setValue(QString(c.richtung));
    f(be, "BE_BELEGART").setValue(QString(c.belegArt));
    GB_INITBELEG(be, d);
    if (moduleValues)
        moduleValues();
    // Written after the defaults and moduleValues, so the user of the context wins over anything
    // those put into the two columns.
    f(be, "BE_USER").setValue(c.benutzer);
    f(be, "BE_ERFUSER").setValue(c.benutzer);
    be.setAutoCalcFields(calc);
}

kh::Currency lineNetRounded(kh::db::DataSet& line, kh::db::DataSet& header, const DocumentRulesContext& ctx)
{
    return lineNetRounded(line, headerLineRules(header, ctx));
}

kh::Currency lineNetRounded(kh::db::DataSet& line, const LineCalcRules& rules)
{
    LineValues v;
    v.kennzeichen = f(line, "BP_KENNZEICHEN").asString();
    v.posart = f(line, "BP_POSART").asString();
    v.preisart = int(f(line, "BP_PREISART").asInteger());
    // A missing column and a null field both become "no value" instead of 0, which leaves the
    // arithmetic to decide what an absent figure means. The money reader below does the same for
    // prices.
    auto opt = [&](const char* n) -> OptNumber {
        kh::db::Field* fld = line.FindField(QLatin1StringView(n));
        if (!fld || fld->isNull())
            return std::nullopt;
        return fld->asFloat();
    };
    auto money = [&](const char* n) -> OptMoney {
        kh::db::Field* fld = line.FindField(QLatin1StringView(n));
        if (!fld || fld->isNull())
            return std::nullopt;
        return fld->asCurrency();
    };
    v.einzelpreis = money("BP_EINZELPREIS");
    v.kartAnzahl = opt("BP_KART_ANZAHL");
    v.menge = opt("BP_MENGE");
    v.stKg = opt("BP_ST_KG");
    v.rabatt = opt("BP_RABATT");
    v.verguetung = opt("BP_VERGUETUNG");
    v.entsorgung = opt("BP_ENTSORGUNG");
    v.provision = opt("BP_PROVISION");
    v.stsatz = opt("BP_STSATZ");
    v.pfandpreis = money("BP_PFANDPREIS");
    v.lpreis = money("BP_LPREIS");
    LineCalcFields fields;
    const LineCalcValues c = computeLineCalcValues(v, rules, fields);
    // When the calculation yields no total, the net is a zero amount.
    return c.gesamt.value_or(kh::Currency());
}

void checkHeaderDate(const QVariant& value, const QDate& abgBis)
{
    // Null, empty or unreadable values give an invalid QDate and skip the check.
    const QDate d = value.toDate();
    if (d.isValid() && !CheckBelegdatum(d, abgBis))
        throw TaggedError(QStringLiteral("Datum nicht im gültigen Geschäftsjahr"));
}

void checkHeaderBeforePost(kh::db::DataSet& be, kh::db::DataSet* waehrung, const DocumentRulesContext& ctx)
{
    if (f(be, "BE_ADRESSNR").asInteger() == 0 || f(be, "BE_NUMMER").asInteger() == 0) {
        prompts().show(PromptKind::Information, QString(), QStringLiteral("Beleg nicht korrekt !"), PromptOk);
        throw kh::db::Abort();
    }
    // Only for a new header: an edited one keeps the currency data it was stored with.
    if (be.State() == kh::db::DataSetState::Insert && waehrung && waehrung->Active())
        GB_SetWaehrung(*waehrung, be);
    GB_BELEGBEFOREPOST(be, ctx);
}

void deleteHeaderWithLines(kh::db::DataSet& be, kh::db::DataSet& bp, TDMPROCS& procs, const DocumentRulesContext& ctx,
                           const QString& protocolText, const QString& protocolTag)
{
    if (f(be, "BE_GDI").asBoolean()) {
        showInformation(QStringLiteral("Beleg bereits übergeben !"));
        throw kh::db::Abort();
    }
    // The loop asks for IsEmpty and not Eof, so it goes on until no line is left, even if deleting
    // one line takes others along. A delete rule that throws ends it, and the protocol row below
    // is then not written.
    bp.First();
    while (!bp.IsEmpty())
        bp.Delete();
    if (f(be, "BE_NUMMER").asInteger() != 0)
        withTag(protocolTag, [&] {
            procs.SP_SETPROTOKOLL(ctx.benutzer.left(10), QStringLiteral("ERASE"), f(be, "BE_NUMMER").asInteger(),
                                  protocolText);
        });
}

void initLineFromHeader(kh::db::DataSet& bp, kh::db::DataSet& be)
{
    f(bp, "BP_LIEFDAT").setValue(f(be, "BE_LIEFDAT").value());
    f(bp, "BP_RABATT").setValue(f(be, "BE_RABATT").value());
    f(bp, "BP_ENTSORGUNG").setValue(f(be, "BE_ENTSORGUNG").value());
    f(bp, "BP_VERGUETUNG").setValue(f(be, "BE_VERGUETUNG").value());
    f(bp, "BP_DATUM").setValue(f(be, "BE_DATUM").value());
    f(bp, "BP_ADRESSNR").setValue(f(be, "BE_ADRESSNR").value());
    f(bp, "BP_INTERNENR").setValue(f(be, "BE_NUMMER_LIEFERANT").value());
    f(bp, "BP_STEUERART").setValue(f(be, "BE_STEUERART").value());
}

void refreshLineFromHeader(kh::db::DataSet& bp, kh::db::DataSet& be)
{
    // Header columns only: the line's calculated fields follow once at the end.
    kh::db::withCalculationsHeld(bp, [&] {
        // Discount, disposal, compensation and delivery date are left out on purpose of this
        // repeat: initLineFromHeader gives them once, and values changed in the line since then
        // must survive each post.
        f(bp, "BP_DATUM").setValue(f(be, "BE_DATUM").value());
        f(bp, "BP_ADRESSNR").setValue(f(be, "BE_ADRESSNR").value());
        f(bp, "BP_STEUERART").setValue(f(be, "BE_STEUERART").value());
        if (bp.State() == kh::db::DataSetState::Insert)
            f(bp, "BP_INTERNENR").setValue(f(be, "BE_NUMMER_LIEFERANT").value());
    });
}

void changeLinesCurrency(kh::db::DataSet& lines, const DocumentCurrency& neu, bool altHeim, double altFaktor,
                         const QString& refusalTag, const std::function<void()>& walk)
{
    // Key 1 is the home currency and needs no factor. Changing to key 2 with factor 0 is refused,
    // to key 1 with factor 0 accepted; an old foreign currency with factor 0 is refused whatever
    // the new one is. The test stands before the walk so that no line is half converted.
    if ((neu.key != 1 && neu.factor <= 0) || (!altHeim && altFaktor <= 0))
        throw TaggedError(refusalTag + QStringLiteral("Währungsfaktor 0"));
    kh::db::ControlsDisabled still(lines);
    walk();
}

bool keineEntsorgungAufPfand(kh::db::DataSet& bp, kh::db::Table& pfandart)
{
    // Decided before the lookup, so pfandart keeps its position for other kinds and for cost
    // articles.
    if (posartOf(bp) != Posart::Article || kindOf(bp, "BP_ART") == QLatin1String("K"))
        return false;
    if (!pfandart.Active() || !pfandart.Locate(QStringLiteral("PF_NUMMER"), f(bp, "BP_PFANDNR").asInteger()))
        return false;
    return f(pfandart, "PF_TAUSCHOK").asBoolean();
}

void fillAutomaticDepositLine(kh::db::DataSet& bp, kh::db::DataSet& pf, kh::db::DataSet& steuer,
                              const AutoDepositLine& v)
{
    // Some twenty columns from the deposit type and the article line: the
    // line's calculated fields follow once at the end.
    kh::db::withCalculationsHeld(bp, [&] {
        f(bp, "BP_POSART").setValue(QStringLiteral("P"));
        f(bp, "BP_LAGER").setValue(true);
        // A deposit line has its deposit type as main article, stored as text: type 12 gives "12".
        f(bp, "BP_HAUPTARTIKEL").setValue(QString::number(v.pfandNr));
        f(bp, "BP_PFANDNR").setValue(v.pfandNr);
        f(bp, "BP_BEZEICHNUNG").setValue(f(pf, "PF_BEZEICHNUNG").value());
        f(bp, "BP_SS").setValue(v.steuerSchluessel);
        f(bp, "BP_PFART").setValue(f(pf, "PF_TAUSCHOK").value());
        f(bp, "BP_ADRART").setValue(f(pf, "PF_ADRART").value());
        f(bp, "BP_EANCODE").setValue(f(pf, "PF_EAN").value());
        f(bp, "BP_STSATZ").setValue(GB_SetSteuersatz(steuer, v.steuerSchluessel));
        f(bp, "BP_KART_ANZAHL").setValue(v.kolli);
        // Quantity equals colli here: 5 colli give 5 in both columns.
        f(bp, "BP_MENGE").setValue(v.kolli);
        f(bp, "BP_ART").setValue(v.art);
        // Zeroed explicitly, because a new line may already carry the header's discount, disposal
        // and compensation, which must not change the price of a deposit.
        for (const char* n : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION", "BP_PFANDPREIS"})
            f(bp, n).setValue(0.0);
        f(bp, "BP_EINZELPREIS").setAsCurrency(v.preis);
    });
}

void appendAutomaticDepositLine(kh::db::DataSet& bp, kh::db::Table& pfandart, kh::db::DataSet& steuer, qint64 pfandNr,
                                bool& inDepositLine, const std::function<AutoDepositLine()>& values)
{
    if (!pfandart.Active() || !pfandart.Locate(QStringLiteral("PF_NUMMER"), pfandNr))
        return;
    if (!f(pfandart, "PF_PFANDOK").asBoolean())
        return;
    // Set before Append, since appending and posting already run the lines' handlers, which can
    // tell by the flag that this line is being written automatically. It is cleared on success and
    // on failure alike; left set, it would mark later lines typed by the user as automatic.
    inDepositLine = true;
    try {
        bp.Append();
        // values() runs after Append but before the first field is filled, so a field it sets
        // itself is overwritten if the fill writes the same column.
        fillAutomaticDepositLine(bp, pfandart, steuer, values());
        bp.Post();
    } catch (...) {
        inDepositLine = false;
        throw;
    }
    inDepositLine = false;
}

bool isLineKind(const QVariant& value)
{
    const QString v = value.toString().trimmed();
    return v.size() == 1 && fromStored<Posart>(v).has_value();
}

bool headerLockFree(kh::db::Table& kopf)
{
    // Must come first: the Cancel below would throw away the changes of a header already in edit.
    if (kopf.isEditing())
        return true;
    // Without the error handler a foreign lock shows no message during the probe and arrives as an
    // exception instead.
    kh::db::ErrorHandlersDetached ohneMeldung(kopf, {&kh::db::DataSet::OnEditError});
    kh::db::HandlersDetached ohneRegeln(kopf, {&kh::db::DataSet::BeforeEdit});
    try {
        kopf.Edit();
        // Gives the lock back at once, so the answer holds for this moment only; a later Edit can
        // still fail.
        kopf.Cancel();
    } catch (const std::exception&) {
        // Any failure to enter edit counts as not free, not just a lock.
        return false;
    }
    return true;
}

void refuseHeaderLockedElsewhere(kh::db::DataSet& kopf)
{
    kopf.OnEditError = [](kh::db::DataSet&, const kh::db::DbError& e) {
        if (!e.isLockError())
            return kh::db::ErrorAction::Fail;
        showError(QStringLiteral("Beleg wird von einem anderen User gesperrt"));
        return kh::db::ErrorAction::Abort;
    };
}

void runAsOneAction(kh::db::Connection& conn, const std::function<void()>& action,
                    const std::function<void()>& reread)
{
    // Joins the open transaction without re-reading on failure: nothing is rolled back at this
    // point, so that is left to whoever opened it.
    if (conn.inTransaction()) {
        action();
        return;
    }
    try {
        // Declared inside the try block so that it is gone before the catch block runs; reread
        // then sees the rolled-back data and not the failed action's.
        kh::db::Transaction tx(conn, true);
        action();
        tx.commit();
    } catch (...) {
        if (reread)
            reread();
        throw;
    }
}

void rereadAfterRollback(std::initializer_list<kh::db::DataSet*> plain, kh::db::DataSet& kopf, kh::db::DataSet& lines)
{
    auto reread = [](kh::db::DataSet& d) {
        try {
            if (d.Active() && !d.isEditing())
                d.Refresh();
        } catch (const std::exception&) {
        }
    };
    for (kh::db::DataSet* d : plain)
        if (d)
            reread(*d);
    // Re-reading the header re-reads its lines, which would post (or lose) a
    // line still in edit: the line keeps what the user typed, and the header
    // is re-read with the next action. A line action posts the header last,
    // so a failed one leaves it untouched anyway.
    if (lines.isEditing())
        return;
    // Lines alone are re-read when the header is closed or in edit, because refreshing it would
    // cost its unsaved values.
    if (kopf.Active() && !kopf.isEditing())
        reread(kopf);
    else
        reread(lines);
}

void copyDepositLinesToMemTable(kh::db::DataSet& lines, kh::db::MemTable& mem, const QStringList& columns)
{
    mem.Close();
    mem.clearFields();
    for (int i = 0; i < lines.fieldCount(); ++i) {
        const kh::db::Field& fld = lines.fields(i);
        if (!fld.isCalculated())
            mem.addField(fld.name(), fld.type(), fld.size(), fld.decimals());
    }
    mem.Open();
    {
        // No filter guard here, unlike CopyBelegPosPFToMT: hidden deposit lines stay out of the
        // print.
        kh::db::ControlsDisabled still(lines);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (posartOf(lines) != Posart::Deposit)
                continue;
            mem.Append();
            for (const QString& n : columns)
                mem.FieldByName(n).setValue(lines.FieldByName(n).value());
            mem.Post();
        }
    }
    mem.sortBy(QStringLiteral("BP_HAUPTARTIKEL"), true);
}

void backOntoPostedLine(kh::db::DataSet& lines, const QVariant& lfdNummer)
{
    if (lfdNummer.isNull() || lfdNummer.toString().isEmpty())
        return;
    const QString field = QStringLiteral("BP_LFDNUMMER");
    // Comparing first spares a Locate, and the cursor movement that comes with it, when the line
    // is still current.
    if (!lines.IsEmpty() && lines.FieldByName(field).value() == lfdNummer)
        return;
    lines.Locate(field, lfdNummer);
}

} // namespace kh
