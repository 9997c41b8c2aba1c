/*
 * Spreads document costs and freight over article lines, turns them into purchase prices, and
 * settles producer documents. Extra costs and freight go through a working table: KalkPosFuellen
 * loads it, a calculation fills its result columns, and after a question a takeover function
 * writes them back to the lines, found by BP_LFDNUMMER. Preiskalkulation needs no working table
 * and reads and writes the lines directly. ErzeugerRechnen fills the settlement row, which
 * BelegAktualisieren then copies into the header, so it has to run first. Writes to lines share
 * writeLines, which joins one transaction with detached handlers.
 */
#include "documents/SupplementCalculations.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/LineArithmetic.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/base/Currency.h"
#include "core/base/GlobalRounding.h"
#include "core/base/Money.h"
#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"
#include "core/db/DbError.h"
#include "core/db/MemTable.h"

#include <cmath>
#include <optional>

namespace kh {

namespace {

using kh::db::FieldType;

// This overload serves field names put together at run time, such as "BEZ_W" plus an entry number;
// the one below takes literals.
kh::db::Field& f(kh::db::DataSet& ds, const QString& name)
{
    return ds.FieldByName(name);
}

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1StringView(name));
}

// A null field reads as 0 here, so the zero checks before the divisions below cover empty fields
// as well.
double num(kh::db::DataSet& ds, const char* name)
{
    kh::db::Field& fld = f(ds, name);
    return fld.isNull() ? 0.0 : fld.asFloat();
}

double round2(double x)
{
    return Bereinigt2NK(x);
}

// The ten cost entries of a supplement row, in the order of K_P1..K_P10.
const int kKostenPositionen[10] = {11, 12, 13, 14, 15, 21, 22, 23, 24, 25};

// Runs the writes of one transfer in one transaction with the lines'
// handlers detached; on failure the lines are re-read.
void writeLines(kh::db::Connection& conn, kh::db::DataSet& lines, const std::function<void()>& write)
{
    // Must be declared before the transaction starts: it then outlives both the write and the
    // failure handler, so the Cancel and Refresh there also run with the handlers detached.
    kh::db::HandlersDetached detached(lines);
    runAsOneAction(conn, write, [&] {
        try {
            // A line whose Post failed is still in edit; it is dropped first so that the re-read
            // does not start from a half-written record.
            if (lines.isEditing())
                lines.Cancel();
            // Lines posted before the failure may still show their new values in the dataset
            // although the transaction did not go through, hence the re-read.
            if (lines.Active())
                lines.Refresh();
        } catch (const std::exception&) {
        }
    });
}

// Puts the line with that BP_LFDNUMMER into edit; false when it is gone.
bool editLine(kh::db::DataSet& lines, const QVariant& lfd)
{
    // Locate moves the cursor, so on success the found line is the current one and the caller can
    // set its fields and post at once.
    if (!lines.Locate(QStringLiteral("BP_LFDNUMMER"), lfd))
        return false;
    lines.Edit();
    return true;
}

// Called before a calculation reads the supplement row, so that values still being typed are
// posted first. A row that is not in edit is left alone.
void postSupplementIfEditing(kh::db::DataSet& zusatz)
{
    if (zusatz.isEditing())
        zusatz.Post();
}

// The number is right-aligned in ten places with four decimals: 12.5 becomes three blanks and
// "12.5000". Longer numbers widen the line and are not cut.
QString protokollZeile(const QString& label, double wert)
{
    return label + QString::asprintf("%10.4f", wert);
}

} // namespace

