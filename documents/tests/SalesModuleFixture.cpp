/*
 * Prepares the master data for sales document tests and builds the module under test with services
 * that read from the fixture. SetUp fills the tables first, then makeModule opens a module on
 * them, newDocument stores a header, and appendArticleLine leaves a line open for the test to
 * post. Options and the closing date are looked up at each call, so a test can change them while a
 * module is alive. The number counter and the beep counter are shared by the modules of one test.
 */
#include "documents/tests/SalesModuleFixture.h"
#include "documents/tests/DocumentModuleDefaults.h"

#include "documents/PositionProcedures.h"

#include "core/app/ProtocolProcedures.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void SalesModuleDbTest::SetUp()
{
    BookingsDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so without this check
    // the inserts would run against a database that is not ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The order row a sales document may carry; the code lists of the header's choices.
    createTables(db(), {QStringLiteral("PROTOKOLL"), QStringLiteral("KHBASIS"), QStringLiteral("AUFTRAG")});
    // The customer's account of a line, shown under the lines.
    createViews(db(), {QStringLiteral("AABELEG")});
    kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
    kh::registerPositionProcedures(kh::db::ProcedureRegistry::global());
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_PFAND, KD_NURSALDO, KD_ADRART, KD_SSPFAND) "
                             "VALUES (10001, 'Obsthof', ?, ?, ?, 0)"),
              {false, false, true});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_LAGER) VALUES ('A1', ?)"), {true});
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_PFANDOK = ?, PF_ADRART = ?, PF_TAUSCHOK = ?, PF_SS_VK = 1"),
              {true, true, false});
    // The default for each test; tests that want no automatic deposit line replace this set with
    // one that lacks 9.
    vkOptionen = options({3, 5, 9});
    ekOptionen = options({});
}

void SalesModuleDbTest::TearDown()
{
    BookingsDbTest::TearDown();
}

// The services capture the fixture, so the module must not outlive it. A null conn means the
// test's own connection; another connection lets a test play a second user.
std::unique_ptr<kh::TDMBelegVK> SalesModuleDbTest::makeModule(const QString& art, kh::db::Connection* conn)
{
    kh::SalesModuleServices s;
    s.context = [this, art] {
        kh::DocumentRulesContext c = context();
        c.vkOptionen = vkOptionen;
        c.ekOptionen = ekOptionen;
        c.richtung = u'V';
        c.belegArt = art.at(0);
        if (nummernkreise)
            c.nummernkreise = nummernkreise;
        return c;
    };
    s.defaults = &documentModuleDefaults;
    s.neueBelegNummer = [this](const QString&, const QString&, qint64& n) {
        // Counts up at each draw, whether or not the header is stored afterwards, so a refused
        // header leaves a gap.
        n = nextNumber++;
        return true;
    };
    s.abgBis = [this] { return abgBis; };
    s.lagerVorgabe = [] { return true; };
    s.beep = [this] { ++beeps; };
    // Copied when the module is built, unlike the options: a test must set kundenStamm before it
    // calls makeModule.
    s.kundenStamm = kundenStamm;
    auto m = std::make_unique<kh::TDMBelegVK>(conn ? *conn : db(), s);
    m->OpenTables();
    return m;
}

void SalesModuleDbTest::newDocument(kh::TDMBelegVK& m)
{
    m.TB_BelegVK.Append();
    m.TB_BelegVK.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    m.TB_BelegVK.Post();
}

// Leaves the line unposted, so a test can still change fields before PostLine. A pfandNr of 0
// gives a line without a deposit type.
void SalesModuleDbTest::appendArticleLine(kh::TDMBelegVK& m, double kolli, qint64 pfandNr)
{
    kh::db::DataSet& bp = m.Tb_BelegPosVK;
    // Moves to the end first, so the new line is entered after the existing ones wherever the
    // cursor stood.
    bp.Last();
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(QStringLiteral("A1"));
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(QStringLiteral("Äpfel"));
    bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(kolli);
    bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(kolli);
    bp.FieldByName(QStringLiteral("BP_ST_KG")).setValue(1.0);
    bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(2.5);
    bp.FieldByName(QStringLiteral("BP_PFANDNR")).setValue(pfandNr);
    bp.FieldByName(QStringLiteral("BP_SS")).setValue(1);
    bp.FieldByName(QStringLiteral("BP_STSATZ")).setValue(7.0);
    bp.FieldByName(QStringLiteral("BP_ADRART")).setValue(true);
}

} // namespace kh::test
