// The procedure catalogue as the program registers it: every name the
// programs call answers, the document procedures replace their placeholders
// whichever is registered first, and an unwritten one says so.
#include "documents/DocumentProcedures.h"
#include "documents/tests/ProcedureFixture.h"

#include "core/app/ProcedureCatalog.h"
#include "core/db/DbError.h"
#include "core/db/StoredProc.h"

#include <gtest/gtest.h>

namespace {

using kh::db::ProcedureRegistry;

class ProcedureCatalog : public kh::test::ProcedureDbTest
{
protected:
    // The error code of running a procedure with no inputs, None when it runs
    // (a body may refuse empty inputs; a placeholder answers ProcedureNotFound).
    int outcome(const QString& name, QString* message = nullptr)
    {
        try {
            run(name, {});
        } catch (const kh::db::DbError& e) {
            if (message)
                *message = e.message();
            return e.code();
        }
        return kh::db::ErrorCode::None;
    }
};

const QStringList& documentProcedures()
{
    static const QStringList names{"GET_VKPREIS",        "GET_EKPREIS",       "GET_STPREIS",
                                   "GET_PFANDPREIS",     "SET_POSNR",         "checkbeleglieferant",
                                   "SET_ARTIKELBESTAND", "SET_PFANDBESTAND",  "SET_PARTIEBESTAND",
                                   "SET_ADRARTBESTAND",  "SET_UPDATEBESTAND"};
    return names;
}

TEST_P(ProcedureCatalog, EveryNameAnswersAndTheDocumentBodiesReplaceTheirPlaceholders)
{
    for (const QString& name : kh::databaseProcedureNames())
        EXPECT_TRUE(ProcedureRegistry::global().contains(name)) << name.toStdString();
    for (const QString& name : documentProcedures()) {
        EXPECT_TRUE(kh::databaseProcedureNames().contains(name)) << name.toStdString();
        EXPECT_NE(outcome(name), kh::db::ErrorCode::ProcedureNotFound) << name.toStdString();
    }

    // The other order: the catalogue keeps bodies registered before it.
    for (const QString& name : kh::databaseProcedureNames())
        ProcedureRegistry::global().remove(name);
    kh::registerDocumentProcedures(ProcedureRegistry::global());
    kh::registerDatabaseProcedures(ProcedureRegistry::global());
    for (const QString& name : documentProcedures())
        EXPECT_NE(outcome(name), kh::db::ErrorCode::ProcedureNotFound) << name.toStdString();
}

TEST_P(ProcedureCatalog, UnwrittenProceduresSayTheyAreNotInThisVersion)
{
    for (const char* name : {"BUCHESTAPEL", "SET_VERFUEGBAR", "SET_INVENTUR", "SET_INVBUCHEN", "SET_EKINVK",
                             "ADDARCHIV", "SET_LOCKING"}) {
        SCOPED_TRACE(name);
        QString message;
        EXPECT_EQ(outcome(QString::fromLatin1(name), &message), kh::db::ErrorCode::ProcedureNotFound);
        EXPECT_EQ(message, QStringLiteral("Die Datenbankprozedur %1 ist in dieser Programmversion noch nicht enthalten.")
                               .arg(QString::fromLatin1(name)));
    }
}

KH_INSTANTIATE_DB_TEST(ProcedureCatalog);

} // namespace
