/*
 * Builds a small tenant in the test database and wires the EDI run to it, so that tests can drive
 * the path from customer list to closed invoice list. SetUp creates tables, views and rows, then
 * the prompt recorder, the data module and the run; TearDown drops these objects before the base
 * class cleans up. The helpers follow the run's order: read the customer, prepare the selection,
 * write the file. The remaining ones read results from disk and database instead of asking the
 * run. A test must change rows before it calls the helper that reads them.
 */
#include "EdiFixture.h"

#include "core/db/Connection.h"
#include "core/db/Query.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDir>
#include <QFile>

namespace kh::test {

using namespace kh::khedi;

void EdiTest::SetUp()
{
    // The base class comes first because everything below needs db().
    DbEngineTest::SetUp();
    // A skip or fatal failure inside the base SetUp only leaves that function, so it has to be
    // looked up here before the database is touched.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Tables before views, as the views select from them.
    createTables(db(), {QStringLiteral("KUNDEN"), QStringLiteral("BELEG"), QStringLiteral("BELEGPOS"),
                        QStringLiteral("ADRARTIKEL"), QStringLiteral("KHBASIS"), QStringLiteral("PARAMETER")});
    createViews(db(), {QStringLiteral("EDIKUNDEN"), QStringLiteral("EDIBELEGE")});
    // The directories must exist up front: some tests put an old list file there before the first
    // export.
    QDir().mkpath(exportDir());
    QDir().mkpath(programDir());

    insertRow(db(), QStringLiteral("PARAMETER"),
              {{"PA_FIRMENNAME1", "Obsthof Müller"}, {"PA_FIRMENSTRASSE", "Marktstr. 1"}, {"PA_FIRMENORT", "12345 Großstadt"},
               {"PA_USTIDNUMMER", "DE123456789"}, {"PA_STEUERNUMMER", "12/345/67890"}, {"PA_ILN", "4012345000009"}});
    insertRow(db(), QStringLiteral("KUNDEN"),
              {{"KD_NUMMER", 10102}, {"KD_NAME1", "Frischmarkt Süd"}, {"KD_PLZ", "54321"}, {"KD_ORT", "Kleinstadt"},
               {"KD_ILN", "4388410000008"}, {"KD_EDIOK", true}, {"KD_EXNUMMER", "K-77"}, {"KD_LFNUMMER", "L-99"},
               {"KD_EMAIL", "einkauf@frischmarkt.example"}, {"KD_STEUERNUMMER", "99/1"}, {"KD_EG_UST_ID", "DE999"}});
    // No EDI flag and no counter row: neither this customer nor its invoice 300 may reach the EDI
    // views.
    insertRow(db(), QStringLiteral("KUNDEN"), {{"KD_NUMMER", 10200}, {"KD_NAME1", "Barverkauf"}, {"KD_EDIOK", false}});
    // The counter row is tied to the customer by the number as text in KH_IND2. KH_I3 = 7 is the
    // last list, which makes 8 the next new one.
    insertRow(db(), QStringLiteral("KHBASIS"),
              {{"KH_ART", "NK"}, {"KH_IND1", "AMS"}, {"KH_IND2", "10102"}, {"KH_IND3", "SEE"}, {"KH_I1", 1},
               {"KH_I2", 9999}, {"KH_I3", 7}, {"KH_D1", QDate(2026, 11, 2)}, {"KH_A1", "EDI Frischmarkt"},
               {"KH_A2", "RL"}, {"KH_A3", exportDir()}, {"KH_A5", ""}, {"KH_A6", "edi@frischmarkt.example"}, {"KH_L1", true}});
    // Only APF gets a customer article, so the check step has something to report for the banana
    // line and nothing for the apples.
    insertRow(db(), QStringLiteral("ADRARTIKEL"),
              {{"AA_TYP", "K"}, {"AA_ART", "A"}, {"AA_ADRNR", 10102}, {"AA_HARTNR", "APF"}, {"AA_ARTIKEL", "KA-1"},
               {"AA_EAN", "4000000000006"}});

    // Takes the map by value and adds what the documents share. insert replaces an existing key,
    // so these values win over the caller's.
    const auto beleg = [this](QVariantMap v) {
        v.insert(QStringLiteral("BE_KENNZEICHEN"), "V");
        // The one shared field a caller can set: invoice 300 passes 10200 and keeps it, the others
        // fall back to 10102.
        v.insert(QStringLiteral("BE_ADRESSNR"), v.value(QStringLiteral("BE_ADRESSNR"), 10102));
        v.insert(QStringLiteral("BE_NAME1"), "Frischmarkt Süd");
        v.insert(QStringLiteral("BE_STRASSE"), "Hauptstr. 5");
        v.insert(QStringLiteral("BE_PLZ"), "54321");
        v.insert(QStringLiteral("BE_ORT"), "Kleinstadt");
        v.insert(QStringLiteral("BE_ILN"), "4388410000008");
        v.insert(QStringLiteral("BE_WAEHRBEZ"), "EUR");
        v.insert(QStringLiteral("BE_EDIOK"), false);
        insertRow(db(), QStringLiteral("BELEG"), v);
    };
    // Lines are tied to their document by type and number together, since credit note and invoice
    // are both number 100.
    const auto pos = [this](const char* ba, int nr, QVariantMap v) {
        v.insert(QStringLiteral("BP_KENNZEICHEN"), "V");
        v.insert(QStringLiteral("BP_BELEGART"), ba);
        v.insert(QStringLiteral("BP_BELEGNUMMER"), nr);
        v.insert(QStringLiteral("BP_ADRESSNR"), 10102);
        insertRow(db(), QStringLiteral("BELEGPOS"), v);
    };
    beleg({{"BE_BELEGART", "G"}, {"BE_NUMMER", 100}, {"BE_DATUM", QDate(2026, 12, 2)}, {"BE_LIEFDAT", QDate(2026, 12, 2)},
           {"BE_URBELEG", 100}, {"BE_WARENWERT", 10.0}, {"BE_NETTO", 10.0}, {"BE_BRUTTO", 10.7}, {"BE_NETTO1", 10.0},
           {"BE_STSATZ1", 7.0}, {"BE_ZB", 0}});
    pos("G", 100, {{"BP_POSNR", 1}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "APF"}, {"BP_BEZEICHNUNG", "Äpfel Elstar"},
                   {"BP_EANCODE", "96385074"}, {"BP_PREISART", 0}, {"BP_KART_ANZAHL", 1.0}, {"BP_ST_KG", 10.0},
                   {"BP_MENGE", 10.0}, {"BP_EINZELPREIS", 10.0}, {"BP_WARENWERT", 10.0}, {"BP_NETTO", 10.0},
                   {"BP_STSATZ", 7.0}});
    // The totals follow from the lines: goods 100 + 20 + 6 = 126, nets 94 + 24 = 118, taxes 6.58 +
    // 4.56, gross 129.14. A changed line needs new totals here and in the tests.
    beleg({{"BE_BELEGART", "R"}, {"BE_NUMMER", 100}, {"BE_DATUM", QDate(2026, 12, 1)}, {"BE_LIEFDAT", QDate(2026, 11, 30)},
           {"BE_BUTTON", "1000000000"}, {"BE_NUMMER_LIEFERANT", "LS-55"}, {"BE_AUFTRAG", "A-1"},
           {"BE_EXNUMMER", "28.11.2026"}, {"BE_WARENWERT", 126.0}, {"BE_NETTO", 118.0}, {"BE_BRUTTO", 129.14},
           {"BE_NETTO1", 94.0}, {"BE_STSATZ1", 7.0}, {"BE_NETTO2", 24.0}, {"BE_STSATZ2", 19.0}, {"BE_ZB", 1},
           {"BE_ZBTAGE1", 10}, {"BE_ZBSK1", 2.0}, {"BE_ZBTAGE", 30}});
    // 4 x 25.00 = 100.00, less 5 % and 1 % gives 94.00. The 2 % are not taken off because of the
    // document's flag text; with them it would be 92.00.
    pos("R", 100, {{"BP_POSNR", 1}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "APF"}, {"BP_BEZEICHNUNG", "Äpfel Elstar"},
                   {"BP_EANCODE", "96385074"}, {"BP_PREISART", 0}, {"BP_KART_ANZAHL", 4.0}, {"BP_ST_KG", 10.0},
                   {"BP_MENGE", 40.0}, {"BP_EINZELPREIS", 25.0}, {"BP_WARENWERT", 100.0}, {"BP_NETTO", 94.0},
                   {"BP_STSATZ", 7.0}, {"BP_RABATT", 5.0}, {"BP_ENTSORGUNG", 1.0}, {"BP_VERGUETUNG", 2.0}});
    pos("R", 100, {{"BP_POSNR", 2}, {"BP_POSART", "T"}, {"BP_BEZEICHNUNG", "Lieferung frisch"}});
    // Priced by quantity, not by box: 12.5 x 1.60 = 20.00, less 10 % gives 18.00. The euro sign is
    // not in Latin-1 and so tests the file's code page.
    pos("R", 100, {{"BP_POSNR", 3}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "BAN"}, {"BP_BEZEICHNUNG", "Bananen € Aktion"},
                   {"BP_EANCODE", "4000000000013"}, {"BP_PREISART", 1}, {"BP_KART_ANZAHL", 1.0}, {"BP_ST_KG", 1.0},
                   {"BP_MENGE", 12.5}, {"BP_EINZELPREIS", 1.6}, {"BP_WARENWERT", 20.0}, {"BP_NETTO", 18.0},
                   {"BP_STSATZ", 19.0}, {"BP_RABATT", 10.0}});
    // Has no EAN, which the check step must report. Its 6.00 and the bananas' 18.00 make the 24.00
    // at 19 %.
    pos("R", 100, {{"BP_POSNR", 4}, {"BP_POSART", "P"}, {"BP_HAUPTARTIKEL", "PF"}, {"BP_BEZEICHNUNG", "Pfandkiste"},
                   {"BP_PREISART", 0}, {"BP_KART_ANZAHL", 4.0}, {"BP_ST_KG", 0.0}, {"BP_MENGE", 4.0},
                   {"BP_EINZELPREIS", 1.5}, {"BP_WARENWERT", 6.0}, {"BP_NETTO", 6.0}, {"BP_STSATZ", 19.0}});
    pos("R", 100, {{"BP_POSNR", 5}, {"BP_POSART", "A"}, {"BP_HAUPTARTIKEL", "PET"}, {"BP_BEZEICHNUNG", "Petersilie gratis"},
                   {"BP_EANCODE", "96385074"}, {"BP_PREISART", 0}, {"BP_KART_ANZAHL", 1.0}, {"BP_ST_KG", 1.0},
                   {"BP_MENGE", 1.0}, {"BP_EINZELPREIS", 0.0}, {"BP_WARENWERT", 0.0}, {"BP_NETTO", 0.0},
                   {"BP_STSATZ", 7.0}});
    // Customer and date would fit the selection, so only BE_STORNO can keep this one out.
    beleg({{"BE_BELEGART", "R"}, {"BE_NUMMER", 200}, {"BE_DATUM", QDate(2026, 12, 3)}, {"BE_NETTO", 5.0},
           {"BE_BRUTTO", 5.35}, {"BE_STORNO", true}});
    beleg({{"BE_BELEGART", "R"}, {"BE_NUMMER", 300}, {"BE_ADRESSNR", 10200}, {"BE_DATUM", QDate(2026, 12, 3)},
           {"BE_NETTO", 5.0}, {"BE_BRUTTO", 5.35}});

    prompts = std::make_unique<RecordingPrompts>();
    dm = std::make_unique<TDMEDI>(db());
    // run is built on *dm, so dm has to exist first.
    run = std::make_unique<EdiRun>(*dm, programDir(), exportDir());
}

