/*
 * Gives each takeover test a fresh database with the master rows that the stored documents refer
 * to. SetUp creates the tables, registers the procedures and installs the scripted prompts;
 * TearDown takes the prompts out again. A test first stores a header and then its lines, because
 * line() reads address and date back from the header. services() hands the code under test
 * callbacks that read the fixture's members at the time of the call, so options, clock and date
 * limit can be changed between two calls.
 */
#include "documentflow/tests/FlowFixture.h"

#include "documents/BookingProcedures.h"
#include "documents/PositionProcedures.h"

#include "core/app/NumberProcedures.h"
#include "core/app/ProtocolProcedures.h"
#include "core/base/Currency.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>

namespace kh::test {

// A money column may arrive as kh::Currency, a user type that QVariant converts by itself only
// where a converter is registered, so it is unwrapped first. Other types take QVariant's own
// conversion, which gives 0 for an invalid value or unreadable text.
double toNumber(const QVariant& v)
{
    if (v.typeId() == qMetaTypeId<kh::Currency>())
        return v.value<kh::Currency>().toDouble();
    return v.toDouble();
}

void FlowDbTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function. Without this
    // check the code below would go on working with a database that may not be open.
    if (IsSkipped() || HasFatalFailure())
        return;
    createTables(db(), {QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"), QStringLiteral("BELEGZ"),
                        QStringLiteral("BELEGPOSZ"), QStringLiteral("PARTIE"), QStringLiteral("KUNDEN"),
                        QStringLiteral("LIEFER"), QStringLiteral("HAUPTARTIKEL"), QStringLiteral("ARTIKEL"),
                        QStringLiteral("STEUER"), QStringLiteral("WAEHRUNG"), QStringLiteral("ADRARTIKEL"),
                        QStringLiteral("PFANDART"), QStringLiteral("NUMMERNNEU"), QStringLiteral("PROTOKOLL"),
                        QStringLiteral("PARAMETER"), QStringLiteral("LIEFERADRESSEN"), QStringLiteral("ZAHLUNGEN"),
                        QStringLiteral("GRUENERPUNKT")});
    // The registry is global and not owned by the fixture; TearDown leaves the procedures
    // registered.
    auto& reg = kh::db::ProcedureRegistry::global();
    kh::registerBookingProcedures(reg);
    kh::registerPositionProcedures(reg);
    kh::registerNumberProcedures(reg);
    kh::registerProtocolProcedures(reg);
    // Installs a plain pointer to a member of this fixture, so TearDown has to take it out before
    // the fixture is destroyed.
    kh::setPrompts(&prompts);
    // The same path is handed out by logVerzeichnis in services(); change both together.
    QDir().mkpath(tempDir() + QStringLiteral("/LOG"));
    // Key 1 at 7 % is what line() writes as BP_SS and BP_STSATZ, and header() as BE_STSATZ1.
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (1, 7)"));
    db().exec(QStringLiteral("INSERT INTO STEUER (SS_NR, SS_SATZ) VALUES (2, 19)"));
    // The flag is bound as a parameter, which keeps a boolean literal out of the SQL text; its
    // spelling differs between databases.
    db().exec(QStringLiteral("INSERT INTO WAEHRUNG (WA_NR, WA_FAKTOR, WA_KUEZEL, WA_NK, WA_EUROKZ) VALUES (1, 1, 'EUR', 2, ?)"),
              {true});
    // Number and price match the deposit lines of line(). Both quantities start at 0, so what a
    // test reads later is its own movement.
    db().exec(QStringLiteral("INSERT INTO PFANDART (PF_NUMMER, PF_BEZEICHNUNG, PF_PREIS, PF_EKMENGE, PF_VKMENGE) "
                             "VALUES (3, 'Kiste', 1.5, 0, 0)"));
    db().exec(QStringLiteral("INSERT INTO HAUPTARTIKEL (HA_ARTIKELNUMMER, HA_BEZEICHNUNG, HA_LAGER) VALUES ('A1', 'Äpfel', ?)"),
              {true});
    // line() stores BP_PARTIE 0. A test that wants this lot passes BP_PARTIE 500 in values.
    db().exec(QStringLiteral("INSERT INTO PARTIE (PA_NUMMER, PA_ARTIKEL, PA_EKMENGE, PA_VKMENGE, PA_EKKOLLI, "
                             "PA_VKKOLLI, PA_EKWERT, PA_VKWERT) VALUES (500, 'A1', 0, 0, 0, 0, 0, 0)"));
    // No option is on at the start. A test replaces the string before the code under test asks for
    // its context.
    vkOptionen = options({});
    ekOptionen = options({});
    stOptionen = options({});
}

