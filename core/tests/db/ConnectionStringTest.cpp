// Server connection strings: read by libpq, a key given twice refused, and
// no password ever shown.

#include "core/db/ConnectionString.h"
#include "core/db/DbError.h"

#include <gtest/gtest.h>

using namespace kh::db;

namespace {

// Returns the text of the DbError that parse throws for the given string, or an empty string when
// parse accepts it. A refusal with a code other than ServerAccess is recorded as a failure, yet
// its text is still returned.
QString refusal(const QString& text)
{
    try {
        ConnectionString::parse(text);
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), ErrorCode::ServerAccess);
        return e.text();
    }
    return {};
}

} // namespace

TEST(ConnectionString, KeyGivenTwiceIsRefusedWhateverTheSpelling)
{
    // In the URI cases the repetition spans two notations: the path "/mandant1" already gives
    // dbname and the part before it gives host, so a query parameter of the same name is a second
    // value.
    const struct { const char* text; const char* key; } cases[] = {
        {"host=h dbname=mandant1 dbname=mandant2", "dbname"},
        {"dbname=a user=u dbname=a", "dbname"},            // same value: still refused
        {"dbname='' dbname=x", "dbname"},                  // first value empty
        {"dbname = 'a b'   dbname\t=\tc", "dbname"},
        {"port=5432 host=a port=6543", "port"},
        {"postgresql://h/mandant1?dbname=mandant2", "dbname"},
        {"postgresql://h1/db?host=h2", "host"},
        {"postgresql:///db?sslmode=disable&sslmode=require", "sslmode"},
    };
    for (const auto& c : cases) {
        // An accepted string yields an empty message here and so fails the check below, which
        // wants the repeated key named in quotes.
        const QString message = refusal(QString::fromUtf8(c.text));
        EXPECT_TRUE(message.contains(QStringLiteral("\"%1\" ist mehrfach angegeben").arg(c.key)))
            << c.text << " -> " << message.toStdString();
    }
}

TEST(ConnectionString, ValuesAreLibpqsAndWriteBackUnchanged)
{
    const struct { const char* text; const char* key; const char* value; } cases[] = {
        // libpq reads an unquoted value up to the next blank: this is one key.
        {"host=h dbname= dbname=x", "dbname", "dbname=x"},
        {"dbname='mit blank' user=u", "dbname", "mit blank"},
        {"password='it\\'s a \\\\ test'", "password", "it's a \\ test"},
        {"password=ohne\\ blank", "password", "ohne blank"},
        {"postgresql://ich:geh%20eim@h:5433/mandant", "password", "geh eim"},
        {"postgresql://ich@h:5433/mandant", "dbname", "mandant"},
    };
    for (const auto& c : cases) {
        const ConnectionString cs = ConnectionString::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(cs.value(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.text;
        // The options are compared, not the texts, so toString may quote or escape differently
        // from the input as long as parse reads the same values back.
        const ConnectionString again = ConnectionString::parse(cs.toString());
        EXPECT_EQ(again.options(), cs.options()) << c.text << " -> " << cs.toString().toStdString();
    }

    ConnectionString cs = ConnectionString::parse("host=h dbname=a");
    // dbname exists already and must be replaced: written out a second time, it would make the
    // parse below throw. port is new and has to be added.
    cs.set("dbname", "b");
    cs.set("port", "5433");
    EXPECT_EQ(ConnectionString::parse(cs.toString()).value("dbname"), "b");
    EXPECT_EQ(ConnectionString::parse(cs.toString()).value("port"), "5433");

    EXPECT_TRUE(refusal("host=h dbnmae=x").contains("dbnmae")); // libpq's own reason when nothing is secret
    EXPECT_FALSE(refusal("dbname='offen").isEmpty());
}

TEST(ConnectionString, PasswordNeverShownHoweverItIsWritten)
{
    // The secret consists of two words, so that a leak of just the part after a blank, a quote or
    // a second key is noticed too.
    const char* const texts[] = {
        "host=h password=Geh3im Wort9 dbname=x",          // unquoted with a blank: libpq cannot read it
        "host=h password='Geh3im Wort9' dbname=x",
        "host=h password='Geh3im Wort9 dbname=x",         // quote never closed
        "host=h PASSWORD=Geh3im dbname=x Wort9",
        "host=h password=Geh3im\\ Wort9",
        "password=Geh3im dbname=a dbname=b Wort9=",
        "sslpassword=Geh3im host=h Wort9",
        "postgresql://ich:Geh3im Wort9@h/db",
        "postgresql://ich:Geh3im@h/db?password=Wort9",
        "postgresql://ich:Geh3im@h/db?x",
    };
    for (const char* text : texts) {
        const QString t = QString::fromUtf8(text);
        // Both ways a string can reach the user are checked: the masked form and the error text.
        // For a string that parse accepts, refusal is empty and the masked form alone carries the
        // check.
        for (const QString& shown : {maskedConnectionString(t), refusal(t)}) {
            EXPECT_FALSE(shown.contains("Geh3im")) << text << " -> " << shown.toStdString();
            EXPECT_FALSE(shown.contains("Wort9")) << text << " -> " << shown.toStdString();
        }
    }
    EXPECT_EQ(maskedConnectionString("host=h password='Geh3im Wort9' dbname=x"), "password=*** dbname=x host=h");
    EXPECT_EQ(maskedConnectionString("host=h dbname=x"), "host=h dbname=x");
}
