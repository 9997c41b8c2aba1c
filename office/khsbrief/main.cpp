// KHSBRIEF: serial letters and bulk e-mail to customers or suppliers,
// started from the main menu with the tenant number and the user name.
#include "office/khsbrief/ui/Tfrm_Serienbrief.h"

#include "core/app/TDM_DB.h"
#include "core/mail/TDMSMTP.h"
#include "core/report/TDMGLOBAL.h"
#include "core/ui/ProgramStartup.h"
#include "core/ui/ReportPrinter.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kh::prepareApplication(app, QStringLiteral("KHSBRIEF"));
    if (!kh::createProgramModules(app, kh::baseModuleFactories(), {}))
        return 1;
    kh::report::installReportPrinter();
    kh::TDMSMTP smtp(DM_DB->SMTP_REC);
    smtp.IniDatei = DM_DB->IniDatei;
    kh::DMSMTP = &smtp;
    auto window = kh::khsbrief::createLetterWindow(*DM_DB, *kh::DMGLOBAL, smtp, app.arguments().mid(1),
                                                   kh::khsbrief::programHooks(*DM_DB, *kh::DMGLOBAL));
    if (!window->created())
        return 0;
    window->show();
    if (!window->FormActivate())
        return 0;
    const int rc = app.exec();
    window.reset();
    kh::DMSMTP = nullptr;
    return rc;
}
