#pragma once
// How the mail module's network work leaves the UI thread: a worker thread
// runs it while the program's progress window shows the caption and
// "Bitte warten ...!" and the UI goes on painting; "Abbruch" calls cancel,
// which stops the run at curl's next progress call-back. An error of the
// work is raised again in the calling thread once the worker has ended.

#include <QString>

#include <functional>

namespace kh {

class TDMSMTP;

void mailImHintergrund(const QString& caption, const std::function<void()>& work, const std::function<void()>& cancel);

// Points the module's Hintergrund hook at mailImHintergrund.
void installMailBackground(TDMSMTP& smtp);

} // namespace kh
