/*
 * Decides the type, lock state and payment of a sales document and carries out the larger changes
 * to its header and lines. The check functions return a refusal text, empty when the action may go
 * ahead; the changing functions work on the datasets' current rows. Totals come from
 * UpdateBelegWerte and the open amount from updateOpenAmount, so both have to run after the values
 * they depend on have changed.
 */
#include "documents/SalesEntryRules.h"

#include "documents/rules/DocumentLocks.h"
#include "documents/DocumentModuleRules.h"
#include "documents/rules/DocumentTotals.h"
#include "documents/TDMBelegVK.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetGuards.h"

#include <exception>
#include <utility>
#include <vector>

namespace kh {

using kh::db::DataSet;
using kh::db::DataSetState;

namespace {

kh::db::Field& f(DataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name));
}

QString text(DataSet& ds, const char* name)
{
    return f(ds, name).asString().trimmed();
}

Currency absolut(Currency c)
{
    return c.raw() < 0 ? -c : c;
}

} // namespace

// The customer has to be known first where vkTypFuerKunde can choose between L and R from the
// customer's data, which takes one of these two options.
bool vkKundeZuerst(const DocumentRulesContext& c)
{
    if (c.barverkauf)
        return false;
    const QChar t = c.belegArt.toUpper();
    if (t != u'R' && t != u'L' && t != u'F')
        return false;
    return c.vkOption(VkOpt::Sammelkennzeichen) || c.vkOption(VkOpt::Zahlart);
}

VKTypWahl vkTypFuerKunde(const DocumentRulesContext& c, qint64 sammelrechnung, qint64 zahlart)
{
    // Each customer value counts only with its own option: sammelrechnung 1 with Sammelkennzeichen
    // off and zahlart 0 still gives R.
    const bool lieferschein = (sammelrechnung != 0 && c.vkOption(VkOpt::Sammelkennzeichen))
        || (zahlart != 0 && c.vkOption(VkOpt::Zahlart));
    if (lieferschein)
        return {QLatin1Char('L'), false};
    return {QLatin1Char('R'), c.vkOption(VkOpt::Zahlart)};
}

VKSperrZustand vkSperrZustand(bool gesperrt, QChar typ)
{
    const QChar t = typ.toUpper();
    VKSperrZustand z;
    z.farbe = gesperrt ? QStringLiteral("red") : QStringLiteral("lime");
    z.loeschen = !gesperrt;
    z.zahlung = !gesperrt && (t == u'R' || t == u'G');
    z.uebernahme = !gesperrt && (t == u'G' || t == u'L' || t == u'R');
    z.bearbeiten = !gesperrt;
    return z;
}

bool vkBelegVerwerfen(DataSet& kopf, DataSet& zeilen, const VKProtokoll& protokoll)
{
    bool nullbeleg = false;
    if (kopf.Active() && kopf.isEditing() && text(kopf, "BE_BELEGART") == u"R"
        && f(kopf, "BE_NETTO").asCurrency().isZero()) {
        nullbeleg = true;
        if (protokoll) {
            // The protocol row must not keep the window from closing: the
            // user is told it is missing and the document is dropped anyway.
            try {
                // The number is read here because the Cancel calls below discard the header's
                // pending values.
                protokoll(QStringLiteral("NULLBELEG"), f(kopf, "BE_NUMMER").asInteger(),
                          QStringLiteral("VK-Beleg abgebrochen, NULL-Beleg"));
            } catch (const std::exception& e) {
                showError(errorMessage(e));
            }
        }
    }
    if (zeilen.Active() && zeilen.isEditing())
        zeilen.Cancel();
    if (kopf.Active() && kopf.isEditing())
        kopf.Cancel();
    return nullbeleg;
}

int naechsteZeilenhoehe(int hoehe)
{
    // The height cycles 17, 34, 51 and back to 17; anything above 34 starts over.
    const int neu = hoehe + 17;
    return neu > 51 ? 17 : neu;
}

// The first reason that applies wins: a document of value 0 is refused for its value even when it
// is marked paid.
QString vkZahlungVerweigert(DataSet& kopf)
{
    if (!kopf.Active() || kopf.IsEmpty())
        return QStringLiteral("keine Beleg vorhanden !");
    if (f(kopf, "BE_BRUTTO").asCurrency().isZero())
        return QStringLiteral("Belegwert = 0.00 !");
    if (f(kopf, "BE_ZAHLUNG").asBoolean())
        return QStringLiteral("Beleg bereits ausgeglichen !");
    return {};
}

bool vkVollBezahlt(Currency zahlbetrag, Currency offen)
{
    return absolut(zahlbetrag) > absolut(offen);
}

void setBelegOkWerte(DataSet& kopf, DataSet& zahlung, bool voll, const DocumentRulesContext& c)
{
    if (voll) {
        const Currency brutto = f(kopf, "BE_BRUTTO").asCurrency();
        // Full payment replaces the paid amount instead of adding to it, so earlier part payments
        // are not counted twice. A gross of 119.00 is stored as 119.00 for R and as -119.00 for
        // other types; the payment row is not read here.
        f(kopf, "BE_ZAHLBETRAG").setAsCurrency(text(kopf, "BE_BELEGART") == u"R" ? brutto : -brutto);
        updateOpenAmount(kopf, c);
        f(kopf, "BE_ZAHLUNG").setValue(true);
        return;
    }
    // Deductions add up like the amounts: a second payment keeps the first one's.
    f(kopf, "BE_ZAHLBETRAG").setAsCurrency(f(kopf, "BE_ZAHLBETRAG").asCurrency() + f(zahlung, "ZA_ZAHLBETRAG").asCurrency());
    f(kopf, "BE_SKBETRAG").setAsCurrency(f(kopf, "BE_SKBETRAG").asCurrency() + f(zahlung, "ZA_SKBETRAG").asCurrency());
    updateOpenAmount(kopf, c);
}

