/*
 * Answers which dataset events affect a header's unlock and its lock display, whether a document
 * is still being typed, and sets up the window's first focus and top row.
 */
#include "documents/ui/EntryWindowRules.h"

#include "core/ui/NotYetAvailable.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QWidget>

namespace kh {

using kh::db::DataSetEvent;

bool entsperrungEndet(DataSetEvent event)
{
    // RecordChanged is left out, so a change within the same header keeps the unlock.
    return event == DataSetEvent::Scrolled || event == DataSetEvent::DataChanged;
}

bool sperranzeigeNeu(DataSetEvent event)
{
    return event == DataSetEvent::Scrolled || event == DataSetEvent::RecordChanged || event == DataSetEvent::DataChanged
           || event == DataSetEvent::Opened || event == DataSetEvent::StateChanged;
}

bool belegInBearbeitung(kh::db::DataSet& kopf, kh::db::DataSet& zeilen)
{
    // Each dataset is asked for its edit state only once it is known to be open.
    return (kopf.Active() && kopf.isEditing()) || (zeilen.Active() && zeilen.isEditing());
}

void ersterFokus(kh::db::DataSet& kopf, QWidget* neuerBeleg, QLineEdit* nummer)
{
    if (kopf.IsEmpty()) {
        neuerBeleg->setFocus();
    } else {
        nummer->setFocus();
        nummer->selectAll();
    }
}

void obenEinreihen(QWidget* panel, QBoxLayout* reihe)
{
    // The cast is unchecked: a layout already on the panel must be a QBoxLayout.
    if (auto* panelLayout = panel->layout())
        static_cast<QBoxLayout*>(panelLayout)->insertLayout(0, reihe);
    else
        panel->setLayout(reihe);
}

void nochNichtVorhandenMelden(const QString& was)
{
    reportNotYetAvailable(was);
}

} // namespace kh
