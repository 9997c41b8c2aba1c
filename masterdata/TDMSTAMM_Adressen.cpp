// TDMSTAMM: customers, suppliers, their contacts, delivery addresses, notes
// and address articles.
#include "masterdata/TDMSTAMM.h"

#include "masterdata/AddressRules.h"
#include "masterdata/StammUmgebung.h"

#include "core/app/ErrorTags.h"
#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"

#include <QDateTime>

#include <utility>

namespace kh {

using kh::db::DataSet;
using kh::db::DbError;
using kh::db::ErrorAction;

namespace {

// An entry field left empty counts as not filled in.
bool filled(DataSet& ds, const char* field)
{
    // Null is tested first, and a value made up of blanks alone trims to nothing, so both count as
    // not filled in.
    const kh::db::Field& f = ds.FieldByName(QString::fromLatin1(field));
    return !f.isNull() && !f.asString().trimmed().isEmpty();
}

// Runs a COUNT query with its parameters bound in order to the question marks and returns the
// single value. A result that cannot be read as a number comes back as 0.
qint64 count(kh::db::Connection& conn, const QString& sql, const QVariantList& params)
{
    return conn.selectValue(sql, params).toLongLong();
}

// Appends a row through the view when it is open (its own rules run), else
// through a table of its own.
void appendRow(DataSet& view, const QString& table, const std::function<void(DataSet&)>& fill)
{
    // fill runs between Append and Post, so it has the last word over values the view's
    // OnNewRecord has set. For TB_AnspKunde, for instance, AP_ADRNR is set by that handler and
    // then again by fill.
    if (view.Active()) {
        view.Append();
        fill(view);
        view.Post();
        return;
    }
    // A closed view stays closed. The local table carries none of the view's handlers, so fill has
    // to supply each value the row needs, the address number included. The view must have a
    // connection, since it is dereferenced here.
    kh::db::Table t(*view.connection(), table);
    t.Open();
    t.Append();
    fill(t);
    t.Post();
    t.Close();
}

// Before a new customer or supplier: the user confirms, then the number
// given in advance (it holds for one new address) or the next of the range.
void neueAdressNummer(qint64& vorgabe, const QString& frage, StammUmgebung& env, const QString& bereich,
                      qint64& nummer)
{
    // The preset is taken and reset to 0 before the question, so a refused question uses it up as
    // well. With a preset of 4711, v becomes 4711 and the next new address goes to the number
    // range.
    const qint64 v = std::exchange(vorgabe, 0);
    if (!askYesNo(frage))
        throw kh::db::Abort();
    // Just a positive preset counts. With 0 or a negative value the number comes from the range
    // named by bereich.
    if (v > 0) {
        nummer = v;
        return;
    }
    // The new number is returned through the reference. If none could be drawn, Abort stops the
    // insert, so no row starts out with a stale number.
    if (!env.NeueBelegNUMMER(bereich, QString(), nummer))
        throw kh::db::Abort();
}

// The button switches of an address start all off.
void buttonsVorbelegen(DataSet& ds, const char* field)
{
    // This runs at each save of an address. Replacing null alone keeps switches that are already
    // set.
    kh::db::Field& button = ds.FieldByName(QString::fromLatin1(field));
    if (button.isNull())
        button.setValue(QStringLiteral("0000000000"));
}

// Customers and suppliers both keep their contacts in ANSPRECHPARTNER, and the count goes by the
// address number alone.
bool ohneAnsprechpartner(kh::db::Connection& conn, qint64 nummer)
{
    return count(conn, QStringLiteral("SELECT COUNT(*) FROM ANSPRECHPARTNER WHERE AP_ADRNR = ?"), {nummer}) == 0;
}

// The contact "Zentrale" of an address, with the fax number where one is given.
void zentraleAnlegen(DataSet& ansprechpartner, qint64 nummer, const QVariant& fax)
{
    // The address number is set explicitly because neither a table opened by appendRow nor
    // TB_AnspLiefer fills it in through a handler set here.
    appendRow(ansprechpartner, QStringLiteral("ANSPRECHPARTNER"), [&](DataSet& ap) {
        ap.FieldByName(QStringLiteral("AP_ADRNR")).setValue(nummer);
        ap.FieldByName(QStringLiteral("AP_NAME")).setValue(QStringLiteral("Zentrale"));
        // A null fax leaves AP_FAX untouched instead of writing null over it.
        if (!fax.isNull())
            ap.FieldByName(QStringLiteral("AP_FAX")).setValue(fax);
    });
}

// The lock conflict is recognised by its code in the error text. Other errors give no message
// here, but the edit is aborted in either case.
ErrorAction editError(DataSet&, const DbError& e)
{
    if (e.text().contains(QStringLiteral("5035")))
        showError(QStringLiteral("Datensatz wird gerade von einem anderen User bearbeitet"));
    return ErrorAction::Abort;
}

} // namespace

// Wires up the life of a customer row: BeforeInsert finds the number, OnNewRecord writes it with
// the defaults, BeforePost completes the row, and AfterPost adds a first contact and delivery
// address if the options ask for them.
void TDMSTAMM::setupKunden()
{
    TB_Kunden.setName(QStringLiteral("TB_Kunden"));
    TB_Kunden.setIndexFieldNames(QStringLiteral("KD_NUMMER"));
    // NeueNummer is shared with the suppliers and the code tables. It is meant for the OnNewRecord
    // that follows this insert and is overwritten by the next one.
    TB_Kunden.BeforeInsert = [this](DataSet&) {
        neueAdressNummer(KundenNummerVorgabe, QStringLiteral("Neuen Kunden anlegen?"), m_env, QStringLiteral("K"),
                         NeueNummer);
    };
    // The number goes in first, so GB_INITKUNDEN works on a row that already has its key.
    TB_Kunden.OnNewRecord = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(10)"), [&] {
            ds.FieldByName(QStringLiteral("KD_NUMMER")).setValue(NeueNummer);
            GB_INITKUNDEN(ds, recordDefaultsContext());
        });
    };
    TB_Kunden.BeforePost = [](DataSet& ds) { buttonsVorbelegen(ds, "KD_BUTTON"); };
    TB_Kunden.AfterPost = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(12)"), [&] {
            // The customer row is flushed before contact and address rows that refer to its number
            // are added.
            flush(ds);
            kh::db::Connection& conn = *ds.connection();
            const qint64 nummer = ds.FieldByName(QStringLiteral("KD_NUMMER")).asInteger();
            // This is checked after each save, not just the first. A customer whose contacts have
            // all been deleted therefore gets "Zentrale" again at the next save.
            if (stOption(1) && ohneAnsprechpartner(conn, nummer)) {
                QVariant fax;
                // Area code and number are joined only if both are filled in: 089 and 12345 give
                // 089-12345. With one of them missing, fax stays null and the contact is created
                // without it.
                if (filled(ds, "KD_ACODE") && filled(ds, "KD_FAX"))
                    fax = ds.FieldByName(QStringLiteral("KD_ACODE")).asString() + u'-'
                          + ds.FieldByName(QStringLiteral("KD_FAX")).asString();
                zentraleAnlegen(TB_AnspKunde, nummer, fax);
            }
            // A delivery address is made only from a complete postal address. The count comes last
            // in the chain, so the database is not asked when the option is off or a field is
            // empty.
            if (stOption(2) && filled(ds, "KD_NAME1") && filled(ds, "KD_STRASSE") && filled(ds, "KD_PLZ")
                && filled(ds, "KD_ORT")
                && count(conn, QStringLiteral("SELECT COUNT(*) FROM LIEFERADRESSEN WHERE LA_KDNR = ?"), {nummer}) == 0) {
                appendRow(TB_Lieferadr, QStringLiteral("LIEFERADRESSEN"), [&](DataSet& la) {
                    la.FieldByName(QStringLiteral("LA_KDNR")).setValue(nummer);
                    // Each suffix names a column in both tables, so KD_ORT is copied to LA_ORT. A
                    // suffix added here needs the column under both prefixes. NAME2 is not among
                    // the checked fields and may be copied empty.
                    for (const char* suffix : {"SUCHNAME", "NAME1", "NAME2", "STRASSE", "PLZ", "ORT", "LKZ"})
                        la.FieldByName(QStringLiteral("LA_") + QLatin1String(suffix))
                            .setValue(ds.FieldByName(QStringLiteral("KD_") + QLatin1String(suffix)).value());
                });
            }
        });
    };
    // doppelt gets the text for a duplicate number and also decides the action that is returned.
    TB_Kunden.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Kundennummer !"));
    };
    TB_Kunden.OnEditError = editError;
}

