#pragma once
// A step that must land in the middle of an operation running its own event loop (a
// Cancel during a transfer, a close during a write): it runs from the event loop as soon
// as the operation is seen under way, instead of after a fixed time that a loaded machine
// may overrun or undercut.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Runs `act` once, as soon as `ready()` holds (looked at every 2 ms), or after `ms` when it
// never does, so the operation still ends; the test then finds the state `act` recorded.
template <class Ready, class Act> void whenReady(QObject* context, Ready ready, Act act, int ms = 10000) {
    auto* timer = new QTimer(context);
    timer->setInterval(2);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, context, [timer, clock, ready, act, ms]() mutable {
        if (!ready() && clock.elapsed() < ms)
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}
