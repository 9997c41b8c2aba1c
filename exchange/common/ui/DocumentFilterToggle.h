#pragma once
// The filter button of an exchange window's export page: what a click makes
// of the document selection, and how the button shows the state.

#include "exchange/common/DocumentExchange.h"

#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;

namespace kh::exchange {

struct FilterEingabe
{
    bool einzelbeleg = false; // the single-document page is in front
    QStringList belege;       // that page's list
    QString von, bis;         // the range page's edits
    // An empty edit leaves its end of the range open (0 and 999999999).
    bool offeneEnden = false;
};

// A click turns the filter off where it is on and on where it is off: by the
// list, or by the range read from the edits. Without a value (after the
// notice "Belegfilter fehlerhaft !") where an edit that counts holds no number.
std::optional<DocumentSelection> toggledSelection(DocumentSelection current, const FilterEingabe& eingabe);

// The texts of list's items, top to bottom.
QStringList itemTexts(const QListWidget& list);

// "Filter aufheben" while filtered, "Filter setzen" otherwise.
QString filterButtonText(bool filtered);
// Green while filtered, red otherwise.
QString filterColour(bool filtered);

} // namespace kh::exchange
