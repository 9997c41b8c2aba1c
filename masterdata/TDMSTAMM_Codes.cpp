// TDMSTAMM: main and stock articles, currencies, tax keys, deposit types,
// address and product groups, prices and the parameter row.
#include "masterdata/TDMSTAMM.h"

#include "masterdata/StammUmgebung.h"

#include "core/app/ErrorTags.h"
#include "core/app/ParameterDefaults.h"
#include "core/app/PasswordHash.h"
#include "core/app/Prompts.h"
#include "core/base/CurrencyFactor.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"

#include <QDateTime>

namespace kh {

using kh::db::DataSet;
using kh::db::DbError;
using kh::db::ErrorAction;

namespace {

// Shortens the many assignments below. The name must exist in the data set under its Latin-1
// spelling.
void set(DataSet& ds, const char* field, const QVariant& value)
{
    ds.FieldByName(QString::fromLatin1(field)).setValue(value);
}

} // namespace

// Sets the rules for main articles: defaults for a new row, checks and corrections before saving,
// a flush afterwards, and a filter that can hide locked articles.
void TDMSTAMM::setupHauptartikel()
{
    TB_Hauptartikel.setName(QStringLiteral("TB_Hauptartikel"));
    TB_Hauptartikel.setIndexFieldNames(QStringLiteral("HA_ARTIKELNUMMER"));
    TB_Hauptartikel.OnNewRecord = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(3)"), [&] { GB_INITHAUPTARTIKEL(ds, recordDefaultsContext()); });
    };
    // The number is checked before anything is changed, so a refused article keeps its fields as
    // entered. A number made up of blanks is refused too.
    TB_Hauptartikel.BeforePost = [](DataSet& ds) {
        // Everything refers to a main article by its number: one without a
        // number could never be found again.
        if (ds.FieldByName(QStringLiteral("HA_ARTIKELNUMMER")).asString().trimmed().isEmpty())
            throw DbError(kh::db::ErrorCode::InvalidState, QStringLiteral("Keine Artikelnummer eingegeben !"));
        // Ancillary costs are never kept in stock.
        if (ds.FieldByName(QStringLiteral("HA_ART")).asString() == u"K")
            set(ds, "HA_LAGER", false);
        // Only a name that needs trimming is written: the name is indexed.
        kh::db::Field& name = ds.FieldByName(QStringLiteral("HA_BEZEICHNUNG"));
        // A null name is left null. " Cola " is stored as "Cola", while "Cola" causes no write at
        // all.
        if (!name.isNull()) {
            const QString text = name.asString();
            const QString trimmed = text.trimmed();
            if (trimmed != text)
                name.setValue(trimmed);
        }
    };
    TB_Hauptartikel.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(4)"), [&] { flush(ds); }); };
    // ShowADSError tells the user about the error. Abort then ends the post, whatever the cause
    // was.
    TB_Hauptartikel.OnPostError = [this](DataSet& ds, const DbError& e) {
        ShowADSError(e, ds);
        return ErrorAction::Abort;
    };
    // Articles with HA_SPERRE set are left out, but only while filtering is switched on.
    TB_Hauptartikel.OnFilterRecord = [](DataSet& ds) {
        return !ds.FieldByName(QStringLiteral("HA_SPERRE")).asBoolean();
    };
    // Switching the filter off at closing makes the next opening start with all articles, locked
    // ones included, unless the filter is set again.
    TB_Hauptartikel.AfterClose = [](DataSet& ds) { ds.setFiltered(false); };
}

