/*
 * Carries a settlement's corrections into one purchase line and on to the records that depend on
 * its price. EinkaufspreisUebernehmen only turns a reference number into a line number and hands
 * over to EinkaufspositionUebernehmen, which posts the line and then updates stock article,
 * supplier article, sales lines and order values in one transaction. The later steps read back
 * what the earlier ones stored, so their order matters. The purchase and sales modules are
 * switched between document kinds and reopened on the way, so a caller's position in them is lost.
 * Both changing functions set the kind back to sales kind F when they leave.
 */
#include "documentflow/SettlementPrices.h"

#include "documentflow/OrderLineEntry.h"
#include "documentflow/TDMAUFAB.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/DocumentLocks.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"

#include "core/app/ErrorTags.h"
#include "core/db/Connection.h"

#include <vector>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

void kind(const SettlementServices& s, const char* richtung, const QString& art)
{
    if (s.setBelegArt)
        s.setBelegArt(QString::fromLatin1(richtung), art);
}

// Sets the kind before the tables are closed and opened again, so that the reopened tables can
// follow it. On true the header stands on the document; on false no document of that number was
// found.
bool openEk(TDMBelegEK& ek, const SettlementServices& s, const QString& art, qint64 nummer)
{
    kind(s, "E", art);
    ek.CloseTables();
    ek.OpenTables();
    return ek.TB_BelegEK.Locate(QStringLiteral("BE_NUMMER"), nummer);
}

} // namespace

// A document that cannot be found counts as locked, so one test covers both refusals. On false the
// module stands on the document, which EinkaufspositionUebernehmen relies on. The kind stays on
// the purchase side here; setting it back is the caller's task.
bool EinkaufGesperrt(TDMBelegEK& ek, const SettlementServices& s, const QString& art, qint64 nummer)
{
    if (!openEk(ek, s, art, nummer))
        return true;
    return GB_CheckBelegSperre(ek.TB_BelegEK, s.context ? s.context() : DocumentRulesContext{});
}

bool EinkaufspreisUebernehmen(TDMBelegEK& ek, TDMBelegVK& vk, const SettlementServices& s, const QString& art,
                              qint64 nummer, qint64 kst, kh::Currency preis)
{
    QVariant lfd;
    {
        // Ends with the inner block, before the handover below, which switches the kind again for
        // itself. It works on the early return too.
        struct Restore
        {
            const SettlementServices& s;
            ~Restore() { kind(s, "V", QStringLiteral("F")); }
        } restore{s};
        if (!openEk(ek, s, art, nummer) || !ek.TB_BELEGPOSEK.Locate(QStringLiteral("BP_KST"), kst))
            return false;
        // Kept as a value because the call below reopens the tables and loses the cursor.
        lfd = f(ek.TB_BELEGPOSEK, "BP_LFDNUMMER").value();
    }
    // Only the price is filled; the empty optionals leave reference, pieces and quantity of the
    // line as they are.
    EinkaufsPositionsWerte w;
    w.preis = preis;
    return EinkaufspositionUebernehmen(ek, vk, s, art, nummer, lfd, w);
}

