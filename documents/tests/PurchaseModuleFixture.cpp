/*
 * Seeds the master data a purchase document needs and builds the module under test around stubbed
 * services. SetUp runs first. makeModule then hands the module callbacks that read the fixture's
 * members, so a test steers options, rights, password answers and number draws by assigning
 * members, and reads back beeps and password captions. A document is entered by newDocument, which
 * stores the header, followed by appendLine, which leaves its line unposted so that a test can
 * change fields before it calls PostLine.
 */
#include "documents/tests/PurchaseModuleFixture.h"
#include "documents/tests/DocumentModuleDefaults.h"

#include "documents/PositionProcedures.h"
#include "masterdata/PriceProcedures.h"
#include "stock/PartieRules.h"

#include "core/app/ProtocolProcedures.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

void PurchaseModuleDbTest::SetUp()
{
    BookingsDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the inserts below would still run.
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), {QStringLiteral("PROTOKOLL"), QStringLiteral("PARAMETER")});
    kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
    kh::registerPositionProcedures(kh::db::ProcedureRegistry::global());
    kh::registerArticlePriceProcedures(kh::db::ProcedureRegistry::global());
    // LI_PFAND false is the setting under which deposit lines appear. LI_SSPFAND 2 differs from
    // the deposit type's key 1 set below, so a test can tell which of the two a deposit line took.
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_PFAND, LI_ADRART, LI_PARTIE, LI_SSPFAND) "
                             "VALUES (10001, 'Erzeuger Huber', ?, ?, ?, 2)"),
              {false, true, true});
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_LAGER, HA_PARTIE, HA_EKPREIS) "
                             "VALUES ('A1', ?, ?, 0)"),
              {true, true});
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (2, 19)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    // There is no WHERE clause, so every deposit type in the table gets these values.
    db().exec(QStringLiteral("UPDATE PFANDART SET PF_PFANDOK = ?, PF_ADRART = ?, PF_TAUSCHOK = ?, PF_SS_EK = 1, "
                             "PF_KURZ = 'KI', PF_EAN = '4000001'"),
              {true, true, false});
    vkOptionen = options({});
    ekOptionen = options({2, 3});
    stOptionen = options({});
}

std::unique_ptr<kh::TDMBelegEK> PurchaseModuleDbTest::makeModule(const QString& art, kh::db::Connection* conn)
{
    kh::PurchaseModuleServices s;
    // The options are read on each call, not when the module is built, so a test may change them
    // on a living module. The lambdas hold this, so the module must not outlive the fixture; art
    // must not be empty.
    s.context = [this, art] {
        kh::DocumentRulesContext c = context();
        c.vkOptionen = vkOptionen;
        c.ekOptionen = ekOptionen;
        c.stOptionen = stOptionen;
        c.richtung = u'E';
        c.belegArt = art.at(0);
        return c;
    };
    s.defaults = &documentModuleDefaults;
    // A failed draw returns before either counter moves. Type P shares the lot counter with the
    // lot rules below; other types take document numbers.
    s.neueBelegNummer = [this](const QString& typ, const QString&, qint64& n) {
        if (numberFails)
            return false;
        n = typ == QLatin1String("P") ? nextLot++ : nextNumber++;
        return true;
    };
    s.beep = [this] { ++beeps; };
    s.attachLotRules = [this](kh::db::DataSet& ds) {
        kh::attachPartieRules(ds, [this](const QString&, const QString&, qint64& n) {
            n = nextLot++;
            return true;
        });
    };
    // One flag answers for every right number.
    s.checkRight = [this](int) { return rights; };
    s.askPassword = [this](const QString& caption) {
        passwordCaptions << caption;
        return passwordGiven;
    };
    auto m = std::make_unique<kh::TDMBelegEK>(conn ? *conn : db(), s);
    m->OpenTables();
    return m;
}

void PurchaseModuleDbTest::newDocument(kh::TDMBelegEK& m, qint64 lieferant)
{
    m.TB_BelegEK.Append();
    m.TB_BelegEK.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(lieferant);
    m.TB_BelegEK.Post();
}

void PurchaseModuleDbTest::appendLine(kh::TDMBelegEK& m, double kolli, const QString& posart, qint64 partie)
{
    kh::db::DataSet& bp = m.TB_BELEGPOSEK;
    // Only kind P switches to deposit type 3 at 1.50; U and T lines also carry article A1 at 2.50.
    const bool deposit = posart == QLatin1String("P");
    bp.Last();
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_POSART")).setValue(posart);
    bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(deposit ? QStringLiteral("3") : QStringLiteral("A1"));
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(deposit ? QStringLiteral("Kiste") : QStringLiteral("Äpfel"));
    bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(kolli);
    bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(kolli);
    bp.FieldByName(QStringLiteral("BP_ST_KG")).setValue(1.0);
    bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(deposit ? 1.5 : 2.5);
    bp.FieldByName(QStringLiteral("BP_PFANDNR")).setValue(3);
    bp.FieldByName(QStringLiteral("BP_SS")).setValue(1);
    bp.FieldByName(QStringLiteral("BP_STSATZ")).setValue(7.0);
    bp.FieldByName(QStringLiteral("BP_ADRART")).setValue(true);
    bp.FieldByName(QStringLiteral("BP_LAGER")).setValue(true);
    bp.FieldByName(QStringLiteral("BP_PARTIE")).setValue(partie);
}

QVariant PurchaseModuleDbTest::lineValue(const QString& column, const QString& posart)
{
    // A column name cannot be bound as a parameter, so it is put into the text, while the kind is
    // bound. With several lines of a kind, the lowest position is meant.
    return db().selectValue(
        QStringLiteral("SELECT %1 FROM BELEGPOS WHERE BP_POSART = ? ORDER BY BP_POSNR").arg(column), {posart});
}

} // namespace kh::test
