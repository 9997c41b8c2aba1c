#pragma once
// A database of each engine with the table maintenance pointed at it: a
// program folder of its own, a log folder, and prompts that answer yes.

#include "core/tests/app/AnsweringPrompts.h"
#include "core/app/Prompts.h"
#include "core/dbmaint/TDMREORG.h"
#include "core/testsupport/DbTest.h"

#include <QDir>

namespace kh::test {

class ReorgFixture : public DbEngineTest
{
protected:
    void SetUp() override
    {
        DbEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setPrompts(&prompts);
        program = QDir(tempDir()).filePath("PROGRAMM");
        QDir().mkpath(program);
        reorg.DB = &db();
        reorg.ProgrammVerzeichnis = program;
        reorg.LogVerzeichnis = QDir(tempDir()).filePath("LOG");
    }
    void TearDown() override
    {
        setPrompts(nullptr);
        DbEngineTest::TearDown();
    }

    AnsweringPrompts prompts;
    QString program;
    TDMREORG reorg;
};

} // namespace kh::test
