/*
 * Sets up one customer with one unpaid invoice and puts the payments module on that invoice. A
 * test calls openOnInvoice() first; it creates the tables, stores the rows, builds op and moves it
 * to the invoice. The module asks ctx() again on each call, so barverkauf can be switched in
 * between.
 */
#include "documentflow/tests/InvoicePaymentFixture.h"

#include "core/base/Currency.h"
#include "core/db/Connection.h"
#include "core/testsupport/tables/StructureTables.h"

namespace kh::test {

// The module was built on db(), so it goes before the base fixture ends the connection.
void InvoicePaymentDbTest::TearDown()
{
    op.reset();
    DbEngineTest::TearDown();
}

void InvoicePaymentDbTest::openOnInvoice(const QString& kunde, double brutto, QDate datum, const QStringList& extraTables)
{
    createTables(db(), QStringList{QStringLiteral("KUNDEN"), QStringLiteral("LIEFER"), QStringLiteral("BELEG"),
                                   QStringLiteral("ZAHLUNGEN"), QStringLiteral("KHBASIS"), QStringLiteral("WAEHRUNG")}
                           + extraTables);
    db().exec(QStringLiteral("INSERT INTO KUNDEN (KD_NUMMER, KD_NAME1) VALUES (10001, ?)"), {kunde});
    // Open amount and home-currency open amount both equal the gross, since nothing is paid and
    // the currency factor is 1.
    db().exec(QStringLiteral("INSERT INTO BELEG (BE_KENNZEICHEN, BE_BELEGART, BE_NUMMER, BE_ADRESSNR, BE_NAME1, BE_DATUM, "
                             "BE_FALLDAT, BE_BRUTTO, BE_ZAHLBETRAG, BE_SKBETRAG, BE_OP, BE_OPHAUS, BE_ZAHLUNG, BE_GDI, "
                             "BE_WAEHRKZ, BE_WAEHRFAKT) "
                             "VALUES ('V', 'R', 7, 10001, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 1, 1)"),
              {kunde, datum, QDate(2026, 3, 15), brutto, brutto, brutto, false, false});
    kh::PaymentModuleServices s;
    s.context = [this] { return ctx(); };
    s.defaults = [] {
        kh::RecordDefaultsContext d;
        d.benutzer = QStringLiteral("MEIER");
        d.heute = QDate(2026, 3, 15);
        return d;
    };
    op = std::make_unique<kh::TDMOP>(db(), s);
    // The limit lies after the invoice's due date of 15.03.2026 and is set before the customers
    // are opened.
    op->setFaelligK(QDate(2026, 12, 31));
    op->OpenKunden();
    ASSERT_TRUE(op->Tb_BelegK.Locate(QStringLiteral("BE_NUMMER"), 7));
}

kh::DocumentRulesContext InvoicePaymentDbTest::ctx() const
{
    kh::DocumentRulesContext c;
    c.hauswaehrungFaktor = 1;
    c.vkOptionen = QString(80, u'0');
    c.ekOptionen = QString(80, u'0');
    c.stOptionen = QString(80, u'0');
    c.benutzer = QStringLiteral("MEIER");
    c.richtung = u'V';
    c.belegArt = u'R';
    c.barverkauf = barverkauf;
    return c;
}

// -1 tells a missing row from a stored 0.
double InvoicePaymentDbTest::wert(const char* sql)
{
    kh::db::Rows r = db().select(QLatin1String(sql));
    return r.next() ? kh::Currency::fromVariant(r.value(0)).toDouble() : -1;
}

// Has no WHERE, so it relies on the single invoice in BELEG.
bool InvoicePaymentDbTest::bezahlt()
{
    return db().selectValue(QStringLiteral("SELECT BE_ZAHLUNG FROM BELEG")).toBool();
}

} // namespace kh::test
