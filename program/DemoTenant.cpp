/*
 * Creates a first tenant and fills it through the program's own data modules, so that their
 * defaults and number ranges apply. createDemoTenant creates the database, registers the tenant,
 * connects to it and calls fillDemoSample, which writes company, codes, articles, addresses and
 * lots in this order. The order matters because later records name earlier ones by number, such as
 * tax keys, deposit types, payment terms and the lot supplier. While this runs the global prompts
 * are replaced, so no question waits for a user.
 */
#include "program/DemoTenant.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/dbmaint/NeuerMandant.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/ui/TenantDialogRules.h"
#include "masterdata/DmDbUmgebung.h"
#include "masterdata/TDMBASIS.h"
#include "masterdata/TDMSTAMM.h"
#include "stock/TDMPOS.h"

#include <QDate>
#include <QDir>

#include <stdexcept>
#include <tuple>

namespace kh {

namespace {
// Nobody sits in front of the set-up: every question is answered with yes,
// messages go to the protocol.
class SetupPrompts : public Prompts
{
public:
    // The protocol is not owned and may be null; messages are then dropped and the questions still
    // answered.
    explicit SetupPrompts(QStringList* protocol) : m_protocol(protocol) {}
    int show(PromptKind, const QString&, const QString& text, int buttons) override
    {
        if (m_protocol)
            m_protocol->append(text);
        // Yes wins over OK: a question offering both gets Yes, a plain message gets OK, and 0
        // comes back when neither is offered.
        if (buttons & PromptYes)
            return PromptYes;
        return buttons & PromptOk ? PromptOk : 0;
    }

private:
    QStringList* m_protocol;
};

// Puts the previous prompts back on every way out, exceptions included. Scopes may nest:
// fillDemoSample called from createDemoTenant saves the outer set-up prompts and restores them.
// The prompts passed in must be declared before the scope so that they outlive it.
class PromptsScope
{
public:
    explicit PromptsScope(Prompts* p) : m_saved(&prompts()) { setPrompts(p); }
    ~PromptsScope() { setPrompts(m_saved); }

private:
    Prompts* m_saved;
};
} // namespace

namespace {

void set(kh::db::DataSet& ds, const char* field, const QVariant& value)
{
    ds.FieldByName(QString::fromLatin1(field)).setValue(value);
}

// Appends one row through the dataset's own rules and posts it.
template<class Fill>
void append(kh::db::DataSet& ds, Fill fill)
{
    ds.Append();
    try {
        fill(ds);
        ds.Post();
    } catch (...) {
        // The failure may come before or after the row has left its edit state, so only a row
        // still being edited is cancelled. The exception goes on to the caller.
        if (ds.isEditing())
            ds.Cancel();
        throw;
    }
}

// Names contain umlauts and are read as UTF-8; numbers and countries are plain ASCII and read as
// Latin-1. A new text with umlauts needs the same care.
struct Artikel
{
    const char* nummer;
    const char* bezeichnung;
    const char* herkunft;
    double stckKg;    // kg per crate
    double ekPreis;
    double vkPreis;   // price list 1, per kg
    bool partie;      // lot article of the lot supplier
};

const Artikel artikel[] = {
    {"1001", "Äpfel Elstar", "DE", 12, 1.10, 1.65, true},
    {"1002", "Birnen Conference", "NL", 12, 1.30, 1.95, true},
    {"1003", "Kartoffeln festkochend", "DE", 25, 0.35, 0.59, true},
    {"1004", "Tomaten Rispe", "ES", 6, 1.60, 2.40, false},
    {"1005", "Gurken", "NL", 12, 0.45, 0.69, false},
    {"1006", "Paprika rot", "ES", 5, 1.90, 2.85, false},
    {"1007", "Zwiebeln gelb", "DE", 25, 0.30, 0.49, false},
    {"1008", "Möhren", "DE", 10, 0.55, 0.85, false},
    {"1009", "Bananen", "EC", 18, 1.05, 1.49, false},
    {"1010", "Zitronen", "IT", 10, 1.40, 2.10, false},
};

// zb is the number of a payment term, so it must be one of 1 to 3, which codes() writes as
// KH_IND1.
struct Adresse
{
    const char* suchname;
    const char* name;
    const char* strasse;
    const char* plz;
    const char* ort;
    int zb;
};

// The order counts: adressen() puts the first two rows on a collective invoice.
const Adresse kunden[] = {
    {"FRISCHMARKT", "Frischmarkt Berger", "Marktplatz 4", "21073", "Hamburg", 2},
    {"OBSTHOF", "Obsthof Sonnenhang", "Am Hang 3", "21635", "Jork", 2},
    {"KANTINE", "Kantine Hafenwerk", "Kaistraße 18", "20457", "Hamburg", 3},
    {"GEMUESE", "Gemüse Meier", "Lange Reihe 27", "20099", "Hamburg", 1},
    {"HOTEL", "Hotel Alsterblick", "An der Alster 60", "20099", "Hamburg", 3},
};

// The first row becomes the lot supplier and producer. It has to stay first, because partien()
// books the lots on demo::PartieLieferant, the first supplier number.
const Adresse lieferanten[] = {
    {"ALTESLAND", "Erzeugergemeinschaft Altes Land", "Obstmarschenweg 120", "21635", "Jork", 3},
    {"IMPORT", "Südfrucht Import GmbH", "Fruchthof 1", "20539", "Hamburg", 2},
    {"GEMUESEBAU", "Gemüsebau Vierlande", "Kirchwerder Landweg 5", "21037", "Hamburg", 2},
};

void firma(TDMSTAMM& stamm, TDMBASIS& basis)
{
    kh::db::Table& p = stamm.Tb_Parameter;
    p.Open(); // writes the starting row of a new tenant
    // Opening has already written the row, so it is edited here; appending would add a second one.
    p.Edit();
    set(p, "PA_FIRMENNAME1", QStringLiteral("Kistenhof Großmarkt GmbH"));
    set(p, "PA_FIRMENSTRASSE", QStringLiteral("Großmarktstraße 12"));
    set(p, "PA_FIRMENORT", QStringLiteral("20097 Hamburg"));
    set(p, "PA_TELEFON", QStringLiteral("040 3250-0"));
    set(p, "PA_FAX", QStringLiteral("040 3250-99"));
    set(p, "PA_EMAIL", QStringLiteral("info@kistenhof.example"));
    set(p, "PA_USTIDNUMMER", QStringLiteral("DE812345678"));
    set(p, "PA_STEUERNUMMER", QStringLiteral("27/123/45678"));
    set(p, "PA_INST", QStringLiteral("Hamburger Sparkasse"));
    set(p, "PA_KTO", QStringLiteral("1234567890"));
    set(p, "PA_BLZ", QStringLiteral("20050550"));
    p.Post();
    p.Close();

    // The company lines the document forms print in their heads.
    // Its opening writes the empty row of a new tenant, which is filled here.
    kh::db::Query& info = basis.Qy_B_Firma;
    info.Open();
    info.First();
    info.Edit();
    set(info, "KH_A1", QStringLiteral("Kistenhof Großmarkt GmbH"));
    set(info, "KH_A2", QStringLiteral("Großmarktstraße 12"));
    set(info, "KH_A3", QStringLiteral("20097 Hamburg"));
    set(info, "KH_A4", QStringLiteral("Tel. 040 3250-0"));
    set(info, "KH_A5", QStringLiteral("USt-IdNr. DE812345678"));
    info.Post();
    info.Close();
}

void codes(TDMSTAMM& stamm, TDMBASIS& basis)
{
    stamm.TB_Waehrung.Open(); // the home currency Euro comes with the first opening
    stamm.TB_Waehrung.Close();

    kh::db::Table& steuer = stamm.TB_Steuer;
    steuer.Open();
    // The rows set no key of their own, while articles refer to tax key 1 and deposit types to 2.
    // The reduced rate therefore has to come before the standard rate.
    for (const auto& [bez, satz] : {std::pair{"ermäßigt 7 %", 7.0}, std::pair{"Regelsatz 19 %", 19.0}})
        append(steuer, [&](kh::db::DataSet& ds) {
            set(ds, "SS_BEZ", QString::fromUtf8(bez));
            set(ds, "SS_SATZ", satz);
        });
    steuer.Close();

    kh::db::Query& zb = basis.Qy_B_Zb;
    zb.Open();
    // Unlike the tax keys, the terms carry their number themselves; the addresses refer to it in
    // KD_ZB and LI_ZB.
    const std::tuple<const char*, const char*, const char*> bedingungen[] = {
        {"1", "sofort netto", "zahlbar sofort ohne Abzug"},
        {"2", "14 Tage netto", "zahlbar innerhalb 14 Tagen ohne Abzug"},
        {"3", "8 Tage 2 % Skonto", "zahlbar innerhalb 8 Tagen mit 2 % Skonto, 30 Tage netto"},
    };
    for (const auto& [nr, kurz, text] : bedingungen)
        append(zb, [&](kh::db::DataSet& ds) {
            set(ds, "KH_IND1", QString::fromLatin1(nr));
            set(ds, "KH_A1", QString::fromUtf8(kurz));
            set(ds, "KH_M1", QString::fromUtf8(text));
        });
    zb.Close();

    // Opening the list of print forms writes the tenant's forms.
    basis.LadeDruckFormulare();

    kh::db::Table& pfand = stamm.TB_Pfandart;
    pfand.Open(); // writes deposit type 0 "ohne Pfand"
    // Type 0 is already there, so the crate is meant to be 1 and the pallet 2, matching
    // demo::Kiste and demo::Palette. Swapping the rows would give the articles the wrong deposit.
    const std::tuple<const char*, const char*, double> arten[] = {
        {"Euro-Kiste", "EK", 1.50},
        {"Europalette", "EPAL", 12.50},
    };
    for (const auto& [bez, kurz, preis] : arten)
        append(pfand, [&](kh::db::DataSet& ds) {
            set(ds, "PF_BEZEICHNUNG", QString::fromUtf8(bez));
            set(ds, "PF_KURZ", QString::fromLatin1(kurz));
            set(ds, "PF_PREIS", preis);
            set(ds, "PF_SS_EK", 2);
            set(ds, "PF_SS_VK", 2);
            set(ds, "PF_PFANDOK", true);
            set(ds, "PF_TAUSCHOK", true);
            // Crates and pallets are kept on each customer's deposit account.
            set(ds, "PF_ADRART", true);
        });
    pfand.Close();
}

void artikelAnlegen(TDMSTAMM& stamm)
{
    kh::db::Table& ha = stamm.TB_Hauptartikel;
    ha.Open();
    // The search name is put in capitals first and then cut to 15 characters, so it still fits if
    // a letter grows in capitals, as ß does. "Kartoffeln festkochend" becomes "KARTOFFELN FEST".
    for (const Artikel& a : artikel)
        append(ha, [&](kh::db::DataSet& ds) {
            set(ds, "HA_ARTIKELNUMMER", QString::fromLatin1(a.nummer));
            set(ds, "HA_BEZEICHNUNG", QString::fromUtf8(a.bezeichnung));
            set(ds, "HA_SUCHNAME", QString::fromUtf8(a.bezeichnung).toUpper().left(15));
            set(ds, "HA_ULAND", QString::fromLatin1(a.herkunft));
            set(ds, "HA_HERKUNFT", QString::fromLatin1(a.herkunft));
            set(ds, "HA_STCK_KG", a.stckKg);
            set(ds, "HA_EKPREIS", a.ekPreis);
            set(ds, "HA_PREIS1", a.vkPreis);
            set(ds, "HA_SS_EK", 1);
            set(ds, "HA_SS_VK", 1);
            set(ds, "HA_PFANDNR", demo::Kiste);
            set(ds, "HA_LAGER", true);
            set(ds, "HA_PARTIE", a.partie);
        });
    ha.Close();
}

void adressen(TDMSTAMM& stamm)
{
    kh::db::Table& kd = stamm.TB_Kunden;
    kd.Open();
    // Position in the table, read by the lambda through its reference; it may advance only after
    // the row is posted. Rows 0 and 1 get KD_SAMMELRECHNUNG 2, the others 0.
    int i = 0;
    for (const Adresse& a : kunden) {
        append(kd, [&](kh::db::DataSet& ds) {
            set(ds, "KD_SUCHNAME", QString::fromLatin1(a.suchname));
            set(ds, "KD_NAME1", QString::fromUtf8(a.name));
            set(ds, "KD_STRASSE", QString::fromUtf8(a.strasse));
            set(ds, "KD_PLZ", QString::fromLatin1(a.plz));
            set(ds, "KD_ORT", QString::fromUtf8(a.ort));
            set(ds, "KD_LKZ", QStringLiteral("DE"));
            set(ds, "KD_PREISLISTE", 1);
            set(ds, "KD_ZB", a.zb);
            // Deposit is charged (KD_PFAND would mean "ohne Pfandberechnung"),
            // and the customer keeps accounts of articles and crates.
            set(ds, "KD_PFAND", false);
            set(ds, "KD_ADRART", true);
            // The first two buy on a weekly collective invoice.
            set(ds, "KD_SAMMELRECHNUNG", i < 2 ? 2 : 0);
        });
        ++i;
    }
    kd.Close();

    kh::db::Table& li = stamm.TB_Liefer;
    li.Open();
    // Starts again for the suppliers, where only row 0 gets the lot and producer marks.
    i = 0;
    for (const Adresse& a : lieferanten) {
        append(li, [&](kh::db::DataSet& ds) {
            set(ds, "LI_SUCHNAME", QString::fromLatin1(a.suchname));
            set(ds, "LI_NAME1", QString::fromUtf8(a.name));
            set(ds, "LI_STRASSE", QString::fromUtf8(a.strasse));
            set(ds, "LI_PLZ", QString::fromLatin1(a.plz));
            set(ds, "LI_ORT", QString::fromUtf8(a.ort));
            set(ds, "LI_LKZ", QStringLiteral("DE"));
            set(ds, "LI_ZB", a.zb);
            set(ds, "LI_PFAND", false);   // deposit is charged on purchase documents
            set(ds, "LI_PARTIE", i == 0);
            set(ds, "LI_ERZEUGER", i == 0);
        });
        ++i;
    }
    li.Close();
}

// The lot articles' first delivery from the lot supplier, as opening stock.
void partien(TDM_DB& dm)
{
    // The lot module exists only for this step and draws its numbers from the tenant's ranges
    // through the callback.
    TDMPOS pos(dm.DB(), [&dm](const QString& typ, const QString& art, qint64& nummer) {
        return dm.NeueBelegNUMMER(typ, art, nummer);
    });
    kh::db::Query& pa = pos.Qy_Partie;
    pa.Open();
    const QDate heute = QDate::currentDate();
    for (const Artikel& a : artikel) {
        if (!a.partie)
            continue;
        const double kolli = 40;
        // Weight and value follow from the crates: for the apples 40 crates of 12 kg make 480 kg,
        // and at 1.10 per kg a value of 528.00. The potatoes come to 1000 kg and 350.00.
        append(pa, [&](kh::db::DataSet& ds) {
            set(ds, "PA_ARTIKEL", QString::fromLatin1(a.nummer));
            set(ds, "PA_TEXT", QString::fromUtf8(a.bezeichnung) + QStringLiteral(" Ernte ") + QString::number(heute.year()));
            set(ds, "PA_LIEFER", demo::PartieLieferant);
            set(ds, "PA_EKDATUM", heute);
            set(ds, "PA_EKKOLLI", kolli);
            set(ds, "PA_EKMENGE", kolli * a.stckKg);
            set(ds, "PA_EKPREIS", a.ekPreis);
            set(ds, "PA_EKWERT", kolli * a.stckKg * a.ekPreis);
            set(ds, "PA_ST_KG", a.stckKg);
        });
    }
    pa.Close();
}

} // namespace

void fillDemoSample(TDM_DB& dm, QStringList* protocol)
{
    // Installed here too, so that the function also runs without questions when it is called on
    // its own.
    SetupPrompts setupPrompts(protocol);
    PromptsScope scope(&setupPrompts);
    // Declared before stamm, which is built on it, and so destroyed after it.
    DmDbUmgebung umgebung(dm);
    TDMSTAMM stamm(umgebung);
    TDMBASIS basis(dm.DB());
    firma(stamm, basis);
    codes(stamm, basis);
    artikelAnlegen(stamm);
    adressen(stamm);
    partien(dm);
}

// Failed covers a register that does not open, a failed creation and a failed filling;
// AlreadyThere means that nothing was changed.
DemoTenantResult createDemoTenant(TDM_DB& dm, TDMREORG& reorg, const QString& tenantDirectory,
                                  QStringList* protocol)
{
    SetupPrompts setupPrompts(protocol);
    PromptsScope scope(&setupPrompts);

    TenantList& list = dm.MD_MAND();
    if (!list.open())
        return DemoTenantResult::Failed;
    // One entry of whatever name is enough to stop: the demo is meant for an empty register only.
    if (list.count() > 0) {
        list.discard();
        return DemoTenantResult::AlreadyThere;
    }
    TenantRecord entry = list.prepareNew();
    entry.name = QStringLiteral("Demo");
    // cleanPath drops a trailing slash before one is added, so "/srv/demo" and "/srv/demo/" both
    // give "/srv/demo/". The next line derives the data path from this value and has to follow it.
    entry.verz = QDir::cleanPath(QDir(tenantDirectory).absolutePath()) + QLatin1Char('/');
    entry.uncPfad = localDataPath(entry.verz);
    entry.serverTyp = ServerLocal;

    reorg.ProgrammVerzeichnis = dm.ProgrammVerzeichnis;
    NeuerMandant creation(reorg, dm);
    // Stays false when the creation throws, so an exception and a refused creation take the same
    // way out below.
    bool created = false;
    try {
        created = creation.NeuAnlegen(entry);
    } catch (const std::exception& e) {
        creation.Protokoll << QString::fromUtf8(e.what());
    }
    // Copied before the result is checked, so the protocol also tells why a creation failed.
    if (protocol)
        *protocol << creation.Protokoll;
    if (!created) {
        list.discard();
        return DemoTenantResult::Failed;
    }
    // The entry is added only after the creation succeeded; a failed one adds nothing to the
    // register.
    list.append(entry);
    list.close();
    // The sample goes in through the program's own connection to the new tenant.
    try {
        // The order is fixed: dm takes over the tenant, opens its database and reads its number
        // ranges, and only then can the sample draw numbers.
        dm.MandantUebernehmen(entry);
        if (!dm.OpenDatenbank())
            throw std::runtime_error("Der Demo-Mandant lässt sich nicht öffnen.");
        dm.NummernKreiseLesen();
        fillDemoSample(dm, protocol);
    } catch (const std::exception& e) {
        if (protocol)
            *protocol << QString::fromUtf8(e.what());
        // The error may have come before the connection was open, so this is checked before
        // closing.
        if (dm.Connected())
            dm.DB().close();
        return DemoTenantResult::Failed;
    }
    // The connection is closed after success too; the caller has to open the tenant itself.
    dm.DB().close();
    return DemoTenantResult::Created;
}

} // namespace kh
