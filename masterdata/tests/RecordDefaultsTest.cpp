// Starting values of new records against real tables of the structure file.
#include "masterdata/RecordDefaults.h"
#include "masterdata/TDMSTAMM.h"
#include "masterdata/tests/MasterDataFixture.h"

#include "core/app/ErrorTags.h"
#include "core/app/PasswordHash.h"
#include "core/db/Connection.h"
#include "core/db/MemTable.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

#include <set>

using namespace kh;
using kh::db::DataSet;

namespace {

// Runs the GB_INIT routines on freshly appended records and compares the resulting fields with
// lists of expected values. An Expect pairs a field name with its value, expectFields compares a
// whole list, and holland supplies a fixed context so that country, currency, user and clock are
// known. Master records go through checkNewRecord, which compares once before posting and once
// more on the row read back from the database. Document records use in-memory tables whose fields
// the tests declare themselves. Two further tests look at the parameter row that TDMSTAMM creates
// and at the tags in front of error texts.
struct Expect
{
    // Held as a bare pointer, so the name must outlive the list; the tests pass string literals,
    // also through the loops over name lists.
    const char* field;
    QVariant value; // null QVariant: the field must be null
};

// Compares as the field's own type reads back (money and floats as numbers).
void expectFields(DataSet& ds, const std::vector<Expect>& expected, const char* where)
{
    // Fields are looked up by name, so the order of the list has no meaning and fields left out of
    // it are not checked at all.
    for (const Expect& e : expected) {
        // Adds the stage and the field name to a failure, for instance "stored row HA_WGR".
        // Without it a failure would show only two values and the same source line for the whole
        // list.
        SCOPED_TRACE(std::string(where) + " " + e.field);
        kh::db::Field& f = ds.FieldByName(QString::fromLatin1(e.field));
        // Only a default-constructed QVariant counts as null here. An entry such as {"KD_ORT", ""}
        // holds an empty string, so it goes on to the checks below and demands a field that is set
        // but empty.
        if (e.value.isNull()) {
            EXPECT_TRUE(f.isNull());
            continue;
        }
        // A fatal failure returns from this helper only: the rest of the list goes unchecked, but
        // the calling test carries on.
        ASSERT_FALSE(f.isNull());
        // The type of the expected value picks the accessor, not the type of the column.
        // {"HA_SS_VK", 2} holds an int, so the field is read as a float and compared with 2.0,
        // which lets one notation serve integer, float and currency columns.
        switch (e.value.typeId()) {
        case QMetaType::Bool: EXPECT_EQ(f.asBoolean(), e.value.toBool()); break;
        case QMetaType::Int:
        case QMetaType::Double: EXPECT_DOUBLE_EQ(f.asFloat(), e.value.toDouble()); break;
        case QMetaType::QDate: EXPECT_EQ(f.asDate(), e.value.toDate()); break;
        // Trimming removes the blanks that pad fixed-width text columns. Only the field's side is
        // trimmed, so an expected text must not begin or end with a blank. Types without a case of
        // their own also land here and are compared as text.
        default: EXPECT_EQ(f.asString().trimmed(), e.value.toString()); break;
        }
    }
}

// The values are chosen to stand out from the fixed defaults: "NL" against the "D" that several
// fields receive anyway, and account "1200" against the "1000" of a new parameter row. A field
// showing one of them must have taken it from the context. Both dates name the same fixed day,
// which keeps the tests independent of the system clock. The lagerFaktor callback is left unset
// and has to be added where a test needs it.
RecordDefaultsContext holland()
{
    RecordDefaultsContext ctx;
    ctx.ursprungsland = QStringLiteral("NL");
    ctx.hauswaehrungFaktor = 1;
    ctx.hauswaehrungSymbol = QStringLiteral("EUR");
    ctx.geldkonto = QStringLiteral("1200");
    ctx.benutzer = QStringLiteral("MEIER");
    ctx.heute = QDate(2024, 3, 15);
    ctx.jetzt = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    return ctx;
}

// Fixture for the routines whose tables can be created in the test database. The document records
// further down do without it and use plain TEST with in-memory tables.
class RecordDefaultsDb : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function only, so it has to
        // be asked for here. Without the check the tables would be created although the base class
        // had not finished its preparation.
        if (IsSkipped() || HasFatalFailure())
            return;
        // KHBASIS is not filled by a test directly; it is needed because creating the parameter
        // row also writes a display row there.
        kh::test::createTables(db(), {QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"),
                                      QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("PARAMETER"),
                                      QStringLiteral("KHBASIS")});
    }

    // Appends a record to table, lets init fill it, checks, posts and checks the stored row.
    void checkNewRecord(const QString& table, const QString& keyField, const QVariant& key,
                        const std::function<void(DataSet&)>& init, const std::vector<Expect>& expected)
    {
        // The table must hold no rows when this helper starts, since the count further down
        // expects exactly one. A second call for the same table within one test would therefore
        // fail.
        kh::db::Table t(db(), table);
        t.Open();
        t.Append();
        // The routines under test receive no number, so the key comes from the test. It is set
        // before init runs, while the record is already in insert state.
        t.FieldByName(keyField).setValue(key);
        init(t);
        // Checking before Post separates the two possible causes of a difference: a failure here
        // lies with the routine, one that shows up only in the stored row lies with writing or
        // reading the table.
        expectFields(t, expected, "new record");
        t.Post();
        t.Close();
        // A second Table object reads the row afresh, so the values compared cannot come from the
        // edit buffer of the first one.
        kh::db::Table stored(db(), table);
        stored.Open();
        ASSERT_EQ(stored.RecordCount(), 1);
        expectFields(stored, expected, "stored row");
    }
};

