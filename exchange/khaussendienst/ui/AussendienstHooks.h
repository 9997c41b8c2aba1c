#pragma once
// What the field-sales window needs from the outside: the program fills
// these with the real dialogs, tests replace them.

#include "core/app/SatelliteStartup.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::db { class DataSet; }

namespace kh::khaussendienst {

struct AussendienstHooks
{
    kh::SatelliteStartup::Login login;
    bool einzigeInstanz = false;
    QString instanzName = QStringLiteral("KHAUSSENDIENST");
    std::function<void(const QStringList& arguments)> zweiterStart;
    // The shared notice window.
    std::function<void(const QString& text)> hinweis;
    // A directory chooser ("" when cancelled).
    std::function<QString(const QString& dir)> verzeichnis;
    // Open and save dialogs of the protocols ("" when cancelled).
    std::function<QString(const QString& dir, const QString& filter)> oeffnen;
    std::function<QString(const QString& dir, const QString& filter)> speichern;
    // A text input box; false when cancelled.
    std::function<bool(const QString& caption, const QString& prompt, QString& value)> eingabe;
    // The suite's mail composer (subject, directory, recipient, attachment, body, mask).
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&)> mail;
    // The payment check for a second payment on an invoice; true: book it.
    std::function<bool(kh::db::DataSet& beleg, kh::db::DataSet& zahlung)> zahlungskontrolle;
};

AussendienstHooks programHooks();

} // namespace kh::khaussendienst
