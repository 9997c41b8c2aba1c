#pragma once
// What the Intrastat windows need from the outside: the program fills these
// with the real dialogs and programs, tests replace them.

#include "core/app/SatelliteStartup.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kh::report {
class DataSource;
}

namespace kh::khintrastat {

struct IntrastatHooks
{
    kh::SatelliteStartup::Login login;
    // One instance per desktop user (the program switches it on).
    bool einzigeInstanz = false;
    // The name the guard goes by (the program's own unless set).
    QString instanzName = QStringLiteral("KHINTRASTAT");
    // The running instance was started once more (after it came to the front).
    std::function<void(const QStringList& arguments)> zweiterStart;
    // The list print dialog: main data, template mask, caption (the value
    // row is the report globals' one).
    std::function<void(kh::report::DataSource* data, const QString& mask, const QString& caption)> druck;
    // The desktop's handler for a document (a PDF of the help directory, the written workbook).
    std::function<void(const QString& file)> dokument;
    // Opens an address of the web with the desktop's browser; false when nothing took it.
    std::function<bool(const QString& address)> web;
    // Starts a program and waits for its end; a start failure shows the system's text.
    std::function<void(const QString& program, const QStringList& arguments)> programm;
    // The shared notice window.
    std::function<void(const QString& text)> hinweis;
    // Open and save dialogs of the protocol page ("" when cancelled).
    std::function<QString(const QString& dir, const QString& filter)> oeffnen;
    std::function<QString(const QString& dir, const QString& filter)> speichern;
};

// The hooks of the real program.
IntrastatHooks programHooks();

} // namespace kh::khintrastat