TEST_P(RecordDefaultsDb, MasterRecordsGetTheirStartingValues)
{
    const RecordDefaultsContext ctx = holland();
    // Both country fields follow the context's "NL", while HA_HERKUNFT is "D" in spite of it.
    // HA_BEZEICHNUNG is listed as null to show that the routine leaves the name for the user to
    // enter.
    std::vector<Expect> ha{{"HA_STCK_KG", 1}, {"HA_WGR", 0}, {"HA_VERSLAND", "NL"}, {"HA_ULAND", "NL"},
                           {"HA_ART", "S"}, {"HA_PFANDNR", 0}, {"HA_EKPREIS", 0}, {"HA_PROVISION", 0},
                           {"HA_HERKUNFT", "D"}, {"HA_SS_EK", 1}, {"HA_SS_VK", 2}, {"HA_ADR_VERFOLGUNG", true},
                           {"HA_LAGER", true}, {"HA_SPERRE", false}, {"HA_HANDELSKLASSE", "I"}, {"HA_KALIBER", 1},
                           {"HA_PREISART", 0}, {"HA_LAGERART", 0}, {"HA_BEZEICHNUNG", QVariant()}};
    // The ten price columns differ only in their number, so they are appended to the list in a
    // loop and checked with the rest in one pass.
    for (const char* f : {"HA_PREIS1", "HA_PREIS2", "HA_PREIS3", "HA_PREIS4", "HA_PREIS5", "HA_PREIS6", "HA_PREIS7",
                          "HA_PREIS8", "HA_PREIS9", "HA_PREIS10"})
        ha.push_back({f, 0});
    checkNewRecord(QStringLiteral("HAUPTARTIKEL"), QStringLiteral("HA_ARTIKELNUMMER"), QStringLiteral("A1"),
                   [&](DataSet& ds) { GB_INITHAUPTARTIKEL(ds, ctx); }, ha);

    std::vector<Expect> ar{{"AR_SPERRE", false}};
    // These quantities, values and prices must be a real 0 and not null, because expectFields
    // rejects a null field before it compares numbers.
    for (const char* f : {"AR_BEMENGE", "AR_BEWERT", "AR_EKMENGE", "AR_EKWERT", "AR_EKPREIS", "AR_DEKPREIS",
                          "AR_VKMENGE", "AR_VKWERT", "AR_VKPREIS", "AR_DVKPREIS", "AR_VORJAHR", "AR_INVENTUR",
                          "AR_INVDIFF", "AR_KOLLIEK", "AR_KOLLIVK", "AR_KOLLIBESTAND", "AR_VTBESTAND", "AR_MASSE",
                          "AR_BESTAND", "AR_MENGE", "AR_STCK_KG", "AR_GEWICHT"})
        ar.push_back({f, 0});
    // The exception among the quantity columns: AR_KOLLIINV has to stay null, so it cannot simply
    // join the zero list above.
    ar.push_back({"AR_KOLLIINV", QVariant()});
    checkNewRecord(QStringLiteral("ARTIKEL"), QStringLiteral("AR_ARTIKELNUMMER"), QStringLiteral("A1"),
                   [](DataSet& ds) { GB_INITARTIKEL(ds); }, ar);
}