// Follows the same chain as the customers, with number range L. It differs in that required fields
// are checked before saving, the first contact does not depend on an option, and no delivery
// address is created.
void TDMSTAMM::setupLiefer()
{
    TB_Liefer.setName(QStringLiteral("TB_Liefer"));
    TB_Liefer.setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    // Suppliers have a preset of their own, so a number reserved for a new customer is not used up
    // here.
    TB_Liefer.BeforeInsert = [this](DataSet&) {
        neueAdressNummer(LieferNummerVorgabe, QStringLiteral("Neuen Lieferanten anlegen?"), m_env, QStringLiteral("L"),
                         NeueNummer);
    };
    TB_Liefer.OnNewRecord = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(14)"), [&] {
            ds.FieldByName(QStringLiteral("LI_NUMMER")).setValue(NeueNummer);
            GB_INITLIEFER(ds, recordDefaultsContext());
        });
    };
    TB_Liefer.BeforePost = [](DataSet& ds) {
        // A non-empty result means that a required field is missing. The message and Abort come
        // before LI_BUTTON is touched, so a refused row is left as it was entered.
        if (!pflichtfeldLeer(lieferantenArt(), ds).isEmpty()) {
            showError(QStringLiteral("Eingaben unvollständig !"));
            throw kh::db::Abort();
        }
        buttonsVorbelegen(ds, "LI_BUTTON");
    };
    TB_Liefer.AfterPost = [this](DataSet& ds) {
        withTag(QStringLiteral("STD-(16)"), [&] {
            flush(ds);
            const qint64 nummer = ds.FieldByName(QStringLiteral("LI_NUMMER")).asInteger();
            // The null QVariant stands for no fax number, so the contact is created with number
            // and name alone.
            if (ohneAnsprechpartner(*ds.connection(), nummer))
                zentraleAnlegen(TB_AnspLiefer, nummer, QVariant());
        });
    };
    TB_Liefer.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Lieferantennummer !"));
    };
}

