/*
 * Evaluates typed arithmetic and offers it both as a calculator dialog and inside an amount field.
 * The parser computes in Currency while it reads, without building a tree, and reports failure as
 * nullopt. The dialog evaluates its text on each change for display and again when the result is
 * taken. The field reaches the dialog through a replaceable function, writes the result as German
 * text and announces it as if typed.
 */
#include "core/ui/RechnerEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kh {

namespace {

// Recursive descent over: sum := product {(+|-) product}; product := factor
// {(*|/) factor}; factor := [-|+] (number | "(" sum ")").
class Rechnung
{
public:
    explicit Rechnung(const QString& text) : m_text(text) {}

    // The whole text must be used up: "3 4" reads the 3, stops at the 4 and gives nullopt.
    // Exceptions thrown further down, Fehler included, end here. The position is not reset, so an
    // object serves for one run.
    std::optional<Currency> run()
    {
        try {
            skip();
            if (atEnd())
                return std::nullopt;
            const Currency v = sum();
            skip();
            if (!atEnd())
                return std::nullopt;
            return v;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    struct Fehler : std::runtime_error { Fehler() : std::runtime_error("Rechenfehler") {} };

    bool atEnd() const { return m_pos >= m_text.size(); }
    // The null character returned at the end matches no operator or bracket, so callers need no
    // end test of their own.
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }
    void skip()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Applies each operator to the running value at once, so 10-4-3 is (10-4)-3 = 3. Reading a
    // whole product before adding gives it precedence: 2+3*4 adds 12 to 2.
    Currency sum()
    {
        Currency v = product();
        for (;;) {
            skip();
            const QChar c = peek();
            if (c == QLatin1Char('+')) {
                ++m_pos;
                v += product();
            } else if (c == QLatin1Char('-')) {
                ++m_pos;
                v -= product();
            } else {
                return v;
            }
        }
    }

    Currency product()
    {
        Currency v = factor();
        for (;;) {
            skip();
            const QChar c = peek();
            if (c == QLatin1Char('*') || c == QLatin1Char('x') || c == QLatin1Char('X') || c == QChar(0x00D7)) {
                ++m_pos;
                v = v.times(factor(), Rounding::HalfAway, 4);
            } else if (c == QLatin1Char('/') || c == QLatin1Char(':') || c == QChar(0x00F7)) {
                ++m_pos;
                const Currency d = factor();
                // The divisor is already rounded, so it can become zero on the way: in
                // 1/(1/100000) the bracket rounds to 0,0000 and the calculation is refused.
                if (d == Currency())
                    throw Fehler();
                // Every step rounds to four decimals before the next one, so order matters: 1/3*3
                // is 0,3333*3 = 0,9999, while 1*3/3 is 1.
                v = v.dividedBy(d, Rounding::HalfAway, 4);
            } else {
                return v;
            }
        }
    }

    // A sign calls factor again, so signs may be stacked and bind tighter than any operator: 5--3
    // gives 8.
    Currency factor()
    {
        skip();
        const QChar c = peek();
        if (c == QLatin1Char('-')) {
            ++m_pos;
            return -factor();
        }
        if (c == QLatin1Char('+')) {
            ++m_pos;
            return factor();
        }
        if (c == QLatin1Char('(')) {
            ++m_pos;
            const Currency v = sum();
            skip();
            // An unclosed bracket such as "(1+2" meets the null character here and fails.
            if (peek() != QLatin1Char(')'))
                throw Fehler();
            ++m_pos;
            return v;
        }
        // The scan only finds where the number ends; whether its points and commas make sense is
        // left to parseGerman.
        const qsizetype start = m_pos;
        while (!atEnd() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char(',')
                            || m_text.at(m_pos) == QLatin1Char('.')))
            ++m_pos;
        const std::optional<Currency> n = Currency::parseGerman(m_text.mid(start, m_pos - start));
        if (!n)
            throw Fehler();
        return *n;
    }

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<Currency> rechnerAuswerten(const QString& ausdruck)
{
    return Rechnung(ausdruck).run();
}

TFrm_Rechner::TFrm_Rechner(const QString& start, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rechner"));
    Ed_Ausdruck = new QLineEdit(start, this);
    Ed_Ausdruck->setObjectName(QStringLiteral("Ed_Ausdruck"));
    ST_Ergebnis = new QLabel(this);
    ST_Ergebnis->setObjectName(QStringLiteral("ST_Ergebnis"));
    ST_Ergebnis->setAlignment(Qt::AlignRight);
    auto* grid = new QGridLayout;
    const char* keys[] = {"7", "8", "9", "/", "4", "5", "6", "*", "1", "2", "3", "-", "0", ",", "=", "+"};
    for (int i = 0; i < 16; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(keys[i]), this);
        // Without auto-default and focus the keypad takes neither Enter nor the cursor from the
        // expression, so a key is inserted where the user was typing.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        const QString k = QString::fromLatin1(keys[i]);
        connect(b, &QPushButton::clicked, this, [this, k] {
            if (k == QLatin1String("="))
                Uebernehmen();
            else
                Ed_Ausdruck->insert(k);
        });
        // Four keys to a row: "*" is entry 7 and lands in row 1, column 3.
        grid->addWidget(b, i / 4, i % 4);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Uebernehmen(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Ed_Ausdruck, &QLineEdit::textChanged, this, [this] {
        const std::optional<Currency> r = ergebnis();
        // Text that is no calculation empties the display. Two decimals are shown, but the dialog
        // returns four: 1/3 shows 0,33 and yields 0,3333.
        ST_Ergebnis->setText(r ? r->toGermanString(2) : QString());
    });
    connect(Ed_Ausdruck, &QLineEdit::returnPressed, this, [this] { Uebernehmen(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Ed_Ausdruck);
    layout->addWidget(ST_Ergebnis);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The first key typed or clicked replaces the start value, while moving the cursor keeps it
    // for further calculation.
    Ed_Ausdruck->selectAll();
}

void TFrm_Rechner::Uebernehmen()
{
    if (ergebnis())
        accept();
    else
        Ed_Ausdruck->setFocus();
}

RechnerEdit::RechnerEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    // Only what a German number is written with: a letter typed by mistake
    // never stands in an amount field (calculations go through F3).
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?[0-9.]*(,[0-9]*)?")), this));
    // The raw field text is the start expression, so an unfinished entry reaches the calculator
    // too.
    rechner = [](RechnerEdit& edit) -> std::optional<Currency> {
        TFrm_Rechner dialog(edit.text(), &edit);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.ergebnis();
    };
}

// The validator also accepts a lone "-" or ",", so parseGerman still has the last word.
std::optional<Currency> RechnerEdit::value() const
{
    if (text().trimmed().isEmpty())
        return Currency();
    return Currency::parseGerman(text());
}

// The text is the only store: with two decimals a result of 0,3333 becomes 0,33, and value() reads
// back just that.
void RechnerEdit::setValue(Currency value)
{
    setText(value.toGermanString(m_decimals, false));
}

void RechnerEdit::RechnerOeffnen()
{
    if (!rechner || isReadOnly())
        return;
    if (const std::optional<Currency> r = rechner(*this)) {
        setValue(*r);
        // As if typed: the window's change handlers see the new value.
        emit textEdited(text());
    }
}

void RechnerEdit::keyPressEvent(QKeyEvent* event)
{
    // Only plain F3 counts; with Shift or Ctrl it goes to QLineEdit. It is accepted even when the
    // field is read-only, so it does not travel on to the parent window.
    if (event->key() == Qt::Key_F3 && event->modifiers() == Qt::NoModifier) {
        RechnerOeffnen();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kh
