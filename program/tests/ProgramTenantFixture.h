#pragma once
// The main program on a fixture tenant, on both engines: a program directory
// with the shipped structure file, a tenant register with one tenant whose
// tables were made from it, the superuser with the password "Geheim-1", the
// central data module and the program's session over it.

#include "core/app/Prompts.h"
#include "core/app/TDM_DB.h"
#include "core/dbmaint/TDMREORG.h"
#include "program/ProgramSession.h"
#include "core/testsupport/DbTest.h"
#include "core/ui/UiServices.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace kh {
class Tfrm_Mandanten;
}

namespace kh::test {

// Answers every question with yes (those in nein with no) and keeps the texts.
class RecordingPrompts : public kh::Prompts
{
public:
    int show(kh::PromptKind, const QString&, const QString& text, int buttons) override
    {
        texts << text;
        if ((buttons & kh::PromptNo) && nein.contains(text))
            return kh::PromptNo;
        if (buttons & kh::PromptYes)
            return kh::PromptYes;
        return buttons & kh::PromptOk ? kh::PromptOk : 0;
    }
    QStringList texts;
    QStringList nein;
};

// Works the next modal window once it is shown (from inside its exec()).
void whenModalWindowShows(std::function<void(QWidget&)> steps);
// Works the tenant dialog once it is shown.
void whenLoginDialogShows(std::function<void(kh::Tfrm_Mandanten&)> steps);
void login(kh::Tfrm_Mandanten& dialog, const QString& user, const QString& password);

class ProgramTenantTest : public DbEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    int userStatus();
    // Starts the data modules addModules adds, in the program's start-up
    // order, under modules (destroying it ends them): no error may reach the
    // error handler, and the module of className comes up named objectName.
    void startDataModules(std::unique_ptr<QObject>& modules,
                          void (*addModules)(QHash<QString, std::function<QObject*(QObject*)>>&),
                          const QString& className, const QString& objectName);

    RecordingPrompts prompts;
    kh::UiServices savedServices;
    // Errors that reached the application's error handler.
    QStringList errors;
    QString program;
    TDMREORG reorg;
    std::unique_ptr<TDM_DB> dm;
    std::unique_ptr<kh::ProgramSession> session;
};

} // namespace kh::test
