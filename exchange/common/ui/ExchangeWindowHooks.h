#pragma once
// What an exchange program's window needs from the outside: the program
// fills these with the real dialogs, tests replace them. A program's own
// hooks add what only its window asks for.

#include "core/app/SatelliteStartup.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::exchange {

struct ExchangeWindowHooks
{
    explicit ExchangeWindowHooks(QString instanz) : instanzName(std::move(instanz)) {}

    kh::SatelliteStartup::Login login;
    bool einzigeInstanz = false;
    QString instanzName;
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
    // A mail dialog (subject, directory, recipient, attachment, body, mask).
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&)> mail;
};

// The real notice window, directory chooser, open and save dialogs and text
// input box; the mail dialog stays the program's choice.
void setStandardDialogs(ExchangeWindowHooks& h);

} // namespace kh::exchange