// Sets up three detail tables. Each is tied to its master by the address number and uses an index
// on the linking column, so it shows the rows of the current customer or supplier.
void TDMSTAMM::setupAnsprechpartner()
{
    TB_AnspKunde.setName(QStringLiteral("TB_AnspKunde"));
    TB_AnspKunde.setIndexName(QStringLiteral("IND_AP_ADRNR"));
    TB_AnspKunde.setMasterSource(&TB_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("AP_ADRNR"));
    // With the customer table closed there is no current number to take, and AP_ADRNR must then be
    // set by whoever adds the row.
    TB_AnspKunde.OnNewRecord = [this](DataSet& ds) {
        if (TB_Kunden.Active())
            ds.FieldByName(QStringLiteral("AP_ADRNR")).setValue(TB_Kunden.FieldByName(QStringLiteral("KD_NUMMER")).value());
    };
    TB_AnspKunde.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(28)"), [&] { flush(ds); }); };
    TB_AnspKunde.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Ansprechpartner-Nummer !"));
    };

    TB_AnspLiefer.setName(QStringLiteral("TB_AnspLiefer"));
    TB_AnspLiefer.setIndexName(QStringLiteral("IND_AP_ADRNR"));
    // Supplier contacts use the same linking column AP_ADRNR as customer contacts. The master
    // alone makes the difference.
    TB_AnspLiefer.setMasterSource(&TB_Liefer, QStringLiteral("LI_NUMMER"), QStringLiteral("AP_ADRNR"));
    TB_AnspLiefer.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(30)"), [&] { flush(ds); }); };
    TB_AnspLiefer.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Ansprechpartner-Nummer !"));
    };

    TB_Lieferadr.setName(QStringLiteral("TB_Lieferadr"));
    TB_Lieferadr.setIndexName(QStringLiteral("IND_LA_KUNDE"));
    TB_Lieferadr.setMasterSource(&TB_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("LA_KDNR"));
    TB_Lieferadr.AfterPost = [this](DataSet& ds) { withTag(QStringLiteral("STD-(26)"), [&] { flush(ds); }); };
    TB_Lieferadr.OnPostError = [this](DataSet&, const DbError& e) {
        return doppelt(e, QStringLiteral("doppelte Lieferadressen-Nummer !"));
    };
}

