// KHBTRANS: delivery notes between installations, started from the main
// menu with the tenant number and the user name. One instance per desktop
// user: a second start hands its arguments to the running one and ends.
#include "exchange/khbtrans/ui/Tfrm_BTrans.h"

#include "exchange/common/ui/ExchangeProgramMain.h"

int main(int argc, char** argv)
{
    return kh::exchange::runExchangeProgram(argc, argv, QStringLiteral("KHBTRANS"), kh::khbtrans::programHooks,
                                            kh::khbtrans::createBTransWindow);
}