// Builds the table from nothing on each call: it is closed, its field list cleared and declared
// again, then opened and filled. Results of an earlier calculation are not carried over, so a
// calculation has to follow before anything is taken over.
void KalkPosFuellen(kh::db::MemTable& md, kh::db::DataSet& bp)
{
    withTag(QStringLiteral("BEZ-(14) "), [&] {
        md.Close();
        md.clearFields();
        md.addField(QStringLiteral("POSNR"), FieldType::Integer);
        md.addField(QStringLiteral("LFDNUMMER"), FieldType::Integer);
        md.addField(QStringLiteral("POSART"), FieldType::String, 1);
        md.addField(QStringLiteral("PARTIE"), FieldType::Integer);
        md.addField(QStringLiteral("ARTIKEL"), FieldType::String, 15);
        md.addField(QStringLiteral("BEZEICHNUNG"), FieldType::String, 50);
        for (const char* n : {"KOLLI", "MENGE", "GEWICHT", "EPREIS", "LPREIS", "NETTO", "LWERT", "K_ANTEIL"})
            md.addField(QString::fromLatin1(n), FieldType::Float);
        // K_P1 to K_P10 follow the order of kKostenPositionen: K_P1 belongs to entry 11, K_P6 to
        // entry 21. NebenkostenKalkulieren relies on this when it builds the names from its loop
        // index.
        for (int p = 1; p <= 10; ++p)
            md.addField(QStringLiteral("K_P%1").arg(p), FieldType::Float);
        // K_LWERT and K_PREIS have two meanings. After NebenkostenKalkulieren they hold stock
        // value and unit price, after FrachtanteileBerechnen per cent and freight amount. A
        // takeover function must therefore follow its own calculation, with no run of the other in
        // between.
        md.addField(QStringLiteral("K_LWERT"), FieldType::Float);
        md.addField(QStringLiteral("K_PREIS"), FieldType::Float);
        md.addField(QStringLiteral("KJEP"), FieldType::Integer);
        md.addField(QStringLiteral("ANZPAL"), FieldType::Integer);
        md.Open();

        {
            // Both guards end with this block, before the working table is rewound. The filter
            // guard matters because a line hidden by a filter would be missing from the totals and
            // the shares.
            kh::db::FilterKept unfiltered(bp);
            kh::db::ControlsDisabled still(bp);
            bp.First();
            while (!bp.Eof()) {
                if (posartOf(bp) == Posart::Article) {
                    md.Append();
                    f(md, "POSNR").setValue(f(bp, "BP_POSNR").asInteger());
                    // The key by which the takeover functions find the line again; POSNR would not
                    // do, as it can repeat.
                    f(md, "LFDNUMMER").setValue(f(bp, "BP_LFDNUMMER").value());
                    // Cut to one character to fit the field. FrachtanteileBerechnen later compares
                    // it with "Z" and "N".
                    f(md, "POSART").setValue(f(bp, "BP_ART").asString().trimmed().left(1));
                    f(md, "PARTIE").setValue(f(bp, "BP_PARTIE").asInteger());
                    f(md, "ARTIKEL").setValue(f(bp, "BP_HAUPTARTIKEL").asString());
                    f(md, "BEZEICHNUNG").setValue(f(bp, "BP_BEZEICHNUNG").asString());
                    f(md, "KOLLI").setValue(num(bp, "BP_KART_ANZAHL"));
                    f(md, "MENGE").setValue(num(bp, "BP_MENGE"));
                    f(md, "GEWICHT").setValue(num(bp, "BP_MASSE"));
                    f(md, "EPREIS").setValue(num(bp, "BP_EINZELPREIS"));
                    f(md, "LPREIS").setValue(num(bp, "BP_LPREIS"));
                    f(md, "NETTO").setValue(num(bp, "BP_NETTO"));
                    f(md, "LWERT").setValue(num(bp, "BP_LWERT"));
                    // Colli per pallet; 0 or empty gives 0 pallets instead of a division by zero.
                    // With 20 per pallet, 50 colli are 2.5 and become 2, 70 colli are 3.5 and
                    // become 4, and 8 colli become 0, which leaves the line without a share when
                    // freight is split by pallets.
                    const qint64 kjep = f(bp, "BP_KJEP").asInteger();
                    f(md, "KJEP").setValue(kjep);
                    // Whole pallets, halves to the even number.
                    f(md, "ANZPAL").setValue(kjep == 0 ? 0 : qint64(std::nearbyint(num(bp, "BP_KART_ANZAHL") / double(kjep))));
                    md.Post();
                }
                bp.Next();
            }
        }
        md.First();
    });
}

