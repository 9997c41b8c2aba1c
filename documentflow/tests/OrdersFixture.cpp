/*
 * Builds a small, known database for each test and drives the order module through it. SetUp
 * creates the tables, registers the procedures, runs the one that prepares the number ranges, and
 * then inserts the master rows on which the expected amounts rest. Tests then choose their sales
 * options, get a module from makeModule, store an order with newOrder and add lines with addLine,
 * while setRange, counter and number work on the tables directly. Prompts and the supplier table
 * are shared through the fixture, so TearDown releases them before the base class finishes.
 */
#include "documentflow/tests/OrdersFixture.h"

#include "documentflow/OrderNumbers.h"

#include "documents/DocumentProcedures.h"
#include "documents/tests/DocumentModuleDefaults.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProtocolProcedures.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid. A table that a registered procedure or the module touches has to be named here, because
// SetUp creates no others.
const QStringList& orderTestTables()
{
    static const QStringList tables{
        QStringLiteral("BELEG"),        QStringLiteral("BELEGPOS"),  QStringLiteral("AUFTRAG"),
        QStringLiteral("NUMMERNNEU"),   QStringLiteral("KUNDEN"),    QStringLiteral("LIEFER"),
        QStringLiteral("LIEFERADRESSEN"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"),
        QStringLiteral("STEUER"),       QStringLiteral("WAEHRUNG"),  QStringLiteral("PFANDART"),
        QStringLiteral("PARTIE"),       QStringLiteral("ADRARTIKEL"), QStringLiteral("PREISE"),
        QStringLiteral("KHBASIS"),      QStringLiteral("PROTOKOLL"), QStringLiteral("GRUENERPUNKT"),
        QStringLiteral("ZAHLUNGEN"),    QStringLiteral("BELEGZ")};
    return tables;
}

void OrdersDbTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or fatal failure in the base class only returns from its own SetUp. Without this
    // check the code below would go on with a database that is not ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), orderTestTables());
    // Registration comes before the CHANGE_NUMMER call, which runs one of these procedures.
    auto& reg = kh::db::ProcedureRegistry::global();
    kh::registerNumberProcedures(reg);
    kh::registerProtocolProcedures(reg);
    kh::registerDocumentProcedures(reg);
    kh::registerOrderProcedures(reg);
    // The rows of NUMMERNNEU must exist from here on, because setRange only updates them.
    kh::db::runProcedure(db(), QStringLiteral("CHANGE_NUMMER"), {});
    // KD_PFAND is false, which lets this customer receive deposit lines; true would suppress them.
    // Flags are bound as parameters, so the SQL text needs no boolean literal.
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1, KD_ORT, KD_PFAND, KD_ADRART, KD_SSPFAND, KD_SS, "
                             "KD_PREISLISTE) VALUES (10001, 'Obsthof', 'Bonn', ?, ?, 0, 0, 1)"),
              {false, true});
    db().exec(QStringLiteral("INSERT INTO LIEFER (LI_NUMMER, LI_NAME1, LI_ORT, LI_PROVISION) "
                             "VALUES (70001, 'Gemüsebau Lenz', 'Kehl', 3)"));
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_LAGER, HA_SS_VK, HA_PREIS1) "
                             "VALUES ('A1', 'Äpfel', ?, 1, 2.5)"),
              {true});
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    // Factor 2 gives the currency tests round numbers: 2.50 in currency 1 becomes 1.25 here.
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (2, 2, 'CHF', 2, ?)"),
              {false});
    // PF_PFANDOK is true, so an article line with type 3 gets a deposit line at 1.5 per colli.
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_PFANDOK, PF_ADRART, PF_SS_VK) "
                             "VALUES (3, 'Kiste', 1.5, ?, ?, 1)"),
              {true, true});
    // The counterpart to type 3: PF_PFANDOK is false, so a line with this type gets no deposit
    // line despite the price of 9.
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_PFANDOK, PF_ADRART, PF_SS_VK) "
                             "VALUES (4, 'Palette', 9, ?, ?, 1)"),
              {false, true});
    // Option 9, the automatic deposit line, is the default for all tests. A test that needs other
    // options assigns the whole string anew.
    vkOptionen = options({9});
    kh::setPrompts(&prompts);
    lieferStamm = std::make_unique<kh::db::Table>(db(), QStringLiteral("LIEFER"));
    lieferStamm->setIndexFieldNames(QStringLiteral("LI_NUMMER"));
    lieferStamm->Open();
}

void OrdersDbTest::TearDown()
{
    // The global pointer refers to a member of this fixture and must not outlive it.
    kh::setPrompts(nullptr);
    // The table uses the connection of the base class, so it goes first. If SetUp ended early the
    // pointer is still null and the reset does nothing.
    lieferStamm.reset();
    DbEngineTest::TearDown();
}

