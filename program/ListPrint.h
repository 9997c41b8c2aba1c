#pragma once
// A list through the print dialog with its selection as the report module's
// value row.

#include <QString>
#include <QVariantList>

namespace kh::db { class DataSet; }

namespace kh {

// Every list sets the value row before its dialog: an empty one where it
// has no criteria to hand, so no list prints the criteria of the last one.
void druckenMitWerten(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values, const QString& mask,
                      const QString& title);
// The same, leaving out the templates of exceptMask (those of another list
// whose prefix begins with this one's).
void druckenMitWertenOhne(kh::db::DataSet& data, const QVariantList& names, const QVariantList& values,
                          const QString& mask, const QString& title, const QString& exceptMask);

} // namespace kh
