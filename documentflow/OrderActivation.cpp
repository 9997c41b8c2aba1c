/*
 * Turns one order into a purchase document, a sales document or both, and then marks the order as
 * done. Ausloesen locks the order row, runs the checks that can refuse, and calls einkauf and
 * verkauf for the types asked for. Both work alike: reopen the module on the new kind, post the
 * header, then add one line per order line, with kopfZuweisen and posZuweisen filling the fields.
 * The new numbers pass through EKNummer and VKNummer into the order row, which is written last,
 * just before the commit. On an error the modules' datasets are re-read so that they match the
 * database again.
 */
#include "documentflow/OrderActivation.h"

#include "documentflow/TDMAUFTRAG.h"

#include "documents/rules/DocumentCodes.h"
#include "documents/rules/MasterDataCopy.h"
#include "documents/TDMBelegEK.h"
#include "documents/TDMBelegVK.h"
#include "documents/TDMPROCS.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <QThread>

namespace kh {

namespace {

kh::db::Field& f(kh::db::DataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

void copy(kh::db::DataSet& to, kh::db::DataSet& from, const char* const* names, size_t n)
{
    // Names must exist under the same spelling in both datasets; a null in the source is carried
    // over as null.
    for (size_t i = 0; i < n; ++i)
        f(to, names[i]).setValue(f(from, names[i]).value());
}

// The document module reopened on the kind about to be written (its tables
// follow the kind the program is set to).
template<class Modul>
void neuOeffnen(Modul& dm, const ActivationServices& services, const QString& richtung, const QString& art)
{
    if (services.setBelegArt)
        services.setBelegArt(richtung, art);
    dm.CloseTables();
    dm.OpenTables();
}

// Appends a line to lines for every order line, in order; fill writes and posts it.
void jedeAuftragsZeile(kh::db::DataSet& auftragsZeilen, kh::db::DataSet& lines, const std::function<void()>& fill)
{
    // The order lines' own cursor drives the loop, and fill reads the row it stands on. So fill
    // must not move that dataset, or lines would be skipped or copied twice.
    auftragsZeilen.First();
    while (!auftragsZeilen.Eof()) {
        lines.Last();
        lines.Append();
        fill();
        auftragsZeilen.Next();
    }
}

// Restores switches and kind whatever happens.
struct Restore
{
    std::function<void()> fn;
    ~Restore()
    {
        // An exception leaving a destructor ends the program, and this one may run while another
        // error is already on its way up, so failures in here are swallowed.
        try {
            if (fn)
                fn();
        } catch (...) {
        }
    }
};

} // namespace

// Keeps references and pointers only, so the modules must outlive this object. Either document
// module may be null as long as its type is not requested.
OrderActivation::OrderActivation(TDMAUFTRAG& auftrag, TDMBelegEK* ek, TDMBelegVK* vk, ActivationServices services)
    : m_auftrag(auftrag)
    , m_ek(ek)
    , m_vk(vk)
    , m_services(std::move(services))
{
}

bool OrderActivation::Ausloesen(const QString& ekArt, const QString& vkArt,
                                const std::function<void(const QString&, int)>& progress)
{
    if (ekArt.isEmpty() && vkArt.isEmpty()) {
        showInformation(QStringLiteral("Markieren Sie erst eine oder mehrere Belegarten !"));
        return false;
    }
    // Refused before the switches, the transaction or the order row are touched, so nothing has to
    // be undone.
    if ((!ekArt.isEmpty() && !m_ek) || (!vkArt.isEmpty() && !m_vk))
        throw TaggedError(QStringLiteral("AUA-(22) Belegmodul fehlt"));
    auto step = [&](const QString& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    step(QString(), 0);
    // Zero means "no document in this run". A number left from an earlier run would otherwise be
    // written into the order row below.
    EKNummer = VKNummer = 0;
    const auto before = m_services.pfandAutomatik ? m_services.pfandAutomatik(false, false) : std::pair{false, false};
    // Declared outside the try block, so it runs after the transaction has ended, on every way out
    // including the early returns. The deposit switches get their earlier values back; the
    // document kind is set to the fixed pair "V" and "F".
    Restore restore{[&] {
        if (m_services.pfandAutomatik)
            m_services.pfandAutomatik(before.first, before.second);
        if (m_services.setBelegArt)
            m_services.setBelegArt(QStringLiteral("V"), QStringLiteral("F"));
    }};

    kh::db::Connection& conn = m_auftrag.DB();
    kh::db::DataSet& au = m_auftrag.Tb_Auftrag;
    try {
        // Lives inside the try block: on an error it is destroyed before the handler starts, so
        // the re-read there sees the state after the rollback. The early returns below leave
        // without a commit too.
        kh::db::Transaction tx(conn, true);
        // The order row under its lock, as it is stored now; another user's
        // activation holds the lock until its commit.
        for (int attempt = 0;; ++attempt) {
            try {
                au.Edit();
                break;
            } catch (const kh::db::DbError& e) {
                // Only lock errors are retried. After 100 waits of 50 ms, about 5 seconds plus the
                // time of the attempts themselves, the next lock error is passed on. The calling
                // thread is blocked meanwhile.
                if (!e.isLockError() || attempt >= 100)
                    throw;
                QThread::msleep(50);
            }
        }
        // Asked only once the lock is held. Checked earlier, the flag could still be false while
        // another user is just finishing the same order.
        if (f(au, "AU_ERLEDIGT").asBoolean()) {
            au.Cancel();
            showInformation(QStringLiteral("Auftrag bereits erledigt !"));
            return false;
        }
        const DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
        // With this option the sales document takes the number already stored in AU_KDBELEG
        // instead of drawing one. If a sales document of the same type has that number, the run is
        // refused here, before either document is written.
        if (!vkArt.isEmpty() && c.vkOption(VkOpt::LieferscheinGleichAuftrag)) {
            const qint64 kd = f(au, "AU_KDBELEG").asInteger();
            if (conn.selectValue(QStringLiteral("SELECT COUNT(*) FROM BELEG WHERE BE_KENNZEICHEN = 'V' AND BE_BELEGART = ? "
                                                "AND BE_NUMMER = ?"),
                                 {vkArt, kd})
                    .toLongLong()
                > 0) {
                au.Cancel();
                showInformation(QStringLiteral("Belegnummer schon vorhanden - Nummernkreise prüfen"));
                return false;
            }
        }
        // The header and line copies skip the supplier's terms when this dataset is closed, so it
        // has to be open before einkauf runs.
        if (!m_auftrag.Tb_AULiefer.Active())
            m_auftrag.Tb_AULiefer.Open();
        if (!ekArt.isEmpty())
            einkauf(ekArt, step);
        if (!vkArt.isEmpty())
            verkauf(vkArt, step);
        withTag(QStringLiteral("AUA-(42) "), [&] {
            if (!au.isEditing())
                au.Edit();
            // A number of 0 leaves the stored field alone. An order activated for sales only thus
            // keeps its AU_LIBELEG unchanged.
            if (EKNummer)
                f(au, "AU_LIBELEG").setValue(EKNummer);
            if (VKNummer)
                f(au, "AU_KDBELEG").setValue(VKNummer);
            f(au, "AU_ERLDAT").setValue(m_services.heute ? m_services.heute() : QDate::currentDate());
            f(au, "AU_ERLEDIGT").setValue(true);
            au.Post();
        });
        // The documents and the done mark become permanent together; anything thrown before this
        // point takes all of them back.
        tx.commit();
    } catch (...) {
        if (au.isEditing())
            au.Cancel();
        reloadModules();
        throw;
    }
    step(QStringLiteral("Auftrag erledigt !"), 100);
    return true;
}

void OrderActivation::reloadModules()
{
    // Handles each dataset by itself and swallows its errors: one that cannot be re-read must not
    // stop the others or replace the original error, which the caller rethrows afterwards. A row
    // still being edited is cancelled first, as its contents belong to the failed run.
    auto reread = [](kh::db::DataSet& d) {
        try {
            if (d.isEditing())
                d.Cancel();
            if (d.Active())
                d.Refresh();
        } catch (...) {
        }
    };
    if (m_ek) {
        reread(m_ek->TB_BELEGPOSEK);
        reread(m_ek->TB_BelegEK);
        reread(m_ek->TB_ArtikelBelegEK);
    }
    if (m_vk) {
        reread(m_vk->Tb_BelegPosVK);
        reread(m_vk->TB_BelegVK);
        reread(m_vk->TB_ArtikelBelegVK);
    }
    reread(m_auftrag.Tb_Auftrag);
}

// The header is posted before the lines because they depend on it: posZuweisen reads the supplier
// number BE_ADRESSNR from the header's current row for the price finding. The header cursor must
// therefore stay on the new document until the last line is posted.
void OrderActivation::einkauf(const QString& art, const std::function<void(const QString&, int)>& step)
{
    TDMBelegEK& ek = *m_ek;
    withTag(QStringLiteral("AUA-(22) "), [&] { neuOeffnen(ek, m_services, QStringLiteral("E"), art); });
    step(QStringLiteral("EVK-Tabellen geöffnet"), 20);
    withTag(QStringLiteral("AUA-(26) "), [&] {
        ek.TB_BelegEK.Append();
        kopfZuweisen(ek.TB_BelegEK, true);
        ek.TB_BelegEK.Post();
        // Read after the post, while the cursor still stands on the new row; Ausloesen stores it
        // in AU_LIBELEG.
        EKNummer = f(ek.TB_BelegEK, "BE_NUMMER").asInteger();
    });
    step(QStringLiteral("Neuen EK-Beleg erzeugt"), 20);
    withTag(QStringLiteral("AUA-(30) "), [&] {
        jedeAuftragsZeile(m_auftrag.Tb_BelegPos, ek.TB_BELEGPOSEK, [&] {
            posZuweisen(ek.TB_BELEGPOSEK, ek.TB_BelegEK, true);
            ek.PostLine();
        });
    });
    step(QStringLiteral("Neue EK-Positionen hinzugefügt"), 30);
}

// Follows the same path as einkauf, but the number may come from the order and the line prices are
// copied rather than looked up.
void OrderActivation::verkauf(const QString& art, const std::function<void(const QString&, int)>& step)
{
    TDMBelegVK& vk = *m_vk;
    const DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
    withTag(QStringLiteral("AUA-(34) "), [&] { neuOeffnen(vk, m_services, QStringLiteral("V"), art); });
    step(QStringLiteral("VK-Tabellen geöffnet"), 50);
    withTag(QStringLiteral("AUA-(38) "), [&] {
        if (c.vkOption(VkOpt::LieferscheinGleichAuftrag)) {
            // The delivery-note number drawn for the order, for either type.
            const auto numbering = vk.TB_BelegVK.BeforeInsert;
            const qint64 nummer = f(m_auftrag.Tb_Auftrag, "AU_KDBELEG").asInteger();
            // Replaces the insert handler for a single Append, so LetzteNummer is set from the
            // order. With AU_KDBELEG 4711, LetzteNummer becomes 4711. The number is captured by
            // value.
            vk.TB_BelegVK.BeforeInsert = [&vk, nummer](kh::db::DataSet&) { vk.LetzteNummer = nummer; };
            try {
                vk.TB_BelegVK.Append();
            } catch (...) {
                // The saved handler has to return on the error path as well; otherwise later sales
                // documents from this module would be given this order's number again.
                vk.TB_BelegVK.BeforeInsert = numbering;
                throw;
            }
            vk.TB_BelegVK.BeforeInsert = numbering;
        } else {
            vk.TB_BelegVK.Append();
        }
        kopfZuweisen(vk.TB_BelegVK, false);
        vk.TB_BelegVK.Post();
        VKNummer = f(vk.TB_BelegVK, "BE_NUMMER").asInteger();
    });
    step(QStringLiteral("Neuen VK-Beleg erzeugt"), 60);
    withTag(QStringLiteral("AUA-(18) "), [&] {
        jedeAuftragsZeile(m_auftrag.Tb_BelegPos, vk.Tb_BelegPosVK, [&] {
            posZuweisen(vk.Tb_BelegPosVK, vk.TB_BelegVK, false);
            vk.PostLine();
        });
    });
    step(QStringLiteral("Neue VK-Positionen hinzugefügt"), 70);
}

// Expects a header row just appended and fills it without posting. A purchase header gets its
// address from the order row's supplier fields and its terms from the supplier record; a sales
// header copies address and terms from the order's own document header. The fields that follow the
// branches are set for both kinds.
void OrderActivation::kopfZuweisen(kh::db::DataSet& kopf, bool einkauf)
{
    kh::db::DataSet& be = m_auftrag.Tb_Beleg;
    kh::db::DataSet& au = m_auftrag.Tb_Auftrag;
    if (einkauf) {
        withTag(QStringLiteral("AUA-(12) "), [&] {
            f(kopf, "BE_DATUM").setValue(f(au, "AU_DATUM").value());
            // Each pair names the target field first and the source field second.
            static const char* const pairs[][2] = {
                {"BE_ADRESSNR", "AU_LIEFER"}, {"BE_NAME1", "AU_LNAME"},   {"BE_NAME2", "AU_LNAME2"},
                {"BE_STRASSE", "AU_LSTRASSE"}, {"BE_ORT", "AU_LORT"},     {"BE_LKZ", "AU_LLKZ"},
                {"BE_PLZ", "AU_LPLZ"},        {"BE_PROVISION", "AU_PROVISION"}, {"BE_BEM1", "AU_LBEM1"},
                {"BE_BEM2", "AU_LBEM2"}};
            for (const auto& p : pairs)
                f(kopf, p[0]).setValue(f(au, p[1]).value());
            kh::db::DataSet& li = m_auftrag.Tb_AULiefer;
            if (li.Active() && !li.IsEmpty()) {
                static const char* const lp[][2] = {
                    {"BE_VERSANDART", "LI_VERSANDART"}, {"BE_ADRGR", "LI_ADRGR"},       {"BE_WAEHRKZ", "LI_WAEHRUNG"},
                    {"BE_ZAHLART", "LI_ZAHLART"},       {"BE_ZB", "LI_ZB"},             {"BE_ZBTAGE", "LI_ZBTAGE"},
                    {"BE_ZBTAGE1", "LI_ZBTAGE1"},       {"BE_ZBTAGE2", "LI_ZBTAGE2"},   {"BE_ZBSK1", "LI_ZBSK1"},
                    {"BE_ZBSK2", "LI_ZBSK2"},           {"BE_STEUERART", "LI_STEUERART"}, {"BE_STEUERNUMMER", "LI_STEUERNUMMER"},
                    {"BE_USTNUMMER", "LI_EG_UST_ID"},   {"BE_RABATT", "LI_RABATT"},     {"BE_ENTSORGUNG", "LI_ENTSORGUNG"},
                    {"BE_VERGUETUNG", "LI_VERGUETUNG"}};
                // A supplier field that is missing or null is skipped, so the header keeps the
                // value it had after Append instead of being overwritten with null.
                for (const auto& p : lp)
                    if (kh::db::Field* src = li.FindField(QString::fromLatin1(p[1])); src && !src->isNull())
                        f(kopf, p[0]).setValue(src->value());
                // Comes after the loop because BE_WAEHRKZ has to hold the supplier's currency code
                // before the currency fields are filled.
                if (m_ek && m_ek->Tb_Waehrung.Active())
                    GB_SetWaehrung(m_ek->Tb_Waehrung, kopf);
            }
        });
    } else {
        withTag(QStringLiteral("AUA-(14) "), [&] {
            static const char* const names[] = {
                "BE_ADRESSNR", "BE_NAME1",    "BE_NAME2",    "BE_STRASSE",  "BE_ORT",       "BE_LKZ",
                "BE_PLZ",      "BE_LIEFADR",  "BE_L_NAME1",  "BE_L_NAME2",  "BE_L_STRASSE", "BE_L_ORT",
                "BE_L_LKZ",    "BE_L_PLZ",    "BE_PROVISION", "BE_VERSANDART", "BE_ADRGR",  "BE_KOLLI",
                "BE_RABATT",   "BE_ENTSORGUNG", "BE_VERGUETUNG", "BE_WAEHRKZ", "BE_WAEHRFAKT", "BE_WAEHRBEZ",
                "BE_WAEHRNK",  "BE_ZAHLART",  "BE_ZB",       "BE_ZBTAGE",   "BE_ZBTAGE1",   "BE_ZBTAGE2",
                "BE_ZBSK1",    "BE_ZBSK2",    "BE_STEUERART", "BE_STEUERNUMMER", "BE_USTNUMMER", "BE_BUTTON"};
            copy(kopf, be, names, std::size(names));
            // The sales document is dated with the order's delivery date, whereas the purchase
            // document takes AU_DATUM.
            f(kopf, "BE_DATUM").setValue(f(be, "BE_LIEFDAT").value());
            f(kopf, "BE_LIEFDAT").setValue(f(be, "BE_LIEFDAT").value());
            f(kopf, "BE_BEM1").setValue(f(au, "AU_KBEM1").value());
            f(kopf, "BE_BEM2").setValue(f(au, "AU_KBEM2").value());
        });
    }
    // The order's number and date form the link from the new document back to the order, the same
    // way for both kinds.
    f(kopf, "BE_URAUFTRAG").setValue(f(be, "BE_NUMMER").value());
    f(kopf, "BE_URDATUM").setValue(f(be, "BE_DATUM").value());
    f(kopf, "BE_MITARBEITER").setValue(f(be, "BE_MITARBEITER").value());
    f(kopf, "BE_STORNO").setValue(false);
    f(kopf, "BE_GDI").setValue(false);
}

// Fills one appended line from the current order line without posting it. The sequence of the
// writes carries the rules: later assignments deliberately replace earlier ones, first the zeroed
// rates, then the copied values, then the results of the price finding, and last the supplier's
// rates. Moving a block changes which source wins.
void OrderActivation::posZuweisen(kh::db::DataSet& pos, kh::db::DataSet& kopf, bool einkauf)
{
    withTag(QStringLiteral("AUA-(18) "), [&] {
        kh::db::DataSet& src = m_auftrag.Tb_BelegPos;
        const std::optional<Posart> posart = posartOf(src);
        static const char* const always[] = {"BP_KST", "BP_KART", "BP_POSART", "BP_BEZEICHNUNG"};
        copy(pos, src, always, std::size(always));
        // Cleared first so that purchase lines do not inherit the rates agreed with the customer.
        // Sales lines get all four back from the order line further down.
        for (const char* n : {"BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION"})
            f(pos, n).setValue(0.0);
        // A line whose kind is not recognised has no value in posart, which compares as unequal to
        // Text, so it is copied like a line with quantities.
        if (posart != Posart::Text) {
            static const char* const values[] = {
                "BP_HAUPTARTIKEL", "BP_ARTIKEL",   "BP_HANDELSKLASSE", "BP_HERKUNFT",  "BP_VERSLAND", "BP_ULAND",
                "BP_WGR",          "BP_PFANDNR",   "BP_KART_ANZAHL",   "BP_ST_KG",     "BP_MENGE",    "BP_MASSE",
                "BP_GEWICHT",      "BP_STSATZ",    "BP_PFANDPREIS",    "BP_NETTO",     "BP_PREISART", "BP_LAGERART",
                "BP_EANCODE",      "BP_STEUERART", "BP_ERZEUGER",      "BP_ART",       "BP_KULTURCODE", "BP_FRACHTGR",
                "BP_QUALISTUFE",   "BP_SOCKELHALLE", "BP_KJEP",        "BP_LAGER"};
            // Copied only when both line tables have the field, so a field that exists on one side
            // alone does not stop the run.
            for (const char* n : values)
                if (pos.FindField(QString::fromLatin1(n)) && src.FindField(QString::fromLatin1(n)))
                    f(pos, n).setValue(f(src, n).value());
        }
        const DocumentRulesContext c = m_services.context ? m_services.context() : DocumentRulesContext{};
        // Sales lines end here with the order's prices, rates and tax code, text lines included.
        // Everything below applies to purchase lines alone.
        if (!einkauf) {
            static const char* const vk[] = {"BP_ADRART",     "BP_PARTIE",      "BP_PROVISION", "BP_RABATT", "BP_ENTSORGUNG",
                                             "BP_VERGUETUNG", "BP_EINZELPREIS", "BP_EKPREIS",   "BP_KOLLIPREIS", "BP_SS"};
            copy(pos, src, vk, std::size(vk));
            return;
        }
        TDMBelegEK& ek = *m_ek;
        kh::db::DataSet& li = m_auftrag.Tb_AULiefer;
        const bool lief = li.Active() && !li.IsEmpty();
        f(pos, "BP_EKPREIS").setValue(0.0);
        if (posart == Posart::Text)
            return;
        // Tax code by precedence: a supplier code of 1 or more wins, otherwise an article line
        // takes HA_SS_EK of its main article. If neither applies, BP_SS is left as it was.
        const qint64 liSs = lief ? f(li, "LI_SS").asInteger() : 0;
        if (liSs >= 1) {
            f(pos, "BP_SS").setValue(liSs);
        } else if (posart == Posart::Article && ek.Tb_Hauptartikel.Active()
                   && ek.Tb_Hauptartikel.Locate(QStringLiteral("HA_ARTIKELNUMMER"), f(src, "BP_HAUPTARTIKEL").asString())) {
            f(pos, "BP_SS").setValue(f(ek.Tb_Hauptartikel, "HA_SS_EK").value());
        }
        // Runs after the supplier's code and replaces it. With LI_SS 2 and PF_SS_EK 1, a deposit
        // line ends with 1 when the option is on and with 2 when it is off.
        if (posart == Posart::Deposit && c.ekOption(EkOpt::PfandSteuer) && ek.Tb_Pfandart.Active()
            && ek.Tb_Pfandart.Locate(QStringLiteral("PF_NUMMER"), f(src, "BP_PFANDNR").asInteger()))
            f(pos, "BP_SS").setValue(f(ek.Tb_Pfandart, "PF_SS_EK").value());
        // The rate copied from the order line belongs to the sales tax code, so it is looked up
        // again once the purchase code is final.
        f(pos, "BP_STSATZ").setValue(GB_SetSteuersatz(ek.Tb_Steuer, f(pos, "BP_SS").asInteger()));
        // Three sources for the price: deposits keep the order's price, the option sets other
        // lines to 0, and otherwise the price finding is asked for this article and supplier.
        if (posart == Posart::Deposit) {
            f(pos, "BP_EINZELPREIS").setValue(f(src, "BP_EINZELPREIS").value());
        } else if (c.vkOption(VkOpt::AuftragEKPreisNull)) {
            f(pos, "BP_EINZELPREIS").setValue(0.0);
        } else {
            Currency preis;
            double rab = 0, ents = 0, prov = 0, verg = 0;
            TDMPROCS procs(m_auftrag.DB());
            // The four rates are returned in the order discount, disposal, commission, bonus. They
            // are all doubles, so a swapped pair would compile without complaint; the sales price
            // finding uses a different order.
            procs.SP_EKPREISFINDUNG(f(src, "BP_HAUPTARTIKEL").asString(), f(kopf, "BE_ADRESSNR").asInteger(), preis, rab,
                                    ents, prov, verg);
            f(pos, "BP_EINZELPREIS").setAsCurrency(preis);
            f(pos, "BP_RABATT").setValue(rab);
            f(pos, "BP_PROVISION").setValue(prov);
            f(pos, "BP_ENTSORGUNG").setValue(ents);
            f(pos, "BP_VERGUETUNG").setValue(verg);
        }
        if (lief)
            f(pos, "BP_ADRART").setValue(f(li, "LI_ADRART").asBoolean());
        // For articles the supplier's rates replace those of the price finding: a found discount
        // of 3 with LI_RABATT 5 gives 5. The commission comes from the order even when there is no
        // supplier record.
        if (posart == Posart::Article) {
            if (lief) {
                f(pos, "BP_RABATT").setValue(f(li, "LI_RABATT").value());
                f(pos, "BP_ENTSORGUNG").setValue(f(li, "LI_ENTSORGUNG").value());
                f(pos, "BP_VERGUETUNG").setValue(f(li, "LI_VERGUETUNG").value());
            }
            f(pos, "BP_PROVISION").setValue(f(m_auftrag.Tb_Auftrag, "AU_PROVISION").value());
        }
    });
}

} // namespace kh
