// The year-end carry-over sums the deleted lines per group in the database
// and runs each group through the delta rule once. It must give what the
// line-by-line replay gives: every line through lineEffects, each effect
// counted when the line passes its balance's cut-off.
#include "maintenance/common/tests/MaintenanceFixture.h"

#include "maintenance/common/BalanceReplay.h"

#include "core/db/Connection.h"

#include <map>

using namespace kh;

namespace {

// What a replay moved, added up per balance, so that both replays can be compared whatever the
// order or size of their steps. The comparison is exact, without a tolerance, which works because
// the test quantities are binary fractions such as 2.5 and 0.25; a quantity like 0.1 could fail by
// rounding alone. A balance with sum 0 also differs from one that was never touched.
struct Sums
{
    // Per article: stock, colli, sales and purchase movement, their colli.
    std::map<QString, std::array<double, 6>> articles;
    // Per account ("typ|art|address|article"): the movement.
    std::map<QString, double> accounts;
    // Set by the callers and not by add(), because one LineEffects may stand for a whole group of
    // lines.
    qint64 lines = 0;

    // Stock and colli are signed and go into places 0 and 1. The movement goes into 2 and 3 for
    // sales or 4 and 5 for purchases. A new article starts with six zeros.
    void add(const LineEffects& fx)
    {
        for (const ArticleEffect& a : fx.articles) {
            auto& s = articles[a.artikel];
            s[0] += a.bestand;
            s[1] += a.kolli;
            s[a.sales ? 2 : 4] += a.menge;
            s[a.sales ? 3 : 5] += a.kolliMovement;
        }
        // The key carries type and kind, as in "K|A|10001|4711", since the same address and
        // article can have several accounts with different cut-offs.
        for (const AccountEffect& a : fx.accounts)
            accounts[QStringLiteral("%1|%2|%3|%4").arg(a.typ, a.art).arg(a.adresse).arg(a.artikel)] += a.menge;
    }
    friend bool operator==(const Sums&, const Sums&) = default;
};

// GoogleTest uses this to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Sums& s)
{
    os << s.lines << " lines;";
    for (const auto& [k, v] : s.articles)
        os << ' ' << k.toStdString() << '=' << v[0] << '/' << v[1] << '/' << v[2] << '/' << v[3] << '/' << v[4] << '/'
           << v[5];
    for (const auto& [k, v] : s.accounts)
        os << ' ' << k.toStdString() << '=' << v;
    return os;
}

// Runs the same list of lines through both replays. list() fills the temporary table with line
// numbers, then perLine() and grouped() each read it and return their Sums. Neither changes a
// balance, so they can be called in either order and repeatedly on the same list.
class GroupedReplay : public test::MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Cut-offs: 4711 took stock on 30.06.2023, 4712 never; the accounts
        // of one address and article differ by type and kind.
        db().exec(QStringLiteral("UPDATE ARTIKEL SET AR_INVDATUM = ? WHERE AR_ARTIKELNUMMER = '4711'"), {QDate(2023, 6, 30)});
        // The customer account for 4711 ends on 30.04. and the article on 30.06., so a line dated
        // between them counts for the account but not for the stock. Accounts without a day get
        // NULL and count every line.
        const struct { const char* typ; const char* art; qint64 adr; const char* nr; QDate cut; } accounts[] = {
            {"K", "A", 10001, "4711", QDate(2023, 4, 30)},
            {"L", "A", 10001, "4711", QDate()},
            {"K", "P", 10001, "3", QDate(2023, 5, 31)},
            {"K", "A", 10001, "3", QDate()},
            {"L", "P", 20001, "3", QDate(2023, 2, 28)},
            {"L", "A", 20001, "4711", QDate(2023, 2, 28)},
            {"K", "A", 10002, "4712", QDate(2023, 6, 30)},
        };
        for (const auto& a : accounts)
            test::insertRow(db(), QStringLiteral("ADRARTIKEL"),
                            {{QStringLiteral("AA_TYP"), a.typ}, {QStringLiteral("AA_ART"), a.art},
                             {QStringLiteral("AA_ADRNR"), a.adr}, {QStringLiteral("AA_HARTNR"), a.nr},
                             {QStringLiteral("AA_VJDATUM"), a.cut.isValid() ? QVariant(a.cut) : QVariant()}});
        // A temporary table belongs to its connection, so filling it and both replays have to go
        // through db().
        db().exec(QStringLiteral("CREATE TEMPORARY TABLE KH_TEST_LIST (LFD INTEGER PRIMARY KEY)"));
    }

    // The line-by-line replay of the listed lines.
    Sums perLine()
    {
        // All cut-offs are read into memory first. An article or account without a row later
        // yields an invalid date from value(), which means no cut-off, so its lines count.
        QHash<QString, QDate> articleCut;
        QHash<AccountKey, QDate> accountCut;
        kh::db::Rows r = db().select(QStringLiteral("SELECT AR_ARTIKELNUMMER, AR_INVDATUM FROM ARTIKEL"));
        // Trimmed, so that a padded number finds the same cut-off.
        while (r.next())
            articleCut.insert(r.value(0).toString().trimmed(), r.value(1).toDate());
        r = db().select(QStringLiteral("SELECT AA_TYP, AA_ART, AA_ADRNR, AA_HARTNR, AA_VJDATUM FROM ADRARTIKEL"));
        while (r.next())
            accountCut.insert(ExpectedBalances::accountKey(r.value(0).toString(), r.value(1).toString(),
                                                           r.value(2).toLongLong(), r.value(3).toString()),
                              r.value(4).toDate());
        r = kh::db::Rows();
        QString vk, ek;
        // Read anew on each call, because the test changes the options in PARAMETER between its
        // runs.
        readOptions(db(), vk, ek);
        const BookingSwitches sales = replaySwitches(QStringLiteral("V"), vk, ek);
        const BookingSwitches purchase = replaySwitches(QStringLiteral("E"), vk, ek);
        const BookingSwitches batch = batchReplaySwitches();
        Sums s;
        walkListedLines(db(), QStringLiteral("KH_TEST_LIST"), [&](const BookingLine& line, qint64) {
            ++s.lines;
            // The switches depend on the direction of the line: sales, purchase or batch each have
            // their own set.
            LineEffects fx = lineEffects(line, switchesOf(line, sales, purchase, batch));
            // Each effect is tested against the cut-off of its own balance and not the line as a
            // whole. A sale of 4711 to 10001 on 30.06.2023 loses its article effect here but keeps
            // its account effect, whose cut-off is 30.04.
            std::erase_if(fx.articles, [&](const ArticleEffect& a) {
                return !countsAfterCutOff(line.datum, articleCut.value(a.artikel));
            });
            std::erase_if(fx.accounts, [&](const AccountEffect& a) {
                return !countsAfterCutOff(line.datum,
                                          accountCut.value(ExpectedBalances::accountKey(a.typ, a.art, a.adresse, a.artikel)));
            });
            s.add(fx);
        });
        return s;
    }
    Sums grouped()
    {
        Sums s;
        // The effects arrive with the cut-offs already applied and are added without a filter, so
        // a mistake in the grouping shows up as a difference from perLine(). The second argument
        // is the number of lines in the group.
        replayListedLinesGrouped(db(), QStringLiteral("KH_TEST_LIST"), [&](const LineEffects& fx, qint64 lines) {
            s.lines += lines;
            s.add(fx);
        });
        return s;
    }
    // Replaces the list; the condition goes into the SQL as it stands.
    void list(const QString& condition)
    {
        db().exec(QStringLiteral("DELETE FROM KH_TEST_LIST"));
        db().exec(QStringLiteral("INSERT INTO KH_TEST_LIST (LFD) SELECT BP_LFDNUMMER FROM BELEGPOS WHERE ") + condition);
    }
};

