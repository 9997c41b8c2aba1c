/*
 * Checks how a procedure script is cut into blocks and how a block is named. splitScriptBlocks
 * yields the terminated blocks and, apart from them, the text after the last separator; GetName
 * and isReservedBlock then work on the text of a single block. The cases pin down exact spelling,
 * since blanks around a separator or the case of a kind word change the result.
 */
#include "core/dbmaint/ProcedureScript.h"

#include <gtest/gtest.h>

using namespace kh;

TEST(ProcedureScript, BlocksEndAtExactSeparatorLines)
{
    const ScriptBlocks s = splitScriptBlocks(
        "CREATE VIEW \r\nA\r\nAS\r\nSELECT 1 AS X\r\n/*--*/\r\n"
        "  /*--*/  \r\n"          // not exactly the separator: part of the block
        "SELECT 2\r\n/*--*/\r\n"
        "/*--*/\r\n"              // empty block
        "CREATE VIEW \nREST\nAS\nSELECT 3\n");
    ASSERT_EQ(s.blocks.size(), 3);
    // CRLF has become LF, and the line end before the separator is not part of the block.
    EXPECT_EQ(s.blocks[0], "CREATE VIEW \nA\nAS\nSELECT 1 AS X");
    EXPECT_EQ(s.blocks[1], "  /*--*/  \nSELECT 2");
    // An empty block is kept, so positions in the list match the separators in the script.
    EXPECT_EQ(s.blocks[2], "");
    EXPECT_EQ(s.unterminated, "CREATE VIEW \nREST\nAS\nSELECT 3");

    // Without any separator the whole script counts as the unterminated rest.
    const ScriptBlocks none = splitScriptBlocks("CREATE VIEW \nA\nAS\nSELECT 1\n");
    EXPECT_TRUE(none.blocks.isEmpty());
    EXPECT_FALSE(none.unterminated.isEmpty());
}

TEST(ProcedureScript, GetNameOfEachKind)
{
    struct Case
    {
        const char* block;
        const char* full;
        const char* bare;
    };
    const Case cases[] = {
        {"CREATE PROCEDURE\nGET_NUMMER(FTYP CHAR(1))\nBEGIN END", "PROCEDURE GET_NUMMER", "GET_NUMMER"},
        {"CREATE VIEW \nVERFUEGBAR\nAS\nSELECT 1 AS X", "VIEW VERFUEGBAR", "VERFUEGBAR"},
        {"CREATE VIEW \n_INTERN\nAS\nSELECT 1", "VIEW _INTERN", "_INTERN"},
        // A view whose name holds the letters AS keeps its whole name.
        {"CREATE VIEW \nKASSENBUCH\nAS\nSELECT 1", "VIEW KASSENBUCH", "KASSENBUCH"},
        {"CREATE Function _HILFE(A INTEGER)\nRETURNS INTEGER", "Function _HILFE(A INTEGER)", "_HILFE(A INTEGER)"},
        // The kind word is removed only in exactly this spelling.
        {"CREATE FUNCTION _HILFE()\nRETURNS INTEGER", "FUNCTION _HILFE()", "FUNCTION _HILFE()"},
        {"CREATE TRIGGER TR_ARTIKEL AFTER INSERT ON ARTIKEL\nBEGIN END", "TRIGGER TR_ARTIKEL AFTER INSERT ON ARTIKEL",
         "TRIGGER TR_ARTIKEL AFTER INSERT ON ARTIKEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(GetName(c.block, false), c.full);
        EXPECT_EQ(GetName(c.block, true), c.bare);
    }
    EXPECT_TRUE(isReservedBlock("CREATE VIEW \n_INTERN\nAS\nSELECT 1"));
    EXPECT_TRUE(isReservedBlock("CREATE Function _HILFE()\nRETURNS INTEGER"));
    // With FUNCTION in capitals the bare name stays "FUNCTION _HILFE()", which does not begin with
    // an underscore.
    EXPECT_FALSE(isReservedBlock("CREATE FUNCTION _HILFE()\nRETURNS INTEGER"));
}