// Each row takes its part of the ten entries by its share of the header net. With a net of 1000, a
// row with NETTO 250 has 25 per cent; a cost entry of 40 adds 10 to its LWERT of 200, giving 210,
// and at MENGE 100 a price of 2.10.
bool NebenkostenKalkulieren(kh::db::MemTable& md, kh::db::DataSet& kopf, kh::db::DataSet& bez)
{
    return withTag(QStringLiteral("BEZ-(18) "), [&] {
        postSupplementIfEditing(bez);
        // An empty net counts as 0 and is refused too, since the shares below divide by it.
        const double belegNetto = num(kopf, "BE_NETTO");
        if (belegNetto == 0) {
            showInformation(QStringLiteral("Belegwert = 0.00 !"));
            return false;
        }
        // The entries are read and signed once, before the loop, as they are the same for all
        // rows.
        double werte[10];
        for (int i = 0; i < 10; ++i) {
            const QString n = QString::number(kKostenPositionen[i]);
            const QString az = f(bez, QStringLiteral("BEZ_AZ") + n).asString().trimmed();
            const double w = f(bez, QStringLiteral("BEZ_W") + n).asFloat();
            // BEZ_AZ works as a flag here: empty or "0" keeps the value, any other text negates
            // it.
            werte[i] = (!az.isEmpty() && az != QLatin1String("0")) ? -w : w;
        }
        md.First();
        while (!md.Eof()) {
            md.Edit();
            const double anteil = round2(num(md, "NETTO") * 100 / belegNetto);
            f(md, "K_ANTEIL").setValue(anteil);
            // The sum starts from the stock value LWERT, while the share above comes from NETTO.
            double lwert = num(md, "LWERT");
            for (int i = 0; i < 10; ++i) {
                // The parts are stored unrounded; rounding happens on the finished sum, so ten
                // small roundings cannot add up.
                const double teil = werte[i] * anteil / 100;
                f(md, QStringLiteral("K_P%1").arg(i + 1)).setValue(teil);
                lwert += teil;
            }
            const double kLwert = round2(lwert);
            f(md, "K_LWERT").setValue(kLwert);
            const double menge = num(md, "MENGE");
            // The price is taken from the rounded value, so that K_PREIS matches the K_LWERT shown
            // beside it. A row without quantity gets price 0.
            f(md, "K_PREIS").setValue(menge == 0 ? 0.0 : round2(kLwert / menge));
            md.Post();
            md.Next();
        }
        md.First();
        return true;
    });
}

// Expects K_PREIS from NebenkostenKalkulieren. True means that the question was answered with yes
// and the run ended without an exception, not that a line was found for every row.
bool EKPreiseAktualisieren(kh::db::Connection& conn, kh::db::MemTable& md, kh::db::DataSet& lines,
                           const DocumentRulesContext& ctx)
{
    if (!askYesNo(QStringLiteral("Kalkuliert Preise aktualisieren ?")))
        return false;
    withTag(QStringLiteral("BEZ-(18) "), [&] {
        writeLines(conn, lines, [&] {
            md.First();
            while (!md.Eof()) {
                // Converted once, so that line and lot receive exactly the same amount.
                const kh::Currency preis = kh::Currency::fromNumber(num(md, "K_PREIS"), kh::Rounding::HalfAway, 2);
                // A line deleted since the table was filled is passed over and the run goes on.
                if (editLine(lines, f(md, "LFDNUMMER").value())) {
                    f(lines, "BP_EKPREIS").setAsCurrency(preis);
                    lines.Post();
                }
                const qint64 partie = f(md, "PARTIE").asInteger();
                // The lot number comes from the working row. When several rows share a lot, the
                // last one in table order sets its price; a number without a lot matches no record
                // and changes nothing.
                if (ctx.ekOption(EkOpt::Partien) && partie > 0)
                    conn.exec(QStringLiteral("UPDATE PARTIE SET PA_EKKALK = ? WHERE PA_NUMMER = ?"),
                              {QVariant::fromValue(preis), partie});
                md.Next();
            }
        });
    });
    return true;
}

