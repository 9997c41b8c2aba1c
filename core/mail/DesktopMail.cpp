#include "core/mail/DesktopMail.h"

#include <QProcess>
#include <QStandardPaths>

namespace kh {

QStringList xdgEmailArguments(const DesktopMail& mail)
{
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), mail.subject, QStringLiteral("--body"), mail.body};
    for (const QString& file : mail.attachments)
        args << QStringLiteral("--attach") << file;
    if (mail.recipients.size() == 1) {
        args << mail.recipients.first();
    } else {
        for (const QString& r : mail.recipients)
            args << QStringLiteral("--bcc") << r;
    }
    return args;
}

DesktopMailResult handToDesktopClient(const DesktopMail& mail)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return DesktopMailResult::KeinProgramm;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, xdgEmailArguments(mail));
    if (!process.waitForStarted(10000))
        return DesktopMailResult::KeinProgramm;
    // The mail program may take its time to come up; xdg-email returns once
    // it has the mail.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(1000);
        return DesktopMailResult::Fehler;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return DesktopMailResult::Fehler;
    // xdg-email's 3: no tool for the job, i.e. no mail program.
    switch (process.exitCode()) {
    case 0:
        return DesktopMailResult::Uebergeben;
    case 3:
        return DesktopMailResult::KeinProgramm;
    default:
        return DesktopMailResult::Fehler;
    }
}

std::function<DesktopMailResult(const DesktopMail&)>& desktopMailHandOver()
{
    static std::function<DesktopMailResult(const DesktopMail&)> handOver = handToDesktopClient;
    return handOver;
}

} // namespace kh
