#pragma once
// The clock reader: one run reads the radio's time from its time menu entry's display,
// and its date as well when asked (or when the time reads midnight). It is a state
// machine on the UI thread, never a thread of its own (the serial port is not
// thread-safe): each display read is a callback request of the serial port service, each
// menu settle a timer, and nothing runs the event loop. Cancel
// returns it to idle at once, so whoever cancels finds the line free. It hands its
// results over through Globals::m_Z6Time and Globals::m_Z6Date (empty for a reply that is
// not a valid reading) and through its own reading state. Each run is also its
// operation() (start, cancel, finished with a result) for whoever drives it.

#include "app/ToolOperation.h"
#include "clock/ClockDisplay.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class RadioLine;

class GetZ6Time : public QObject {
    Q_OBJECT
public:
    explicit GetZ6Time(RadioLine& port, QObject* parent = nullptr);
    ~GetZ6Time() override;

    // Starts one run; does nothing while a run is going.
    void start();
    bool isRunning() const { return m_state != State::Idle; }
    // Stops a run wherever it is; the reader is idle when this returns.
    void cancel();
    // The runs as a tool operation: started by start(), finished Done with a valid time
    // reading, Failed without one, Cancelled by cancel(); its cancel request cancels.
    ToolOperation& operation() { return m_op; }

    // The last time reading and whether it was valid; the number of valid time readings
    // since this reader was made.
    bool timeValid() const { return m_timeValid; }
    ClockDisplay::Fields time() const { return m_time; }
    int validTimeReadings() const { return m_validTimes; }
    // False after a run was cancelled in the middle of its date read: the radio may then
    // show its date entry (or no entry), and a time setting must open the time entry first.
    bool inTimeEntry() const { return m_inTimeEntry; }
    // The last date reading of this reader (none until a run has read the date).
    bool dateValid() const { return m_dateValid; }
    ClockDisplay::Fields date() const { return m_date; }

signals:
    void finished(); // a run ended (not emitted by cancel)

private:
    enum class State { Idle, TimeReply, DateSettle, DateReply, TimeMenuSettle };
    void step();
    void enter(State s, int delayMs);
    // Sends the radio to its time entry, in an exchange of its own that re-opens a lost line.
    void openTimeEntry();
    // Writes the time entry's command; true when it went out on a line that was not lost.
    bool writeTimeEntry();
    void request(bool exact13);
    void timeRead(const QByteArray& reply);
    void dateRead(const QByteArray& reply);
    // Ends the run without a time reading.
    void noReading();
    void finish();

    RadioLine& m_port;
    QTimer m_timer;
    State m_state = State::Idle;
    bool m_timeValid = false, m_dateValid = false;
    bool m_inTimeEntry = true;
    bool m_requestOut = false; // a display request of this reader waits for its reply
    int m_validTimes = 0;
    // RadioGuard::LinesLost() when the time entry's command last went out on a live line, and
    // when the date entry's did (-1: it did not). A loss noticed since then means the radio
    // may show another entry: its display is no reading of the one expected.
    int m_linesLost = 0;
    int m_dateLinesLost = -1;
    int m_entryOpens = 0; // time entry openings in this run (a line lost again at once)
    ClockDisplay::Fields m_time, m_date;
    QString m_dateText;
    ToolOperation m_op{QStringLiteral("Clock reading")};
};
