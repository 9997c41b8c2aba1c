/*
 * Sets up a cash book over newly created tables, books through it and reads back what was stored.
 * KassenTest creates the tables before it builds the TDMKASSE, whose clock follows the fixture's
 * date. Bookings go in through the TDMKASSE, but tagZeile, buchungsSummen and zeilen query the
 * tables themselves, so a check does not rest on the datasets under test. fehlerBei makes a chosen
 * write fail in the database, which lets tests see what a broken-off operation leaves behind.
 */
#pragma once
// A cash book on a test database of either engine: the tables of the shipped
// structure file, a fixed clock, and what the tests read back.

#include "office/khkasse/rules/TDMKASSE.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/testsupport/DbTest.h"
#include "core/testsupport/RecordingPrompts.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QDate>

#include <memory>

namespace kh::kasse::test {

inline Currency eur(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

// A day row as stored.
struct TagZeile
{
    // Tells a missing day from a stored day whose amounts are all zero.
    bool vorhanden = false;
    Currency anfang, ende, bestand, ein, aus, ust, vst;
    bool ok = false;
};

inline TagZeile tagZeile(kh::db::Connection& db, const QDate& datum)
{
    kh::db::Rows r = db.select(QStringLiteral("SELECT KT_ANFANG, KT_ENDE, KT_BESTAND, KT_EINNAHMEN, KT_AUSGABEN, "
                                              "KT_USTEUER, KT_VSTEUER, KT_OK FROM KASSENTAGE WHERE KT_DATUM = ?"),
                               {datum});
    TagZeile t;
    if (!r.next())
        return t;
    t.vorhanden = true;
    t.anfang = Currency::fromVariant(r.value(0));
    t.ende = Currency::fromVariant(r.value(1));
    t.bestand = Currency::fromVariant(r.value(2));
    t.ein = Currency::fromVariant(r.value(3));
    t.aus = Currency::fromVariant(r.value(4));
    t.ust = Currency::fromVariant(r.value(5));
    t.vst = Currency::fromVariant(r.value(6));
    t.ok = r.value(7).toBool();
    return t;
}

// The sums over a day's bookings, added in Currency (not by the engine).
struct Summen
{
    Currency ein, aus, ust, vst;
    int anzahl = 0;
};

inline Summen buchungsSummen(kh::db::Connection& db, const QDate& datum)
{
    Summen s;
    kh::db::Rows r = db.select(QStringLiteral("SELECT KA_ART, KA_BRUTTO, KA_STEUER FROM KASSENBUCH WHERE KA_DATUM = ?"),
                               {datum});
    while (r.next()) {
        ++s.anzahl;
        // Any kind other than "E" counts as an expense, and its tax goes to vst instead of ust.
        if (r.value(0).toString() == QLatin1String("E")) {
            s.ein += Currency::fromVariant(r.value(1));
            s.ust += Currency::fromVariant(r.value(2));
        } else {
            s.aus += Currency::fromVariant(r.value(1));
            s.vst += Currency::fromVariant(r.value(2));
        }
    }
    return s;
}

inline int zeilen(kh::db::Connection& db, const QString& table)
{
    // A table name cannot be a bound value, so it is joined into the SQL; pass fixed names only.
    return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

class KassenTest : public kh::test::DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kh::test::createTables(db(), {"KASSENTAGE", "KASSENBUCH", "ZAHLUNGEN", "PARAMETER", "KHBASIS", "WAEHRUNG"});
        dm = std::make_unique<TDMKASSE>(db());
        // The lambda reads heute at each call, so a test moves to the next day by assigning heute;
        // the time stays 9:30.
        dm->jetzt = [this] { return QDateTime(heute, QTime(9, 30)); };
        dm->Benutzer = QStringLiteral("ANNA");
        dm->Geldkonto = QStringLiteral("1000");
        dm->TabellenOeffnen(false);
    }
    void TearDown() override
    {
        // The TDMKASSE works on the fixture's connection and has to go before the base class tears
        // down.
        dm.reset();
        DbEngineTest::TearDown();
    }

    // A booking typed into the mask and saved.
    void buche(const char* art, const char* betrag, double satz = 0, const QString& text = QStringLiteral("Ware"))
    {
        // The fields belong to the new record, so NeueBuchung comes first. A failed ASSERT_TRUE
        // leaves only this helper, not the calling test.
        dm->NeueBuchung();
        dm->Tb_Kasse.FieldByName("KA_ART").setAsString(QLatin1String(art));
        dm->Tb_Kasse.FieldByName("KA_BRUTTO").setAsCurrency(eur(betrag));
        dm->Tb_Kasse.FieldByName("KA_STSATZ").setAsFloat(satz);
        ASSERT_TRUE(dm->BuchungSpeichern(text));
    }

    // A trigger that fails the statement: condition on NEW, per engine.
    void fehlerBei(const QString& table, const QString& pgCondition, const QString& sqliteCondition)
    {
        // The conditions come separately because the engines differ on booleans: PostgreSQL takes
        // NEW.KT_OK as it is, SQLite gets NEW.KT_OK = 1. PostgreSQL also needs a function for the
        // trigger to call.
        if (isPostgres()) {
            db().exec(QStringLiteral("CREATE OR REPLACE FUNCTION kh_test_fail() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'Testfehler'; END $$ LANGUAGE plpgsql"));
            db().exec(QStringLiteral("CREATE TRIGGER kh_test_fail_%1 BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                                     "WHEN (%2) EXECUTE FUNCTION kh_test_fail()")
                          .arg(table, pgCondition));
        } else {
            // A SQLite trigger covers one event, so INSERT and UPDATE each get their own, with the
            // event in the trigger's name.
            for (const char* op : {"INSERT", "UPDATE"})
                db().exec(QStringLiteral("CREATE TRIGGER kh_test_fail_%1_%2 BEFORE %2 ON %1 WHEN %3 BEGIN "
                                         "SELECT RAISE(ABORT, 'Testfehler'); END")
                              .arg(table, QLatin1String(op), sqliteCondition));
        }
    }

    QDate heute{2026, 12, 18};
    std::unique_ptr<TDMKASSE> dm;
    kh::test::RecordingPrompts prompts;
};

} // namespace kh::kasse::test