// Also runs after a skipped SetUp; resetting an empty pointer does nothing. The objects go in
// reverse order, while the connection they work on is still there.
void EdiTest::TearDown()
{
    run.reset();
    dm.reset();
    prompts.reset();
    DbEngineTest::TearDown();
}

// Call it before kunde10102() or the helpers using it, because the converter is read into the
// EdiKunde copy there.
void EdiTest::setConverter(const QString& typ)
{
    db().exec(QStringLiteral("UPDATE KHBASIS SET KH_IND3 = ? WHERE KH_IND2 = '10102'"), {typ});
}

EdiEingaben EdiTest::eingaben(int listNumber) const
{
    EdiEingaben e;
    e.vonDatum = QDate(2026, 11, 1);
    e.bisDatum = QDate(2026, 12, 31);
    e.rlDatum = QDate(2026, 12, 5);
    e.rlNummer = listNumber;
    e.dateiname = QStringLiteral("RL");
    e.exportDir = exportDir();
    return e;
}

// Reopens the list on each call and thus sees rows the test has just changed. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
EdiKunde EdiTest::kunde10102()
{
    dm->openKunden();
    EXPECT_TRUE(dm->Qy_Kunden().Locate(QStringLiteral("KD_NR"), 10102));
    return readKunde(dm->Qy_Kunden());
}