// One row of the test table. The quantities are QVariant so that a row can leave them NULL, and an
// invalid date is stored as NULL too.
struct Line
{
    // Printed when the line fails on its own.
    const char* why;
    const char* kz;
    const char* ba;
    const char* posart;
    const char* artikel;
    qint64 adresse;
    int posnr;
    QDate datum;
    QVariant menge;   // BP_MENGE; BP_LMENGE and BP_KART_ANZAHL follow
    QVariant lmenge;
    QVariant kolli;
    bool lager;
    bool adrart;
};

} // namespace

TEST_P(GroupedReplay, GivesWhatTheLineByLineReplayGivesForEachKindOfLineAndCutOff)
{
    // The first day lies before the earliest cut-off set above (28.02.), the second is the
    // article's own, and the third is later than the last of them (30.06.).
    const QDate before(2023, 1, 15), onCut(2023, 6, 30), after(2023, 9, 1);
    const Line lines[] = {
        {"sale after every cut-off", "V", "L", "A", "4711", 10001, 1, after, 4, 4, 1, true, true},
        {"the same again: summed with it", "V", "L", "A", "4711", 10001, 2, after, 2.5, 2.5, 0.25, true, true},
        {"on the article's cut-off day, after the account's", "V", "L", "A", "4711", 10001, 1, onCut, 3, 3, 1, true, true},
        {"before every cut-off", "V", "L", "A", "4711", 10001, 1, before, 5, 5, 1, true, true},
        {"without a date", "V", "L", "A", "4711", 10001, 1, QDate(), 1.5, 1.5, 1, true, true},
        {"an article without a stock row", "V", "L", "A", "0815", 10001, 1, before, 2, 2, 1, true, true},
        {"padded article number", "V", "L", "A", "4711  ", 10001, 1, before, 1, 1, 1, true, true},
        {"quantity 0, stock quantity not", "V", "L", "A", "4712", 10002, 1, before, 0, 6, 2, true, true},
        {"not in stock", "V", "L", "A", "4712", 10002, 1, after, 2, 2, 1, false, true},
        {"no account", "V", "L", "A", "4712", 10002, 1, after, 7, 7, 1, true, false},
        {"no address", "V", "L", "A", "4712", 0, 1, after, 8, 8, 1, true, true},
        {"credit note", "V", "G", "A", "4711", 10001, 1, after, 2, 2, 1, true, true},
        {"lower-case direction", "v", "l", "A", "4712", 10002, 1, after, 1, 1, 1, true, true},
        {"offer", "V", "N", "A", "4711", 10001, 1, after, 9, 9, 1, true, true},
        {"text line", "V", "L", "T", "4711", 10001, 1, after, 9, 9, 1, true, true},
        {"no quantities", "V", "L", "A", "4712", 10002, 1, after, QVariant(), QVariant(), QVariant(), true, true},
        {"a line and its return: a group summing to 0", "V", "L", "A", "4713", 10003, 1, after, 2, 2, 1, true, true},
        {"the return", "V", "L", "A", "4713", 10003, 1, after, -2, -2, -1, true, true},
        {"sales deposit", "V", "L", "P", "3", 10001, 1, before, 2, 2, 2, true, true},
        {"sales deposit after the cut-off", "V", "L", "P", "3", 10001, 1, after, 3, 3, 3, true, true},
        {"purchase by the customer's number", "E", "L", "A", "4711", 10001, 1, before, 4, 4, 1, true, true},
        {"purchase after the supplier's cut-off", "E", "L", "A", "4711", 20001, 1, before, 5, 5, 1, true, true},
        {"purchase not in stock", "E", "L", "A", "4711", 20001, 1, after, 6, 6, 1, false, true},
        {"purchase credit note", "E", "G", "A", "4712", 20001, 1, after, 1.25, 1.25, 1, true, true},
        {"purchase order", "E", "B", "A", "4712", 20001, 1, after, 9, 9, 1, true, true},
        {"purchase deposit", "E", "L", "P", "3", 20001, 1, after, 4, 4, 4, true, true},
        {"batch issue", "L", "A", "A", "4711", 0, 1, after, 2, 2, 1, true, true},
        {"batch receipt", "L", "Z", "A", "4712", 0, 1, before, 3, 3, 1, true, true},
        {"deposit batch of a customer", "L", "A", "P", "3", 10001, 0, after, 2, 2, 2, true, true},
        {"deposit batch of a supplier", "L", "A", "P", "3", 20001, 1, after, 1, 1, 1, true, true},
    };
    // Numbers the lines from 1, so that each can be listed alone by its document number.
    int n = 0;
    for (const Line& l : lines)
        test::insertRow(db(), QStringLiteral("BELEGPOS"),
                        {{QStringLiteral("BP_KENNZEICHEN"), l.kz}, {QStringLiteral("BP_BELEGART"), l.ba},
                         {QStringLiteral("BP_BELEGNUMMER"), ++n}, {QStringLiteral("BP_POSART"), l.posart},
                         {QStringLiteral("BP_HAUPTARTIKEL"), l.artikel}, {QStringLiteral("BP_ADRESSNR"), l.adresse},
                         {QStringLiteral("BP_POSNR"), l.posnr},
                         {QStringLiteral("BP_DATUM"), l.datum.isValid() ? QVariant(l.datum) : QVariant()},
                         {QStringLiteral("BP_MENGE"), l.menge}, {QStringLiteral("BP_LMENGE"), l.lmenge},
                         {QStringLiteral("BP_KART_ANZAHL"), l.kolli}, {QStringLiteral("BP_LAGER"), l.lager},
                         {QStringLiteral("BP_ADRART"), l.adrart}});
    // The sums themselves: the first sale counts into 4711 and its account,
    // the one on 4711's cut-off day into the account only.
    list(QStringLiteral("BP_BELEGNUMMER IN (1, 3)"));
    const Sums s = grouped();
    EXPECT_EQ(s.articles, (decltype(s.articles){{QStringLiteral("4711"), {-4, -1, 4, 1, 0, 0}}}));
    EXPECT_EQ(s.accounts, (decltype(s.accounts){{QStringLiteral("K|A|10001|4711"), 7}}));
    // Each line alone, then all of them: with every option on; with the
    // sales article accounts and the purchase accounts off; with more
    // cut-off days than the spans between them are told apart by.
    const struct { const char* setting; const char* options; int moreDays; } settings[] = {
        {"every option", "1111111111", 0},
        {"accounts off", "1101111111", 0},
        {"many cut-off days", "1111111111", 40},
    };
    for (const auto& c : settings) {
        // The purchase options are the sales options with the second character set to 0:
        // "1101111111" becomes "1001111111".
        db().exec(QStringLiteral("UPDATE PARAMETER SET PA_VK = ?, PA_EK = ?"),
                  {QString::fromLatin1(c.options), QString::fromLatin1(c.options).replace(1, 1, u'0')});
        // Forty articles without lines, with cut-offs a week apart from 1 January to 1 October
        // 2023. Only their days matter, as they cut the year into many more spans. The rows stay
        // in the table, so this setting comes last.
        for (int d = 0; d < c.moreDays; ++d)
            db().exec(QStringLiteral("INSERT INTO ARTIKEL (AR_ARTIKELNUMMER, AR_INVDATUM) VALUES (?, ?)"),
                      {QStringLiteral("X%1").arg(d), QDate(2023, 1, 1).addDays(d * 7)});
        // Starts again at 1 for each setting, to match the document numbers given when the lines
        // were inserted.
        n = 0;
        for (const Line& l : lines) {
            // One line at a time names the case that differs, which the total over all lines could
            // not do and where two errors might cancel out.
            list(QStringLiteral("BP_BELEGNUMMER = %1").arg(++n));
            EXPECT_EQ(grouped(), perLine()) << l.why << ", " << c.setting;
        }
        // Only with all lines listed do groups form across them, such as the sale and its return
        // that sum to 0. That group must still appear in the result, as it does line by line.
        list(QStringLiteral("1 = 1"));
        const Sums all = perLine();
        EXPECT_EQ(grouped(), all) << c.setting;
        // Makes sure that every line of the table was replayed, since two empty results would be
        // equal too.
        EXPECT_EQ(all.lines, n);
    }
}

// A TEST_P runs only once it is instantiated; this gives the fixture its database engines.
KH_INSTANTIATE_DB_TEST(GroupedReplay);