void TDMSTAMM::setupNotizen()
{
    // Both note tables get the same handlers. These work on the row passed in as ds and do not
    // capture the loop variable t, which is gone by the time they run.
    for (kh::db::Table* t : {&Tb_KDNotiz, &TB_LfNotiz}) {
        t->setIndexName(QStringLiteral("NO_REFERENZ"));
        t->OnNewRecord = [this](DataSet& ds) {
            ds.FieldByName(QStringLiteral("NO_AENDAT")).setValue(QDateTime::currentDateTime());
            ds.FieldByName(QStringLiteral("NO_USER")).setValue(m_env.benutzerName());
            // NO_USERID is written only here, while NO_USER is written again at each save. A note
            // created by A and later changed by B keeps A in NO_USERID and shows B in NO_USER.
            ds.FieldByName(QStringLiteral("NO_USERID")).setValue(m_env.benutzerName());
        };
        t->BeforePost = [this](DataSet& ds) {
            // The time set when the row was begun is replaced, so NO_AENDAT holds the moment of
            // saving.
            ds.FieldByName(QStringLiteral("NO_AENDAT")).setValue(QDateTime::currentDateTime());
            ds.FieldByName(QStringLiteral("NO_USER")).setValue(m_env.benutzerName());
        };
    }
    Tb_KDNotiz.setName(QStringLiteral("Tb_KDNotiz"));
    Tb_KDNotiz.setMasterSource(&TB_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("NO_REFERENZ"));
    TB_LfNotiz.setName(QStringLiteral("TB_LfNotiz"));
    TB_LfNotiz.setMasterSource(&TB_Liefer, QStringLiteral("LI_NUMMER"), QStringLiteral("NO_REFERENZ"));
}