// Sets up stock articles twice, once as a free table and once as detail of the main article, along
// with the article turnover and the GP_MATNR tables.
void TDMSTAMM::setupArtikel()
{
    TB_Artikel.setName(QStringLiteral("TB_Artikel"));
    TB_Artikel.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    Tb_HA_Artikel.setName(QStringLiteral("Tb_HA_Artikel"));
    Tb_HA_Artikel.setIndexFieldNames(QStringLiteral("AR_ARTIKELNUMMER"));
    // The stock article carries the number of its main article, so this view follows the article
    // selected in TB_Hauptartikel.
    Tb_HA_Artikel.setMasterSource(&TB_Hauptartikel, QStringLiteral("HA_ARTIKELNUMMER"),
                                  QStringLiteral("AR_ARTIKELNUMMER"));
    // Builds the handler for both tables, which differ only in their error tag. The tag is copied
    // because the handler is called long after this method has returned.
    const auto neu = [](const QString& tag) {
        return [tag](DataSet& ds) {
            withTag(tag, [&] {
                // Calculated fields are paused while GB_INITARTIKEL fills the row, so they are not
                // worked out again for each assignment. The catch block turns them back on before
                // passing the error on; without it the table would stay without calculation after
                // a failure.
                ds.setAutoCalcFields(false);
                try {
                    GB_INITARTIKEL(ds);
                } catch (...) {
                    ds.setAutoCalcFields(true);
                    throw;
                }
                // The setting always ends up on, whatever it was before the new row.
                ds.setAutoCalcFields(true);
            });
        };
    };
    TB_Artikel.OnNewRecord = neu(QStringLiteral("STD-(38)"));
    Tb_HA_Artikel.OnNewRecord = neu(QStringLiteral("STD-(50)"));
    for (kh::db::Table* t : {&TB_Artikel, &Tb_HA_Artikel})
        t->BeforePost = [this](DataSet& ds) {
            // SetBestand is optional and is looked up at each save, so it can be assigned after
            // this setup.
            if (SetBestand)
                SetBestand(ds);
        };
    Tb_HA_Artikel.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(60)"), [&] { flush(ds); }); };

    TB_GruenerPunkt.setName(QStringLiteral("TB_GruenerPunkt"));
    TB_GruenerPunkt.setIndexFieldNames(QStringLiteral("GP_MATNR"));
    Tb_GPModell.setName(QStringLiteral("Tb_GPModell"));
    Tb_GPModell.setIndexFieldNames(QStringLiteral("GP_MATNR"));
    Tb_ArUmsatz.setName(QStringLiteral("Tb_ArUmsatz"));
    // AR_NR is the name of the index as well as of the linking column.
    Tb_ArUmsatz.setIndexName(QStringLiteral("AR_NR"));
    Tb_ArUmsatz.setMasterSource(&TB_Hauptartikel, QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("AR_NR"));
}

