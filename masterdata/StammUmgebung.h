#pragma once
// What the master-data module takes from the central data module: the
// program's copies of the parameter row, the drawing of numbers, the
// logged-in user and the installation's default password. The program hands
// in the central data module (DmDbUmgebung); tests hand in their own.

#include "core/app/ParameterValues.h"

#include <QString>

namespace kh::db { class Connection; class DataSet; class DbError; }

namespace kh {

class StammUmgebung
{
public:
    virtual ~StammUmgebung() = default;

    virtual kh::db::Connection& connection() = 0;
    // The global copies of the parameter row (options, country of origin ...).
    virtual ParameterValues& parameter() = 0;
    // TDM_DB.NeueBelegNUMMER: the next number of a range; false when none was drawn.
    virtual bool NeueBelegNUMMER(const QString& typ, const QString& art, qint64& nummer) = 0;
    // TDM_DB.GV_Zuweisen: the parameter row into the global copies.
    virtual void GV_Zuweisen(kh::db::DataSet& parameter) = 0;
    virtual QString benutzerName() const = 0;
    // The installation's starting value of the system password (clear text).
    virtual QString standardPasswort() const = 0;
};

} // namespace kh
