#pragma once
// What KHGDI's window remembers in KHFIBU.INI [Schnittstelle] and how its
// edits become the settings of a hand-over run.

#include "accounting/common/handover/HandoverRun.h"

#include <QString>
#include <QStringList>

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

} // namespace kh::khgdi
