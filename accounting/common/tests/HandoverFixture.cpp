/*
 * Sets up the database that the hand-over tests run against. SetUp creates the tables, then the
 * views, and registers the stored procedures; it inserts no rows. fillTenant adds the master data
 * and then uses beleg and zahlung for documents and payments, so it can run only after SetUp has
 * succeeded, and a derived class calls it itself. The tests rely on exact counts from these rows:
 * six documents and three payments are due for hand-over, and one document and one payment are
 * marked beforehand.
 */
#include "accounting/common/tests/HandoverFixture.h"

#include "accounting/common/handover/FibuProcedures.h"

#include "core/app/ProtocolProcedures.h"
#include "core/db/StoredProc.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

Currency HandoverTest::C(const char* s)
{
    return *Currency::parse(QString::fromLatin1(s));
}

void HandoverTest::SetUp()
{
    DbEngineTest::SetUp();
    // A skip or a fatal failure in the base method only returns from that method, so it has to be
    // checked here before the database is used. A derived SetUp needs the same check.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The registry is global and outlives a test. Registering again for each test puts back a
    // procedure that an earlier test has replaced.
    kh::fibu::registerFibuProcedures(kh::db::ProcedureRegistry::global());
    kh::registerProtocolProcedures(kh::db::ProcedureRegistry::global());
    createTables(db(), {"BELEG", "BELEGPOS", "KUNDEN", "LIEFER", "HAUPTARTIKEL", "PFANDART", "STEUER", "WAEHRUNG",
                        "ZAHLUNGEN", "KHBASIS", "GDITAB", "PROTOKOLL", "USERTABLE", "PARAMETER"});
    createViews(db(), {"FIBUBEKD", "FIBUBELF"});
}

// Net and gross are stored as passed and not worked out from the lines. Name, payment days and the
// supplier's number are filled in here: document 1 gets "L-1", which the file shows as <BIL> on a
// purchase, and the 30 days appear as <NTg>.
void HandoverTest::beleg(const char* kz, const char* ba, qint64 nr, qint64 adresse, const QDate& datum,
                         const char* netto, const char* brutto, const std::vector<Line>& lines, bool storno, bool gdi,
                         int waehrung)
{
    insertRow(db(), "BELEG",
              {{"BE_KENNZEICHEN", kz}, {"BE_BELEGART", ba}, {"BE_NUMMER", nr}, {"BE_ADRESSNR", adresse},
               {"BE_DATUM", datum}, {"BE_NAME1", QStringLiteral("Müller & Söhne")},
               {"BE_NETTO", QVariant::fromValue(C(netto))}, {"BE_BRUTTO", QVariant::fromValue(C(brutto))},
               {"BE_STORNO", storno}, {"BE_GDI", gdi}, {"BE_WAEHRKZ", waehrung}, {"BE_ZBTAGE", 30},
               {"BE_NUMMER_LIEFERANT", QStringLiteral("L-%1").arg(nr)}});
    int pos = 0;
    for (const Line& l : lines) {
        QVariantMap row{{"BP_KENNZEICHEN", kz},        {"BP_BELEGART", ba},   {"BP_BELEGNUMMER", nr},
                        {"BP_POSNR", ++pos},           {"BP_POSART", l.posart}, {"BP_HAUPTARTIKEL", l.artikel},
                        {"BP_SS", l.ss},               {"BP_STSATZ", l.satz}, {"BP_NETTO", QVariant::fromValue(C(l.netto))},
                        {"BP_ADRESSNR", adresse},      {"BP_DATUM", datum}};
        // 0 stands for no deposit; the column is then left out of the insert instead of being set
        // to 0.
        if (l.pfand)
            row.insert("BP_PFANDNR", l.pfand);
        insertRow(db(), "BELEGPOS", row);
    }
}

// Without a money account the accounts of the payment kind apply, so the supplier payment goes to
// 1600, while payment 3 brings its own 1810. The currency is 1 even for the payment of the invoice
// in currency 2, so that payment line has no <WKz>.
void HandoverTest::zahlung(const char* art, qint64 beleg, qint64 adresse, const QDate& datum, const char* betrag,
                           const char* abzug, const QVariant& geldkonto, bool gebucht)
{
    insertRow(db(), "ZAHLUNGEN",
              {{"ZA_ART", art}, {"ZA_TYP", "R"}, {"ZA_ADRESSNR", adresse}, {"ZA_BELEG", beleg}, {"ZA_DATUM", datum},
               {"ZA_ZAHLBETRAG", QVariant::fromValue(C(betrag))}, {"ZA_SKBETRAG", QVariant::fromValue(C(abzug))},
               {"ZA_ZAHLART", "1"}, {"ZA_GELDKONTO", geldkonto}, {"ZA_GEBUCHT", gebucht}, {"ZA_WAEHRUNG", 1}});
}

