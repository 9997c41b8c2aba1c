#pragma once
// The steps every exchange window takes alike when it is created and first
// activated.

#include <QString>

class QWidget;
class TDM_DB;

namespace kh {
class SatelliteStartup;
class StatusBar;
} // namespace kh

namespace kh::exchange {

struct ExchangeWindowHooks;

// The status bar's user panel and message panel.
void addStatusPanels(kh::StatusBar& bar);

// The only instance per desktop user where hooks ask for it (a second start
// brings window up and hands its arguments to hooks.zweiterStart), the
// satellite start, the user in the status bar and the data directories.
// False: the window is not created. hooks must outlive window.
bool startExchangeWindow(QWidget& window, kh::SatelliteStartup& start, const ExchangeWindowHooks& hooks, kh::StatusBar& bar,
                         TDM_DB& dm);

// After the login: the reminder to back up first and the notice about the
// exchange directories.
void greetExchangeWindow(const ExchangeWindowHooks& hooks, const QString& notice);

} // namespace kh::exchange
