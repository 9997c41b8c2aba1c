#pragma once
// The text of a PDF file as pdftotext reads it, columns kept in place
// ("-layout"); empty when the tool fails.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kh::test {

inline QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return p.waitForFinished(30000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

} // namespace kh::test
