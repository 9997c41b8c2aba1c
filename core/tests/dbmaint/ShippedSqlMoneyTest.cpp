// The SQL files shipped in data/ sum money only through Dialect::sumMoney:
// a plain SUM over a money column adds SQLite's binary doubles.

#include "core/db/Dialect.h"
#include "core/db/TypeMap.h"
#include "core/dbmaint/StructureFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace kh;

namespace {

// The money columns of the shipped structure file.
QSet<QString> moneyColumns()
{
    const StructureFile dbs = StructureFile::load(QStringLiteral(KH_SOURCE_DIR "/data/KISTENHOF.DBS"));
    QSet<QString> out;
    for (const TableStructure& t : dbs.tables())
        for (const StructureField& f : t.fields) {
            // A definition is split at its commas, with the type first and a number third. value()
            // returns an empty string for a missing part, so a plain INTEGER is looked up with 0
            // as its number.
            const QStringList parts = f.definition.split(u',');
            if (db::TypeMap::fieldTypeOf(parts.value(0).trimmed().toUpper(), parts.value(2).trimmed().toInt())
                == db::FieldType::Currency)
                out << f.name.toUpper();
        }
    return out;
}

// The argument of the SUM whose "(" is at open, up to its closing ")".
QString argumentAt(const QString& text, qsizetype open)
{
    // The bracket at open raises depth to 1, so only its own partner brings it back to 0. In
    // SUM(ROUND(BE_OP, 4)) depth goes 1, 2, 1, 0, and the result is "ROUND(BE_OP, 4)".
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == u'(')
            ++depth;
        else if (text[i] == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
    }
    // With no closing bracket the rest of the text counts as the argument.
    return text.mid(open + 1);
}

// The sums over money in a script that are not Dialect::sumMoney's, as
// "line: text".
QStringList plainMoneySums(const QString& script, const QSet<QString>& money)
{
    static const QRegularExpression sum(QStringLiteral("\\bSUM\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression word(QStringLiteral("\\b[A-Za-z_][A-Za-z0-9_]*\\b"));
    // Anchored at both ends, so the whole argument must be the wrapped term; the group catches the
    // expression inside it.
    static const QRegularExpression term(QStringLiteral("^_KH_MONEY_TERM\\(CAST\\((.*) AS NUMERIC\\)\\)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QStringList out;
    for (auto m = sum.globalMatch(script); m.hasNext();) {
        const QRegularExpressionMatch s = m.next();
        // The match ends just behind the "(", so one less is the position of the bracket itself.
        const QString argument = argumentAt(script, s.capturedEnd() - 1);
        bool overMoney = false;
        // An alias is a word of its own: P.BP_WARENWERT gives P and BP_WARENWERT, and the second
        // one is found.
        for (auto w = word.globalMatch(argument); w.hasNext() && !overMoney;)
            overMoney = money.contains(w.next().captured().toUpper());
        if (!overMoney)
            continue;
        const QRegularExpressionMatch t = term.match(argument);
        bool viaDialect = false;
        if (t.hasMatch()) {
            // The inner expression is put through sumMoney again. Both engines must give the same
            // text, and the script must hold it in full, so whatever sumMoney writes around the
            // SUM is checked too.
            const QString expected = db::Dialect(db::Engine::SQLite).sumMoney(t.captured(1));
            viaDialect = expected == db::Dialect(db::Engine::PostgreSQL).sumMoney(t.captured(1)) && script.contains(expected);
        }
        if (!viaDialect)
            out << QStringLiteral("%1: SUM(%2)").arg(script.left(s.capturedStart()).count(u'\n') + 1).arg(argument);
    }
    return out;
}

TEST(ShippedSqlMoney, TheCheckFindsPlainSumsOverMoneyAndNothingElse)
{
    const QSet<QString> money = moneyColumns();
    // The cases below rest on these two columns, so a changed structure file fails here rather
    // than in a puzzling count.
    ASSERT_TRUE(money.contains(QStringLiteral("BP_WARENWERT")));
    ASSERT_FALSE(money.contains(QStringLiteral("BP_KART_ANZAHL")));
    const db::Dialect d(db::Engine::SQLite);
    const struct
    {
        QString script;
        int plain;
    } cases[] = {
        {QStringLiteral("SELECT SUM(P.BP_WARENWERT) FROM BELEGPOS P"), 1},
        {QStringLiteral("SELECT sum( bp_netto * 2 ) FROM BELEGPOS"), 1},
        {QStringLiteral("SELECT SUM(P.BP_KART_ANZAHL), SUM(BP_MENGE * BP_LAGFAKT) FROM BELEGPOS P"), 0},
        {QStringLiteral("SELECT %1 FROM BELEGPOS P").arg(d.sumMoney(QStringLiteral("P.BP_WARENWERT * P.BP_MENGE"))), 0},
        {QStringLiteral("SELECT %1, SUM(ROUND(BE_OP, 4)) FROM BELEG").arg(d.sumMoney(QStringLiteral("BE_OP"))), 1},
    };
    // In the last case BE_OP is summed twice, and only the ROUND sum counts as plain, giving 1.
    for (const auto& c : cases)
        EXPECT_EQ(plainMoneySums(c.script, money).size(), c.plain) << c.script.toStdString();
}

TEST(ShippedSqlMoney, TheShippedScriptsSumMoneyOnlyThroughTheDialect)
{
    const QSet<QString> money = moneyColumns();
    const QDir data(QStringLiteral(KH_SOURCE_DIR "/data"));
    const QStringList scripts = data.entryList({QStringLiteral("*.sql"), QStringLiteral("*.SQL")}, QDir::Files);
    // With an empty listing the loop would check nothing and the test would still pass.
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString& name : scripts) {
        QFile f(data.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QStringList plain = plainMoneySums(QString::fromUtf8(f.readAll()), money);
        EXPECT_TRUE(plain.isEmpty()) << name.toStdString() << "\n" << plain.join(u'\n').toStdString();
    }
}

} // namespace
