#pragma once
// Databases for the document-rule tests: the document and master tables of
// the shipped structure file on each engine, a header table to work on and
// prompts that keep what the rules tell the user.

#include "documents/rules/DocumentRulesContext.h"
#include "documents/tests/OptionString.h"

#include "core/app/Prompts.h"
#include "core/db/Connection.h"
#include "core/db/DbError.h"
#include "core/db/Table.h"
#include "core/testsupport/DbTest.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace kh::test {

// Keeps every text shown; questions are answered with yes, those in nein with no.
class RecordingPrompts : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if ((buttons & kh::PromptNo) && nein.contains(text))
            return kh::PromptNo;
        return (buttons & kh::PromptYes) ? kh::PromptYes : kh::PromptOk;
    }
    QStringList texts;
    QStringList nein;
};

// Answers every question with No and keeps the texts.
class AnswerNo : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        return (buttons & kh::PromptNo) ? kh::PromptNo : kh::PromptOk;
    }
    QStringList texts;
};

class DocumentsDbTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An open table of the test database.
    kh::db::Table& open(const QString& table);
    // A new header of the given direction and type in insert state, with the
    // header defaults, address 10001 and number 1.
    kh::db::Table& newHeader(const QString& richtung, const QString& art);
    // A context with home factor 1, user "MEIER" and a fixed clock.
    static kh::DocumentRulesContext context();
    // An option string with the given options on (all others "0").
    static QString options(std::initializer_list<int> on) { return optionString(on); }

    // The header of module mine, once in edit, is refused to the module
    // makeOther builds on a second connection (its lock check fails, editing
    // aborts and the user is told) and is free to it again after mine cancels.
    template <class Module, class MakeOther>
    void expectHeaderRefusedElsewhere(Module& mine, kh::db::Table Module::*header, MakeOther makeOther)
    {
        (mine.*header).Edit();
        kh::db::Connection other;
        other.open(dbParams());
        auto theirs = makeOther(other);
        ((*theirs).*header).First();
        EXPECT_FALSE(theirs->CheckBelegSperre());
        EXPECT_THROW(((*theirs).*header).Edit(), kh::db::Abort);
        EXPECT_TRUE(prompts.texts.contains(QStringLiteral("Beleg wird von einem anderen User gesperrt")));
        (mine.*header).Cancel();
        EXPECT_TRUE(theirs->CheckBelegSperre());
    }

    RecordingPrompts prompts;

private:
    std::vector<std::unique_ptr<kh::db::Table>> m_tables;
};

// The tables every document test gets.
const QStringList& documentTestTables();

} // namespace kh::test