void HandoverTest::fillTenant()
{
    insertRow(db(), "STEUER", {{"SS_NR", 1}, {"SS_SATZ", 7.0}, {"SS_KONTO1", "8300"}, {"SS_KONTO2", "8310"},
                               {"SS_KONTO3", "8320"}, {"SS_KONTO4", "8330"}, {"SS_SKONTO", "8730"}});
    insertRow(db(), "STEUER", {{"SS_NR", 2}, {"SS_SATZ", 19.0}, {"SS_KONTO1", "8400"}, {"SS_KONTO2", "8410"},
                               {"SS_KONTO3", "8420"}, {"SS_KONTO4", "8430"}, {"SS_SKONTO", "8740"}});
    // The null code gives the line "[ETW]=,1" at the head of the file; currency 2 gives
    // "[ETW]=2,1.5".
    insertRow(db(), "WAEHRUNG", {{"WA_NR", 1}, {"WA_FAKTOR", 1.0}, {"WA_FIBU", QVariant()}});
    insertRow(db(), "WAEHRUNG", {{"WA_NR", 2}, {"WA_FAKTOR", 1.5}, {"WA_FIBU", "2"}});
    insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10001}, {"KD_NAME1", QStringLiteral("Müller & Söhne")},
                               {"KD_SUCHNAME", "MUELLER"}, {"KD_STRASSE", "Hauptstr. 1"}, {"KD_PLZ", "12345"},
                               {"KD_ORT", "Berlin"}, {"KD_BESTEUERUNG", 1}});
    insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10002}, {"KD_NAME1", "EU-Kunde"}, {"KD_BESTEUERUNG", 2}});
    insertRow(db(), "KUNDEN", {{"KD_NUMMER", 10003}, {"KD_NAME1", "Spezial"}, {"KD_BESTEUERUNG", 1},
                               {"KD_SPEZ_ERTRKTO", 8999}});
    insertRow(db(), "LIEFER", {{"LI_NUMMER", 20001}, {"LI_NAME1", "Hof"}, {"LI_BESTEUERUNG", 5}});
    insertRow(db(), "LIEFER", {{"LI_NUMMER", 20002}, {"LI_NAME1", "EO-Mitglied"}, {"LI_ERZEUGER", 1}});
    insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "SPEZ"}, {"HA_SPEZ_ERTRKTO", 8888}, {"HA_SPEZ_VERBKONTO", 3888}});
    insertRow(db(), "HAUPTARTIKEL", {{"HA_ARTIKELNUMMER", "4711"}});
    insertRow(db(), "PFANDART", {{"PF_NUMMER", 3}, {"PF_WAKONTO", 8500}, {"PF_WEKONTO", 3500}});
    insertRow(db(), "KHBASIS", {{"KH_ART", "ZA"}, {"KH_IND1", "1"}, {"KH_A1", "Bank"}, {"KH_A4", "1200"}, {"KH_A5", "1600"}});

    const QDate d(2007, 1, 15);
    // The net total leaves out the text line: 10.00 + 66.66 + 2.00 + 7.00 is 85.66. The tax in the
    // gross is 14.00, but rounded line by line it is 0.70 + 6.33 + 6.33 + 0.14 + 0.49, or 13.99,
    // so this invoice also carries a cent of rounding.
    beleg("V", "R", 1, 10001, d, "85.66", "99.66",
          {{"A", "4711", 1, 7, "10.00"}, {"A", "4711", 2, 19, "33.33"}, {"A", "4711", 2, 19, "33.33"},
           {"T", "", 0, 0, "5.00"}, {"A", "4711", 1, 7, "0"}, {"P", "3", 1, 7, "2.00", 3}, {"A", "SPEZ", 1, 7, "7.00"}});
    beleg("V", "R", 2, 10003, d, "5.00", "5.35", {{"A", "4711", 1, 7, "5.00"}});
    // Gross equals net although the line has a rate of 19.
    beleg("V", "R", 3, 10002, d, "20.00", "20.00", {{"A", "4711", 2, 19, "20.00"}}, false, false, 2);
    // Documents 4, 6 and 7 must stay out of the hand-over, each for its own reason: the cancel
    // flag, type "L" and the mark already set. The credit note 5 is handed over.
    beleg("V", "R", 4, 10001, d, "9.00", "9.63", {{"A", "4711", 1, 7, "9.00"}}, true);
    beleg("V", "G", 5, 10001, d, "10.00", "10.70", {{"A", "4711", 1, 7, "10.00"}});
    beleg("V", "L", 6, 10001, d, "3.00", "3.21", {{"A", "4711", 1, 7, "3.00"}});
    beleg("V", "R", 7, 10001, d, "4.00", "4.28", {{"A", "4711", 1, 7, "4.00"}}, false, true);
    beleg("E", "R", 1, 20001, d, "50.00", "53.50", {{"A", "4711", 1, 7, "50.00"}, {"A", "SPEZ", 1, 7, "1.00"}});
    beleg("E", "R", 2, 20002, d, "40.00", "42.80", {{"A", "4711", 1, 7, "40.00"}});
    zahlung("K", 1, 10001, QDate(2007, 1, 20), "88.22", "1.80");
    zahlung("K", 3, 10002, QDate(2007, 1, 21), "20.00", "0", "1810");
    zahlung("K", 2, 10003, QDate(2007, 1, 21), "5.35", "0", {}, true);
    // Shares number 1 with the first customer payment, so only ZA_ART tells the two apart.
    zahlung("L", 1, 20001, QDate(2007, 1, 22), "53.50", "0");
}

} // namespace kh::test