TEST_P(RecordDefaultsDb, AddressesGetTheirStartingValues)
{
    const RecordDefaultsContext ctx = holland();
    // KD_LAENDERSCHLUESSEL takes "NL" from the context, but KD_LKZ stays "D" and KD_LCODE "0049".
    // KD_ORT must be an empty string while KD_NAME1 must be null, a difference that expectFields
    // keeps apart.
    checkNewRecord(QStringLiteral("KUNDEN"), QStringLiteral("KD_NUMMER"), 10000,
                   [&](DataSet& ds) { GB_INITKUNDEN(ds, ctx); },
                   {{"KD_ORT", ""}, {"KD_EG_PERSONENKENNUNG", 0}, {"KD_LKZ", "D"}, {"KD_LAENDERSCHLUESSEL", "NL"},
                    {"KD_ENTSORGUNG", 0}, {"KD_RABATT", 0}, {"KD_PROVISION", 0}, {"KD_VERGUETUNG", 0},
                    {"KD_WAEHRUNG", 1}, {"KD_SAMMELRECHNUNG", 0}, {"KD_PREISLISTE", 1}, {"KD_BESTEUERUNG", 1},
                    {"KD_ADRGR", 0}, {"KD_LCODE", "0049"}, {"KD_FAXVERSAND", false}, {"KD_ADRART", true},
                    {"KD_PFANDRECHNUNG", false}, {"KD_SAMMELREDRUCK", false}, {"KD_PFAND", false},
                    {"KD_SPERRE", false}, {"KD_DTAUSKZ", false}, {"KD_EDIOK", false}, {"KD_NURSALDO", false},
                    {"KD_MAHN", false}, {"KD_VERSANDART", 0}, {"KD_ZB", 0}, {"KD_BUTTON", "0000000000"},
                    {"KD_STEUERART", "N"}, {"KD_NAME1", QVariant()}});
    // Suppliers follow the same split: only LI_LAENDERSCHLUESSEL shows the context's country,
    // while LI_LAENDERKZ and LI_LKZ are both "D".
    checkNewRecord(QStringLiteral("LIEFER"), QStringLiteral("LI_NUMMER"), 70000,
                   [&](DataSet& ds) { GB_INITLIEFER(ds, ctx); },
                   {{"LI_LAENDERSCHLUESSEL", "NL"}, {"LI_LAENDERKZ", "D"}, {"LI_WAEHRUNG", 1},
                    {"LI_BESTEUERUNG", 1}, {"LI_LKZ", "D"}, {"LI_ENTSORGUNG", 0}, {"LI_RABATT", 0},
                    {"LI_PROVISION", 0}, {"LI_VERGUETUNG", 0}, {"LI_ADRGR", 0}, {"LI_ZB", 0}, {"LI_VERSANDART", 0},
                    {"LI_PFAND", false}, {"LI_DTAUSKZ", false}, {"LI_EDIOK", false}, {"LI_ADRART", true},
                    {"LI_MAHN", false}, {"LI_BUTTON", "0000000000"}, {"LI_STEUERART", "N"}});
}

