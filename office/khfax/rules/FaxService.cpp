#include "office/khfax/rules/FaxService.h"

#include "core/base/IniFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kh::khfax {

FaxSettings FaxSettings::from(const kh::IniFile& ini, const QString& exportDirectory)
{
    FaxSettings s;
    const QString section = QStringLiteral("FAX");
    s.befehl = ini.readString(section, QStringLiteral("BEFEHL"), s.befehl).trimmed();
    if (s.befehl.isEmpty())
        s.befehl = QStringLiteral("sendfax");
    s.sparzeit = ini.readString(section, QStringLiteral("SPARZEIT"), s.sparzeit).trimmed();
    if (s.sparzeit.isEmpty())
        s.sparzeit = QStringLiteral("22:00");
    const QString queue = ini.readString(section, QStringLiteral("WARTESCHLANGE")).trimmed();
    s.warteschlange = queue.isEmpty() ? QDir(exportDirectory).filePath(QStringLiteral("FAX"))
                                      : QDir(exportDirectory).absoluteFilePath(queue);
    return s;
}

bool FaxCommand::found(const QString& command) const
{
    if (command.contains(QLatin1Char('/')))
        return QFileInfo(command).isExecutable();
    return !QStandardPaths::findExecutable(command).isEmpty();
}

int FaxCommand::run(const QString& command, const QStringList& arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(command, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TWinFAX::TWinFAX(FaxSettings settings, std::shared_ptr<FaxCommand> command)
    : m_settings(std::move(settings)), m_command(command ? std::move(command) : std::make_shared<FaxCommand>())
{
}

void TWinFAX::InitOptionen()
{
    Prefix.clear();
    Hold = true;
    UseCover = false;
    QuickCover = false;
    CoverFile.clear();
    CoverText.clear();
    Subject = QStringLiteral("Kistenhof Testfax");
    OffPeak = false;
    AtTime = false;
    Date = QStringLiteral("10/04/10");
    Time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    DeleteAfterSend = false;
    Document.clear();
    m_destinations.clear();
}

bool TWinFAX::CheckWinFax()
{
    const bool ok = m_command->found(m_settings.befehl);
    Status = ok ? QStringLiteral("Faxdienst gefunden: ") + m_settings.befehl
                : QStringLiteral("Kein Faxdienst eingerichtet: ") + m_settings.befehl + QStringLiteral(" nicht gefunden");
    return ok;
}

bool TWinFAX::CreateFaxObject()
{
    m_destinations.clear();
    m_created = CheckWinFax();
    if (m_created)
        Status = QStringLiteral("Object initialisiert");
    return m_created;
}

void TWinFAX::FreeFaxObject()
{
    m_created = false;
    m_destinations.clear();
    Status = QStringLiteral("Object entfernt");
}

void TWinFAX::AddEmpfaenger(const Empfaenger_Rec& rec)
{
    const QString number = rec.Nummer.trimmed();
    if (number.isEmpty()) {
        Status = QStringLiteral("Empfänger ohne Fax-Nummer");
        return;
    }
    const QString name = rec.Name.trimmed();
    if (name.isEmpty()) {
        Status = QStringLiteral("Empfänger konnte nicht angehangen werden");
        return;
    }
    QString dial = Prefix.trimmed() + rec.Land.trimmed() + rec.Vorwahl.trimmed() + number;
    dial.remove(QLatin1Char(' '));
    m_destinations << name + QLatin1Char('@') + dial;
    Status = name + QStringLiteral(" - Empfänger angefügt");
}

QStringList TWinFAX::sendOptions() const
{
    // No cover page: the price list is the fax.
    QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), Subject};
    for (const QString& d : m_destinations)
        args << QStringLiteral("-d") << d;
    // The first that applies: held (no call at all), off-peak, at a time.
    if (OffPeak)
        args << QStringLiteral("-a") << m_settings.sparzeit;
    else if (AtTime)
        args << QStringLiteral("-a") << Time.left(5) + QLatin1Char(' ') + Date;
    args << Document;
    return args;
}

bool TWinFAX::holdInQueue()
{
    const QString folder = QDir(m_settings.warteschlange)
                               .filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    if (!QDir().mkpath(folder))
        return false;
    const QString copy = QDir(folder).filePath(QFileInfo(Document).fileName());
    if (!QFile::copy(Document, copy))
        return false;
    QSaveFile list(QDir(folder).filePath(QStringLiteral("EMPFAENGER.TXT")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = QByteArrayLiteral("BETREFF=") + Subject.toUtf8() + "\r\n";
    for (const QString& d : m_destinations)
        bytes += d.toUtf8() + "\r\n";
    list.write(bytes);
    return list.commit();
}

void TWinFAX::SendFax()
{
    if (GetRecipientCount() <= 0) {
        Status = QStringLiteral("kein Empfänger angegeben");
        return;
    }
    // A list without its document is not sent: a fax without pages helps no one.
    if (Document.isEmpty() || !QFileInfo(Document).isFile()) {
        Status = Document + QStringLiteral(" nicht vorhanden");
        return;
    }
    Status = Document;
    if (Hold) {
        Status += holdInQueue() ? QStringLiteral("\r\n...in die Warteschlange gestellt: ") + m_settings.warteschlange
                                : QStringLiteral("\r\n...Fehler beim Senden-Fehlercode=-1");
        return;
    }
    const int result = m_command->run(m_settings.befehl, sendOptions());
    Status += result == 0 ? QStringLiteral("\r\n...Senden erfolgreich")
                          : QStringLiteral("\r\n...Fehler beim Senden-Fehlercode=") + QString::number(result);
}

void runFaxLists(TWinFAX& fax, const FaxRunOptions& options, const QList<FaxList>& lists,
                 const std::function<void(const QString&)>& log)
{
    auto write = [&](const QString& text) {
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (!line.isEmpty() && log)
                log(line);
    };
    for (int n = 0; n < lists.size(); ++n) {
        const FaxList& list = lists[n];
        if (!list.chosen)
            continue;
        write(QStringLiteral("Aufbereitung für Liste %1 %2 Faxe").arg(n + 1).arg(list.entries.size()));
        if (options.route != FaxRoute::WinFax)
            continue;  // modem and printer driver: prepared, nothing is transmitted
        const bool created = fax.CreateFaxObject();
        write(fax.Status);
        if (!created)
            continue;
        fax.InitOptionen();
        fax.Subject = options.subject;
        fax.Document = list.document;
        fax.Hold = options.hold;
        fax.OffPeak = options.offPeak;
        fax.Prefix = options.prefix;
        fax.DeleteAfterSend = options.deleteAfter;
        if (options.sendTime) {
            fax.Hold = false;
            fax.AtTime = true;
            fax.Date = options.date;
            fax.Time = options.time;
        }
        for (const Empfaenger_Rec& rec : list.entries) {
            write(QStringLiteral("Empf=") + rec.Name + QStringLiteral(" Fax=") + rec.Nummer);
            fax.AddEmpfaenger(rec);
        }
        fax.SendFax();
        write(fax.Status);
        fax.FreeFaxObject();
        write(fax.Status);
    }
}

} // namespace kh::khfax
