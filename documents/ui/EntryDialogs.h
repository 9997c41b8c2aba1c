#pragma once
// The small modal windows of document entry, each opened by one routine that
// creates the window, shows it modally on the given dataset and frees it.
// Edits go through the caller's dataset, so its line rules run when the
// change is posted.
//
// Results: 1 (EntryDialogOk) for OK, 2 (EntryDialogCancel) for cancel.

#include "core/base/Currency.h"

namespace kh::db { class DataSet; }

namespace kh {

constexpr int EntryDialogOk = 1;
constexpr int EntryDialogCancel = 2;

// "Rabatt/Ents/Verg": the header's discount, disposal, refund and commission
// percentages, edited on the header dataset (the caller puts it into edit and
// decides whether the values go into the lines).
int SetRabatte(kh::db::DataSet& kopf);

// "Mengenkalkulator": changes the price kind of the current line of the line
// dataset. 0 without showing anything unless the current line is an article
// line ("A").
int MEKalkulator(kh::db::DataSet& zeilen);

// "Kasse": shows the amount due and hands back the amount given (0 when the
// clerk aborts). OK only while the change is not negative.
int ShowKasse(Currency zahlbetrag, Currency& gegeben);

// "Belegpositionsinformationen": every detail of the current line; the
// descriptive values may be corrected. Unsaved changes are posted or dropped
// on closing, as the clerk answers "Änderungen speichern ?".
void ZeigeBelegPosInfo(kh::db::DataSet& zeilen);

// "Kalkulation": the lines with the calculation values of the current line
// (see TFrm_Kalkulation.h for the window itself).
int ZeigeKalkulation(kh::db::DataSet& zeilen);

} // namespace kh
