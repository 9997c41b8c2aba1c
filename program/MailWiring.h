#pragma once
// The mail of the main program: the SMTP module in its start-up place, the
// mail-server row feeding the central module's mail settings, the composer
// behind mailComposer() (list print dialog, document print dialog, customer
// and supplier windows, error journal) and the parameters window's
// connection test.

#include "program/ProgramStart.h"

#include <QString>

#include <functional>

class TDM_DB;

namespace kh {

class TDMBASIS;

// The factory of TDMSMTP (the module DMSMTP over DM_DB's SMTP_REC).
void addMailModules(ModuleFactories& factories);

// Wires the mail-server row into dm's SMTP_REC and registers the composer.
void registerMailWindows(TDM_DB& dm, TDMBASIS* basis);

// The parameters window's "Test": host, port, authentication, user and
// password tested by checkSMTP; raises the reason on failure.
std::function<void(const QString&, int, bool, const QString&, const QString&)> mailVerbindungTesten();

} // namespace kh
