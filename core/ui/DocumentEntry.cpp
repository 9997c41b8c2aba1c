/*
 * Translates the object name of a menu action into the window class, direction, kind and caption
 * to open it with. The cash sale is matched first; other names are looked up in a table whose rows
 * carry direction and kind. The caption then comes from the caption function for that direction.
 */
#include "core/ui/DocumentEntry.h"

namespace kh {

QString salesEntryCaption(QChar art)
{
    // Kinds are matched as upper-case letters; a lower-case "r" gives an empty caption.
    switch (art.unicode()) {
    case 'N': return QStringLiteral("Verkauf/Angebot");
    case 'F': return QStringLiteral("Verkauf/Auftrag");
    case 'L': return QStringLiteral("Verkauf/Lieferschein");
    case 'R': return QStringLiteral("Verkauf/Rechnung");
    case 'G': return QStringLiteral("Verkauf/Gutschrift");
    case 'K': return QStringLiteral("Verkauf/Reklamation");
    default: return QString();
    }
}

QString purchaseEntryCaption(QChar art)
{
    // The same letter can occur in both directions, so the kind alone does not identify a
    // document: "R" is an invoice here and in the sales captions.
    switch (art.unicode()) {
    case 'B': return QStringLiteral("Einkauf / Bestellung");
    case 'L': return QStringLiteral("Einkauf / Lieferschein");
    case 'R': return QStringLiteral("Einkauf / Rechnung");
    case 'G': return QStringLiteral("Einkauf / Gutschrift");
    case 'K': return QStringLiteral("Einkauf / Reklamation");
    default: return QString();
    }
}

std::optional<DocumentEntry> documentEntryOfAction(const QString& actionName)
{
    struct Row { const char* action; char richtung; char art; };
    static const Row rows[] = {
        {"BestellungenEK", 'E', 'B'}, {"LieferscheineEK", 'E', 'L'}, {"RechnungenEK", 'E', 'R'},
        {"GutschriftenEK", 'E', 'G'}, {"ReklamationEK", 'E', 'K'},
        {"LieferscheinVK", 'V', 'L'}, {"RechnungVK", 'V', 'R'},   {"GutschriftenVK", 'V', 'G'},
        {"ReklamationVK", 'V', 'K'},  {"AngebotVK", 'V', 'N'},
    };
    // Same window, direction and kind as "RechnungVK"; only the caption and the flag tell the two
    // apart.
    if (actionName == QLatin1String("Barverkauf"))
        return DocumentEntry{QStringLiteral("TFrm_VKBeleg"), QLatin1Char('V'), QLatin1Char('R'),
                             QStringLiteral("Barverkauf"), true};
    for (const Row& row : rows) {
        if (actionName != QLatin1String(row.action))
            continue;
        const QChar art = QLatin1Char(row.art);
        // "AngebotVK" yields 'V' and 'N' with the caption "Verkauf/Angebot". A row with a
        // direction other than 'V' is treated as purchase.
        if (row.richtung == 'V')
            return DocumentEntry{QStringLiteral("TFrm_VKBeleg"), QLatin1Char('V'), art,
                                 salesEntryCaption(art), false};
        return DocumentEntry{QStringLiteral("TFrm_EKBeleg"), QLatin1Char('E'), art,
                             purchaseEntryCaption(art), false};
    }
    return std::nullopt;
}

} // namespace kh
