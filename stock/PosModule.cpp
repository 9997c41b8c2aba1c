#include "stock/PosModule.h"

#include "stock/TDMPOS.h"

#include "core/app/TDM_DB.h"
#include "core/report/TDMGLOBAL.h"

#include <stdexcept>

namespace kh {

namespace {

// The module is no QObject; the application owns it through a holder like
// every other module.
class PosModule : public QObject
{
public:
    PosModule(QObject* owner, TDM_DB& dm)
        : QObject(owner)
        , pos(dm.DB(), [&dm](const QString& typ, const QString& art, qint64& nummer) {
            return dm.NeueBelegNUMMER(typ, art, nummer);
        })
    {
        if (DMGLOBAL)
            pos.PipelinesAnmelden(DMGLOBAL->ReportGlobal.Pipelines);
    }
    TDMPOS pos;
};

} // namespace

QObject* createPosModule(QObject* owner)
{
    if (!DM_DB)
        throw std::runtime_error("Das zentrale Datenmodul fehlt.");
    return new PosModule(owner, *DM_DB);
}

} // namespace kh
