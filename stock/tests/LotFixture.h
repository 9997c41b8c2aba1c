#pragma once
// Databases for the lot tests: the lot, document and customer tables of the
// shipped structure file, the number range "P" drawn through GET_NUMMER, the
// view GETQSSUM from the shipped procedure script, and prompts that keep
// what the user is told.

#include "stock/PartieRules.h"

#include "core/app/Prompts.h"
#include "core/db/Query.h"
#include "core/testsupport/DbTest.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace kh::test {

// Keeps every text shown; questions are answered with the set answer.
class KeepingPrompts : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if (buttons == kh::PromptOk)
            return kh::PromptOk;
        return answer;
    }
    QStringList texts;
    int answer = kh::PromptYes;
};

using Values = std::initializer_list<std::pair<const char*, QVariant>>;

class LotDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Range "P" from von to bis, lfd numbers used so far.
    void numberRange(qint64 von, qint64 bis, qint64 lfd);
    // GET_NUMMER for range (typ, art), as the program draws.
    NummerZiehen nummerZiehen();
    // Rows written straight into the database (no rules).
    void insertRow(const QString& table, Values values);
    // The GETQSSUM block of the shipped procedure script, run on this database.
    void createQsView();

    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // A number or money value of the first row, as a double.
    double number(const QString& sql, const QVariantList& params = {});

    KeepingPrompts prompts;
};

} // namespace kh::test