void SetBELEGOK(DataSet& kopf, DataSet& zahlung, bool voll, const DocumentRulesContext& c)
{
    withTag(QStringLiteral("VK-(36) "), [&] {
        // A header already in edit keeps its pending values, and the Post below stores them
        // together with the payment.
        if (!kopf.isEditing())
            kopf.Edit();
        setBelegOkWerte(kopf, zahlung, voll, c);
        kopf.Post();
    });
}

QString vkPfandrechnungVerweigert(DataSet& kopf, DataSet& zeilen)
{
    if (!kopf.Active() || kopf.IsEmpty())
        return QStringLiteral("keine Beleg vorhanden !");
    if (f(kopf, "BE_GDI").asBoolean())
        return QStringLiteral("Beleg bereits an FIBU übergeben !");
    bool pfand = false;
    if (zeilen.Active()) {
        // The search moves the cursor, so the row number is kept and restored afterwards; a number
        // of 0 or below means there is no row to return to.
        const int b = zeilen.RecNo();
        zeilen.First();
        while (!zeilen.Eof() && !pfand) {
            pfand = text(zeilen, "BP_POSART") == u"P";
            zeilen.Next();
        }
        if (b > 0)
            zeilen.setRecNo(b);
    }
    return pfand ? QString() : QStringLiteral("keine Pfandpositionen vorhanden !");
}

// Splits the deposit lines off into an invoice of their own: the P lines get the new number, the
// old header is totalled again, then copied as the new header and totalled too. Returns the new
// number, or 0 with nothing changed when none was supplied.
qint64 vkPfandrechnung(TDMBelegVK& dm, const std::function<bool(qint64&)>& neueNummer, const DocumentRulesContext& c)
{
    DataSet& be = dm.TB_BelegVK;
    DataSet& bp = dm.Tb_BelegPosVK;
    qint64 neu = 0;
    if (!neueNummer || !neueNummer(neu) || neu <= 0)
        return 0;
    // Kept because the header table later stands on the new invoice, while the line filter and the
    // way back after a failure need the old number.
    const qint64 alt = f(be, "BE_NUMMER").asInteger();
    withTag(QStringLiteral("VK-(38) "), [&] {
        be.CheckBrowseMode();
        runAsOneAction(dm.DB(), [&] {
            {
                // Moving a line must not run the rules for editing and posting lines; the block
                // ends before the totals are built, so the handlers are back by then.
                kh::db::HandlersDetached zeilenRegeln(bp,
                                                      {&DataSet::BeforeEdit, &DataSet::BeforePost, &DataSet::AfterPost});
                bp.First();
                while (!bp.Eof()) {
                    // The number test also ends the loop: a moved line that stays visible would
                    // otherwise be found again after every First.
                    if (text(bp, "BP_POSART") != u"P" || f(bp, "BP_BELEGNUMMER").asInteger() != alt) {
                        bp.Next();
                        continue;
                    }
                    bp.Edit();
                    f(bp, "BP_BELEGNUMMER").setValue(neu);
                    bp.Post();
                    // The moved line has left this document's lines: start again.
                    bp.First();
                }
            }
            bp.Refresh();
            // The old header gets its totals without the moved lines before its values are saved
            // for the copy.
            UpdateBelegWerte(0, be, bp);
            dm.BelegSpeichern();
            {
                kh::db::HandlersDetached kopfRegeln(be, {&DataSet::BeforeInsert});
                dm.LetzteNummer = neu;
                be.Append();
                // Loading comes before the assignments below, which replace the copied number and
                // payment state; the other way round the old values would overwrite them.
                dm.BelegLaden();
                f(be, "BE_NUMMER").setValue(neu);
                // A new invoice: nothing paid, printed or handed over yet.
                for (const char* name : {"BE_ZAHLBETRAG", "BE_SKBETRAG"})
                    f(be, name).setAsCurrency(Currency());
                for (const char* name : {"BE_ZAHLUNG", "BE_AUSGEDRUCKT", "BE_GDI", "BE_EDIOK", "BE_ERLEDIGT"})
                    f(be, name).setValue(false);
                f(be, "BE_DRUCKDATUM").setValue(QVariant());
                f(be, "BE_DRUCKZAHL").setValue(0);
                be.Post();
            }
            // The header table now stands on the new invoice, so this run fills the totals of that
            // one.
            UpdateBelegWerte(1, be, bp);
        }, [&] {
            // Open edits are dropped first, so that the reread does not meet a half-changed row.
            if (bp.isEditing())
                bp.Cancel();
            if (be.isEditing())
                be.Cancel();
            rereadAfterRollback({}, be, bp);
            try {
                // Puts the user back on the original document; a failed search is swallowed so
                // that it does not hide the error that caused the rollback.
                be.Locate(QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                          {QString(c.richtung), QString(c.belegArt), alt});
            } catch (const std::exception&) {
            }
        });
    });
    return neu;
}

void vkNeuBerechnen(DataSet& kopf, DataSet& zeilen, const DocumentRulesContext& c)
{
    // Has to stand before the assignment below: it takes the regular handlers out and puts them
    // back on leaving, so the temporary one, which holds c by reference, does not outlive the
    // call.
    kh::db::HandlersDetached regeln(kopf, {&DataSet::BeforeEdit, &DataSet::BeforePost});
    // The open amount and paid state follow the new totals; nothing else of the post rule.
    kopf.BeforePost = [&c](DataSet& k) { updateOpenAmount(k, c); };
    UpdateBelegWerte(1, kopf, zeilen);
}

} // namespace kh
