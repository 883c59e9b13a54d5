#include "event_loop_waiting.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

bool EventLoopWaiting::Wait(Patience::Flag& flag, std::chrono::milliseconds patience) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) {
        return flag.Block(patience);
    }
    // The worker wakes the loop from its own thread; wakeUp() is made for that.
    flag.SetWaker([dispatcher] { dispatcher->wakeUp(); });
    // So that the loop wakes when the patience has passed, whatever else happens.
    QTimer patienceOver;
    patienceOver.setSingleShot(true);
    patienceOver.start(patience);
    const QDeadlineTimer deadline(patience);
    ++depth_;
    while (!flag.IsRaised() && !abandoned_ && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
    --depth_;
    // Never woken once this frame is gone.
    flag.SetWaker(nullptr);
    return flag.IsRaised();
}

void EventLoopWaiting::Abandon() {
    abandoned_ = true;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}
