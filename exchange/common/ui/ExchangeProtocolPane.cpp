/*
 * Routes protocol text to a file in the log directory and to the editor showing it, chosen by a
 * log number: 0 is import, any other value export. append and clear change both places, showFiles
 * reloads the editors from the files, and loadChosen and saveChosen work with a file the user
 * picks, leaving the protocol files alone.
 */
#include "exchange/common/ui/ExchangeProtocolPane.h"

#include "exchange/common/ExchangeProtocol.h"

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/ui/UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace kh::exchange {

ExchangeProtocolPane::ExchangeProtocolPane(TDM_DB& dm, QPlainTextEdit& importLog, QPlainTextEdit& exportLog, Style style)
    : m_dm(dm), m_import(importLog), m_export(exportLog), m_style(std::move(style))
{
}

QString ExchangeProtocolPane::path(int log) const
{
    return QDir(m_dm.LogVerzeichnis).filePath(log == 0 ? kImportProtocol : kExportProtocol);
}

QPlainTextEdit& ExchangeProtocolPane::editor(int log) const
{
    return log == 0 ? m_import : m_export;
}

// The namespace is spelled out because the member hides the free function; the bare name would
// make this call itself.
QString ExchangeProtocolPane::stamped(const QString& text) const
{
    return kh::exchange::stamped(m_style.stampPrefix + text);
}

void ExchangeProtocolPane::append(int log, const QString& text)
{
    kh::runIgnoringErrors([&] {
        QPlainTextEdit& e = editor(log);
        // With lineByLine, "a\nb" becomes two entries in file and editor, otherwise one. An
        // exception at one line also drops the lines after it.
        for (const QString& line : m_style.lineByLine ? text.split(u'\n') : QStringList{text}) {
            ProtocolFile(path(log)).append(line);
            e.appendPlainText(line);
        }
    });
}

void ExchangeProtocolPane::clear(int log)
{
    ProtocolFile(path(log)).clear();
    editor(log).clear();
}

void ExchangeProtocolPane::showFiles()
{
    const auto lines = [](const QString& path) { return ProtocolFile(path).lines().join(u'\n'); };
    m_import.setPlainText(lines(path(0)));
    m_export.setPlainText(lines(path(1)));
}

void ExchangeProtocolPane::loadChosen(int log, const std::function<QString(const QString& dir, const QString& filter)>& open)
{
    const QString file = open ? open(m_dm.DatenVerzeichnis, QStringLiteral("Textdateien (*.txt)")) : QString();
    if (file.isEmpty())
        return;
    editor(log).setPlainText(ProtocolFile(file).lines().join(u'\n'));
}

void ExchangeProtocolPane::saveChosen(int log, const std::function<QString(const QString& dir, const QString& filter)>& save)
{
    QString file = save ? save(m_dm.DatenVerzeichnis, QStringLiteral("Textdateien (*.txt)")) : QString();
    if (file.isEmpty())
        return;
    // "protokoll" is saved as "protokoll.txt", while "protokoll.log" keeps its name. A missing
    // callback or a cancelled dialog has already returned above.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    if (!ProtocolFile(file).save(editor(log).toPlainText().split(u'\n')))
        kh::showError(QStringLiteral("Fehler beim Speichern der IMP/EXP-Dateien"));
}

} // namespace kh::exchange
