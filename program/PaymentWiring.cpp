/*
 * Creates the payments module and supplies it with rules, defaults, user rights and error logging
 * from the central module. The callbacks hold a reference to that module, which must exist before
 * the factory runs and outlive the payments module.
 */
#include "program/PaymentWiring.h"

#include "core/app/ErrorLog.h"
#include "core/app/TDM_DB.h"
#include "program/DocumentRulesWiring.h"
#include "program/ModuleHolder.h"
#include "documentflow/TDMOP.h"
#include "masterdata/TDMSTAMM.h"

#include <QDateTime>
#include <QSysInfo>

#include <stdexcept>

namespace kh {

namespace {

class OPModule : public QObject
{
public:
    OPModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , op(dm.DB(), services(dm))
    {
        setObjectName(QStringLiteral("DMOP"));
        DMOP = &op;
    }
    // Static, as it is called before op is constructed. The user name and log path are read when
    // an error is logged, so a later login shows up in the line.
    static PaymentModuleServices services(TDM_DB& dm)
    {
        PaymentModuleServices s;
        s.context = [&dm] { return documentRulesContext(dm); };
        s.defaults = [&dm] { return recordDefaults(dm); };
        s.userRecht = [&dm](int recht) { return dm.CheckUserRecht(recht); };
        s.logError = [&dm](const QString& message) {
            appendErrorLog(errorLogPath(dm.LogVerzeichnis),
                           errorLogLine(QDateTime::currentDateTime(), message, QStringLiteral("TaggedError"),
                                        QSysInfo::machineHostName(), qEnvironmentVariable("USER"), dm.Benutzer.name));
        };
        return s;
    }
    TDMOP op;
};

} // namespace

// The factory is merely stored here; centralModule() throws if it runs too early.
void addPaymentModules(QHash<QString, std::function<QObject*(QObject*)>>& factories)
{
    factories.insert(QStringLiteral("TDMOP"), [](QObject* owner) -> QObject* {
        return new OPModule(owner, centralModule());
    });
}

} // namespace kh
