#include "core/mail/DesktopMail.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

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
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(program, xdgEmailArguments(mail));
    if (!process->waitForStarted(10000)) {
        delete process;
        return DesktopMailResult::KeinProgramm;
    }
    // xdg-email returns once the mail program has the mail; a mail program
    // that was not running may keep it until the program ends. The UI goes
    // on meanwhile, and after a while the mail counts as handed over: the
    // process is left to end on its own.
    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (process->state() != QProcess::NotRunning)
        loop.exec();
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return DesktopMailResult::Uebergeben;
    }
    const bool normal = process->exitStatus() == QProcess::NormalExit;
    const int code = process->exitCode();
    delete process;
    if (!normal)
        return DesktopMailResult::Fehler;
    // xdg-email's 3: no tool for the job, i.e. no mail program.
    switch (code) {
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