// The parameter row as the master-data module creates it in an empty table.
TEST_P(RecordDefaultsDb, NewParameterRowHoldsTheOptionStringsCharacterByCharacter)
{
    kh::test::TestUmgebung env(db());
    TDMSTAMM stamm(env);
    // Opening is all it takes: the test never appends, so the row counted below comes from what
    // TDMSTAMM does when it opens the empty table.
    stamm.Tb_Parameter.Open();
    stamm.Tb_Parameter.Close();

    kh::db::Table p(db(), QStringLiteral("PARAMETER"));
    p.Open();
    ASSERT_EQ(p.RecordCount(), 1);
    // The sets hold option numbers counted from 1, not string positions. An option that is not
    // listed is expected to be off.
    const struct { const char* column; std::set<int> on; } options[] = {
        {"PA_EK", {1, 2, 3, 4, 5, 6, 8, 10, 17, 23}},
        {"PA_VK", {3, 4, 5, 9, 11, 21, 27, 28, 33, 45, 46}},
        {"PA_ST", {1, 4, 11, 14}},
    };
    for (const auto& o : options) {
        const QString s = p.FieldByName(QString::fromLatin1(o.column)).asString();
        // The length must be fatal, because the loop below indexes up to position 99 and a shorter
        // string would be read past its end.
        ASSERT_EQ(s.size(), 100) << o.column;
        // Option n sits at index n - 1. For PA_ST option 11 is in the set, so index 10 must be
        // '1'; option 12 is not, so index 11 must be '0'.
        for (int n = 1; n <= 100; ++n)
            EXPECT_EQ(s.at(n - 1), o.on.count(n) ? u'1' : u'0') << o.column << " option " << n;
    }
    // This row is built without a RecordDefaultsContext, so its dates follow the real clock. In
    // 2024 the business year would run from 1 January to 31 December 2024, and PA_ABGBIS would be
    // 31 December 2023.
    const int year = QDate::currentDate().year();
    expectFields(p,
                 {{"PA_FIRMENNAME1", "<< Musterfirma >>"}, {"PA_FIRMENSTRASSE", "<< Musterstrasse >>"},
                  {"PA_FIRMENORT", "<< MusterOrt >>"}, {"PA_TELEFON", ""}, {"PA_SPRACHE", 1}, {"PA_SP_PF_LA", 4},
                  {"PA_SP_PF_VS", 4}, {"PA_SP_PF_BS", 4}, {"PA_GELDKONTO", "1000"}, {"PA_URSPRUNGSLAND", "DE"},
                  {"PA_FAKTOR1", 5}, {"PA_FAKTOR10", 50}, {"PA_AUFSCHLAG1", 0}, {"PA_AUFSCHLAG10", 0},
                  {"PA_GJAHRVON", QDate(year, 1, 1)}, {"PA_GJAHRBIS", QDate(year, 12, 31)},
                  {"PA_ABGBIS", QDate(year - 1, 12, 31)}},
                 "parameter");
    // The system password starts as the installation's default, kept as a hash.
    const QString sysPass = p.FieldByName(QStringLiteral("PA_SYSPASS")).asString();
    EXPECT_TRUE(isPasswordHash(sysPass));
    EXPECT_EQ(checkPassword(sysPass, QStringLiteral("pelit")), PasswordCheck::Match);
    // The global copies were taken and the display row exists.
    EXPECT_EQ(env.werte.stOptionen, p.FieldByName(QStringLiteral("PA_ST")).asString());
    // Comparing with 800 covers both the row and its content, as a query that finds nothing cannot
    // yield that number.
    EXPECT_EQ(db().selectValue(QStringLiteral(
                  "SELECT KH_I1 FROM KHBASIS WHERE KH_ART='FI' AND KH_IND1='2' AND KH_IND2='INFO'")).toInt(), 800);
}

// The TEST_P cases above run only through this instantiation; the plain TEST cases below do not
// need it.
KH_INSTANTIATE_DB_TEST(RecordDefaultsDb);

// ---- document records (their tables belong to the document modules) ------------------