// Works in two passes, because the total must be known before the first share. With freight 200
// and rows of 30 and 10 colli, the shares are 75 and 25 per cent and the amounts 150 and 50.
bool FrachtanteileBerechnen(kh::db::MemTable& md, double frachtsatz, bool nurZN, bool nachPaletten)
{
    return withTag(QStringLiteral("BEZ-(26) "), [&] {
        // Written as a negated comparison so that a value that is not a number is refused along
        // with 0 and negatives.
        if (!(frachtsatz > 0)) {
            showInformation(QStringLiteral("keine Frachtkosten im Auftrag angegeben !"));
            return false;
        }
        // Looks at the current working row, so it must be asked again after each move. Both passes
        // use it, which keeps the total and the rows charged in step.
        auto nimmtTeil = [&] {
            const QString art = f(md, "POSART").asString().trimmed().toUpper();
            return !nurZN || art == QLatin1String("Z") || art == QLatin1String("N");
        };
        // Both totals count the rows taking part only, so that the shares add up to 100 %.
        double summeKolli = 0, summePaletten = 0;
        md.First();
        while (!md.Eof()) {
            if (nimmtTeil()) {
                // Rows with zero or negative colli stay out of this sum, as they get no share in
                // the second pass either.
                if (num(md, "KOLLI") > 0)
                    summeKolli += num(md, "KOLLI");
                summePaletten += num(md, "ANZPAL");
            }
            md.Next();
        }
        md.First();
        while (!md.Eof()) {
            if (nimmtTeil()) {
                double anteil = 0, betrag = 0;
                // A row that takes part but has no colli still gets 0 written to both columns,
                // which clears values of an earlier run.
                if (num(md, "KOLLI") > 0) {
                    const double summe = nachPaletten ? summePaletten : summeKolli;
                    // Can happen by pallets only, when no row reaches a whole pallet: a row with
                    // colli above 0 has already made the colli sum positive. The message comes
                    // once for each such row, and the row gets 0.
                    if (summe == 0) {
                        showInformation(QStringLiteral("Berechnung für Position nicht möglich - Daten unvollständig"));
                    } else {
                        anteil = (nachPaletten ? num(md, "ANZPAL") : num(md, "KOLLI")) * 100 / summe;
                        // Uses the unrounded share; per cent and amount are rounded separately
                        // when stored. For a third of 100 both come to 33.33.
                        betrag = frachtsatz * anteil / 100;
                    }
                }
                md.Edit();
                f(md, "K_LWERT").setValue(round2(anteil));
                f(md, "K_PREIS").setValue(round2(betrag));
                md.Post();
            }
            md.Next();
        }
        md.First();
        return true;
    });
}

// Expects the results of FrachtanteileBerechnen. It goes through all working rows, including those
// that took no part in the split; their empty columns are written as 0.
bool FrachtanteileUebernehmen(kh::db::Connection& conn, kh::db::MemTable& md, kh::db::DataSet& lines)
{
    if (!askYesNo(QStringLiteral("Frachtanteile übernehmen ?")))
        return false;
    withTag(QStringLiteral("BEZ-(26) "), [&] {
        writeLines(conn, lines, [&] {
            md.First();
            while (!md.Eof()) {
                if (editLine(lines, f(md, "LFDNUMMER").value())) {
                    f(lines, "BP_DSDFAKT").setValue(num(md, "K_LWERT"));
                    f(lines, "BP_DSDPREIS").setAsCurrency(kh::Currency::fromNumber(num(md, "K_PREIS"), kh::Rounding::HalfAway, 2));
                    lines.Post();
                }
                md.Next();
            }
        });
    });
    return true;
}

