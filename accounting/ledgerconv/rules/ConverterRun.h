#pragma once
// What the start button of the converter's window runs, without widgets: the
// settings saved, the input checked, the conversion, the marking of the
// converted bookings, in OBE mode the outside converter, the result shown and
// the batch number counted up.

#include "accounting/ledgerconv/rules/Settings.h"

#include <QStringList>

#include <functional>

namespace kh::ledgerconv {

// The window's edits as texts.
struct WindowInput
{
    QString source, dest, userTag, adviser, client, batch, waehrung, accountLength;
    bool obe = false;
};

struct RunHooks
{
    std::function<void(const QString&)> status;
    std::function<void(bool)> setControlsEnabled;
    // Shows the result window modally.
    std::function<void(const QStringList&)> showResult;
    // The outside converter (OBE mode); the default runs the configured program.
    std::function<void(const QString& damoDir, const QString& destDir, int& exitCode, QString& report)> outside;
    int currentYear = 0;  // 0: this year
};

struct RunOutcome
{
    bool inputValid = false;
    bool converted = false;
    bool marked = false;
    QStringList result;
    QString newBatch;  // the counted-up batch number after a run, else empty
};

// The settings from the edits (the kept DeleteSource and the Damo directory of the file).
TConvertInfo infoFromInput(const WindowInput& in, const TStartupInfo& kept);

class ConverterRun
{
public:
    ConverterRun(QString programDir, Variant variant) : m_programDir(std::move(programDir)), m_variant(variant) {}
    // The start button. May throw ProgramEnd (after the error box).
    RunOutcome start(const WindowInput& in, const TStartupInfo& kept, const RunHooks& hooks);

private:
    QString m_programDir;
    Variant m_variant;
};

} // namespace kh::ledgerconv
