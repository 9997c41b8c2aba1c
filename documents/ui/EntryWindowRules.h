#pragma once
// What the purchase and the sales document window do alike around the
// header: when an unlock lapses and the lock display is redrawn, where the
// cursor starts, whether closing has to ask, the top row of controls.

#include "core/db/DataSet.h"

#include <QString>

class QBoxLayout;
class QLineEdit;
class QWidget;

namespace kh {

// An unlock holds for the header it was given for: moving to another header
// or reloading ends it.
bool entsperrungEndet(kh::db::DataSetEvent event);
// The header events after which the lock display is brought up to date.
bool sperranzeigeNeu(kh::db::DataSetEvent event);

// The header or the line being typed is still in edit or insert.
bool belegInBearbeitung(kh::db::DataSet& kopf, kh::db::DataSet& zeilen);

// On opening: with no document yet the "new document" button takes the
// cursor, else the number field with its text selected.
void ersterFokus(kh::db::DataSet& kopf, QWidget* neuerBeleg, QLineEdit* nummer);

// The window's own row of controls goes first into the top panel.
void obenEinreihen(QWidget* panel, QBoxLayout* reihe);

// The message for a part the program does not have yet.
void nochNichtVorhandenMelden(const QString& was);

} // namespace kh
