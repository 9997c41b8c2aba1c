#pragma once
// The import (0) and export (1) protocol of an exchange window: the files in
// the log directory and the two read-only editors that show them, appending,
// clearing, loading and saving.

#include <QString>

#include <functional>

class QPlainTextEdit;
class TDM_DB;

namespace kh::exchange {

class ExchangeProtocolPane
{
public:
    struct Style
    {
        // Each line of a text on its own, or the text as one entry.
        bool lineByLine = false;
        // Put before a text that gets the time stamp.
        QString stampPrefix;
    };

    ExchangeProtocolPane(TDM_DB& dm, QPlainTextEdit& importLog, QPlainTextEdit& exportLog, Style style);

    QString path(int log) const;
    // "***<date>/<time> " with the text (after the stamp's prefix).
    QString stamped(const QString& text) const;
    // Appends to the file and the editor; a failure is passed over.
    void append(int log, const QString& text);
    // Empties the file and the editor.
    void clear(int log);
    // Both editors from their files.
    void showFiles();
    // Loads a text file that open chooses into the editor ("" from open: nothing).
    void loadChosen(int log, const std::function<QString(const QString& dir, const QString& filter)>& open);
    // Saves the editor to a text file that save chooses (".txt" where it has no suffix).
    void saveChosen(int log, const std::function<QString(const QString& dir, const QString& filter)>& save);

private:
    QPlainTextEdit& editor(int log) const;

    TDM_DB& m_dm;
    QPlainTextEdit& m_import;
    QPlainTextEdit& m_export;
    Style m_style;
};

} // namespace kh::exchange