TEST(RecordDefaults, DocumentLineTakesCountryStockSignAndKind)
{
    // The in-memory table has only the fields added here, and they must all be added before Open.
    // When GB_INITBELEGPOS starts to fill another field, that field has to be added to these lists
    // as well, or the routine fails on the missing name.
    kh::db::MemTable bp;
    for (const char* f : {"BP_ART", "BP_KULTURCODE", "BP_VERSLAND", "BP_ULAND", "BP_POSART", "BP_STEUERART",
                          "BP_BEZEICHNUNG", "BP_KENNZEICHEN", "BP_BELEGART", "BP_EANCODE", "BP_KART", "BP_KTR"})
        bp.addField(QString::fromLatin1(f), kh::db::FieldType::String, 20);
    for (const char* f : {"BP_LAGER", "BP_ADRART", "BP_PFART", "BP_EZOK"})
        bp.addField(QString::fromLatin1(f), kh::db::FieldType::Boolean);
    for (const char* f : {"BP_WGR", "BP_KART_ANZAHL", "BP_ST_KG", "BP_PREISART", "BP_LAGERART", "BP_MASSE", "BP_KJEP",
                          "BP_FRACHTGR", "BP_SS", "BP_STSATZ", "BP_PFANDNR", "BP_LAGFAKT", "BP_KST"})
        bp.addField(QString::fromLatin1(f), kh::db::FieldType::Integer);
    for (const char* f : {"BP_MENGE", "BP_EKPREIS", "BP_EINZELPREIS", "BP_WARENWERT", "BP_LMENGE", "BP_LPREIS",
                          "BP_LWERT", "BP_RABATT", "BP_ENTSORGUNG", "BP_VERGUETUNG", "BP_PROVISION", "BP_KALIBER",
                          "BP_GEWICHT", "BP_SOCKELHALLE", "BP_PFANDPREIS", "BP_NETTO", "BP_KOLLIPREIS"})
        bp.addField(QString::fromLatin1(f), kh::db::FieldType::Currency);
    bp.Open();

    RecordDefaultsContext ctx = holland();
    // Captured by reference in the callback, so the list must live as long as ctx is in use. It
    // records each call together with the keys that the callback saw.
    QStringList seen;
    // The stock sign comes from the line's keys as they stand when the defaults run.
    ctx.lagerFaktor = [&seen](DataSet& line) {
        seen << line.FieldByName(QStringLiteral("BP_KENNZEICHEN")).asString() + line.FieldByName(QStringLiteral("BP_BELEGART")).asString();
        // Only "V" gives -1, so the -1 expected in BP_LAGFAKT shows that the result of the
        // callback reached the field.
        return line.FieldByName(QStringLiteral("BP_KENNZEICHEN")).asString() == u"V" ? -1 : 1;
    };
    bp.Append();
    // Both keys must be set before the routine runs. The other way round the callback would see
    // empty keys, return 1 and record an empty text instead of "VL".
    bp.FieldByName(QStringLiteral("BP_KENNZEICHEN")).setValue(QStringLiteral("V"));
    bp.FieldByName(QStringLiteral("BP_BELEGART")).setValue(QStringLiteral("L"));
    GB_INITBELEGPOS(bp, ctx);
    // Comparing the whole list also checks the number of calls: a second call for the same line
    // would add another entry and fail.
    EXPECT_EQ(seen, QStringList{QStringLiteral("VL")});
    expectFields(bp, {{"BP_LAGER", true}, {"BP_LAGFAKT", -1}, {"BP_VERSLAND", "NL"}, {"BP_ULAND", "NL"},
                      {"BP_ST_KG", 1}, {"BP_MENGE", 0}, {"BP_ART", ""}, {"BP_STEUERART", "N"}, {"BP_PFART", false}},
                 "line");
    // Completes the goods line, so that the next Append starts a new record with no keys and no
    // values carried over by the test.
    bp.Post();

    // A text line loses every number but keeps its text and its keys.
    bp.Append();
    // The kind of line must be known before the defaults run, since it decides BP_LAGER: the line
    // above without a kind got true, this one with "T" gets false.
    bp.FieldByName(QStringLiteral("BP_POSART")).setValue(QStringLiteral("T"));
    GB_INITBELEGPOS(bp, ctx);
    EXPECT_FALSE(bp.FieldByName(QStringLiteral("BP_LAGER")).asBoolean());
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(QStringLiteral("Gruss"));
    // Set to 3 after the defaults have run, so that an untouched field can be told from a reset
    // one. The 3 expected below shows that GB_INITBELEGPOSNULL leaves BP_LWERT alone.
    bp.FieldByName(QStringLiteral("BP_LWERT")).setValue(QVariant::fromValue(Currency::fromInt(3)));
    GB_INITBELEGPOSNULL(bp);
    // BP_KENNZEICHEN was never set on this record and is therefore null. BP_PREISART, BP_LAGERART
    // and BP_LAGER are not nulled either: they must hold 0, 0 and false.
    expectFields(bp, {{"BP_BEZEICHNUNG", "Gruss"}, {"BP_KENNZEICHEN", QVariant()}, {"BP_MENGE", QVariant()},
                      {"BP_EINZELPREIS", QVariant()}, {"BP_NETTO", QVariant()}, {"BP_LAGFAKT", QVariant()},
                      {"BP_VERSLAND", QVariant()}, {"BP_PFANDNR", QVariant()}, {"BP_STEUERART", QVariant()},
                      {"BP_PREISART", 0}, {"BP_LAGERART", 0}, {"BP_LAGER", false}, {"BP_LWERT", 3}},
                 "text line");
}

