#pragma once
// The hand-over of a mail to the desktop's mail program, which stands in for
// the office client of the serial letters and the composer's "Mail ->
// OUTLOOK": one call of xdg-email per mail, with subject, text and every
// attached file; the user sends it from the mail program. All hand-overs go
// through desktopMailHandOver(), which tests replace.

#include <QString>
#include <QStringList>

#include <functional>

namespace kh {

struct DesktopMail
{
    QString subject;
    QString body;
    QStringList recipients;
    QStringList attachments;
};

enum class DesktopMailResult {
    Uebergeben,    // the mail program has the mail
    KeinProgramm,  // no xdg-email, or no mail program behind it
    Fehler,        // the hand-over failed
};

// The arguments of xdg-email: --utf8, --subject, --body, an --attach per
// file, then the recipient; several recipients each as --bcc, so that no
// one sees the others.
QStringList xdgEmailArguments(const DesktopMail& mail);

// Runs xdg-email from the PATH; the UI goes on while it runs.
DesktopMailResult handToDesktopClient(const DesktopMail& mail);

// The hand-over all callers use; handToDesktopClient unless replaced.
std::function<DesktopMailResult(const DesktopMail&)>& desktopMailHandOver();

} // namespace kh
