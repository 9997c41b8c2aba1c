/*
 * Copies the values of one payment-terms entry into an order header. The entry is looked up
 * completely before the header is touched, so a failed lookup leaves it unchanged; on success the
 * header stays in edit and posting is left to the caller.
 */
#include "documentflow/OrderPaymentTerms.h"

#include "core/db/Connection.h"
#include "core/db/DataSet.h"
#include "core/db/Field.h"

namespace kh {

bool zahlungsbedingungUebernehmen(kh::db::Connection& conn, kh::db::DataSet& kopf)
{
    // An empty dataset still passes while editing, as a new header not yet posted has values to
    // work on.
    if (!kopf.Active() || (kopf.IsEmpty() && !kopf.isEditing()))
        return false;
    const kh::db::Field& zb = kopf.FieldByName(QStringLiteral("BE_ZB"));
    if (zb.isNull())
        return false;
    const qint64 code = zb.asInteger();
    // The code is text in the list and a number in the header: compared as numbers.
    QVariantList werte;
    {
        kh::db::Rows r = conn.select(QStringLiteral("SELECT KH_IND1, KH_I1, KH_I2, KH_C2, KH_I3, KH_C3 FROM KHBASIS "
                                                    "WHERE KH_ART = 'ZB' ORDER BY KH_IND1"));
        while (werte.isEmpty() && r.next()) {
            bool ok = false;
            // Text that is no number converts to 0; ok keeps it from matching a code of 0.
            if (r.value(0).toString().trimmed().toLongLong(&ok) == code && ok)
                for (int i = 1; i <= 5; ++i)
                    werte << r.value(i);
        }
    }
    if (werte.isEmpty())
        return false;
    if (!kopf.isEditing())
        kopf.Edit();
    // Same order as the selected columns after KH_IND1, since values are assigned by position.
    const char* ziele[] = {"BE_ZBTAGE", "BE_ZBTAGE1", "BE_ZBSK1", "BE_ZBTAGE2", "BE_ZBSK2"};
    for (int i = 0; i < 5; ++i)
        kopf.FieldByName(QString::fromLatin1(ziele[i])).setValue(werte.at(i));
    return true;
}

} // namespace kh