// The prompts go first, while the member they point to still exists.
void FlowDbTest::TearDown()
{
    kh::setPrompts(nullptr);
    DbEngineTest::TearDown();
}

// The callbacks capture this, so the returned services must not be used after the fixture is gone.
// The context is built anew on each call, with direction and document kind left at their defaults.
kh::DocumentFlowServices FlowDbTest::services()
{
    kh::DocumentFlowServices s;
    s.context = [this] {
        kh::DocumentRulesContext c;
        c.hauswaehrungFaktor = 1;
        c.benutzer = QStringLiteral("MEIER");
        c.vkOptionen = vkOptionen;
        c.ekOptionen = ekOptionen;
        c.stOptionen = stOptionen;
        c.jetzt = jetzt;
        return c;
    };
    // Reads the same member as the context's jetzt, so both clocks agree.
    s.jetzt = [this] { return jetzt; };
    // A null date until the test sets abgBis.
    s.abgBis = [this] { return abgBis; };
    s.logVerzeichnis = [this] { return tempDir() + QStringLiteral("/LOG"); };
    return s;
}

// Defaults are laid down first and values put over them; nothing is recalculated. Passing
// BE_BRUTTO 214 alone leaves BE_NETTO at 100 and the rate at 7.
qint64 FlowDbTest::header(const QString& richtung, const QString& art, qint64 nummer, qint64 adresse,
                          const QDate& datum, const QVariantMap& values)
{
    // BE_OP is 0 although the gross is 107, so a test that needs an open amount passes BE_OP
    // itself. BE_LAGER is derived from the kind: false for N and B, true otherwise.
    QVariantMap v{{QStringLiteral("BE_KENNZEICHEN"), richtung},
                  {QStringLiteral("BE_BELEGART"), art},
                  {QStringLiteral("BE_NUMMER"), nummer},
                  {QStringLiteral("BE_ADRESSNR"), adresse},
                  {QStringLiteral("BE_NAME1"), QStringLiteral("Kunde %1").arg(adresse)},
                  {QStringLiteral("BE_DATUM"), datum},
                  {QStringLiteral("BE_LIEFDAT"), datum},
                  {QStringLiteral("BE_NETTO"), 100.0},
                  {QStringLiteral("BE_NETTO1"), 100.0},
                  {QStringLiteral("BE_STSATZ1"), 7.0},
                  {QStringLiteral("BE_BRUTTO"), 107.0},
                  {QStringLiteral("BE_OP"), 0.0},
                  {QStringLiteral("BE_ZAHLBETRAG"), 0.0},
                  {QStringLiteral("BE_SKBETRAG"), 0.0},
                  {QStringLiteral("BE_ZBTAGE"), 14},
                  {QStringLiteral("BE_WAEHRKZ"), 1},
                  {QStringLiteral("BE_WAEHRFAKT"), 1.0},
                  {QStringLiteral("BE_STEUERART"), QStringLiteral("I")},
                  {QStringLiteral("BE_LIEFADR"), 0},
                  {QStringLiteral("BE_AUSGEDRUCKT"), true},
                  {QStringLiteral("BE_DRUCKDATUM"), datum},
                  {QStringLiteral("BE_DRUCKZAHL"), 2},
                  {QStringLiteral("BE_ERLEDIGT"), false},
                  {QStringLiteral("BE_GDI"), false},
                  {QStringLiteral("BE_STORNO"), false},
                  {QStringLiteral("BE_ZAHLUNG"), false},
                  {QStringLiteral("BE_LAGER"), art != u"N" && art != u"B"},
                  {QStringLiteral("BE_ERFUSER"), QStringLiteral("HUBER")},
                  {QStringLiteral("BE_USER"), QStringLiteral("HUBER")}};
    // insert() replaces the value of an existing key, and a key not among the defaults adds a
    // further column to the INSERT.
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(db(), QStringLiteral("BELEG"), v);
    // Takes the highest serial number as that of the new row. This holds while the numbers rise
    // with each insert, so do not pass a lower BE_LFDNR in values.
    return db().selectValue(QStringLiteral("SELECT MAX(BE_LFDNR) FROM BELEG")).toLongLong();
}

