/*
 * Tests whether a host accepts a TCP connection, either blocking the caller or in a worker thread
 * behind a cancellable dialog. In the second case a local event loop keeps the window alive until
 * the worker finishes or the user cancels, whichever comes first.
 */
#include "core/ui/ConnectionTest.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

namespace kh {

bool tcpConnectTest(const QString& host, int port, int timeoutMs)
{
    // The range check also protects the cast below: 65537 would wrap to port 1.
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        return false;
    QTcpSocket socket;
    socket.connectToHost(host.trimmed(), quint16(port));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.disconnectFromHost();
    // The disconnect may already be complete; only otherwise is there something to wait for, at
    // most a second, and the outcome does not change the result.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return true;
}

bool runConnectionTest(QWidget* parent, const QString& host, int port, int timeoutMs)
{
    // The worker reads only its copies of host and port and writes only the
    // shared result, which outlives the dialog when the wait is cancelled.
    auto result = std::make_shared<std::atomic<bool>>(false);
    QThread* worker = QThread::create([result, host, port, timeoutMs] {
        result->store(tcpConnectTest(host, port, timeoutMs));
    });

    QProgressDialog wait(parent);
    wait.setWindowTitle(QStringLiteral("Verbindungsaufbau"));
    wait.setLabelText(QStringLiteral("Verbinden mit") + host + QStringLiteral("  PORT:") + QString::number(port));
    wait.setCancelButton(new QPushButton(QStringLiteral("Abbruch"), &wait));
    wait.setRange(0, 0); // the moving bar: no steps to show
    wait.setMinimumDuration(0);
    wait.setAutoClose(false);
    wait.setAutoReset(false);
    wait.setWindowModality(Qt::WindowModal);

    bool cancelled = false;
    QEventLoop loop;
    // Connected before the start: the signal is queued from the worker thread, so even a test that
    // ends before exec() still quits the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QObject::connect(&wait, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    // Nobody joins the worker, so it deletes itself, also after a cancelled wait.
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    wait.show();
    loop.exec();
    wait.hide();
    return !cancelled && result->load();
}

} // namespace kh