TEST(RecordDefaults, HeaderPaymentLotAndSupplementStartingValues)
{
    const RecordDefaultsContext ctx = holland();
    kh::db::MemTable be;
    // As with the document line, these lists have to cover each field that GB_INITBELEG fills,
    // grouped here by field type.
    for (const char* f : {"BE_WAEHRBEZ", "BE_STEUERART"})
        be.addField(QString::fromLatin1(f), kh::db::FieldType::String, 5);
    for (const char* f : {"BE_AUSGEDRUCKT", "BE_ZAHLUNG", "BE_ERLEDIGT", "BE_GDI", "BE_STORNO", "BE_WAEHREURO",
                          "BE_EDIOK", "BE_LAGER"})
        be.addField(QString::fromLatin1(f), kh::db::FieldType::Boolean);
    for (const char* f : {"BE_DATUM", "BE_LIEFDAT"})
        be.addField(QString::fromLatin1(f), kh::db::FieldType::Date);
    be.addField(QStringLiteral("BE_ERFDAT"), kh::db::FieldType::DateTime);
    for (const char* f : {"BE_WAEHRKZ", "BE_WAEHRNK"})
        be.addField(QString::fromLatin1(f), kh::db::FieldType::Integer);
    be.addField(QStringLiteral("BE_WAEHRFAKT"), kh::db::FieldType::Float);
    for (const char* f : {"BE_ENTSORGUNG", "BE_VERGUETUNG", "BE_RABATT", "BE_PROVISION", "BE_ZAHLBETRAG",
                          "BE_SKBETRAG", "BE_OP", "BE_OPHAUS", "BE_NETTO", "BE_NETTO0", "BE_NETTO1", "BE_NETTO2",
                          "BE_NETTO3", "BE_NETTO4", "BE_BRUTTO", "BE_STSATZ1", "BE_STSATZ2", "BE_STSATZ3",
                          "BE_STSATZ4"})
        be.addField(QString::fromLatin1(f), kh::db::FieldType::Currency);
    be.Open();
    be.Append();
    GB_INITBELEG(be, ctx);
    // The currency symbol and both dates come from the context. For the numbered columns only the
    // last one, BE_NETTO4 and BE_STSATZ4, stands for its series.
    expectFields(be, {{"BE_WAEHRKZ", 1}, {"BE_WAEHRFAKT", 1}, {"BE_WAEHRBEZ", "EUR"}, {"BE_WAEHRNK", 2},
                      {"BE_WAEHREURO", true}, {"BE_DATUM", QDate(2024, 3, 15)}, {"BE_LIEFDAT", QDate(2024, 3, 15)},
                      {"BE_NETTO4", 0}, {"BE_STSATZ4", 0}, {"BE_STEUERART", "N"}, {"BE_LAGER", true},
                      {"BE_STORNO", false}},
                 "header");
    // Compared apart from the list because expectFields has no case for QDateTime and would fall
    // back to comparing texts.
    EXPECT_EQ(be.FieldByName(QStringLiteral("BE_ERFDAT")).asDateTime(), ctx.jetzt);

    kh::db::MemTable za;
    for (const char* f : {"ZA_ART", "ZA_TYP", "ZA_GELDKONTO", "ZA_ZAHLART", "ZA_USER"})
        za.addField(QString::fromLatin1(f), kh::db::FieldType::String, 10);
    for (const char* f : {"ZA_GEBUCHT", "ZA_KASSE", "ZA_DTAUSOK", "ZA_DTAUSKZ", "ZA_SKONTO", "ZA_EXPORT"})
        za.addField(QString::fromLatin1(f), kh::db::FieldType::Boolean);
    za.addField(QStringLiteral("ZA_DATUM"), kh::db::FieldType::Date);
    for (const char* f : {"ZA_ZAHLNR", "ZA_HBANKNR"})
        za.addField(QString::fromLatin1(f), kh::db::FieldType::Integer);
    for (const char* f : {"ZA_ZAHLBETRAG", "ZA_GEGEBEN", "ZA_SKBETRAG"})
        za.addField(QString::fromLatin1(f), kh::db::FieldType::Currency);
    za.Open();
    za.Append();
    // The kind of payment is an argument and not part of the context: "L" must arrive in ZA_ART,
    // while "1200" and "MEIER" are taken from ctx.
    GB_INITZAHLUNG(za, QStringLiteral("L"), ctx);
    expectFields(za, {{"ZA_ART", "L"}, {"ZA_TYP", "R"}, {"ZA_DATUM", QDate(2024, 3, 15)}, {"ZA_GELDKONTO", "1200"},
                      {"ZA_ZAHLART", "B"}, {"ZA_ZAHLNR", 0}, {"ZA_HBANKNR", 1}, {"ZA_USER", "MEIER"},
                      {"ZA_ZAHLBETRAG", 0}, {"ZA_KASSE", false}},
                 "payment");

    kh::db::MemTable bez;
    // The columns are built from the same group list that the program offers, for example
    // BEZ_AZ11, BEZ_CF11 and so on for group 11. The numbers have gaps: there are 18 groups, yet
    // numbers go up to at least 43.
    for (int g : belegZusatzGruppen()) {
        bez.addField(QStringLiteral("BEZ_AZ%1").arg(g), kh::db::FieldType::String, 2);
        bez.addField(QStringLiteral("BEZ_CF%1").arg(g), kh::db::FieldType::Boolean);
        bez.addField(QStringLiteral("BEZ_F%1").arg(g), kh::db::FieldType::Currency);
        bez.addField(QStringLiteral("BEZ_CW%1").arg(g), kh::db::FieldType::Boolean);
        bez.addField(QStringLiteral("BEZ_W%1").arg(g), kh::db::FieldType::Currency);
    }
    bez.Open();
    bez.Append();
    GB_INITBELEGZUSATZ(bez);
    // Because the columns above are derived from the list, a group dropped from it would also
    // vanish from the table; the fixed count makes that visible.
    EXPECT_EQ(belegZusatzGruppen().size(), 18);
    // One sample for each of the five column kinds, each taken from a different group.
    expectFields(bez, {{"BEZ_AZ11", "0"}, {"BEZ_CF25", false}, {"BEZ_F35", 0}, {"BEZ_CW41", false}, {"BEZ_W43", 0}},
                 "supplement");
}