bool EdiTest::prepare(int listNumber)
{
    const EdiKunde k = kunde10102();
    return run->Aufbereiten(&k, eingaben(listNumber));
}

// The export is not tried when the preparation refuses. True does not prove a written file: an
// export cancelled by the user returns true as well.
bool EdiTest::exportNow(int listNumber)
{
    const EdiKunde k = kunde10102();
    return run->Aufbereiten(&k, eingaben(listNumber)) && run->Exportieren(&k, eingaben(listNumber));
}

// An absent file and an empty one both give an empty array.
QByteArray EdiTest::exportedFile() const
{
    QFile f(exportDir() + QLatin1Char('/') + run->ausgabeDatei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A NULL mark counts as not exported.
bool EdiTest::ediOk(const char* belegart, int nummer)
{
    return db().selectValue(QStringLiteral("SELECT COALESCE(BE_EDIOK, FALSE) FROM BELEG WHERE BE_KENNZEICHEN = 'V' "
                                           "AND BE_BELEGART = ? AND BE_NUMMER = ?"),
                            {QString::fromLatin1(belegart), nummer})
        .toBool();
}

int EdiTest::counter()
{
    return db().selectValue(QStringLiteral("SELECT KH_I3 FROM KHBASIS WHERE KH_IND2 = '10102'")).toInt();
}

} // namespace kh::test
