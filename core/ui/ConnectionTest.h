#pragma once
// The connection test of an Internet tenant: a TCP connect to the tenant's
// host and port in a worker thread, while the user waits in a small modal
// dialog that can cancel the wait.

#include <QString>

class QWidget;

namespace kh {

// Connects to host:port and disconnects again; true when the connection was
// made within the time-out. Runs in the calling thread.
bool tcpConnectTest(const QString& host, int port, int timeoutMs = 30000);

// Runs tcpConnectTest in a worker thread and shows the wait dialog
// "Verbindungsaufbau" meanwhile; cancelling it gives false at once (the
// worker ends on its own and its result is dropped).
bool runConnectionTest(QWidget* parent, const QString& host, int port, int timeoutMs = 30000);

} // namespace kh