bool Preiskalkulation(kh::db::Connection& conn, kh::db::DataSet& kopf, kh::db::DataSet& bp, kh::db::DataSet& bez,
                      const PreiskalkulationOptionen& opt, const DocumentRulesContext& ctx, QStringList& protokoll)
{
    return withTag(QStringLiteral("BEZ-(30) "), [&] {
        postSupplementIfEditing(bez);
        if (!askYesNo(QStringLiteral("Kalkuliert Preise aktualisieren ?")))
            return false;
        // A factor that converts nothing would leave some prices unconverted: refused before any is written.
        const DocumentCurrency waehrung = documentCurrencyOf(kopf);
        // Currency key 1 passes without a factor. For other keys the negated comparison refuses 0,
        // negatives and values that are not a number.
        if (waehrung.key != 1 && !(waehrung.factor > 0))
            throw TaggedError(QStringLiteral("Währungsfaktor 0"));

        // Used by the pallet total and by the write pass, so the total covers the same lines that
        // are charged. It reads the current line.
        auto nimmtTeil = [&] {
            return posartOf(bp) == Posart::Article
                   && f(bp, "BP_ART").asString().trimmed().toUpper() != QLatin1String("K");
        };
        // Pallets stay fractional here, unlike ANZPAL in the working table: 50 colli at 20 per
        // pallet count as 2.5.
        auto paletten = [&] {
            const double kjep = num(bp, "BP_KJEP");
            return kjep == 0 ? 0.0 : num(bp, "BP_KART_ANZAHL") / kjep;
        };
        QStringList zeilen;
        double summePaletten = 0;
        // Held to the end of the function, since the total and the write pass must see the same
        // lines.
        kh::db::FilterKept unfiltered(bp);
        if (opt.umlageNachPaletten) {
            zeilen << QStringLiteral("Umlage Kolli/Pal");
            // A pass of its own, as the first line's part already needs the total over all lines.
            bp.First();
            while (!bp.Eof()) {
                if (nimmtTeil())
                    summePaletten += paletten();
                bp.Next();
            }
            zeilen << protokollZeile(QStringLiteral("SumPal :"), summePaletten);
        }
        const kh::Currency belegKosten = f(bez, "BEZ_EO").asCurrency();
        const kh::Currency belegWert = f(kopf, "BE_WARENWERT").asCurrency();
        zeilen << protokollZeile(QStringLiteral("Belegkosten :"), belegKosten.toDouble())
               << protokollZeile(QStringLiteral("Belegwert   :"), belegWert.toDouble());

        writeLines(conn, bp, [&] {
            bp.First();
            while (!bp.Eof()) {
                // Skipped lines need their own Next before the continue, or the loop would stay on
                // them for ever.
                if (!nimmtTeil()) {
                    bp.Next();
                    continue;
                }
                const QVariant lfd = f(bp, "BP_LFDNUMMER").value();
                const kh::Currency warenwert = f(bp, "BP_NETTO").asCurrency();
                const double pal = paletten();
                // The result tells two cases apart: an invalid value means there is no supplement
                // row yet and leads to the INSERT below, while a NULL sum means the row exists and
                // leads to the UPDATE. Both count as line costs of 0.
                const QVariant kostsum = conn.selectValue(
                    QStringLiteral("SELECT BP_KOSTSUM FROM BELEGPOSZ WHERE BP_LFDNUMMER = ?"), {lfd});
                const kh::Currency posKosten = kostsum.isValid() && !kostsum.isNull()
                                                   ? kh::Currency::fromVariant(kostsum)
                                                   : kh::Currency();
                // The allocated costs and the new stock value stay exact
                // fractions until the price is rounded once.
                kh::ExactAmount provKosten(kh::Currency{});
                // A percentage of the goods value: 1000 at 2.5 gives 25. It goes into the log and
                // BP_PROVKOST and does not enter the new stock value.
                if (opt.provisionBeruecksichtigen)
                    provKosten = kh::ExactAmount(warenwert).times(num(bp, "BP_PROVISION")).dividedBy(100.0);
                kh::ExactAmount umlage(kh::Currency{});
                if (opt.umlageNachPaletten) {
                    // With costs of 300 and 2.5 of 10 pallets the part is 75. A line without
                    // pallets gets none.
                    if (pal != 0 && summePaletten != 0)
                        umlage = kh::ExactAmount(belegKosten).times(pal).dividedBy(summePaletten);
                } else if (!belegWert.isZero()) {
                    umlage = kh::ExactAmount(belegKosten).times(warenwert).dividedBy(belegWert);
                }
                kh::ExactAmount lagerNeu = umlage;
                // Subtracting the negated sum adds goods value and line costs to the allocated
                // part.
                lagerNeu.minus(kh::ExactAmount(-(warenwert + posKosten)));
                const int preisart = int(f(bp, "BP_PREISART").asInteger());
                // BP_PREISART decides what the price refers to: 0 means per collo, any other value
                // per unit of quantity.
                const double teiler = preisart != 0 ? num(bp, "BP_MENGE") : num(bp, "BP_KART_ANZAHL");
                // Without a divisor the price becomes 0, and that 0 is written to the line like
                // any other result.
                const kh::Currency ekNeu = teiler == 0 ? kh::Currency()
                                                       : kh::ExactAmount(lagerNeu).dividedBy(teiler).rounded(
                                                             kh::Rounding::HalfAway, 4);
                // Line and lot both get this home-currency price.
                const kh::Currency ekHaus = documentToHome(ekNeu, waehrung, ctx.hauswaehrungFaktor);
                zeilen << QStringLiteral("-----------------")
                       << QStringLiteral("Artikel -") + f(bp, "BP_HAUPTARTIKEL").asString().trimmed()
                       << protokollZeile(QStringLiteral("Warenwert :"), warenwert.toDouble())
                       << protokollZeile(QStringLiteral("Kolliwert :"), num(bp, "BP_KART_ANZAHL"))
                       << protokollZeile(QStringLiteral("KjePalwert:"), num(bp, "BP_KJEP"))
                       << protokollZeile(QStringLiteral("Palwert:"), pal)
                       << protokollZeile(QStringLiteral("ProvKosten :"), provKosten.toDouble())
                       << protokollZeile(QStringLiteral("Poskosten    :"), posKosten.toDouble())
                       << protokollZeile(QStringLiteral("UmlageKosten :"), umlage.toDouble())
                       << protokollZeile(QStringLiteral("Lagerneu :"), lagerNeu.toDouble())
                       << QStringLiteral("Preisart :") + QString::number(preisart)
                       << protokollZeile(QStringLiteral("Kolli    :"), num(bp, "BP_KART_ANZAHL"))
                       << protokollZeile(QStringLiteral("Menge    :"), num(bp, "BP_MENGE"))
                       << protokollZeile(QStringLiteral("EK-Neu   :"), ekHaus.toDouble());
                bp.Edit();
                f(bp, "BP_EKPREIS").setAsCurrency(ekHaus);
                bp.Post();
                // The order matters: both statements name BP_UMLKOST before BP_PROVKOST. The pair
                // is appended after the keys for the INSERT and put before the key for the UPDATE.
                const QVariantList kosten{QVariant::fromValue(umlage.rounded(kh::Rounding::HalfAway, 2)),
                                          QVariant::fromValue(provKosten.rounded(kh::Rounding::HalfAway, 2))};
                // A new row starts with BP_KOSTSUM 0, so the next run finds a value and updates.
                // The UPDATE leaves BP_KOSTSUM alone, as it is an input of this calculation.
                if (!kostsum.isValid())
                    conn.exec(QStringLiteral("INSERT INTO BELEGPOSZ (BP_LFDNUMMER, BP_KENNZEICHEN, BP_BELEGART, "
                                             "BP_BELEGNUMMER, BP_KOSTSUM, BP_UMLKOST, BP_PROVKOST) "
                                             "VALUES (?, ?, ?, ?, 0, ?, ?)"),
                              QVariantList{lfd, f(bp, "BP_KENNZEICHEN").value(), f(bp, "BP_BELEGART").value(),
                                           f(bp, "BP_BELEGNUMMER").value()}
                                  + kosten);
                else
                    conn.exec(QStringLiteral("UPDATE BELEGPOSZ SET BP_UMLKOST = ?, BP_PROVKOST = ? WHERE BP_LFDNUMMER = ?"),
                              kosten + QVariantList{lfd});
                const qint64 partie = f(bp, "BP_PARTIE").asInteger();
                // As in EKPreiseAktualisieren, the last line of a shared lot sets its price.
                if (ctx.ekOption(EkOpt::Partien) && partie > 0) {
                    zeilen << QStringLiteral("Partie aktualisieren");
                    conn.exec(QStringLiteral("UPDATE PARTIE SET PA_EKKALK = ? WHERE PA_NUMMER = ?"),
                              {QVariant::fromValue(ekHaus), partie});
                }
                bp.Next();
            }
        });
        // Handed over last, so an exception during the writes leaves the caller's list as it was.
        protokoll << zeilen;
        return true;
    });
}

