/*
 * Turns the text of a report expression into a tree of ExprNode and computes its value.
 * Expression::parse runs a recursive-descent Parser from parseSum through parseProduct and
 * parseUnary to parsePrimary, which returns to parseSum inside parentheses and calls. evaluateNode
 * walks the tree and takes fields, totals and page numbers from the EvalContext, so the tree holds
 * no record data and can be evaluated again for every record. Sum and Count add up nothing here:
 * aggregates() lists their nodes, the caller keeps the totals, and evaluation asks for them by
 * node address. Syntax errors throw, while impossible arithmetic gives an empty value.
 */
#include "core/report/ReportExpression.h"

#include "core/base/Currency.h"
#include "core/report/ReportError.h"
#include "core/report/ReportFormat.h"

#include <algorithm>

namespace kh::report {

namespace {

using Node = ExprNode;
using NodePtr = std::unique_ptr<ExprNode>;

// Serves a single parse. The position only moves forward, and an error leaves by exception without
// restoring the state, so a parser that failed cannot be used again.
class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    NodePtr parseAll()
    {
        NodePtr node = parseSum();
        skipBlanks();
        // parseSum stops at the first character it cannot use, so whatever is left is an error: "a
        // b" ends after a and fails at b.
        if (m_pos < m_text.size())
            fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(m_text[m_pos]));
        return node;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        // The position is reported counting from 1, while m_pos counts from 0.
        throw ReportError(QStringLiteral("Ausdruck \"%1\", Stelle %2: %3").arg(m_text).arg(m_pos + 1).arg(what));
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool accept(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expect(QChar c)
    {
        if (!accept(c))
            fail(QStringLiteral("'%1' erwartet").arg(c));
    }

    static NodePtr make(Node::Kind kind)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        return node;
    }

    // Adds an argument and keeps the node's height within the limit.
    void addArg(Node& node, NodePtr arg)
    {
        // A chain grows in height without any recursion in the parser: a has height 1, a + b has
        // 2, a + b + c has 3. NestingGuard does not see this, yet evaluating and freeing the tree
        // recurse that deep, hence the separate limit.
        node.height = std::max(node.height, arg->height + 1);
        if (node.height > Expression::MaxHeight)
            fail(QStringLiteral("Ausdruck zu tief geschachtelt (mehr als %1 Ebenen)").arg(Expression::MaxHeight));
        node.args.push_back(std::move(arg));
    }

    struct NestingGuard
    {
        NestingGuard(Parser& p) : parser(p)
        {
            // "((a))" reaches level 3, since each parenthesis comes back through parseUnary. If
            // the limit throws here, the destructor does not run and the count stays raised, which
            // does no harm because the exception ends the whole parse.
            if (++parser.m_nesting > Expression::MaxNesting)
                parser.fail(QStringLiteral("Ausdruck zu tief geschachtelt (mehr als %1 Klammerebenen)")
                                .arg(Expression::MaxNesting));
        }
        ~NestingGuard() { --parser.m_nesting; }
        Parser& parser;
    };

    NodePtr parseSum() { return parseLeftAssociative(u'+', u'-', &Parser::parseProduct); }

    NodePtr parseProduct() { return parseLeftAssociative(u'*', u'/', &Parser::parseUnary); }

    // One precedence level of two operators, left-associative: operands come
    // from the next tighter level.
    NodePtr parseLeftAssociative(char16_t op1, char16_t op2, NodePtr (Parser::*operand)())
    {
        // The tree so far becomes the left argument of the next operator: 10 - 4 - 3 is built as
        // (10 - 4) - 3 and gives 3, where a recursion on the right side would give 9.
        NodePtr left = (this->*operand)();
        for (;;) {
            QChar op;
            if (accept(QChar(op1)))
                op = QChar(op1);
            else if (accept(QChar(op2)))
                op = QChar(op2);
            else
                return left;
            NodePtr node = make(Node::Kind::Binary);
            node->op = op;
            addArg(*node, std::move(left));
            addArg(*node, (this->*operand)());
            left = std::move(node);
        }
    }

    NodePtr parseUnary()
    {
        // Every way into a deeper level (sign, parenthesis, call) passes here.
        const NestingGuard guard(*this);
        // A sign binds tighter than the operators, so -a * b is (-a) * b. The operand is read by
        // parseUnary again, which allows several signs in a row.
        if (accept(QLatin1Char('-'))) {
            NodePtr node = make(Node::Kind::Negate);
            addArg(*node, parseUnary());
            return node;
        }
        return parsePrimary();
    }