TEST(RecordDefaults, ErrorsCarryTheRoutinesTags)
{
    // The only field is one that no routine asks for, so each routine called below fails on its
    // own field names and its error handling can be observed.
    kh::db::MemTable t;
    t.addField(QStringLiteral("X"), kh::db::FieldType::String, 1);
    t.Open();
    t.Append();
    const RecordDefaultsContext ctx;
    // Returns an empty string when nothing was thrown. That makes an EXPECT_TRUE on a tag fail as
    // it should, but an EXPECT_FALSE would pass on it, so a negative check needs a positive one
    // beside it to prove that an error came at all.
    const auto messageOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return errorMessage(e);
        }
        return QString();
    };
    // Two of the tags have no blank after them.
    EXPECT_TRUE(messageOf([&] { GB_INITHAUPTARTIKEL(t, ctx); }).startsWith(QStringLiteral("GB-(19) ")));
    EXPECT_TRUE(messageOf([&] { GB_INITKUNDEN(t, ctx); }).startsWith(QStringLiteral("GB-(20)")));
    // Together with the line before, this pins the exact form: the tag must be there, and the
    // character after the bracket must not be a blank.
    EXPECT_FALSE(messageOf([&] { GB_INITKUNDEN(t, ctx); }).startsWith(QStringLiteral("GB-(20) ")));
    EXPECT_TRUE(messageOf([&] { GB_INITPARTIE(t); }).startsWith(QStringLiteral("GB-(26) ")));
    // The header routine passes errors on untagged.
    EXPECT_FALSE(messageOf([&] { GB_INITBELEG(t, ctx); }).startsWith(QStringLiteral("GB-")));
}

} // namespace