// Sets up the currencies. Opening the table guarantees a home currency and loads its factor and
// symbol; the other handlers confirm, number and check what the user enters.
void TDMSTAMM::setupWaehrung()
{
    TB_Waehrung.setName(QStringLiteral("TB_Waehrung"));
    TB_Waehrung.setIndexFieldNames(QStringLiteral("WA_NR"));
    TB_Waehrung.AfterOpen = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(20)"), [&] {
            if (ds.IsEmpty()) {
                showInformation(QStringLiteral("EURO wird als Hauswährung angelegt !"));
                // The flag silences the question in BeforeInsert, which Append triggers. It is
                // cleared on both ways out, since otherwise the user's next new currency would be
                // created without asking.
                m_waehrungOhneFrage = true;
                try {
                    // Append also runs OnNewRecord, which puts in a proposed number. The
                    // assignments below replace it with 1.
                    ds.Append();
                } catch (...) {
                    m_waehrungOhneFrage = false;
                    throw;
                }
                m_waehrungOhneFrage = false;
                set(ds, "WA_NR", 1);
                set(ds, "WA_BEZEICHNUNG", QStringLiteral("Euro"));
                set(ds, "WA_KUEZEL", QString(QChar(0x20AC)));
                set(ds, "WA_FAKTOR", 1);
                set(ds, "WA_NK", 2);
                set(ds, "WA_EUROKZ", true);
                set(ds, "WA_FIBU", QString(""));
                // The post passes through BeforePost and AfterPost like any other. The factor 1
                // set above is therefore checked, and the row is flushed before the query below
                // reads the table.
                ds.Post();
            }
            // The home currency is number 1, the first in number order.
            kh::db::Rows first = ds.connection()->select(
                QStringLiteral("SELECT WA_FAKTOR, WA_KUEZEL FROM WAEHRUNG ORDER BY WA_NR")
                + ds.connection()->dialect().limit(1));
            // The values come from a query of their own, so the position in ds does not move. If
            // no row is found, factor and symbol keep their previous values.
            if (first.next()) {
                HauswaehrungFaktor = first.value(0).toDouble();
                HauswaehrungSymbol = first.value(1).toString();
            }
        });
    };
    // The flag is tested first, so askYesNo is not called for the automatic home currency. The
    // number must be proposed here because OnNewRecord reads NeueNummer right afterwards.
    TB_Waehrung.BeforeInsert = [this](DataSet& ds) {
        if (!m_waehrungOhneFrage && !askYesNo(QStringLiteral("Wollen Sie eine neue Währung anlegen ?")))
            throw kh::db::Abort();
        nummerVorschlagen(ds, QStringLiteral("WAEHRUNG"), QStringLiteral("WA_NR"));
    };
    // The factor is not preset, and BeforePost accepts a currency that still has none.
    TB_Waehrung.OnNewRecord = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(18)"), [&] {
            set(ds, "WA_NR", NeueNummer);
            set(ds, "WA_NK", 2);
            set(ds, "WA_EUROKZ", true);
        });
    };
    TB_Waehrung.BeforePost = [this](DataSet& ds) {
        kh::db::Field& faktor = ds.FieldByName(QStringLiteral("WA_FAKTOR"));
        // A null factor passes; any other value has to satisfy waehrungsfaktorZulaessig.
        if (!faktor.isNull() && !waehrungsfaktorZulaessig(faktor.asFloat())) {
            showInformation(waehrungsfaktorZuKlein());
            throw kh::db::Abort();
        }
        // The number is settled last, once this handler can no longer refuse the row.
        nummerSichern(ds, QStringLiteral("WAEHRUNG"), QStringLiteral("WA_NR"));
    };
    // The tag STD-(20) is also used by AfterOpen, so an error bearing it can come from opening or
    // from saving.
    TB_Waehrung.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(20)"), [&] { flush(ds); }); };
    TB_Waehrung.BeforeDelete = [](DataSet&) {
        if (!askYesNo(QStringLiteral("Wollen Sie diese Währung wirklich löschen ?")))
            throw kh::db::Abort();
    };
    TB_Waehrung.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Währungsnummer !"));
    };
}

// Tax keys follow the numbering of the currencies, but no first row is created and the question
// comes with each insert.
void TDMSTAMM::setupSteuer()
{
    TB_Steuer.setName(QStringLiteral("TB_Steuer"));
    TB_Steuer.setIndexFieldNames(QStringLiteral("SS_NR"));
    TB_Steuer.BeforeInsert = [this](DataSet& ds) {
        if (!askYesNo(QStringLiteral("Wollen Sie einen neuen Steuerschlüssel anlegen ?")))
            throw kh::db::Abort();
        // Table and column named here must match those given to nummerSichern in BeforePost, since
        // both calls deal with the same number.
        nummerVorschlagen(ds, QStringLiteral("STEUER"), QStringLiteral("SS_NR"));
    };
    TB_Steuer.OnNewRecord = [this](DataSet& ds) { set(ds, "SS_NR", NeueNummer); };
    TB_Steuer.BeforePost = [this](DataSet& ds) {
        nummerSichern(ds, QStringLiteral("STEUER"), QStringLiteral("SS_NR"));
    };
    TB_Steuer.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(24)"), [&] { flush(ds); }); };
    TB_Steuer.BeforeDelete = [](DataSet&) {
        if (!askYesNo(QStringLiteral("Wollen Sie diesen Steuerschlüssel wirklich löschen ?")))
            throw kh::db::Abort();
    };
    TB_Steuer.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Steuersatzsnummer !"));
    };
}

