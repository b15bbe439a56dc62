#pragma once
// Holds back the repaints of a widget that a synchronous radio loop changes thousands of
// times a second (the progress window's bar and log, the main window's status log):
// painted at most once every IntervalMs, the last state always shown. Painting every
// change would cost more than the radio exchange it reports.
//
//     throttle.change([&] { bar->setValue(v); });   // painted within 30 ms

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

class RepaintThrottle : public QObject {
public:
    static constexpr int IntervalMs = 30;

    // Throttles target's painting (it and its children); owned by target. The target is a
    // widget inside a window, not the window itself: a window whose updates are turned off
    // and on again may not be painted at all on some platforms.
    explicit RepaintThrottle(QWidget* target);
    // The throttle of target, made on first use.
    static RepaintThrottle* of(QWidget* target);

    // Runs the change with the target's updates off, so it paints nothing by itself. The
    // paint comes from the event loop's next pass once the last paint is IntervalMs old
    // (at once when it is), with everything changed since. A radio loop runs the event
    // loop while it waits for the radio, so the paint is done while the line is busy and
    // not between two exchanges, where it would hold the next command back.
    void change(const std::function<void()>& apply);
    // A caller's "paint now", for a loop that may not run the event loop: what is held
    // back and has waited two intervals is painted at once. Nothing is painted when
    // nothing changed: repainting a log that did not change is the most expensive thing a
    // radio loop could do between two exchanges.
    void refresh();
    // Paints now whatever is held back (and starts a new interval).
    void paintNow();
    // True while changes are held back, waiting for the interval's end.
    bool holding() const { return m_timer.isActive(); }

private:
    QWidget* m_target;
    QElapsedTimer m_sincePaint;
    QElapsedTimer m_heldSince; // the first change not painted yet
    QTimer m_timer;
};