// Runs down a chain in which each level is the base of the next: net, entries 11 to 15, entries 21
// to 25, entries 31 to 35, VAT, then entries 41 to 43 on the gross. The order of the steps is
// therefore fixed.
void ErzeugerRechnen(kh::db::DataSet& bez, kh::db::DataSet& kopf)
{
    withTag(QStringLiteral("BEZ-(10) "), [&] {
        if (!bez.Active()) {
            showInformation(QStringLiteral("Datentabelle nicht geöffnet !"));
            return;
        }
        if (!bez.isEditing())
            bez.Edit();
        // Amounts throughout, each entry rounded once to the cent: a factor
        // entry is the base times its factor, a value entry the typed value;
        // BEZ_AZ gives the sign of either.
        auto betrag = [](kh::Currency c) { return c < kh::Currency() ? -c : c; };
        // Returns the signed amount and also stores it in BEZ_W. Taking the absolute value first
        // makes repeated runs stable: a typed 50 with sign -1 is stored as -50 and stays -50 next
        // time. The factor flag wins over the value flag; with neither set the entry becomes 0.
        auto eintrag = [&](int xy, kh::Currency basis) {
            const QString n = QString::number(xy);
            // Empty or non-numeric text converts to 0, which makes the whole entry 0.
            const double vorzeichen = f(bez, QStringLiteral("BEZ_AZ") + n).asString().trimmed().toInt();
            kh::Currency wert;
            if (f(bez, QStringLiteral("BEZ_CF") + n).asBoolean())
                wert = betrag(basis).times(std::fabs(f(bez, QStringLiteral("BEZ_F") + n).asFloat()) * vorzeichen,
                                           kh::Rounding::HalfAway, 2);
            else if (f(bez, QStringLiteral("BEZ_CW") + n).asBoolean())
                wert = betrag(f(bez, QStringLiteral("BEZ_W") + n).asCurrency()).times(vorzeichen, kh::Rounding::HalfAway, 2);
            f(bez, QStringLiteral("BEZ_W") + n).setAsCurrency(wert);
            return wert;
        };
        // All five entries use the same base, not the running sum: on 1000, factors 0.10 and 0.05
        // add 100 and 50, giving 1150.
        auto zeile = [&](int x, kh::Currency basis) {
            kh::Currency summe = basis;
            for (int y = 1; y <= 5; ++y)
                summe += eintrag(x * 10 + y, basis);
            return summe;
        };
        auto setze = [&](const char* feld, kh::Currency wert) { f(bez, feld).setAsCurrency(wert); };
        // BEZ_WN chooses between the header's net and its goods value as the start of the chain.
        const kh::Currency netto = f(bez, "BEZ_WN").asBoolean() ? f(kopf, "BE_NETTO").asCurrency()
                                                                 : f(kopf, "BE_WARENWERT").asCurrency();
        setze("BEZ_NETTO", netto);
        const kh::Currency eo = zeile(1, netto);
        setze("BEZ_EO", eo);
        const kh::Currency erz = zeile(2, eo);
        setze("BEZ_ERZ", erz);
        const kh::Currency nettoAz = zeile(3, erz);
        setze("BEZ_NETTOAZ", nettoAz);
        const kh::Currency mwst = kh::vatOf(nettoAz, num(bez, "BEZ_SATZ"));
        setze("BEZ_MWST", mwst);
        const kh::Currency bruttoAz = nettoAz + mwst;
        setze("BEZ_BRUTTOAZ", bruttoAz);
        // Entries 41 and 42 change the payout after VAT, but their factors apply to the starting
        // net, not to the gross.
        kh::Currency gesamt = bruttoAz + eintrag(41, netto) + eintrag(42, netto);
        if (f(bez, "BEZ_CF43").asBoolean()) {
            // Stored to the ten-thousandth, paid out to the cent.
            const double faktor = num(bez, "BEZ_F43") * f(bez, "BEZ_AZ43").asString().trimmed().toInt();
            // The base is BEZ_EO. With 900.55 and a factor of 0.0125 the product is 11.256875:
            // 11.2569 is stored and 11.26 is added to the payout. With the flag off, BEZ_W43 is
            // left as it stands and does not count.
            setze("BEZ_W43", eo.times(faktor, kh::Rounding::HalfAway, 4));
            gesamt += eo.times(faktor, kh::Rounding::HalfAway, 2);
        }
        setze("BEZ_AUSZAHLUNG", gesamt);
        bez.Post();
    });
}