// Sets up the deposit types. Number 0 is the entry for no deposit and is created when the table is
// opened empty; types added later are confirmed and numbered like the other codes.
void TDMSTAMM::setupPfandart()
{
    TB_Pfandart.setName(QStringLiteral("TB_Pfandart"));
    TB_Pfandart.setIndexFieldNames(QStringLiteral("PF_NUMMER"));
    TB_Pfandart.addCalculatedField(QStringLiteral("PF_BESTAND"), kh::db::FieldType::Float);
    // The stock is not stored but worked out from purchases less sales: a PF_EKMENGE of 100 and a
    // PF_VKMENGE of 30 give 70.
    TB_Pfandart.OnCalcFields = [](DataSet& ds) {
        set(ds, "PF_BESTAND",
            ds.FieldByName(QStringLiteral("PF_EKMENGE")).asFloat() - ds.FieldByName(QStringLiteral("PF_VKMENGE")).asFloat());
    };
    TB_Pfandart.AfterOpen = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(45)"), [&] {
            if (!ds.IsEmpty())
                return;
            // The table is still empty here, so BeforeInsert takes its branch without a question.
            // OnNewRecord then fills in number 1 and the defaults, and the number is changed to 0
            // below.
            ds.Append();
            set(ds, "PF_NUMMER", 0);
            set(ds, "PF_BEZEICHNUNG", QStringLiteral("ohne Pfand"));
            ds.Post();
        });
    };
    TB_Pfandart.BeforeInsert = [this](DataSet& ds) {
        // This branch skips nummerVorschlagen and therefore sets NeueNummer itself, together with
        // the entry for this table in m_vorlaeufig.
        if (ds.IsEmpty()) {
            NeueNummer = 1;
            m_vorlaeufig[QStringLiteral("PFANDART")] = 1;
            return;
        }
        if (!askYesNo(QStringLiteral("Wollen Sie eine neue Pfandart anlegen ?")))
            throw kh::db::Abort();
        nummerVorschlagen(ds, QStringLiteral("PFANDART"), QStringLiteral("PF_NUMMER"));
    };
    // The names are written partly as Pf_ and partly as PF_, so the code relies on a field lookup
    // that ignores case. Both quantities start at 0, which makes the calculated stock 0.
    TB_Pfandart.OnNewRecord = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(42)"), [&] {
            set(ds, "PF_NUMMER", NeueNummer);
            set(ds, "Pf_SS_EK", 1);
            set(ds, "Pf_SS_VK", 2);
            set(ds, "Pf_PREIS", 0);
            set(ds, "Pf_EKMENGE", 0);
            set(ds, "Pf_VKMENGE", 0);
            set(ds, "Pf_PfandOK", true);
            set(ds, "Pf_AdrArt", false);
            set(ds, "Pf_TauschOK", false);
        });
    };
    TB_Pfandart.BeforePost = [this](DataSet& ds) {
        nummerSichern(ds, QStringLiteral("PFANDART"), QStringLiteral("PF_NUMMER"));
    };
    TB_Pfandart.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(44)"), [&] { flush(ds); }); };
    TB_Pfandart.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Pfandartennummer !"));
    };
}

