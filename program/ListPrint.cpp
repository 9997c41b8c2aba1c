/*
 * Puts a list's criteria into the report module's value row and opens the print dialog over the
 * list. The short form is the long one with no templates left out.
 */
#include "program/ListPrint.h"

#include "core/report/DataSetSource.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/TFrm_Drucken.h"

#include <stdexcept>

namespace kh {

void druckenMitWerten(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                      const QString& title)
{
    druckenMitWertenOhne(data, names, values, mask, title, QString());
}

void druckenMitWertenOhne(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values,
                          const QString& mask, const QString& title, const QString& exceptMask)
{
    // Checked first, so a missing module raises an error before anything is changed.
    if (!DMGLOBAL)
        throw std::runtime_error("Das Datenmodul fehlt: TDMGLOBAL");
    DMGLOBAL->SetSQLWerte(names, values);
    // Lives on the stack, so the dialog may use it only during the call below.
    report::DataSetSource source(data);
    ZeigeDruckDialog(&source, &DMGLOBAL->Qy_Werte, mask, title, exceptMask);
}

} // namespace kh