// The clock is fixed at 15 March 2024, 10:30, so results do not depend on the day of the run. The
// sales options are missing here because they vary by test; makeModule adds them.
kh::DocumentRulesContext OrdersDbTest::baseContext()
{
    kh::DocumentRulesContext c;
    c.hauswaehrungFaktor = 1;
    c.benutzer = QStringLiteral("MEIER");
    c.jetzt = QDateTime(QDate(2024, 3, 15), QTime(10, 30));
    c.stOptionen = options({});
    c.ekOptionen = options({});
    return c;
}

std::unique_ptr<kh::TDMAUFTRAG> OrdersDbTest::makeModule(kh::db::Connection* conn)
{
    kh::OrderModuleServices s;
    // The lambda reads vkOptionen each time it is called, so a later change of the options reaches
    // an existing module. It holds a pointer to the fixture, which therefore has to outlive the
    // module.
    s.context = [this] {
        kh::DocumentRulesContext c = baseContext();
        c.vkOptionen = vkOptionen;
        return c;
    };
    s.defaults = &documentModuleDefaults;
    // The supplier table is bound to the fixture's own connection, so a module on another
    // connection gets none.
    s.lieferStamm = conn ? nullptr : lieferStamm.get();
    s.beep = [this] { ++beeps; };
    auto m = std::make_unique<kh::TDMAUFTRAG>(conn ? *conn : db(), s);
    m->OpenTables();
    return m;
}

// Customer and supplier are the two entries without which saving is refused. The order stays
// current after saving, so lines can be added at once and the number is read from the same record.
qint64 OrdersDbTest::newOrder(kh::TDMAUFTRAG& m)
{
    m.NeuerAuftrag();
    m.Tb_Beleg.FieldByName(QStringLiteral("BE_ADRESSNR")).setValue(10001);
    m.Tb_Beleg.FieldByName(QStringLiteral("BE_DATUM")).setValue(QDate(2024, 3, 15));
    m.Tb_Beleg.FieldByName(QStringLiteral("BE_LIEFDAT")).setValue(QDate(2024, 3, 18));
    m.Tb_Auftrag.FieldByName(QStringLiteral("AU_LIEFER")).setValue(70001);
    m.AuftragSpeichern();
    return m.Tb_Beleg.FieldByName(QStringLiteral("BE_NUMMER")).asInteger();
}

void OrdersDbTest::addLine(kh::TDMAUFTRAG& m, const QString& posart, double kolli, double preis, qint64 pfandNr,
                           const QString& art)
{
    kh::db::DataSet& bp = m.Tb_BelegPos;
    bp.Last();
    bp.Append();
    bp.FieldByName(QStringLiteral("BP_POSART")).setValue(posart);
    bp.FieldByName(QStringLiteral("BP_BEZEICHNUNG")).setValue(posart == u"T" ? QStringLiteral("Hinweis")
                                                                             : QStringLiteral("Äpfel"));
    // A text line carries only its type and description; article, quantity, price and tax stay
    // unset.
    if (posart != u"T") {
        // A deposit line entered by hand names its deposit type in the article field, for example
        // 3 as text, where an article line has A1.
        bp.FieldByName(QStringLiteral("BP_HAUPTARTIKEL")).setValue(posart == u"P" ? QString::number(pfandNr)
                                                                                   : QStringLiteral("A1"));
        bp.FieldByName(QStringLiteral("BP_KART_ANZAHL")).setValue(kolli);
        // Quantity equals colli and the weight per colli is 1, so the net is simply colli times
        // price, as in 10 * 2.5 = 25.
        bp.FieldByName(QStringLiteral("BP_MENGE")).setValue(kolli);
        bp.FieldByName(QStringLiteral("BP_ST_KG")).setValue(1.0);
        bp.FieldByName(QStringLiteral("BP_EINZELPREIS")).setValue(preis);
        bp.FieldByName(QStringLiteral("BP_PFANDNR")).setValue(pfandNr);
        bp.FieldByName(QStringLiteral("BP_SS")).setValue(1);
        bp.FieldByName(QStringLiteral("BP_STSATZ")).setValue(7.0);
        bp.FieldByName(QStringLiteral("BP_ART")).setValue(art);
    }
    // Posting goes through the module and not through the data set, so that the line is handled as
    // one entered in the program.
    m.PostLine();
}

// LFD is the last number given out, so the next draw starts at lfd + 1. A pair of typ and art
// without a row changes nothing and raises no error here.
void OrdersDbTest::setRange(const QString& typ, const QString& art, qint64 von, qint64 bis, qint64 lfd)
{
    db().exec(QStringLiteral("UPDATE NUMMERNNEU SET VON = ?, BIS = ?, LFD = ? WHERE TYP = ? AND ART = ?"),
              {von, bis, lfd, typ, art});
}

qint64 OrdersDbTest::counter(const QString& typ, const QString& art)
{
    return db().selectValue(QStringLiteral("SELECT LFD FROM NUMMERNNEU WHERE TYP = ? AND ART = ?"), {typ, art}).toLongLong();
}

double OrdersDbTest::number(const QString& sql, const QVariantList& params)
{
    const QVariant v = db().selectValue(sql, params);
    if (v.canConvert<kh::Currency>() && v.userType() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

} // namespace kh::test
