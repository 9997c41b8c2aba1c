/*
 * Sets up two chains of linked tables, customers and suppliers, in which the documents follow the
 * current address and the lines follow the current document. The constructor links them once
 * through kette; afterwards a caller sets the period with Filtersetzen and opens the chain with
 * oeffnen, while schliessen closes it and drops the period. The flag kunden picks the chain, so
 * one side can be open while the other is closed.
 */
#include "stock/lists/TDMKLUMSATZ.h"

#include "core/base/Currency.h"
#include "masterdata/TDMQUERY.h"
#include "core/db/Field.h"

namespace kh {

TDMKLUMSATZ* DMKLUMSATZ = nullptr;

namespace {

using kh::db::DataSet;
using kh::db::FieldType;

void belegFelder(kh::db::Table& t)
{
    t.addCalculatedField(QStringLiteral("BE_FAKTOR"), FieldType::Integer);
    for (const char* f : {"BE_NEWERT", "BE_BRWERT", "BE_STEUER1", "BE_STEUER2", "BE_STEUER3", "BE_STEUER4", "BE_STGESAMT"})
        t.addCalculatedField(QString::fromLatin1(f), FieldType::Currency);
    // A document of type G gets factor -1, any other type 1: a net of 100.00 shows as -100.00 for
    // G, while BE_NETTO and BE_BRUTTO keep their stored values.
    t.OnCalcFields = [](DataSet& ds) {
        const int faktor = ds.FieldByName(QStringLiteral("BE_BELEGART")).asString().trimmed() == u"G" ? -1 : 1;
        ds.FieldByName(QStringLiteral("BE_FAKTOR")).setValue(faktor);
        ds.FieldByName(QStringLiteral("BE_NEWERT")).setAsCurrency(ds.FieldByName(QStringLiteral("BE_NETTO")).asCurrency() * std::int64_t(faktor));
        ds.FieldByName(QStringLiteral("BE_BRWERT")).setAsCurrency(ds.FieldByName(QStringLiteral("BE_BRUTTO")).asCurrency() * std::int64_t(faktor));
        belegSteuernBerechnen(ds);
    };
}

void kette(kh::db::Table& adressen, const char* nummer, kh::db::Table& belege, kh::db::Table& positionen)
{
    belege.setIndexName(QStringLiteral("IND_BE_ADRESSNR"));
    belege.setMasterSource(&adressen, QString::fromLatin1(nummer), QStringLiteral("BE_ADRESSNR"));
    belegFelder(belege);
    positionen.setIndexName(QStringLiteral("IND_BP_BELEGNUMMER"));
    // the window only shows them, refreshed by its button
    belege.setBrowseOnly(true);
    positionen.setBrowseOnly(true);
    // The link needs mark, type and number together; by number alone, lines of another document
    // type with the same number would appear too.
    positionen.setMasterSource(&belege, QStringLiteral("BE_KENNZEICHEN;BE_BELEGART;BE_NUMMER"),
                               QStringLiteral("BP_KENNZEICHEN;BP_BELEGART;BP_BELEGNUMMER"));
    adressen.setIndexFieldNames(QString::fromLatin1(nummer));
}

} // namespace

TDMKLUMSATZ::TDMKLUMSATZ(kh::db::Connection& conn)
    : Tb_Kunden(conn, QStringLiteral("KUNDEN"))
    , Tb_BelegKunde(conn, QStringLiteral("BELEG"))
    , Tb_BelegPosKunde(conn, QStringLiteral("BELEGPOS"))
    , Tb_Lieferant(conn, QStringLiteral("LIEFER"))
    , Tb_BelegLief(conn, QStringLiteral("BELEG"))
    , Tb_BelegPosLief(conn, QStringLiteral("BELEGPOS"))
{
    // The first instance claims the global and a later one leaves it alone; the destructor clears
    // it only if it points to the instance being destroyed.
    if (!DMKLUMSATZ)
        DMKLUMSATZ = this;
    Tb_Kunden.setName(QStringLiteral("Tb_Kunden"));
    Tb_BelegKunde.setName(QStringLiteral("Tb_BelegKunde"));
    Tb_BelegPosKunde.setName(QStringLiteral("Tb_BelegPosKunde"));
    Tb_Lieferant.setName(QStringLiteral("Tb_Lieferant"));
    Tb_BelegLief.setName(QStringLiteral("Tb_BelegLief"));
    Tb_BelegPosLief.setName(QStringLiteral("Tb_BelegPosLief"));
    kette(Tb_Kunden, "KD_NUMMER", Tb_BelegKunde, Tb_BelegPosKunde);
    kette(Tb_Lieferant, "LI_NUMMER", Tb_BelegLief, Tb_BelegPosLief);
}

TDMKLUMSATZ::~TDMKLUMSATZ()
{
    if (DMKLUMSATZ == this)
        DMKLUMSATZ = nullptr;
}

void TDMKLUMSATZ::Filtersetzen(bool kunden, const QDate& von, const QDate& bis)
{
    // the dates are values, never text of the condition
    belege(kunden).setFilterCondition(
        kunden ? QStringLiteral("(BE_KENNZEICHEN='V') AND (BE_BELEGART<>'F') AND (BE_BELEGART<>'N') AND (BE_DATUM >= ?) "
                                "AND (BE_DATUM <= ?)")
               : QStringLiteral("(BE_KENNZEICHEN='E') AND (BE_BELEGART<>'B') AND (BE_DATUM >= ?) AND (BE_DATUM <= ?)"),
        {von, bis});
}

void TDMKLUMSATZ::oeffnen(bool kunden)
{
    // Masters open before their details, and a table that is already open is skipped, so a
    // repeated call reopens nothing.
    for (kh::db::Table* t : {&adressen(kunden), &belege(kunden), &positionen(kunden)})
        if (!t->Active())
            t->Open();
}

void TDMKLUMSATZ::schliessen(bool kunden)
{
    // closed, the tables forget the period (a reload while open keeps it)
    for (kh::db::Table* t : {&positionen(kunden), &belege(kunden), &adressen(kunden)}) {
        // Details come first here, so no detail table is still following its master when that one
        // closes.
        t->Close();
        t->setFilterCondition(QString());
    }
}

} // namespace kh
