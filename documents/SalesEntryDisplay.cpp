/*
 * Small read-only questions about the current row of a dataset, plus the pairing of two lists. The
 * dataset checks ask hatSatz first, so no field is read from a closed or empty table.
 */
#include "documents/SalesEntryDisplay.h"

#include "core/db/DataSet.h"

namespace kh {

using kh::db::DataSet;

namespace {

bool hatSatz(DataSet& ds)
{
    // A row still being typed counts, although the table may hold no stored one yet.
    return ds.Active() && (!ds.IsEmpty() || ds.isEditing());
}

} // namespace

bool vkObenBlau(const DocumentRulesContext& c, DataSet& kopf)
{
    return c.barverkauf && hatSatz(kopf) && !kopf.FieldByName(QStringLiteral("BE_LAGER")).asBoolean();
}

bool vkLagerKzFrei(DataSet& zeilen)
{
    return hatSatz(zeilen) && !zeilen.FieldByName(QStringLiteral("BP_LAGER")).asBoolean();
}

bool vkOPCheck(const DocumentRulesContext& c)
{
    return c.barverkauf && c.vkOption(VkOpt::OPCheck);
}

bool vkKundenInfoZeigen(DataSet& kunde)
{
    return hatSatz(kunde) && kunde.FieldByName(QStringLiteral("KD_INFOOK")).asBoolean();
}

QList<QPair<QString, QString>> vkReklamationsgruende(const QStringList& items, const QStringList& values)
{
    QList<QPair<QString, QString>> out;
    // With items A, B and values 1 the pairs are (1, A) and (B, B); surplus values are dropped.
    for (int i = 0; i < items.size(); ++i)
        out.append({values.value(i, items.at(i)), items.at(i)});
    return out;
}

} // namespace kh
