#pragma once
// What the transfer window needs from the outside: the program fills these
// with the real dialogs, tests replace them.

#include "core/app/SatelliteStartup.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::khbtrans {

struct BTransHooks
{
    kh::SatelliteStartup::Login login;
    bool einzigeInstanz = false;
    QString instanzName = QStringLiteral("KHBTRANS");
    std::function<void(const QStringList& arguments)> zweiterStart;
    // The shared notice window.
    std::function<void(const QString& text)> hinweis;
    // A directory chooser ("" when cancelled).
    std::function<QString(const QString& dir)> verzeichnis;
    // Open and save dialogs of the protocol page ("" when cancelled).
    std::function<QString(const QString& dir, const QString& filter)> oeffnen;
    std::function<QString(const QString& dir, const QString& filter)> speichern;
    // A text input box; false when cancelled.
    std::function<bool(const QString& caption, const QString& prompt, QString& value)> eingabe;
    // The exchange mail dialog (subject, directory, recipient, attachment, body, mask).
    std::function<void(const QString&, const QString&, const QString&, const QString&, const QString&, const QString&)> mail;
};

BTransHooks programHooks();

} // namespace kh::khbtrans