// Sets up address groups and product groups. Both keep a group 0 named "<ohne>", which is created
// in an empty table and gets its name back at each save.
void TDMSTAMM::setupGruppen()
{
    const QString ohne = QStringLiteral("<ohne>");
    // Returns an AfterOpen handler for the given columns. It copies the pointers nr and bez, not
    // the text, so callers must pass string literals or other text that lasts as long as the
    // table.
    const auto ersteZeile = [ohne](const QString& tag, const char* nr, const char* bez) {
        return [=](DataSet& ds) {
            withTag(tag, [&] {
                // A table with any row at all is left alone, so a missing group 0 is not added
                // later.
                if (!ds.IsEmpty())
                    return;
                ds.Append();
                set(ds, nr, 0);
                set(ds, bez, ohne);
                ds.Post();
            });
        };
    };
    // Returns a step that gives group 0 its fixed name again, which undoes any renaming. Null is
    // ruled out first so that a missing number is not taken for 0.
    const auto nullHeisstOhne = [ohne](const char* nr, const char* bez) {
        return [=](DataSet& ds) {
            const kh::db::Field& f = ds.FieldByName(QString::fromLatin1(nr));
            if (!f.isNull() && f.asInteger() == 0)
                set(ds, bez, ohne);
        };
    };

    Tb_AdressGr.setName(QStringLiteral("Tb_AdressGr"));
    Tb_AdressGr.setIndexFieldNames(QStringLiteral("AG_NR"));
    Tb_AdressGr.AfterOpen = ersteZeile(QStringLiteral("STD-(46)"), "AG_NR", "AG_BEZ");
    Tb_AdressGr.OnNewRecord = [](DataSet& ds) {
        set(ds, "AG_PLISTE", 1);
        for (const char* f : {"AG_RAB", "AG_ENTS", "AG_VERG", "AG_PROVISION"})
            set(ds, f, 0);
        set(ds, "AG_ADRART", false);
    };
    // Built once and copied into the handler, because address groups need a check of their own
    // ahead of it.
    const auto agOhne = nullHeisstOhne("AG_NR", "AG_BEZ");
    Tb_AdressGr.BeforePost = [agOhne](DataSet& ds) {
        // A group without a number is dropped, not stored.
        if (ds.FieldByName(QStringLiteral("AG_NR")).isNull()) {
            // Cancel discards the entry without an error, and the return keeps agOhne from writing
            // to a row that is no longer being edited.
            ds.Cancel();
            return;
        }
        agOhne(ds);
    };
    Tb_AdressGr.OnPostError = [this](DataSet& ds, const DbError& e) {
        ShowADSError(e, ds);
        return ErrorAction::Abort;
    };
    // Group 0 cannot be deleted. Abort stops this without a message from this handler.
    Tb_AdressGr.BeforeDelete = [](DataSet& ds) {
        if (ds.FieldByName(QStringLiteral("AG_NR")).asInteger() == 0)
            throw kh::db::Abort();
    };

    Tb_WarenGr.setName(QStringLiteral("Tb_WarenGr"));
    Tb_WarenGr.setIndexFieldNames(QStringLiteral("WG_NR"));
    Tb_WarenGr.AfterOpen = ersteZeile(QStringLiteral("STD-(48)"), "WG_NR", "WG_BEZ");
    // The country is read from the parameters when the row is created, so a changed setting
    // applies to the next new group.
    Tb_WarenGr.OnNewRecord = [this](DataSet& ds) {
        set(ds, "WG_VERSL", m_env.parameter().ursprungsland);
        set(ds, "WG_URL", m_env.parameter().ursprungsland);
        set(ds, "WG_PROVISION", 0);
    };
    // Used directly as the handler: unlike an address group, a product group without a number is
    // not dropped here.
    Tb_WarenGr.BeforePost = nullHeisstOhne("WG_NR", "WG_BEZ");
    // The user sees the same text whatever the error was, and the post is aborted.
    Tb_WarenGr.OnPostError = [](DataSet&, const DbError&) {
        showError(QStringLiteral("Index-Error"));
        return ErrorAction::Abort;
    };
}

