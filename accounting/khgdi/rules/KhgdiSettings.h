#pragma once
// What KHGDI's window remembers in KHFIBU.INI [Schnittstelle] and how its
// edits become the settings of a hand-over run.

#include "accounting/common/handover/HandoverForm.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kh::khgdi {

// The remembered controls, the range edits and the country captions are
// the hand-over windows' shared rules.
using kh::fibu::BoxDefault;
using kh::fibu::designText;
using kh::fibu::fullRange;
using kh::fibu::kindRange;
using kh::fibu::landCaption;
using kh::fibu::rememberedBoxes;
using kh::fibu::rememberedTexts;

// The window-manager commands whose name the status bar shows.
enum class SysCommand { Size, Move, Minimize, Maximize, Close, Restore };
// "Size", "Move", "Icon", "Zoome", "Close"; nothing for a restore.
QString sysCommandText(SysCommand command);
// Whether the window is repainted after the command (minimising, restoring).
bool repaintsAfter(SysCommand command);

using kh::fibu::enterStep;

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
