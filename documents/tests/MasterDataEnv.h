#pragma once
// The master-data module's surroundings as far as the document tests need
// them: the test's connection, parameter values of their own, no numbers
// drawn and user "MEIER".

#include "masterdata/StammUmgebung.h"

#include "core/app/ParameterValues.h"
#include "core/db/Connection.h"

namespace kh::test {

class MasterDataEnv : public kh::StammUmgebung
{
public:
    explicit MasterDataEnv(kh::db::Connection& c) : conn(c) {}
    kh::db::Connection& connection() override { return conn; }
    kh::ParameterValues& parameter() override { return werte; }
    bool NeueBelegNUMMER(const QString&, const QString&, qint64&) override { return false; }
    void GV_Zuweisen(kh::db::DataSet&) override {}
    QString benutzerName() const override { return QStringLiteral("MEIER"); }
    QString standardPasswort() const override { return {}; }
    kh::db::Connection& conn;
    kh::ParameterValues werte;
};

} // namespace kh::test
