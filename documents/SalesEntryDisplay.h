#pragma once
// What the sales entry window shows of the current document and line that
// needs no widgets: the blue top bar of a cash sale that books no stock, the
// "LagerKZ" mark of a line, the customer's info text and open items when a
// customer is taken, and the complaint reasons of the line.

#include "documents/rules/DocumentRulesContext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kh::db { class DataSet; }

namespace kh {

// The presence marker of the sales entry: set while a user has it open.
inline const QString VKAnwesenheit = QStringLiteral("WA");

// In a cash sale the top bar turns blue while the current document is not
// stock-effective (BE_LAGER false); an empty header table shows no colour.
bool vkObenBlau(const DocumentRulesContext& c, kh::db::DataSet& kopf);

// "LagerKZ" can be ticked while the current line is not stock-effective: a
// line never becomes non-effective from the window. No line: nothing to tick.
bool vkLagerKzFrei(kh::db::DataSet& zeilen);

// A customer just copied into the header of a cash sale brings up its open
// items when sales option 68 is set.
bool vkOPCheck(const DocumentRulesContext& c);

// The customer the table stands on wants its info text (KD_INFO) shown
// during document entry (KD_INFOOK).
bool vkKundenInfoZeigen(kh::db::DataSet& kunde);

// The complaint-reason choice from the code list "Reklamationen": pairs of
// stored value and shown text, in list order. A text without its own value
// stores the text.
QList<QPair<QString, QString>> vkReklamationsgruende(const QStringList& items, const QStringList& values);

} // namespace kh
