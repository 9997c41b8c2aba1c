/*
 * Reads key and text pairs from the database and puts them into a combo box tied to a field, with
 * the text as the item's label and the key as its item data.
 */
#include "core/ui/LookupCombo.h"

#include "core/db/Connection.h"
#include "core/ui/DataBinder.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace kh {

namespace {

// Marks a combo that is bound already: refilling must not bind it twice.
constexpr const char* GebundenAn = "khLookupField";

QVariant schluessel(const QVariant& roh, bool numericKey)
{
    const QString text = roh.toString().trimmed();
    if (!numericKey)
        return text;
    // With numericKey, " 7 " becomes the number 7; a key that is no whole number, such as "A7",
    // stays text instead of turning into 0.
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? QVariant(n) : QVariant(text);
}

} // namespace

QList<LookupItem> lookupItems(kh::db::Connection& conn, const QString& sql, bool numericKey, const QVariantList& params)
{
    QList<LookupItem> items;
    kh::db::Rows r = conn.select(sql, params);
    while (r.next())
        items.append({schluessel(r.value(0), numericKey), r.value(1).toString().trimmed()});
    return items;
}

QList<LookupItem> codeListItems(kh::db::Connection& conn, const QString& kind, bool numericKey)
{
    return lookupItems(conn, QStringLiteral("SELECT KH_IND1, KH_A1 FROM KHBASIS WHERE KH_ART = ? ORDER BY KH_IND1"),
                       numericKey, {kind});
}

void fillLookupCombo(QComboBox* combo, DataBinder& binder, const QString& field, const QList<LookupItem>& items)
{
    {
        // Without the blocker, clearing and refilling would emit index changes that listeners
        // could take for a user's choice.
        const QSignalBlocker block(combo);
        combo->clear();
        for (const LookupItem& item : items)
            combo->addItem(item.text, item.key);
    }
    if (combo->property(GebundenAn).toString() != field) {
        combo->setProperty(GebundenAn, field);
        binder.bind(combo, field);
    } else {
        binder.refresh();
    }
}

} // namespace kh
