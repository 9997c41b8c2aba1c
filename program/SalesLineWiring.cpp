/*
 * Supplies the searches and tools for entering sales lines. A search callback opens a dialog on
 * the tables of the sales, master-data or search module and turns the chosen row into an optional
 * value; a missing module or a cancelled search gives nullopt. Options and lot management are read
 * from dm at each search, so dm must outlive the callbacks.
 */
#include "program/SalesLineWiring.h"

#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/TextTemplateWiring.h"
#include "core/ui/Picklisten.h"
#include "documents/TDMBelegVK.h"
#include "documents/ui/EntryDialogs.h"
#include "documents/ui/TFrm_VKBeleg.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/TDMSUCHEN.h"
#include "masterdata/ui/TFrm_AdrArtSuche.h"
#include "masterdata/ui/TFrm_Adresssuche.h"
#include "masterdata/ui/TFrm_Hauptsuche.h"
#include "masterdata/ui/TFrm_Pfandsuche.h"

#include <QDialog>

#include <optional>

namespace kh {

namespace {

// The option strings and the run's lot management (purchase option 4) the article searches go by.
SuchOptionen suchOptionen(TDM_DB& dm)
{
    // Built for each search, so an option switched off through allgemeineOptionAus already counts
    // in the next one.
    return SuchOptionen{dm.Parameter.stOptionen, dm.Parameter.vkOptionen, documentRulesContext(dm).ekOption(EkOpt::Partien)};
}

// The sales module's article-search tables; the lots only with lot management.
void artikelTabellenOeffnen(TDMBelegVK& vk, bool partien)
{
    // Tables that are already open keep their state, and those opened here stay open for the next
    // search.
    for (kh::db::Table* t : {&vk.TB_HA, &vk.TB_AR})
        if (!t->Active())
            t->Open();
    if (partien && !vk.TB_PA.Active())
        vk.TB_PA.Open();
}

} // namespace

void vkZeilenVerdrahten(VKBelegUmgebung& u, TDM_DB& dm)
{
    // A reference into u, so the assignments below fill the caller's structure directly.
    VKEingabeDienste& e = u.eingabe;
    // The search leaves the lot chosen beside the article in the document context;
    // the line takes it over with the article.
    e.sucheHauptArtikel = [&dm]() -> std::optional<VKArtikelWahl> {
        if (!DMBelegVK)
            return std::nullopt;
        TDMBelegVK& vk = *DMBelegVK;
        const SuchOptionen o = suchOptionen(dm);
        // The search shows the article's stock and, with lot management, its open lots.
        artikelTabellenOeffnen(vk, o.partieverwaltung);
        // The lots table is passed even without lot management, though it may then be closed; the
        // option in o tells the search whether lots count.
        if (SucheHauptArtikel(vk.TB_HA, vk.TB_AR, &vk.TB_PA, o, dm.Beleg) != 1)
            return std::nullopt;
        return VKArtikelWahl{vk.TB_HA.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed(),
                             dm.Beleg.gewaehltePartie};
    };
    e.sucheLagerArtikel = []() -> std::optional<VKArtikelWahl> {
        QVariant nummer;
        PG_SucheLagerartikel(nummer);
        // Blanks count as no choice: "  " gives nullopt, while " 4711 " is returned as "4711". The
        // 0 beside the article means that no lot comes with it.
        if (nummer.isNull() || nummer.toString().trimmed().isEmpty())
            return std::nullopt;
        return VKArtikelWahl{nummer.toString().trimmed(), 0};
    };
    e.sucheHaupt1Artikel = [&dm]() -> std::optional<VKArtikelWahl> {
        if (!DMBelegVK)
            return std::nullopt;
        TDMBelegVK& vk = *DMBelegVK;
        // No lots are opened, since this search takes none and its result carries 0 for the lot.
        artikelTabellenOeffnen(vk, false);
        if (SucheHaupt1Artikel(vk.TB_AR, vk.TB_HA, suchOptionen(dm)) != 1)
            return std::nullopt;
        // The number is taken from TB_AR, whereas sucheHauptArtikel takes its own from TB_HA; the
        // two field names must not be swapped.
        return VKArtikelWahl{vk.TB_AR.FieldByName(QStringLiteral("AR_ARTIKELNUMMER")).asString().trimmed(), 0};
    };
    e.sucheAdressArtikel = [](qint64 kunde) -> std::optional<QString> {
        QString nummer;
        // The checks run from left to right, so DMSUCHEN is dereferenced only when it exists and
        // nummer is judged only after the search has filled it.
        if (!DMSUCHEN || SucheAdressArtikel(*DMSUCHEN, QStringLiteral("K"), QStringLiteral("A"), kunde, nummer) != 1
            || nummer.trimmed().isEmpty())
            return std::nullopt;
        return nummer.trimmed();
    };
    e.suchePfandkiste = []() -> std::optional<qint64> {
        if (!DMSTAMM || SuchePfandkiste(*DMSTAMM) != QDialog::Accepted)
            return std::nullopt;
        // The number alone is returned, without locating it in another table as the purchase entry
        // does.
        return DMSTAMM->TB_Pfandart.FieldByName(QStringLiteral("PF_NUMMER")).asInteger();
    };
    e.sucheLiefer = []() -> std::optional<qint64> {
        if (!DMSTAMM || SucheLiefer(*DMSTAMM, QString()) != 1)
            return std::nullopt;
        return DMSTAMM->TB_Liefer.FieldByName(QStringLiteral("LI_NUMMER")).asInteger();
    };
    u.textVorlage = [](kh::db::DataSet& zeilen, int key) {
        if (DMBASIS)
            textVorlageEinfuegen(*DMBASIS, zeilen, key);
    };
    u.mengenKalkulator = [](kh::db::DataSet& zeilen) { MEKalkulator(zeilen); };
    // Stored as a callback, so the line types are read whenever the window asks; the purchase
    // entry takes them once as a value.
    u.posArten = [&dm] { return posArten(dm); };
}

} // namespace kh
