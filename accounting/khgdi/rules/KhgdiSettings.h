#pragma once
// What KHGDI's window remembers in KHFIBU.INI [Schnittstelle] and how its
// edits become the settings of a hand-over run.

#include "accounting/common/handover/HandoverRun.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kh::khgdi {

// The remembered check boxes and their design values.
struct BoxDefault
{
    const char* name;
    bool checked;
};
const QList<BoxDefault>& rememberedBoxes();
// The remembered texts: the six date edits, the directory and the twelve number edits.
const QStringList& rememberedTexts();
// The design value of a remembered text ("" for dates and the directory).
QString designText(const QString& edit);

// "Alles exportieren": numbers and addresses 1 to 9999999999, dates from
// 1 January to 31 December of today's year.
kh::fibu::KindRange fullRange(const QDate& today);

// The edit texts into a kind's range ("dd.MM.yyyy" dates; an empty or
// unreadable date stays empty).
kh::fibu::KindRange kindRange(bool aktiv, const QString& vonBeleg, const QString& bisBeleg, const QString& vonAdresse,
                              const QString& bisAdresse, const QString& vonDatum, const QString& bisDatum);

// The caption of a country choice (0 Germany ... 4 Spain).
QString landCaption(int land);

// The window-manager commands whose name the status bar shows.
enum class SysCommand { Size, Move, Minimize, Maximize, Close, Restore };
// "Size", "Move", "Icon", "Zoome", "Close"; nothing for a restore.
QString sysCommandText(SysCommand command);
// Whether the window is repainted after the command (minimising, restoring).
bool repaintsAfter(SysCommand command);

// Enter moves to the next control (+1), Shift+Enter to the previous one
// (-1); 0 for every other key.
int enterStep(int key, Qt::KeyboardModifiers modifiers);

// The window's size and position as kept in KHFIBU.INI; empty when nothing
// usable is stored.
struct Placement
{
    int left = 0, top = 0, width = 0, height = 0;
    bool maximized = false;
};
// Read from the stored texts (left, top, width, height, state); a missing
// or non-numeric value, or a size below one pixel, gives no placement.
std::optional<Placement> placementFrom(const QString& left, const QString& top, const QString& width,
                                       const QString& height, const QString& state);

} // namespace kh::khgdi
