#pragma once
// What both hand-over windows (KHGDI's form and KHFIBU's wizard) share
// without widgets: the remembered controls of KHFIBU.INI [Schnittstelle],
// their design values, the range edits as a run's settings, the country
// captions and the Enter key rule.

#include "accounting/common/handover/HandoverRun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kh::fibu {

// The remembered check boxes and their design values.
struct BoxDefault
{
    const char* name;
    bool checked;
};
// KHGDI's full set; KHFIBU keeps a part of it.
const QList<BoxDefault>& rememberedBoxes();
// The remembered texts: the six date edits, the directory and the twelve number edits.
const QStringList& rememberedTexts();
// The design value of a remembered text ("" for dates and the directory).
QString designText(const QString& edit);

// "Alles exportieren": numbers and addresses 1 to 9999999999, dates from
// 1 January to 31 December of today's year.
KindRange fullRange(const QDate& today);

// The edit texts into a kind's range ("dd.MM.yyyy" dates; an empty or
// unreadable date stays empty).
KindRange kindRange(bool aktiv, const QString& vonBeleg, const QString& bisBeleg, const QString& vonAdresse,
                    const QString& bisAdresse, const QString& vonDatum, const QString& bisDatum);

// The settings of a run from the window's controls, named as in KHFIBU.INI:
// text(name) gives an edit's text, on(name) a check box's state.
// zahlungen: whether the payment panel shows (Romania hides it).
HandoverSettings formSettings(const std::function<QString(const char*)>& text,
                              const std::function<bool(const char*)>& on, bool zahlungen, bool bruttoGleichNetto,
                              const QString& verzeichnis);

// The caption of a country choice (0 Germany ... 4 Spain).
QString landCaption(int land);

// Enter moves to the next control (+1), Shift+Enter to the previous one
// (-1); 0 for every other key.
int enterStep(int key, Qt::KeyboardModifiers modifiers);

} // namespace kh::fibu
