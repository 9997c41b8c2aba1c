#pragma once
// The master-data module's view of the central data module of the program.

#include "masterdata/StammUmgebung.h"

class TDM_DB;

namespace kh {

class DmDbUmgebung : public StammUmgebung
{
public:
    explicit DmDbUmgebung(TDM_DB& dm) : m_dm(dm) {}

    kh::db::Connection& connection() override;
    ParameterValues& parameter() override;
    bool NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer) override;
    void GV_Zuweisen(kh::db::DataSet& parameter) override;
    QString benutzerName() const override;
    QString standardPasswort() const override;

private:
    TDM_DB& m_dm;
};

} // namespace kh