bool EinkaufspositionUebernehmen(TDMBelegEK& ek, TDMBelegVK& vk, const SettlementServices& s, const QString& art,
                                 qint64 nummer, const QVariant& lfdNummer, const EinkaufsPositionsWerte& werte)
{
    kh::db::Connection& conn = ek.DB();
    struct Restore
    {
        const SettlementServices& s;
        ~Restore() { kind(s, "V", QStringLiteral("F")); }
    } restore{s};
    // Runs before the transaction begins, so a refusal has nothing to undo. It also places the
    // header that the line search and BE_URAUFTRAG below depend on.
    if (EinkaufGesperrt(ek, s, art, nummer))
        return false;
    kh::db::DataSet& lines = ek.TB_BELEGPOSEK;
    if (!lines.Locate(QStringLiteral("BP_LFDNUMMER"), lfdNummer))
        return false;
    const qint64 auftrag = f(ek.TB_BelegEK, "BE_URAUFTRAG").asInteger();
    try {
        kh::db::Transaction tx(conn, true);
        // Taken before the edit, because posting the line may change both; the comparison further
        // down decides on the supplier article.
        const double lmengeVorher = f(lines, "BP_LMENGE").asFloat();
        const Currency lwertVorher = f(lines, "BP_LWERT").asCurrency();
        withTag(QStringLiteral("DAUFAB-(18)"), [&] {
            lines.Edit();
            if (werte.kst)
                f(lines, "BP_KST").setValue(*werte.kst);
            // The quantity columns follow the rules of the order line grid:
            // pieces per colli give the quantity, a quantity gives the colli.
            if (werte.stKg || werte.menge) {
                // Starts from the stored line with the entered values laid over it. With only
                // menge entered, stKg comes from BP_ST_KG and only mengeVerlassen runs. Weight and
                // price kind are input to the rules and are not written back.
                OrderLineQuantities q;
                q.kolli = f(lines, "BP_KART_ANZAHL").asFloat();
                q.stKg = werte.stKg ? *werte.stKg : f(lines, "BP_ST_KG").asFloat();
                q.menge = werte.menge ? *werte.menge : f(lines, "BP_MENGE").asFloat();
                q.masse = f(lines, "BP_MASSE").asFloat();
                q.gewicht = f(lines, "BP_GEWICHT").asFloat();
                q.preisart = int(f(lines, "BP_PREISART").asInteger());
                if (werte.stKg)
                    stKgVerlassen(q);
                if (werte.menge)
                    mengeVerlassen(q);
                f(lines, "BP_ST_KG").setValue(q.stKg);
                f(lines, "BP_MENGE").setValue(q.menge);
                f(lines, "BP_KART_ANZAHL").setValue(q.kolli);
                f(lines, "BP_MASSE").setValue(q.masse);
            }
            if (werte.preis)
                f(lines, "BP_EINZELPREIS").setAsCurrency(*werte.preis);
            ek.PostLine();
        });
        // Posting can move the cursor, and the follow-ups must read this very line. A miss throws,
        // so the transaction ends without commit.
        if (!lines.Locate(QStringLiteral("BP_LFDNUMMER"), lfdNummer))
            throw TaggedError(QStringLiteral("DAUFAB-(18) Position nicht gefunden"));
        // Read from the stored line, not from werte: the follow-ups also run when only the
        // quantity or reference was entered. After a change of reference, the sales lines carrying
        // the new number take the price.
        const qint64 kst = f(lines, "BP_KST").asInteger();
        const kh::Currency preis = f(lines, "BP_EINZELPREIS").asCurrency();
        // Text lines, lines outside stock and lines of kind "U" have no follow-ups.
        const bool folgen = posartOf(lines) == Posart::Article && f(lines, "BP_LAGER").asBoolean()
                            && f(lines, "BP_ART").asString().trimmed() != QLatin1String("U");
        // After the value change booked by the line: the stock article's and
        // the supplier article's last purchase price.
        withTag(QStringLiteral("DAUFAB-(30)"), [&] {
            if (!folgen)
                return;
            const QString artikel = f(lines, "BP_HAUPTARTIKEL").asString();
            conn.exec(QStringLiteral("UPDATE ARTIKEL SET AR_EKPREIS = ? WHERE AR_ARTIKELNUMMER = ?"),
                      {QVariant::fromValue(preis), artikel});
            const DocumentRulesContext c = s.context ? s.context() : DocumentRulesContext{};
            const QChar option2 = optionChar(c.ekOptionen, 2);
            // An unchanged stock quantity and value leave the supplier article alone, even if
            // option 2 is on and the line has BP_ADRART set.
            const bool geaendert = f(lines, "BP_LMENGE").asFloat() != lmengeVorher
                                   || f(lines, "BP_LWERT").asCurrency() != lwertVorher;
            if (!option2.isNull() && option2 != u'0' && f(lines, "BP_ADRART").asBoolean() && geaendert)
                withTag(QStringLiteral("DAUFAB-(34)"), [&] {
                    conn.exec(QStringLiteral("UPDATE ADRARTIKEL SET AA_LPREIS = ?, AA_LMENGE = ?, AA_LDATUM = ? "
                                             "WHERE AA_TYP = 'L' AND AA_ADRNR = ? AND AA_HARTNR = ?"),
                              {QVariant::fromValue(preis), f(lines, "BP_LMENGE").asFloat(), f(lines, "BP_DATUM").value(),
                               f(lines, "BP_ADRESSNR").asInteger(), artikel});
                });
        });
        withTag(QStringLiteral("DAUFAB-(29)"), [&] {
            if (!folgen)
                return;
            std::vector<std::pair<QString, qint64>> docs;
            kh::db::Rows r = conn.select(QStringLiteral("SELECT BE_BELEGART, BE_NUMMER FROM BELEG WHERE BE_KENNZEICHEN = 'V' "
                                                        "AND BE_BELEGART <> 'F' AND BE_URAUFTRAG = ? ORDER BY BE_NUMMER"),
                                         {auftrag});
            while (r.next())
                docs.emplace_back(r.value(0).toString().trimmed(), r.value(1).toLongLong());
            // Releases the query result before the sales tables are closed and reopened in the
            // loop.
            r = kh::db::Rows();
            for (const auto& [vkArt, vkNummer] : docs) {
                kind(s, "V", vkArt);
                vk.CloseTables();
                vk.OpenTables();
                if (!vk.TB_BelegVK.Locate(QStringLiteral("BE_NUMMER"), vkNummer))
                    continue;
                kh::db::DataSet& bp = vk.Tb_BelegPosVK;
                bp.First();
                // The keys are collected first, because posting a line can reorder or reload the
                // set and upset a running loop.
                std::vector<QVariant> keys;
                while (!bp.Eof()) {
                    if (f(bp, "BP_KST").asInteger() == kst && f(bp, "BP_POSART").asString().startsWith(u'A'))
                        keys.push_back(f(bp, "BP_LFDNUMMER").value());
                    bp.Next();
                }
                for (const QVariant& key : keys) {
                    if (!bp.Locate(QStringLiteral("BP_LFDNUMMER"), key))
                        continue;
                    bp.Edit();
                    f(bp, "BP_EKPREIS").setAsCurrency(preis);
                    vk.PostLine();
                }
            }
        });
        withTag(QStringLiteral("AUAB-(16) "), [&] {
            // Reads through the same connection inside the open transaction, so the line just
            // posted is already in the sums.
            const OrderValues v = orderValues(conn, auftrag, s.homeFactor);
            conn.exec(QStringLiteral("UPDATE AUFTRAG SET AU_WERT1 = ?, AU_WERT2 = ?, AU_WERT3 = ?, AU_WERT4 = ? WHERE AU_NR = ?"),
                      {QVariant::fromValue(v.ekWare), QVariant::fromValue(v.ekPfand), QVariant::fromValue(v.vkWare),
                       QVariant::fromValue(v.vkPfand), auftrag});
        });
        tx.commit();
    } catch (...) {
        // The transaction object is already gone when this handler runs, so Refresh reads the
        // state after the rollback. Errors in this tidying are swallowed so that the original one
        // is passed on.
        for (kh::db::DataSet* d : std::initializer_list<kh::db::DataSet*>{&lines, &ek.TB_BelegEK, &vk.Tb_BelegPosVK,
                                                                          &vk.TB_BelegVK}) {
            try {
                if (d->isEditing())
                    d->Cancel();
                if (d->Active())
                    d->Refresh();
            } catch (...) {
            }
        }
        throw;
    }
    return true;
}

} // namespace kh
