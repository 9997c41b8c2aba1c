#pragma once
// The field definition of the structure file, "<TYPE>,<SIZE>,<DECIMALS>,<DEFAULT>".
// Two readings exist on purpose: creating a table accepts "," and ";" as
// separators and takes the items as they stand; comparing an existing column
// splits at "," only and trims the items, so a line written with ";" reads as
// one (unknown) type name there. In both, a run of separators is one separator,
// so an item can only be left out at the end.

#include <QString>
#include <QStringList>

namespace kh {

struct FieldItems
{
    QString type;
    QString size;
    QString decimals;
    QString defaultValue;
    QStringList surplus; // items beyond the fourth

    bool hasSize() const { return !size.isEmpty() && size != QLatin1String("0"); }
    bool hasDecimals() const { return !decimals.isEmpty() && decimals != QLatin1String("0"); }
};

FieldItems splitFieldForCreation(const QString& definition);
FieldItems splitFieldForComparison(const QString& definition);

} // namespace kh
