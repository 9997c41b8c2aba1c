// The procedure wrappers: which parameter each passes by name from the line or
// the arguments, which output lands in which argument, and how errors leave.
// The procedures are replaced by recorders that keep what they were given.
#include "documents/TDMPROCS.h"
#include "documents/DocumentProcedures.h"
#include "documents/tests/ProcedureFixture.h"

#include "core/app/ErrorTags.h"
#include "core/app/ProcedureCatalog.h"
#include "core/db/DbError.h"
#include "core/db/Table.h"

#include <gtest/gtest.h>

#include <QDate>

#include <functional>

namespace {

using kh::db::ProcedureContext;
using kh::db::ProcedureRegistry;

// Every parameter name a wrapper may pass.
const QStringList& knownNames()
{
    // record() asks the context for each of these names, one by one. A parameter that is not
    // listed would not be recorded and could not be compared, so a wrapper with a new parameter
    // needs its name added here.
    static const QStringList names{"ITYP",  "IART",  "IARTIKEL", "IKOLLI",  "IMENGE",  "IMASSE",  "IPREIS",
                                   "IEKPREIS", "IKOLLIPREIS", "IWERT", "IDATUM", "TYP", "ART", "PFAND",
                                   "MENGE", "IPARTIE", "ISTKG", "ARTART", "ADRESSE", "ARTIKEL", "DATUM",
                                   "KOLLI", "PREIS", "WERT", "BELEGNR", "START", "SCHRITT", "SRE",
                                   "IBELEG", "IAKTION", "IUSER", "ITEXT", "IPL", "IADRESSE"};
    return names;
}

const QStringList& wrappedProcedures()
{
    // SetUp replaces exactly these procedures and TearDown removes them again, both from this one
    // list, so that no recorder stays registered.
    static const QStringList names{"SET_ARTIKELBESTAND", "SET_PFANDBESTAND", "SET_PARTIEBESTAND",
                                   "SET_ADRARTBESTAND",  "SET_UPDATEBESTAND", "SET_POSNR",
                                   "SET_EKPREISINHA",    "SET_PROTOKOLL",     "GET_VKPREIS",
                                   "GET_STPREIS",        "GET_EKPREIS",       "GET_PFANDPREIS"};
    return names;
}

// Replaces the procedures in the global registry by recorders, calls the wrappers and compares
// what arrived. A call runs from the wrapper through the registry into record(), which notes the
// name and the inputs in calls and then either throws the text in failWith or returns fixed
// answers. The wrappers take part of their values from the BELEGPOS row behind line and the rest
// from their arguments. The registry is shared by the whole process, so TearDown has to put the
// real procedures back.
class Wrappers : public kh::test::ProcedureDbTest
{
protected:
    void SetUp() override
    {
        ProcedureDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The recorders capture this, so they may stay registered only while the fixture lives.
        // The input names are read from the existing entry as an argument of add, before add puts
        // the recorder in its place.
        ProcedureRegistry& registry = ProcedureRegistry::global();
        for (const QString& name : wrappedProcedures()) {
            // The recorder keeps the input order, so "EXECUTE PROCEDURE" texts
            // map their arguments as they would onto the real procedure.
            registry.add(name, [this, name](ProcedureContext& ctx) { record(name, ctx); }, registry.inputNames(name));
        }
        // Colli 4, quantity 40, value 100, the three prices and lot 77 all differ, so a wrapper
        // that takes the wrong column is caught.
        insert("BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "L"}, {"BP_BELEGNUMMER", 3},
                            {"BP_HAUPTARTIKEL", "4711"}, {"BP_POSART", "A"}, {"BP_ADRESSNR", 10001},
                            {"BP_DATUM", QDate(2024, 3, 15)}, {"BP_LPREIS", 2.5}, {"BP_EKPREIS", 1.75},
                            {"BP_KOLLIPREIS", 12.5}, {"BP_KART_ANZAHL", 4}, {"BP_LMENGE", 40}, {"BP_LWERT", 100},
                            {"BP_PARTIE", 77}});
        // The table stands on the only row, which is the line that the wrappers get.
        line = &open("BELEGPOS");
        procs = std::make_unique<kh::TDMPROCS>(db());
    }
    void TearDown() override
    {
        // The order matters: first the wrappers go, then the recorders, then the real procedures
        // are registered, all before the base class takes the database down.
        procs.reset();
        ProcedureRegistry& registry = ProcedureRegistry::global();
        for (const QString& name : wrappedProcedures())
            registry.remove(name);
        kh::registerDatabaseProcedures(registry);
        kh::registerDocumentProcedures(registry);
        ProcedureDbTest::TearDown();
    }