// Copies what ErzeugerRechnen last stored and calculates nothing anew except the difference.
void BelegAktualisieren(kh::db::Connection& conn, kh::db::DataSet& kopf, kh::db::DataSet& bez)
{
    withTag(QStringLiteral("BEZ-(12) "), [&] {
        runAsOneAction(conn, [&] {
            // A header already in edit is used as it is, so changes pending in it are posted along
            // with the settlement.
            if (!kopf.isEditing())
                kopf.Edit();
            const kh::Currency netto = f(bez, "BEZ_NETTO").asCurrency();
            const kh::Currency nettoAz = f(bez, "BEZ_NETTOAZ").asCurrency();
            f(kopf, "BE_NETTO").setAsCurrency(nettoAz);
            f(kopf, "BE_BRUTTO").setAsCurrency(f(bez, "BEZ_BRUTTOAZ").asCurrency());
            // Positive when the settlement lowered the net: 1000 down to 870 gives 130.
            f(kopf, "BE_NKWERT").setAsCurrency(netto - nettoAz);
            kopf.Post();
        }, [&] {
            // After a failure the header must not stay in edit with the settlement values; edits
            // pending before the call are dropped with them.
            if (kopf.isEditing())
                kopf.Cancel();
        });
    });
}

} // namespace kh
