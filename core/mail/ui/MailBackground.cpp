#include "core/mail/ui/MailBackground.h"

#include "core/mail/TDMSMTP.h"
#include "core/ui/TFrm_Abbruch.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace kh {

void mailImHintergrund(const QString& caption, const std::function<void()>& work, const std::function<void()>& cancel)
{
    AbbruchLauf lauf(caption, QStringLiteral("Bitte warten ...!"));
    std::exception_ptr fehler;
    // The worker touches nothing but what work captured; the UI thread waits
    // in its own event loop until the worker has ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            fehler = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    bool abgebrochen = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!abgebrochen && lauf.Schritt(-1)) {
            abgebrochen = true;
            if (cancel)
                cancel();
        }
    });
    worker->start();
    poll.start();
    loop.exec();
    poll.stop();
    worker->wait();
    if (fehler)
        std::rethrow_exception(fehler);
}

void installMailBackground(TDMSMTP& smtp)
{
    smtp.Hintergrund = mailImHintergrund;
}

} // namespace kh