    void record(const QString& name, ProcedureContext& ctx)
    {
        QVariantMap in;
        // Only parameters that were really passed enter the map. This is what lets a test demand
        // that nothing more than the expected names was given.
        for (const QString& n : knownNames())
            if (ctx.hasIn(n))
                in.insert(n, ctx.in(n));
        // Noted before the possible exception, so a failing call is counted too. An empty list
        // therefore means that no procedure was reached.
        calls.append({name, in});
        if (failWith)
            throw kh::db::DbError(kh::db::ErrorCode::None, QString::fromUtf8(failWith));
        // Distinct answers, so that a swapped output shows.
        const QStringList out{"OPREIS", "ORAB", "OPROV", "OENTS", "OVERG", "OARTIKEL", "OEAN"};
        const QVariantList values{1.25, 2.0, 3.0, 4.0, 5.0, QStringLiteral("KD-1"), QStringLiteral("400")};
        for (int i = 0; i < out.size(); ++i)
            ctx.setOut(out[i], values[i]);
        // The same answers go out a second time as a result row, so they are there whether a
        // wrapper reads output parameters or selects from the procedure.
        ctx.setResultColumns(out);
        ctx.addResultRow(values);
    }

    std::unique_ptr<kh::TDMPROCS> procs;
    kh::db::Table* line = nullptr;
    QList<QPair<QString, QVariantMap>> calls;
    // Null means that the calls succeed. Any text makes each recorded procedure fail with it.
    const char* failWith = nullptr;
};

// The result of parse is dereferenced directly, so the text must be a valid number.
kh::Currency money(const char* text) { return *kh::Currency::parse(QString::fromLatin1(text)); }

// One wrapper call with the procedure it must reach and the inputs that must arrive there. The
// text in what names the case in a failure message.
struct WrapperCase
{
    const char* what;
    std::function<void(kh::TDMPROCS&, kh::db::DataSet&)> call;
    const char* procedure;
    QVariantMap expected;   // every parameter passed, nothing more
};

void expectInputs(const QVariantMap& got, const QVariantMap& expected)
{
    // The keys of a QVariantMap are sorted, so this compares the set of names, whatever the order
    // of passing. A missing name fails here, and so does an additional one.
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant v = got.value(it.key());
        SCOPED_TRACE(it.key().toStdString());
        // The type of the expected value decides how to compare, since a wrapper may pass a number
        // as text or as Currency. The deposit number, for example, is expected as the integer 4711
        // while the line holds it as a string.
        switch (it.value().typeId()) {
        case QMetaType::Double:
            EXPECT_NEAR(kh::db::convertToFieldType(v, kh::db::FieldType::Float).toDouble(), it.value().toDouble(), 1e-9);
            break;
        case QMetaType::QDate:
            EXPECT_EQ(kh::db::convertToFieldType(v, kh::db::FieldType::Date).toDate(), it.value().toDate());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            EXPECT_EQ(kh::db::convertToFieldType(v, kh::db::FieldType::Integer).toLongLong(), it.value().toLongLong());
            break;
        default:
            // Only the received text is trimmed, because it may come padded from a character
            // column.
            EXPECT_EQ(v.toString().trimmed(), it.value().toString());
        }
    }
}

