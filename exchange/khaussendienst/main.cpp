// KHAUSSENDIENST: the exchange between a field representative's
// installation and the head office, started from the main menu with the
// tenant number and the user name. One instance per desktop user: a second
// start hands its arguments to the running one and ends.
#include "exchange/khaussendienst/ui/Tfrm_Aussendienst.h"

#include "exchange/common/ui/ExchangeProgramMain.h"

int main(int argc, char** argv)
{
    return kh::exchange::runExchangeProgram(argc, argv, QStringLiteral("KHAUSSENDIENST"), kh::khaussendienst::programHooks,
                                            kh::khaussendienst::createAussendienstWindow);
}
