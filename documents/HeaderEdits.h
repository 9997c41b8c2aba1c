#pragma once
// Header edits both document entry windows share: the four header
// percentages pushed into the lines (one field left, or all four in their
// dialog), a changed exchange factor applied to the lines' stock prices, and
// the payment terms of a code-list row copied into the header.
//
// The walks over the lines are the data module's (BelegPosUpdate); these
// routines decide whether and which walks run. Questions go through Prompts.

#include "documents/LineWalk.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace kh::db { class Connection; class DataSet; }

namespace kh {

// A line walk of the data module after a header change.
using ZeilenUpdate = std::function<void(HeaderChange change)>;

// The header percentages with the change that puts each into the lines, in
// the order the walks run.
struct KopfProzent
{
    const char* feld;
    HeaderChange change;
};
inline constexpr KopfProzent KopfProzente[] = {{"BE_RABATT", HeaderChange::Discount},
                                               {"BE_ENTSORGUNG", HeaderChange::Disposal},
                                               {"BE_VERGUETUNG", HeaderChange::Compensation},
                                               {"BE_PROVISION", HeaderChange::Commission}};
// The change of a percentage field; none for any other field.
std::optional<HeaderChange> kopfProzentChange(const QString& feld);

// Runs the walks of the changes in order with the lines' calculated fields
// off; they are on again afterwards, also when a walk fails.
void prozenteInZeilen(kh::db::DataSet& zeilen, const ZeilenUpdate& update, const std::vector<HeaderChange>& changes);

// The percentages dialog on the header: the header goes into edit and the
// dialog (1 = OK) edits the four fields. Cancel cancels the header edit; OK
// without a change leaves the header as it is (an edit opened for the dialog
// is closed again); OK with changes asks
// "Wollen Sie die Werte ändern ?": Yes runs the walks of the changed fields
// (discount, disposal, compensation, commission in this order) and posts the header, No cancels the header
// edit. True when values went into the lines.
bool kopfProzentDialog(kh::db::DataSet& kopf, kh::db::DataSet& zeilen, const ZeilenUpdate& update,
                       const std::function<int(kh::db::DataSet&)>& dialog);

// One percentage field left with a value other than vorher: asks frage; Yes
// runs the field's walk (calculated fields off) and answers true; No answers
// false and touches nothing (the caller refuses the change its own way).
bool kopfProzentVerlassen(kh::db::DataSet& kopf, kh::db::DataSet& zeilen, const ZeilenUpdate& update,
                          const QString& feld, const QString& vorher, const QString& frage);

// The exchange-factor button: with the header in edit and BE_WAEHRFAKT other
// than vorher the stock prices of the lines are recomputed and true
// comes back; otherwise "Kurs wurde nicht geändert !" is shown.
bool kopfKursAnwenden(kh::db::DataSet& kopf, const ZeilenUpdate& update, const QString& vorher);

// The payment terms of code-list row "ZB" with key code: KH_I1, KH_I2, KH_C2,
// KH_I3, KH_C3 (days, days 1, discount 1, days 2, discount 2). False when
// there is no such row.
bool zahlungsbedingungLesen(kh::db::Connection& conn, const QString& code, QVariantList& werte);
// Puts the header into edit when needed, writes the five values into
// BE_ZBTAGE, BE_ZBTAGE1, BE_ZBSK1, BE_ZBTAGE2, BE_ZBSK2 and posts it.
void zahlungsbedingungSetzen(kh::db::DataSet& kopf, const QVariantList& werte);

} // namespace kh