TEST_P(Wrappers, PassTheirParametersByName)
{
    const QDate datum(2024, 3, 15);
    // The expected maps show which values come from the line. For the address article, quantity 38
    // and value 95 are arguments, while price 2.5 and colli 4 are read from the line, which itself
    // holds 40 and 100. The takeover has no such arguments and passes the 40 and 100 of the line.
    const std::vector<WrapperCase> cases{
        {"stock article", [](kh::TDMPROCS& p, kh::db::DataSet& l) { p.SP_SETARTIKELBESTAND(l, 4, 40, 6, kh::Currency::fromInt(100)); },
         "SET_ARTIKELBESTAND",
         {{"ITYP", "V"}, {"IART", "L"}, {"IARTIKEL", "4711"}, {"IKOLLI", 4.0}, {"IMENGE", 40.0}, {"IMASSE", 6.0},
          {"IWERT", 100.0}, {"IPREIS", 2.5}, {"IEKPREIS", 1.75}, {"IKOLLIPREIS", 12.5}, {"IDATUM", datum}}},
        {"deposit stock", [](kh::TDMPROCS& p, kh::db::DataSet& l) { p.SP_SETPFANDBESTAND(l, -3); },
         "SET_PFANDBESTAND", {{"TYP", "V"}, {"ART", "L"}, {"PFAND", 4711}, {"MENGE", -3.0}}},
        {"lot", [](kh::TDMPROCS& p, kh::db::DataSet& l) { p.SP_SETPARTIEBESTAND(l, 4, 40, money("2.5"), kh::Currency::fromInt(100), 10); },
         "SET_PARTIEBESTAND",
         {{"ITYP", "V"}, {"IART", "L"}, {"IPARTIE", 77}, {"IKOLLI", 4.0}, {"IMENGE", 40.0}, {"IPREIS", 2.5},
          {"IWERT", 100.0}, {"ISTKG", 10.0}}},
        {"address article", [](kh::TDMPROCS& p, kh::db::DataSet& l) { p.SP_SETADRARTBESTAND(l, 38, kh::Currency::fromInt(95)); },
         "SET_ADRARTBESTAND",
         {{"TYP", "V"}, {"ART", "L"}, {"ARTART", "A"}, {"ARTIKEL", "4711"}, {"ADRESSE", 10001}, {"DATUM", datum},
          {"PREIS", 2.5}, {"KOLLI", 4.0}, {"MENGE", 38.0}, {"WERT", 95.0}}},
        {"takeover", [](kh::TDMPROCS& p, kh::db::DataSet& l) { p.SP_SETUPDATEBESTAND(l); }, "SET_UPDATEBESTAND",
         {{"TYP", "V"}, {"ART", "L"}, {"ARTART", "A"}, {"ARTIKEL", "4711"}, {"ADRESSE", 10001}, {"DATUM", datum},
          {"PREIS", 2.5}, {"KOLLI", 4.0}, {"MENGE", 40.0}, {"WERT", 100.0}}},
        {"renumbering always starts at 5 in steps of 5",
         [](kh::TDMPROCS& p, kh::db::DataSet&) { p.SP_NEUNUMMERIERN("E", "R", 815, 1); }, "SET_POSNR",
         {{"TYP", "E"}, {"ART", "R"}, {"BELEGNR", 815}, {"START", 5}, {"SCHRITT", 5}, {"SRE", 1}}},
        {"purchase price into the main article",
         [](kh::TDMPROCS& p, kh::db::DataSet&) { p.SP_EKPREISINHA("4711", "1", money("1.99")); }, "SET_EKPREISINHA",
         {{"ARTIKEL", "4711"}, {"ART", "1"}, {"PREIS", 1.99}}},
        {"protocol: user and action cut to 10, text to 100",
         [](kh::TDMPROCS& p, kh::db::DataSet&) {
             // Each text is longer than its limit: 16 and 11 characters against 10, and 120
             // against 100.
             p.SP_SETPROTOKOLL("Sachbearbeiterin", "NULLBELEG-X", 42, QString(120, u'x'));
         },
         "SET_PROTOKOLL",
         {{"IUSER", "Sachbearbe"}, {"IAKTION", "NULLBELEG-"}, {"IBELEG", 42}, {"ITEXT", QString(100, u'x')}}},
        {"sales price", [datum](kh::TDMPROCS& p, kh::db::DataSet&) {
             // The outputs are needed only for the call. Where they land is checked in the next
             // test.
             kh::Currency a, b;
             double c, d, e, f;
             QString g, h;
             p.SP_VKPREISFINDUNG("4711", 10001, 3, datum, a, b, c, d, e, f, g, h);
         },
         "GET_VKPREIS", {{"IARTIKEL", "4711"}, {"IADRESSE", 10001}, {"IPL", 3}, {"IDATUM", datum}}},
        {"graduated price", [](kh::TDMPROCS& p, kh::db::DataSet&) {
             kh::Currency a;
             p.SP_STAFFELPREIS(10001, "4711", 12.5, a);
         },
         "GET_STPREIS", {{"IADRESSE", 10001}, {"IARTIKEL", "4711"}, {"IMENGE", 12.5}}},
        {"purchase price by its statement text", [](kh::TDMPROCS& p, kh::db::DataSet&) {
             // Statement text passes its values by position. They get their names from the input
             // order that SetUp kept for the recorder, so a changed order in the statement shows
             // up as swapped values.
             kh::Currency a;
             double b, c, d, e;
             p.SP_EKPREISFINDUNG("4711", 20001, a, b, c, d, e);
         },
         "GET_EKPREIS", {{"IARTIKEL", "4711"}, {"IADRESSE", 20001}}},
        {"deposit price by its statement text", [datum](kh::TDMPROCS& p, kh::db::DataSet&) {
             kh::Currency a;
             p.SP_PFPREISFINDUNG("V", "5", 10001, datum, a);
         },
         "GET_PFANDPREIS", {{"IART", "V"}, {"IARTIKEL", "5"}, {"IADRESSE", 10001}, {"IDATUM", datum}}},
    };
    for (const WrapperCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the size of 1 below proves a single procedure call for
        // this wrapper.
        calls.clear();
        c.call(*procs, *line);
        // Has to be an ASSERT, since the next lines read the first entry.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].first, QString::fromLatin1(c.procedure));
        expectInputs(calls[0].second, c.expected);
    }
}

