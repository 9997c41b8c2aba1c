// German number and date output, and the expressions of report items.

#include "core/base/Currency.h"
#include "core/report/ReportError.h"
#include "core/report/ReportExpression.h"
#include "core/report/ReportFormat.h"

#include <gtest/gtest.h>

using namespace kh::report;

namespace {

// Takes a dot as the decimal mark and wraps a Currency, not a double, in the variant. The parse
// result is used unchecked, so the text must be a valid amount.
QVariant money(const char* text)
{
    return QVariant::fromValue(*kh::Currency::parse(QString::fromLatin1(text)));
}

} // namespace

TEST(ReportFormat, ValuesInGermanNotation)
{
    struct Case
    {
        QVariant value;
        // Left empty, the format follows from the type of the value: 1234.5 gets separators and
        // two decimals, a whole number gets neither.
        QString format;
        QString expected;
    };
    // Halves round away from zero: -0.005 gives -0,01 and 12.5 gives 13. Text is formatted as a
    // number or date when it reads as one and otherwise comes back unchanged. An empty value stays
    // empty even with a number format.
    const Case cases[] = {
        {money("1234.56"), {}, QStringLiteral("1.234,56")},
        {1234.5, {}, QStringLiteral("1.234,50")},
        {qlonglong(4711), {}, QStringLiteral("4711")},  // numbers such as customer numbers stay plain
        {money("-0.005"), QStringLiteral("#,##0.00"), QStringLiteral("-0,01")},
        {money("1234567.891"), QStringLiteral("#,##0.000"), QStringLiteral("1.234.567,891")},
        {money("1234.5"), QStringLiteral("0.00"), QStringLiteral("1234,50")},
        {money("12.5"), QStringLiteral("0 kg"), QStringLiteral("13 kg")},
        {money("99.99"), QStringLiteral("#,##0.00 €"), QStringLiteral("99,99 €")},
        {money("1.5"), QStringLiteral("0.000000"), QStringLiteral("1,500000")},
        {QStringLiteral("1234.5"), QStringLiteral("#,##0.00"), QStringLiteral("1.234,50")},  // value rows hold text
        {QStringLiteral("Kiste"), QStringLiteral("#,##0.00"), QStringLiteral("Kiste")},
        {QDate(2026, 12, 17), {}, QStringLiteral("17.12.2026")},
        {QDate(2026, 3, 1), QStringLiteral("d. MMMM yyyy"), QStringLiteral("1. März 2026")},
        {QStringLiteral("2026-12-17"), QStringLiteral("dd.MM.yy"), QStringLiteral("17.12.26")},
        {QDateTime(QDate(2026, 12, 17), QTime(8, 5)), {}, QStringLiteral("17.12.2026 08:05")},
        {QTime(14, 3, 9), {}, QStringLiteral("14:03")},
        {true, {}, QStringLiteral("Ja")},
        {QVariant(), QStringLiteral("#,##0.00"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.value.toString().toStdString() << " / " << c.format.toStdString();
}

TEST(ReportExpression, EvaluatesFieldsOperatorsAndSystemVariables)
{
    EvalContext ctx;
    ctx.page = 2;
    ctx.pageCount = 7;
    ctx.now = QDateTime(QDate(2026, 12, 17), QTime(9, 30));
    // Stands in for the data. The pipeline name is empty when the expression gives a field without
    // a prefix, as in MENGE; bdepwerte.VON arrives with both parts.
    ctx.field = [](const QString& pipeline, const QString& field) -> QVariant {
        if (pipeline.isEmpty() && field.compare(QStringLiteral("menge"), Qt::CaseInsensitive) == 0)
            return money("2.5");
        // The pipeline is compared without regard to case because the expression below writes it
        // in lower case.
        if (pipeline.compare(QStringLiteral("BDEPWerte"), Qt::CaseInsensitive) == 0 && field == QStringLiteral("VON"))
            return QStringLiteral("1");
        if (field == QStringLiteral("PREIS"))
            return money("1.99");
        if (field == QStringLiteral("STUECK"))
            return 3;
        // An unknown field such as LEER yields an invalid variant, which is what the case with the
        // empty field relies on.
        return {};
    };
    struct Case
    {
        const char* expression;
        QString expected;
    };
    // With STUECK = 3 the two whole-number cases both give 7: 3 * 2 + 1 and -(3 - 10). MENGE *
    // PREIS is 2.5 * 1.99 = 4.975, and MENGE * 1000 is 2500. A doubled quote inside a string
    // stands for one quote.
    const Case cases[] = {
        {"'Seite ' + Page + ' von ' + PageCount", QStringLiteral("Seite 2 von 7")},
        {"MENGE * PREIS", QStringLiteral("4,98")},  // 4.975 rounds away from zero
        {"STUECK * 2 + 1", QStringLiteral("7")},
        {"-(STUECK - 10)", QStringLiteral("7")},
        {"STUECK / 0", QString()},                 // no value rather than a crash
        {"LEER + 1", QStringLiteral("1")},         // an empty field counts as zero
        {"'Stand: ' + Date", QStringLiteral("Stand: 17.12.2026")},
        {"'Von ' + bdepwerte.VON", QStringLiteral("Von 1")},
        {"Format(MENGE * 1000, '#,##0.0') + ' kg'", QStringLiteral("2.500,0 kg")},
        {"'O''Neill'", QStringLiteral("O'Neill")},
    };
    // Results pass through formatValue without a format, so the expected texts also depend on the
    // default notation for each type.
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(Expression::parse(QString::fromUtf8(c.expression))->evaluate(ctx)), c.expected) << c.expression;
}

TEST(ReportExpression, RejectsMalformedText)
{
    // In order: a missing operand, an open string, an unknown function, an open bracket, a prefix
    // without a field, two decimal points, an unknown character and a format that is not text.
    // Parsing alone has to throw; no context is supplied.
    for (const char* text : {"1 +", "'offen", "Summe(X)", "(1 + 2", "A.", "1.2.3", "3 $ 4", "Format(1, 2)"})
        EXPECT_THROW(Expression::parse(QString::fromLatin1(text)), ReportError) << text;
}

TEST(ReportExpression, KnowsItsTotalsAndPageCount)
{
    const auto expr = Expression::parse(QStringLiteral("Sum(A) + Count() * 0"));
    // Count() is listed although it is multiplied by zero, so both totals are collected from the
    // expression as written.
    ASSERT_EQ(expr->aggregates().size(), 2u);
    EXPECT_FALSE(expr->usesPageCount());
    // The variable is recognised in lower case too, and inside a larger expression.
    EXPECT_TRUE(Expression::parse(QStringLiteral("'/' + pagecount"))->usesPageCount());
}
