/*
 * Lets the user pick one date in a modal month calendar and returns it. Programmdatum first looks
 * for a replacement function in programmdatumDialog and builds the window only when none is set.
 */
#include "documentflow/ui/TFrm_Datum.h"

#include "core/ui/UiServices.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace kh {

TFrm_Datum::TFrm_Datum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_Datum"));
    setWindowTitle(QStringLiteral("Datum setzen"));
    auto* body = new QVBoxLayout(this);
    Kalender = new QCalendarWidget(this);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    Kalender->setFirstDayOfWeek(Qt::Monday);
    // Month and day names in German whatever the system's language.
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    body->addWidget(Kalender);
    // Enter on a day (or a double click) takes it, as the OK button does.
    connect(Kalender, &QCalendarWidget::activated, this, &QDialog::accept);
    auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    knoepfe->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    knoepfe->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);
    body->addWidget(knoepfe);
}

std::function<QDate(const QString&, const QDate&)>& programmdatumDialog()
{
    // A local static exists from the first call on, so the function can be set before the dialog
    // is ever used; callers read and assign the same object through the reference.
    static std::function<QDate(const QString&, const QDate&)> dialog;
    return dialog;
}

QDate Programmdatum(const QString& caption, const QDate& datum)
{
    // A function set here takes over completely: its result goes back unchecked and no window is
    // built.
    if (programmdatumDialog())
        return programmdatumDialog()(caption, datum);
    TFrm_Datum dialog(applicationMainWindow());
    dialog.setWindowTitle(caption);
    // With an invalid date the calendar keeps its own preselection, today; cancelling then returns
    // the invalid date, so callers without a date must test for it.
    if (datum.isValid())
        dialog.Kalender->setSelectedDate(datum);
    if (dialog.exec() == QDialog::Accepted)
        return dialog.Kalender->selectedDate();
    return datum;
}

} // namespace kh
