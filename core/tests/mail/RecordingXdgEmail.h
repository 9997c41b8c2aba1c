#pragma once
// An xdg-email for the tests: the only program on the PATH while it lives;
// it writes its arguments, one per line, into a file per call.

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

namespace kh::test {

class RecordingXdgEmail
{
public:
    explicit RecordingXdgEmail(int exitCode = 0)
    {
        QFile script(dir.filePath(QStringLiteral("xdg-email")));
        script.open(QIODevice::WriteOnly);
        // Shell built-ins only: the PATH holds nothing but this directory.
        script.write(QStringLiteral("#!/bin/sh\nn=0\nwhile [ -e %1/call-$n ]; do n=$((n+1)); done\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > %1/call-$n\nexit %2\n")
                         .arg(calls(), QString::number(exitCode))
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(calls());
        m_path = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8());
    }
    ~RecordingXdgEmail() { qputenv("PATH", m_path); }
    // From now on there is no xdg-email on the PATH.
    void entfernen() { qputenv("PATH", calls().toUtf8()); }
    QString calls() const { return dir.filePath(QStringLiteral("calls")); }
    QList<QStringList> recorded() const
    {
        QList<QStringList> out;
        for (const QString& f : QDir(calls()).entryList(QDir::Files, QDir::Name)) {
            QFile file(QDir(calls()).filePath(f));
            file.open(QIODevice::ReadOnly);
            out << QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        }
        return out;
    }
    QTemporaryDir dir;

private:
    QByteArray m_path;
};


} // namespace kh::test