void TDMSTAMM::setupPreise()
{
    // The user and the time of the last change ("Änderungsdatum"), which the
    // database keeps for a price row; our engines have no column kind that does it.
    const auto benutzer = [this](DataSet& ds) {
        set(ds, "USERID", m_env.benutzerName());
        set(ds, "AENDDATUM", QDateTime::currentDateTime());
    };
    // Decides by price list number. With no list selected each price passes; with lists 1 and 3
    // selected, a price of list 3 stays and one of list 2 is left out.
    const auto listeFilter = [this](DataSet& ds) {
        const qint64 liste = ds.FieldByName(QStringLiteral("LISTE")).asInteger();
        if (PreislistenFilter.none())
            return true;
        // The range is checked before the bit, because test throws for a position outside the set.
        // A price with list -1 or 300 is just filtered out.
        return liste >= 0 && liste <= 255 && PreislistenFilter.test(size_t(liste));
    };
    Tb_Preise.setName(QStringLiteral("Tb_Preise"));
    Tb_Preise.setIndexName(QStringLiteral("ARTLISTE"));
    Tb_Preise.BeforePost = benutzer;
    Tb_Preise.OnFilterRecord = listeFilter;

    Qy_Preise.setName(QStringLiteral("Qy_Preise"));
    // This query is limited to prices with ADRESSNR 0 and sorted by article and list, whereas
    // Tb_Preise reads the table without that limit.
    Qy_Preise.setSQL(QStringLiteral("SELECT * FROM PREISE\nWHERE ADRESSNR=0\nORDER BY ARTIKELNR,LISTE"));
    Qy_Preise.setRequestLive(true);
    Qy_Preise.BeforePost = benutzer;
    Qy_Preise.OnFilterRecord = listeFilter;
    // Closing drops the filter, so the next opening shows all lists until filtering is switched on
    // again.
    Qy_Preise.AfterClose = [](DataSet& ds) { ds.setFiltered(false); };
}

// Sets up the parameter row and the design row in KHBASIS. Opening Tb_Parameter makes sure that
// both exist and hands the parameters to the environment.
void TDMSTAMM::setupParameter()
{
    Tb_Parameter.setName(QStringLiteral("Tb_Parameter"));
    // Columns and values come as pairs from parameterDefaults, so a further default belongs there
    // and not here. Date and hash are worked out when the row is created.
    Tb_Parameter.OnNewRecord = [this](DataSet& ds) {
        // GB_INITPARAMETER; the system password is kept as a hash like the users' passwords.
        for (const auto& [column, value] : parameterDefaults(QDate::currentDate(), hashPassword(m_env.standardPasswort())))
            ds.FieldByName(column).setValue(value);
    };
    Tb_Parameter.AfterOpen = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(32)"), [&] {
            if (ds.IsEmpty()) {
                // Nothing is assigned in between: OnNewRecord fills the whole row.
                ds.Append();
                ds.Post();
            }
            // GV_Zuweisen gets the data set placed on its first row, whether that row was just
            // created or already there.
            ds.First();
            m_env.GV_Zuweisen(ds);
            // The query is opened just for its AfterOpen handler, which creates the design row if
            // it is missing. Its data is not used here.
            Qy_Design.Open();
            Qy_Design.Close();
        });
    };
    Tb_Parameter.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(32)"), [&] { flush(ds); }); };

    Qy_Design.setName(QStringLiteral("Qy_Design"));
    Qy_Design.setSQL(
        QStringLiteral("SELECT * FROM KHBASIS WHERE KH_ART='FI' AND KH_IND1='2' AND KH_IND2='INFO'"));
    Qy_Design.setRequestLive(true);
    // The three key values repeat the conditions of the query. If they differed, the new row would
    // not be found at the next opening and another would be added each time.
    Qy_Design.OnNewRecord = [](DataSet& ds) {
        set(ds, "KH_ART", QStringLiteral("FI"));
        set(ds, "KH_IND1", QStringLiteral("2"));
        set(ds, "KH_IND2", QStringLiteral("INFO"));
        set(ds, "KH_I1", 800);
        set(ds, "KH_I2", 600);
    };
    // This usually runs nested within the opening of Tb_Parameter. Both share the tag STD-(32),
    // also used by their AfterPost handlers, so the tag alone does not tell which step failed.
    Qy_Design.AfterOpen = [](DataSet& ds) {
        withTag(QStringLiteral("STD-(32)"), [&] {
            if (ds.IsEmpty()) {
                ds.Append();
                ds.Post();
            }
        });
    };
    Qy_Design.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(32)"), [&] { flush(ds); }); };
}

} // namespace kh
