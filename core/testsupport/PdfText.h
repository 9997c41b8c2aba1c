#pragma once
// The text of a PDF file as pdftotext reads it, columns kept in place
// ("-layout"), the ligatures of "ff", "fi" and "fl" written out; empty when
// the tool fails.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kh::test {

inline QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QChar(0xFB00), QStringLiteral("ff"))
        .replace(QChar(0xFB01), QStringLiteral("fi"))
        .replace(QChar(0xFB02), QStringLiteral("fl"));
}

} // namespace kh::test
