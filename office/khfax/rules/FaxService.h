#pragma once
// The fax sending of the price lists. TWinFAX keeps the operations, status
// texts and option order of the fax wrapper the program always had; behind
// it runs the fax command of KISTENHOF.INI [FAX] BEFEHL (default "sendfax"
// from the PATH), once per list:
//   BEFEHL -n -r <subject> -d <name>@<number> ... [-a <time>] <document>
// where the number is prefix, country code, area code and fax number without
// blanks, and -a is "<hh:mm> <date>" for a given time or [FAX] SPARZEIT
// (default "22:00") off-peak. Held faxes go into the queue folder [FAX]
// WARTESCHLANGE (default EXPORT/FAX/ of the tenant) instead: the document and
// a file of recipient lines, no command runs.

#include "office/khfax/rules/FaxRecipients.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kh {
class IniFile;
}

namespace kh::khfax {

struct FaxSettings
{
    QString befehl = QStringLiteral("sendfax");
    QString sparzeit = QStringLiteral("22:00");
    QString warteschlange;  // full path of the queue folder
    static FaxSettings from(const kh::IniFile& ini, const QString& exportDirectory);
};

// What runs the fax command; tests put a recording one in its place.
class FaxCommand
{
public:
    virtual ~FaxCommand() = default;
    // Whether the command can be run (a path, or a name on the PATH).
    virtual bool found(const QString& command) const;
    // Runs it and waits; the exit code, -1 when it could not start.
    virtual int run(const QString& command, const QStringList& arguments);
};

class TWinFAX
{
public:
    TWinFAX(FaxSettings settings, std::shared_ptr<FaxCommand> command);

    QString Prefix;
    bool Hold = true;
    bool UseCover = false;
    bool QuickCover = false;
    QString CoverFile, CoverText;
    QString Subject;
    bool OffPeak = false;
    bool AtTime = false;
    QString Date, Time;
    bool DeleteAfterSend = false;
    QString Document;
    QString Status;

    void InitOptionen();
    bool CheckWinFax();
    bool CreateFaxObject();
    void FreeFaxObject();
    void AddEmpfaenger(const Empfaenger_Rec& rec);
    int GetRecipientCount() const { return int(m_destinations.size()); }
    void SendFax();

    const FaxSettings& settings() const { return m_settings; }

private:
    QStringList sendOptions() const;
    bool holdInQueue();

    FaxSettings m_settings;
    std::shared_ptr<FaxCommand> m_command;
    bool m_created = false;
    QStringList m_destinations;
};

enum class FaxRoute { Modem = 0, FritzFax = 1, WinFax = 2 };

struct FaxRunOptions
{
    FaxRoute route = FaxRoute::Modem;
    QString subject = QStringLiteral("Testfax");
    QString prefix;
    bool hold = false;        // cb_Ausgang
    bool offPeak = false;     // CB_Spitzen
    bool deleteAfter = false; // Cb_Loeschen
    bool sendTime = false;    // CB_Sendezeit
    QString date, time;       // ed_date, Ed_Time
};

struct FaxList
{
    bool chosen = false;      // CB1 .. CB10
    QString document;         // FileEditDOKU_n
    QList<Empfaenger_Rec> entries;  // the list box's recipients, each whole (its line may be cut)
};

// "Faxe jetzt versenden": every chosen list in order; the log's lines go to
// log (empty ones left out).
void runFaxLists(TWinFAX& fax, const FaxRunOptions& options, const QList<FaxList>& lists,
                 const std::function<void(const QString&)>& log);

} // namespace kh::khfax