    // Returns an empty text when no name starts here and leaves it to the caller to report that. A
    // digit is accepted in first place too; parsePrimary sorts out numbers before it calls this.
    QString identifier()
    {
        skipBlanks();
        const int start = int(m_pos);
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    NodePtr parsePrimary()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("Ausdruck unvollständig"));
        const QChar c = m_text[m_pos];
        if (accept(QLatin1Char('('))) {
            NodePtr inner = parseSum();
            expect(QLatin1Char(')'));
            return inner;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return parseString(c);
        if (c.isDigit())
            return parseNumber();
        if (!c.isLetter() && c != QLatin1Char('_'))
            fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(c));

        const QString name = identifier();
        // The dot is tested before the system names. A field called DATE is therefore reached as
        // PIPELINE.DATE, while a bare Date is always the system variable.
        if (accept(QLatin1Char('.'))) {
            NodePtr node = make(Node::Kind::Field);
            node->pipeline = name;
            node->field = identifier();
            if (node->field.isEmpty())
                fail(QStringLiteral("Feldname erwartet"));
            return node;
        }
        if (accept(QLatin1Char('(')))
            return parseCall(name);
        const QString lower = name.toLower();
        if (lower == u"page")
            return make(Node::Kind::Page);
        if (lower == u"pagecount")
            return make(Node::Kind::PageCount);
        if (lower == u"date")
            return make(Node::Kind::Date);
        if (lower == u"time")
            return make(Node::Kind::Time);
        NodePtr node = make(Node::Kind::Field);
        node->field = name;
        return node;
    }

    NodePtr parseCall(const QString& name)
    {
        // The opening parenthesis is already consumed. Count takes no argument, so anything
        // between its parentheses fails at the closing one below.
        const QString lower = name.toLower();
        NodePtr node;
        if (lower == u"sum") {
            node = make(Node::Kind::Sum);
            addArg(*node, parseSum());
        } else if (lower == u"count") {
            node = make(Node::Kind::Count);
        } else if (lower == u"format") {
            node = make(Node::Kind::Format);
            addArg(*node, parseSum());
            expect(QLatin1Char(','));
            skipBlanks();
            if (m_pos >= m_text.size() || (m_text[m_pos] != QLatin1Char('\'') && m_text[m_pos] != QLatin1Char('"')))
                fail(QStringLiteral("Format als Text erwartet"));
            // The picture has to be a plain quoted text, because evaluateNode reads the literal of
            // this argument directly and does not evaluate it.
            addArg(*node, parseString(m_text[m_pos]));
        } else {
            fail(QStringLiteral("unbekannte Funktion %1").arg(name));
        }
        expect(QLatin1Char(')'));
        return node;
    }

    NodePtr parseString(QChar quote)
    {
        // Expects m_pos on the opening quote. 'it''s' gives it's, and '' gives an empty text
        // because no third quote follows.
        ++m_pos;
        QString value;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("Text ohne schließendes Anführungszeichen"));
            const QChar c = m_text[m_pos++];
            if (c == quote) {
                // A doubled quote stands for itself.
                if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                    value += quote;
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        NodePtr node = make(Node::Kind::Literal);
        node->literal = value;
        return node;
    }

    NodePtr parseNumber()
    {
        const int start = int(m_pos);
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        const QString digits = m_text.mid(start, m_pos - start);
        NodePtr node = make(Node::Kind::Literal);
        bool ok = false;
        // The notation decides the type: 12 becomes a whole number and 12.5 a Currency, which
        // arithmetic() uses to choose the type of its result. Whole numbers too large for 64 bits
        // and texts like 1.2.3 are refused.
        if (!digits.contains(QLatin1Char('.'))) {
            node->literal = digits.toLongLong(&ok);
        } else {
            const auto amount = kh::Currency::parse(digits);
            ok = amount.has_value() && digits.count(QLatin1Char('.')) == 1;
            if (ok)
                node->literal = QVariant::fromValue(*amount);
        }
        if (!ok)
            fail(QStringLiteral("ungültige Zahl %1").arg(digits));
        return node;
    }

