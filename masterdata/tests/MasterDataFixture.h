#pragma once
// Databases for the master-data tests: the tables come from the shipped
// structure file, plus small document tables where a test needs them.

#include "masterdata/StammUmgebung.h"

#include "core/testsupport/DbTest.h"
#include "core/testsupport/tables/StructureTables.h"

#include <QStringList>

namespace kh::test {

// Document header and line tables with the columns the master-data rules
// and record defaults touch (the document tables are not shipped yet).
void createDocumentTables(kh::db::Connection& conn);

// The central data module's part as the tests play it: numbers from the
// registered GET_NUMMER procedure, the parameter row into a ParameterValues.
class TestUmgebung : public kh::StammUmgebung
{
public:
    explicit TestUmgebung(kh::db::Connection& conn) : m_conn(conn) {}
    kh::db::Connection& connection() override { return m_conn; }
    kh::ParameterValues& parameter() override { return werte; }
    bool NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer) override;
    void GV_Zuweisen(kh::db::DataSet& parameter) override;
    QString benutzerName() const override { return benutzer; }
    QString standardPasswort() const override { return QStringLiteral("pelit"); }

    kh::ParameterValues werte;
    QString benutzer = QStringLiteral("TESTER");
    int gezogen = 0; // numbers drawn

private:
    kh::db::Connection& m_conn;
};

} // namespace kh::test