// The header with the same direction, kind and number must be stored before. Without it the MAX
// queries yield NULL, and the line gets address 0 and an invalid date.
qint64 FlowDbTest::line(const QString& richtung, const QString& art, qint64 nummer, const QString& posart, double kolli,
                        int posnr, const QVariantMap& values)
{
    // Every kind other than P takes the article's values, text lines of kind T included; those
    // differ only in BP_LAGER, which is false.
    const bool deposit = posart == u"P";
    const double preis = deposit ? 1.5 : 2.5;
    const qint64 adresse = db().selectValue(QStringLiteral("SELECT MAX(BE_ADRESSNR) FROM BELEG WHERE BE_KENNZEICHEN = ? AND "
                                                           "BE_BELEGART = ? AND BE_NUMMER = ?"),
                                            {richtung, art, nummer})
                               .toLongLong();
    const QDate datum = db().selectValue(QStringLiteral("SELECT MAX(BE_DATUM) FROM BELEG WHERE BE_KENNZEICHEN = ? AND "
                                                        "BE_BELEGART = ? AND BE_NUMMER = ?"),
                                         {richtung, art, nummer})
                            .toDate();
    // Quantity equals the colli because one colli weighs 1 kg. Four colli give 4 * 2.5 = 10 for an
    // article and 4 * 1.5 = 6 for a deposit line. Overriding BP_MENGE alone leaves these amounts
    // as they are.
    QVariantMap v{{QStringLiteral("BP_KENNZEICHEN"), richtung},
                  {QStringLiteral("BP_BELEGART"), art},
                  {QStringLiteral("BP_BELEGNUMMER"), nummer},
                  {QStringLiteral("BP_POSART"), posart},
                  {QStringLiteral("BP_POSNR"), posnr},
                  {QStringLiteral("BP_ADRESSNR"), adresse},
                  {QStringLiteral("BP_DATUM"), datum},
                  {QStringLiteral("BP_HAUPTARTIKEL"), deposit ? QStringLiteral("3") : QStringLiteral("A1")},
                  {QStringLiteral("BP_BEZEICHNUNG"), deposit ? QStringLiteral("Kiste") : QStringLiteral("Äpfel")},
                  {QStringLiteral("BP_KART_ANZAHL"), kolli},
                  {QStringLiteral("BP_MENGE"), kolli},
                  {QStringLiteral("BP_LMENGE"), kolli},
                  {QStringLiteral("BP_ST_KG"), 1.0},
                  {QStringLiteral("BP_EINZELPREIS"), preis},
                  {QStringLiteral("BP_LPREIS"), preis},
                  {QStringLiteral("BP_LWERT"), preis * kolli},
                  {QStringLiteral("BP_NETTO"), preis * kolli},
                  {QStringLiteral("BP_WARENWERT"), preis * kolli},
                  {QStringLiteral("BP_SS"), 1},
                  {QStringLiteral("BP_STSATZ"), 7.0},
                  {QStringLiteral("BP_PARTIE"), 0},
                  {QStringLiteral("BP_LAGER"), posart != u"T"},
                  {QStringLiteral("BP_ADRART"), false}};
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    insertRow(db(), QStringLiteral("BELEGPOS"), v);
    return db().selectValue(QStringLiteral("SELECT MAX(BP_LFDNUMMER) FROM BELEGPOS")).toLongLong();
}

// Uses the same "Kunde n" pattern as header(), so customer and document names agree for one
// number.
void FlowDbTest::customer(qint64 nummer, int zyklus, bool pfandrechnung, bool sammelDruck)
{
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_SUCHNAME, KD_NAME1, KD_SAMMELRECHNUNG, KD_PFANDRECHNUNG, "
                             "KD_SAMMELREDRUCK) VALUES (?, ?, ?, ?, ?, ?)"),
              {nummer, QStringLiteral("K%1").arg(nummer), QStringLiteral("Kunde %1").arg(nummer), zyklus, pfandrechnung,
               sammelDruck});
}

// The range starts at 1. The bound values follow the column order, BIS before LFD, which is the
// reverse of the parameters.
void FlowDbTest::numberRange(const QString& typ, const QString& art, qint64 lfd, qint64 bis)
{
    db().exec(QStringLiteral("INSERT INTO NUMMERNNEU (TYP, ART, VON, BIS, LFD) VALUES (?, ?, 1, ?, ?)"),
              {typ, art, bis, lfd});
}

// Goes through toNumber() because sums of money columns may come back as Currency.
double FlowDbTest::number(const QString& sql, const QVariantList& params)
{
    return toNumber(db().selectValue(sql, params));
}

// Fixed-width character columns can come back padded with blanks; trimming lets tests compare with
// plain literals.
QString FlowDbTest::text(const QString& sql, const QVariantList& params)
{
    return db().selectValue(sql, params).toString().trimmed();
}

} // namespace kh::test