void TDMSTAMM::setupAdrArtikel()
{
    TB_AdrArtikel.setName(QStringLiteral("TB_AdrArtikel"));
    Tb_AdrPfand.setName(QStringLiteral("Tb_AdrPfand"));
    // Both tables hang on the current customer through AA_ADRNR. What sets them apart is the
    // record filter assigned below.
    for (kh::db::Table* t : {&TB_AdrArtikel, &Tb_AdrPfand}) {
        t->setIndexFieldNames(QStringLiteral("AA_ADRNR"));
        t->setMasterSource(&TB_Kunden, QStringLiteral("KD_NUMMER"), QStringLiteral("AA_ADRNR"));
        t->BeforePost = [this](DataSet& ds) {
            // The callback is looked up at the time of saving, so it can be assigned after setup.
            // While it is empty, the row is saved without it.
            if (SetAABestand)
                SetAABestand(ds);
        };
    }
    // The filter values are members read for each record, so a change takes effect the next time
    // records are evaluated. Both filters share AdressTypFilter and differ in the value AA_ART
    // must have.
    TB_AdrArtikel.OnFilterRecord = [this](DataSet& ds) {
        return ds.FieldByName(QStringLiteral("AA_TYP")).asString() == AdressTypFilter
               && ds.FieldByName(QStringLiteral("AA_ART")).asString() == ArtikelArtFilter;
    };
    Tb_AdrPfand.OnFilterRecord = [this](DataSet& ds) {
        return ds.FieldByName(QStringLiteral("AA_TYP")).asString() == AdressTypFilter
               && ds.FieldByName(QStringLiteral("AA_ART")).asString() == PfandArtFilter;
    };

    // Supplies the name of a deposit row, whose AA_HARTNR holds a deposit type number as text.
    // This costs one query each time a row is calculated.
    const auto pfandBezeichnung = [](DataSet& ds) {
        bool ok = false;
        // The text must be a whole number once trimmed: "12 " becomes 12. Something like "A7"
        // leaves ok false, so no query is made and the name stays null.
        const int nr = ds.FieldByName(QStringLiteral("AA_HARTNR")).asString().trimmed().toInt(&ok);
        const QVariant name = ok ? ds.connection()->selectValue(
                                       QStringLiteral("SELECT PF_BEZEICHNUNG FROM PFANDART WHERE PF_NUMMER = ?"), {nr})
                                 : QVariant();
        ds.FieldByName(QStringLiteral("BEZEICHNUNG")).setValue(name);
    };
    // The reference captures hold because setupView is called only within this method. Handlers
    // that outlive it must not refer to its locals: pfandBezeichnung is copied, and BeforePost
    // captures this alone.
    const auto setupView = [&, this](kh::db::Query& q, const char* name, const QString& sql, DataSet* master, bool pfand) {
        q.setName(QString::fromLatin1(name));
        q.setSQL(sql);
        // No linking columns are passed. The parameter in the SQL bears the name of the master's
        // number column instead.
        q.setMasterSource(master);
        // A deposit view reads a single table and can be edited, so its name has to be calculated.
        // The article view gets BEZEICHNUNG from its join, which gives both kinds the same column
        // to display.
        if (pfand) {
            q.setRequestLive(true);
            q.addCalculatedField(QStringLiteral("BEZEICHNUNG"), kh::db::FieldType::String, 30);
            q.OnCalcFields = pfandBezeichnung;
            // Quantities edited on a deposit page keep the balance in step.
            q.BeforePost = [this](DataSet& ds) {
                if (SetAABestand)
                    SetAABestand(ds);
            };
        }
    };
    // %1 becomes the master's number column and %2 the address type, for example AA_ADRNR =
    // :KD_NUMMER AND AA_TYP = 'K'. The inner join leaves out rows whose main article does not
    // exist.
    const QString artikel = QStringLiteral(
        "SELECT ADRARTIKEL.*, HAUPTARTIKEL.*, HAUPTARTIKEL.HA_BEZEICHNUNG AS BEZEICHNUNG FROM ADRARTIKEL "
        "JOIN HAUPTARTIKEL ON ADRARTIKEL.AA_HARTNR = HAUPTARTIKEL.HA_ARTIKELNUMMER "
        "WHERE AA_ADRNR = :%1 AND AA_TYP = '%2' AND AA_ART = 'A'");
    const QString pfand =
        QStringLiteral("SELECT * FROM ADRARTIKEL WHERE AA_ADRNR = :%1 AND AA_TYP = '%2' AND AA_ART = 'P'");
    setupView(Qy_KDArt, "Qy_KDArt", artikel.arg(QStringLiteral("KD_NUMMER"), QStringLiteral("K")), &TB_Kunden, false);
    setupView(Qy_KDPfand, "Qy_KDPfand", pfand.arg(QStringLiteral("KD_NUMMER"), QStringLiteral("K")), &TB_Kunden, true);
    setupView(Qy_LIArt, "Qy_LIArt", artikel.arg(QStringLiteral("LI_NUMMER"), QStringLiteral("L")), &TB_Liefer, false);
    setupView(Qy_LIPfand, "Qy_LIPfand", pfand.arg(QStringLiteral("LI_NUMMER"), QStringLiteral("L")), &TB_Liefer, true);
}

} // namespace kh
