#pragma once
// One owner of the radio line at a time. Every wait for the radio lets the event loop
// run, so a click, key, tab change, menu item or timer can fire in the middle of an
// exchange. An operation that talks to the radio therefore holds a RadioGuard for its
// whole length, and every entry point (button, menu, tab change, timer, tool window)
// takes one before it sends anything; code running under a held guard does not take it
// again. The receive dispatcher reads nothing while the line is busy.
//
//     RadioGuard guard(QStringLiteral("Link test"));
//     if (!guard)
//         return; // refused: one status line says what was not started
//
// The held operation is the only way to the line: its line() carries the exchange
// functions (RadioLine.h), which do nothing while no operation holds the line. Code deep
// in the core that runs under an operation its caller holds uses HeldLine().
//
// A timer that finds the line busy tries again later. A window that a running operation
// writes to ignores close requests until the operation ends. The whole rule, with the
// exchange helpers and the callback request, is in radio/README.md.

#include "radio/RadioLine.h"

#include <QString>

#include <functional>

class RadioGuard {
public:
    // Takes the line for `what` (a capitalised name: "Link test", "Crystal filter editor").
    // Refused while another holder has it, any wait for the radio runs or a callback
    // request (RadioLine::Request) is pending; a refusal writes
    // one status line "<what> not started: the radio is busy with another operation."
    // unless `quiet` (timers that try again later).
    explicit RadioGuard(const QString& what, bool quiet = false);
    ~RadioGuard();
    RadioGuard(const RadioGuard&) = delete;
    RadioGuard& operator=(const RadioGuard&) = delete;

    bool held() const { return m_held; }
    explicit operator bool() const { return m_held; }
    // Gives the line back before the end of the scope.
    void release();
    // The exchange functions of the line this operation holds; a refused guard's line
    // refuses every call, whoever else holds the line.
    RadioLine& line() { return m_held ? RadioLine::instance() : RadioLine::Refused(); }

    // The line for code that runs under an operation its caller holds; its calls fail
    // (and say so in the verbose log) when nothing holds the line.
    static RadioLine& HeldLine() { return RadioLine::instance(); }
    // True while a guard (or a callback request's own) holds the line.
    static bool LineHeld();
    // True while one of the line's waits runs (the event loop runs inside an exchange).
    static bool WaitRunning();
    // True while a callback request waits for its reply.
    static bool RequestPending();

    // True while a guard is held, a wait for the radio runs or a request is pending.
    static bool Busy();
    // What holds the line ("" when it is free).
    static QString Holder();
    // The status line a refusal writes.
    static QString RefusalText(const QString& what);
    // Called (queued, on the UI thread) each time the line becomes free: the main window
    // runs a close that waited for the radio work.
    static void setReleasedHook(std::function<void()> hook);

    // ---- A lost line -------------------------------------------------------------------
    // A held operation runs in steps: the whole operation, or inside it one press of a tool
    // window's button (a Step), or one exchange of a timer-driven engine. A line cut
    // during a step stays cut for the rest of that step, so the flow that hit the cut stops
    // and reports; the next step's first exchange opens the line again on the same path
    // and says so in the status log (SerialPortService). A tool window holds its operation
    // for its whole life, so it marks each press:
    //
    //     const RadioGuard::Step step;
    //     if (!write())
    //         MsgBox(step.lineLost() ? RadioGuard::LineLostText(...) : refusedText);
    class Step {
    public:
        // A part of whatever holds the line (a core flow's write).
        Step();
        // A press of a tool window's button, `what` naming it ("Crystal filter Apply").
        // The tool runs under its launcher's operation, so the only other work a press can
        // meet is someone's wait for the radio, in which the event loop delivered it: the
        // step is then refused, with the one status line of a refused start, and sends
        // nothing.
        explicit Step(const QString& what);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        explicit operator bool() const { return m_started; }
        // The line was lost during this step (a cut, or a re-open that failed).
        bool lineLost() const;

    private:
        void begin();
        bool m_started = false;
        int m_outerMark = -1;
        int m_mark = 0;
    };
    // The line was lost during the held operation.
    static bool LineWasLost();
    // Cuts of the line noticed so far, and re-opens that failed (SerialPortService).
    static int LinesLost();
    // "The serial line to the Z6 was lost during <during>. Check the cable, then press
    // <button> to try again."
    static QString LineLostText(const QString& during, const QString& button);
    // SerialPortService::LinesLost() at the start of the running step; -1 while none runs.
    static int StepMark();
    // A Step scope runs.
    static bool InStep();
    // Starts a step without a scope (one exchange of a timer-driven engine); it lasts until
    // the next one starts or the operation ends.
    static void BeginStep();

private:
    bool m_held = false;
};
