#pragma once
// Look-up combos: a combo box bound to a field whose items come from a code
// list (the KHBASIS rows of one kind) or another lookup table. Each item shows
// the entry's text and carries its key; the key is what the field stores, so a
// stored key shows its text and choosing an item writes the key.

#include <QList>
#include <QString>
#include <QVariant>

class QComboBox;

namespace kh::db { class Connection; }

namespace kh {

class DataBinder;

struct LookupItem
{
    QVariant key;
    QString text;
};

// The entries of the code list of one kind: key KH_IND1 (a number when
// numericKey, for number fields), text KH_A1, in KH_IND1 order.
QList<LookupItem> codeListItems(kh::db::Connection& conn, const QString& kind, bool numericKey);

// The rows of a lookup query: first column the key, second the text.
QList<LookupItem> lookupItems(kh::db::Connection& conn, const QString& sql, bool numericKey,
                              const QVariantList& params = {});

// Puts items into combo in place of the old ones and shows the value of field
// again. The first call binds combo to field through binder; later calls only
// refill. A stored key that is not among the items shows no entry.
void fillLookupCombo(QComboBox* combo, DataBinder& binder, const QString& field, const QList<LookupItem>& items);

} // namespace kh