TEST_P(Wrappers, PriceOutputsLandInTheirArguments)
{
    kh::Currency preis, preis2;
    double rabatt = 0, verguetung = 0, entsorgung = 0, provision = 0;
    QString artikel, ean;
    procs->SP_VKPREISFINDUNG("4711", 10001, 3, QDate(2024, 3, 15), preis, preis2, rabatt, verguetung, entsorgung,
                             provision, artikel, ean);
    EXPECT_EQ(preis, money("1.25"));
    // The recorder returns one price, 1.25 in OPREIS, and the wrapper has to put it into both
    // price arguments.
    EXPECT_EQ(preis2, money("1.25"));
    // Listed in the order of the answers ORAB, OPROV, OENTS and OVERG, which is not the order of
    // the arguments: there the reimbursement comes second and the commission last.
    EXPECT_EQ((std::vector<double>{rabatt, provision, entsorgung, verguetung}), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(artikel, QStringLiteral("KD-1"));
    EXPECT_EQ(ean, QStringLiteral("400"));
    EXPECT_FALSE(procs->SP_GETVKPREIS.Active());

    kh::Currency ekPreis;
    double ek[4] = {};
    // The purchase wrapper orders its outputs differently from the sales wrapper, with disposal
    // before commission and reimbursement last. With the answers 2, 3, 4 and 5 this gives 2, 4, 3,
    // 5.
    procs->SP_EKPREISFINDUNG("4711", 20001, ekPreis, ek[0], ek[1], ek[2], ek[3]);
    // discount, disposal, commission, reimbursement
    EXPECT_EQ(ekPreis, money("1.25"));
    EXPECT_EQ((std::vector<double>(ek, ek + 4)), (std::vector<double>{2, 4, 3, 5}));
    EXPECT_FALSE(procs->Qy_Preis.Active());

    kh::Currency st, pf;
    procs->SP_STAFFELPREIS(10001, "4711", 10, st);
    procs->SP_PFPREISFINDUNG("E", "5", 20001, QDate(2024, 3, 15), pf);
    EXPECT_EQ(st, money("1.25"));
    EXPECT_EQ(pf, money("1.25"));
}

TEST_P(Wrappers, DepositStockNeedsAWholeDepositNumber)
{
    line->Edit();
    // BP_HAUPTARTIKEL is a text, but the deposit procedure wants a number. KISTE cannot be
    // converted, and the error must come before the procedure is called.
    line->FieldByName("BP_HAUPTARTIKEL").setValue("KISTE");
    line->Post();
    try {
        procs->SP_SETPFANDBESTAND(*line, 1);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(kh::errorMessage(e), QStringLiteral("'KISTE' ist kein gültiger Integerwert"));
    }
    EXPECT_TRUE(calls.isEmpty());
}

TEST_P(Wrappers, PriceFindingErrorsCarryTheirTagAndLeaveTheComponentClosed)
{
    failWith = "Preis kaputt";
    // Turns the outcome into a text that can be compared. A call that does not throw gives its own
    // text and so fails the comparison.
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return kh::errorMessage(e);
        }
        return QStringLiteral("no error");
    };
    kh::Currency a, b;
    double c = 0, d = 0, e = 0, f = 0;
    QString g, h;
    EXPECT_EQ(message([&] { procs->SP_VKPREISFINDUNG("4711", 1, 1, QDate(), a, b, c, d, e, f, g, h); }),
              QStringLiteral("DMPROC-(10) Preis kaputt"));
    // The component must be closed after an error too, not only after a successful read.
    EXPECT_FALSE(procs->SP_GETVKPREIS.Active());
    EXPECT_EQ(message([&] { procs->SP_STAFFELPREIS(1, "4711", 1, a); }), QStringLiteral("DMPROC-(11) Preis kaputt"));
    EXPECT_FALSE(procs->SP_GETSTPREIS.Active());
    EXPECT_EQ(message([&] { procs->SP_PFPREISFINDUNG("V", "5", 1, QDate(), a); }),
              QStringLiteral("DMPROC-(11) Preis kaputt"));
    // The purchase price finding and the bookings let the error through as it is.
    EXPECT_EQ(message([&] { procs->SP_EKPREISFINDUNG("4711", 1, a, c, d, e, f); }), QStringLiteral("Preis kaputt"));
    EXPECT_FALSE(procs->Qy_Preis.Active());
    EXPECT_EQ(message([&] { procs->SP_SETARTIKELBESTAND(*line, 1, 1, 1, kh::Currency::fromInt(1)); }), QStringLiteral("Preis kaputt"));
}

