/*
 * Builds the notice that a named program part is not there yet and shows it as information.
 */
#include "core/ui/NotYetAvailable.h"

#include "core/app/Prompts.h"

namespace kh {

QString notYetAvailableText(const QString& what)
{
    return what + QStringLiteral(" ist in diesem Programmstand noch nicht vorhanden !");
}

void reportNotYetAvailable(const QString& what)
{
    showInformation(notYetAvailableText(what));
}

} // namespace kh
