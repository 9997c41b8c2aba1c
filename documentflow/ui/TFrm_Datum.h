#pragma once
// "Datum setzen": a month calendar with OK and cancel.

#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;

namespace kh {

class TFrm_Datum : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Datum(QWidget* parent = nullptr);
    QCalendarWidget* Kalender = nullptr;
};

// Shows the date dialog with the caption and the date preset; the chosen
// date when the user confirms, the given date otherwise.
QDate Programmdatum(const QString& caption, const QDate& datum);

// How Programmdatum asks (tests put in their own); unset: the dialog.
std::function<QDate(const QString& caption, const QDate& datum)>& programmdatumDialog();

} // namespace kh