KH_INSTANTIATE_DB_TEST(Wrappers);

// With the real procedures: the wrapper's call renumbers the document.
class WrappersOnRealProcedures : public kh::test::ProcedureDbTest
{
};

TEST_P(WrappersOnRealProcedures, RenumberingAndPriceFindingReachTheProcedures)
{
    for (int posnr : {30, 10, 20})
        insert("BELEGPOS", {{"BP_KENNZEICHEN", "V"}, {"BP_BELEGART", "R"}, {"BP_BELEGNUMMER", 9}, {"BP_POSNR", posnr}});
    // No price for a single customer or supplier is inserted here, so both searches have to end at
    // the article. Price list 2 leads to HA_PREIS2 with 3.5, and the purchase price comes from
    // HA_EKPREIS.
    insert("HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "4711"}, {"HA_PREIS2", 3.5}, {"HA_EKPREIS", 1.5}});
    kh::TDMPROCS procs(db());
    procs.SP_NEUNUMMERIERN("V", "R", 9, 0);
    QList<qint64> numbers;
    kh::db::Rows rows = db().select(QStringLiteral("SELECT BP_POSNR FROM BELEGPOS ORDER BY BP_LFDNUMMER"));
    while (rows.next())
        numbers << rows.value(0).toLongLong();
    // The new numbers follow the old order of positions, 10, 20, 30 becoming 5, 10, 15. Read in
    // the order of insertion, 30, 10, 20, that is 15, 5, 10.
    EXPECT_EQ(numbers, (QList<qint64>{15, 5, 10}));

    kh::Currency preis, preis2;
    double r = 0, v = 0, e = 0, p = 0;
    QString artikel, ean;
    procs.SP_VKPREISFINDUNG("4711", 10001, 2, QDate(2024, 3, 15), preis, preis2, r, v, e, p, artikel, ean);
    EXPECT_EQ(preis, kh::Currency::fromDouble(3.5));
    EXPECT_EQ(preis2, kh::Currency::fromDouble(3.5));
    kh::Currency ek;
    // The variables are passed as discount, disposal, commission and reimbursement, the order of
    // this wrapper, not that of the sales price call above.
    procs.SP_EKPREISFINDUNG("4711", 20001, ek, r, e, p, v);
    EXPECT_EQ(ek, kh::Currency::fromDouble(1.5));
}

// A TEST_P runs only for suites that are instantiated, so this second fixture needs a line of its
// own besides the one for Wrappers.
KH_INSTANTIATE_DB_TEST(WrappersOnRealProcedures);

} // namespace
