#pragma once
// Expressions of report items, e.g.
//     'Seite ' + Page + ' von ' + PageCount
//     BDEPDaten.MENGE * BDEPDaten.PREIS
//     Sum(BP_NETTO)            Count()          Format(Sum(BETRAG), '#,##0.00')
// Operands: numbers (invariant notation, 12.5), texts in single or double
// quotes, fields (FIELD of the band's pipeline or PIPELINE.FIELD), the system
// variables Page, PageCount, Date, Time. Operators + - * / and parentheses;
// + joins texts when one side is a text. Names ignore case. Division by zero
// and arithmetic on texts give an empty value rather than an error, so one
// bad record cannot stop a whole list.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace kh::report {

struct ExprNode
{
    enum class Kind { Literal, Field, Page, PageCount, Date, Time, Negate, Binary, Sum, Count, Format };
    Kind kind = Kind::Literal;
    QVariant literal;
    QString pipeline, field;  // Field
    QChar op;                 // Binary
    std::vector<std::unique_ptr<ExprNode>> args;
    int height = 1;           // levels of this node and the deepest argument below it
};

struct EvalContext
{
    // Value of a field; pipeline empty = the band's own pipeline.
    std::function<QVariant(const QString& pipeline, const QString& field)> field;
    // Current value of a Sum or Count node.
    std::function<QVariant(const ExprNode* aggregate)> aggregate;
    int page = 0;
    int pageCount = 0;
    QDateTime now;
};

class Expression
{
public:
    // Every level of nesting costs a recursion while parsing, evaluating and
    // freeing an expression; deeper ones are refused, not run into a stack overflow.
    static constexpr int MaxNesting = 64;   // parentheses, signs and calls within each other
    static constexpr int MaxHeight = 256;   // operators in a chain ("a + b + c ...") and nesting together

    // Throws ReportError on a syntax error or an expression nested too deeply.
    static std::shared_ptr<const Expression> parse(const QString& text);

    QVariant evaluate(const EvalContext& context) const;
    static QVariant evaluateNode(const ExprNode& node, const EvalContext& context);

    // Sum and Count nodes, outermost first; the layout keeps their totals.
    std::vector<const ExprNode*> aggregates() const;
    bool usesPageCount() const;
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::unique_ptr<ExprNode> m_root;
};

} // namespace kh::report
