#pragma once
// The document entries of the purchase and sales menus: which window each
// opens, with which direction and kind, and the caption the window gets.

#include <QChar>
#include <QString>

#include <optional>

namespace kh {

struct DocumentEntry
{
    QString windowClass;  // TFrm_VKBeleg or TFrm_EKBeleg
    QChar richtung;       // "V" sales, "E" purchase
    QChar art;            // document kind
    QString caption;
    bool barverkauf = false; // the cash sale sets the flag, other sales entries clear it
};

// Caption of the sales entry for a kind ("R" "Verkauf/Rechnung"); empty for
// a kind the sales entry does not know.
QString salesEntryCaption(QChar art);
// Caption of the purchase entry for a kind ("B" "Einkauf / Bestellung").
QString purchaseEntryCaption(QChar art);

// The document entry behind a menu action; none for other actions.
std::optional<DocumentEntry> documentEntryOfAction(const QString& actionName);

} // namespace kh