    // Only a reference: the text must outlive the parser. Expression::parse passes the member of
    // the expression it is filling, not a temporary.
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

bool isWhole(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

QVariant arithmetic(QChar op, const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    // A date on either side also makes + a join, so Date + ' ' + Time becomes text from the first
    // operator on.
    if (op == QLatin1Char('+') && (isText(a) || isText(b) || (a.typeId() == QMetaType::QDate) || (b.typeId() == QMetaType::QDate)))
        return formatValue(a) + formatValue(b);
    // Empty fields count as zero in sums and products of lists.
    qint64 x = 0, y = 0;
    if ((!aNull && !toTenThousandths(a, &x)) || (!bNull && !toTenThousandths(b, &y)))
        return {};
    // Whole operands keep a whole result, so a quantity is not printed as an amount. An empty
    // field does not disturb this: two empty fields add up to the whole number 0.
    const bool whole = (aNull || isWhole(a)) && (bNull || isWhole(b));
    const auto cx = kh::Currency::fromRaw(x);
    const auto cy = kh::Currency::fromRaw(y);
    switch (op.unicode()) {
    case '+':
        // x and y are scaled, so 3 + 4 is 30000 + 40000 = 70000, divided by the scale again to 7.
        return whole ? QVariant(qlonglong((x + y) / kh::Currency::Scale)) : QVariant::fromValue(cx + cy);
    case '-':
        return whole ? QVariant(qlonglong((x - y) / kh::Currency::Scale)) : QVariant::fromValue(cx - cy);
    case '*':
        // Both factors are scaled down before multiplying; the product of the raw values would
        // carry the scale twice.
        return whole ? QVariant(qlonglong(x / kh::Currency::Scale * (y / kh::Currency::Scale)))
                     : QVariant::fromValue(cx.times(cy, kh::Rounding::HalfAway, 4));
    case '/':
        // An empty divisor has left y at 0 and ends here as well. Division never takes the
        // whole-number path: 10 / 4 gives 2.5, not 2.
        if (y == 0)
            return {};
        return QVariant::fromValue(cx.dividedBy(cy, kh::Rounding::HalfAway, 4));
    }
    return {};
}

void collectAggregates(const Node& node, std::vector<const ExprNode*>& out)
{
    // A node is added before its arguments are searched, which puts outer aggregates ahead of the
    // ones inside them.
    if (node.kind == Node::Kind::Sum || node.kind == Node::Kind::Count)
        out.push_back(&node);
    for (const auto& arg : node.args)
        collectAggregates(*arg, out);
}

bool mentionsPageCount(const Node& node)
{
    if (node.kind == Node::Kind::PageCount)
        return true;
    for (const auto& arg : node.args)
        if (mentionsPageCount(*arg))
            return true;
    return false;
}

} // namespace

std::shared_ptr<const Expression> Expression::parse(const QString& text)
{
    auto expr = std::make_shared<Expression>();
    expr->m_text = text;
    // The text is stored in the expression first, since the parser refers to it while it runs and
    // quotes it in error messages.
    expr->m_root = Parser(expr->m_text).parseAll();
    return expr;
}

QVariant Expression::evaluate(const EvalContext& context) const
{
    return evaluateNode(*m_root, context);
}

// Static and public so that the layout can evaluate the argument of a Sum alone, for each record
// it adds up. Without a field or aggregate function in the context, such nodes give an empty
// value.
QVariant Expression::evaluateNode(const ExprNode& node, const EvalContext& context)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Field:
        return context.field ? context.field(node.pipeline, node.field) : QVariant();
    case Node::Kind::Page:
        return qlonglong(context.page);
    case Node::Kind::PageCount:
        return qlonglong(context.pageCount);
    case Node::Kind::Date:
        return context.now.date();
    case Node::Kind::Time:
        return context.now.time();
    case Node::Kind::Negate:
        // Negation is 0 minus the operand, so it follows the rules of arithmetic(): whole numbers
        // stay whole, and an empty field gives 0.
        return arithmetic(QLatin1Char('-'), qlonglong(0), evaluateNode(*node.args[0], context));
    case Node::Kind::Binary:
        return arithmetic(node.op, evaluateNode(*node.args[0], context), evaluateNode(*node.args[1], context));
    case Node::Kind::Sum:
    case Node::Kind::Count:
        return context.aggregate ? context.aggregate(&node) : QVariant();
    case Node::Kind::Format:
        return formatValue(evaluateNode(*node.args[0], context), node.args[1]->literal.toString());
    }
    return {};
}

std::vector<const ExprNode*> Expression::aggregates() const
{
    // The pointers lead into this expression's own tree and are valid only as long as the
    // expression lives.
    std::vector<const ExprNode*> out;
    collectAggregates(*m_root, out);
    return out;
}

bool Expression::usesPageCount() const
{
    return mentionsPageCount(*m_root);
}

} // namespace kh::report
