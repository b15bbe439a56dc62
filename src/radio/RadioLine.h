#pragma once
// The exchange functions of the radio line. The line is reached only through a held
// operation: an entry point takes a RadioGuard and talks to the radio through its
// line(); code deep in the core that runs under an operation its caller holds reaches
// the same line with RadioGuard::HeldLine(). A call made while no operation holds the
// line does nothing (false, empty) and writes a verbose status line naming the call,
// so a stray exchange never reaches the port.
//
//     RadioGuard guard(QStringLiteral("Link test"));
//     if (!guard)
//         return;
//     RadioLine& line = guard.line();
//     line.Write(QByteArrayLiteral("ID;"));
//     QByteArray reply;
//     line.ReadThrough(reply, ';', line.TicksToMs(30), 3 + 6);
//
// Every wait has one time-out rule (AnswerTimeoutMs) and every fixed pause the radio
// needs one scale (ScaledMs), so tests shorten all of them in one place.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;
class SerialPortService;

// A request whose reply comes back by callback, for engines driven by timers on the UI
// thread (a poll, a meter reader): RadioLine::Request writes `command`, collects
// what the radio sends as it arrives (the port's readyRead) and calls the handler once,
// when `complete` holds, the time-out passes or the line is cut. No event loop is run
// and no wait counts as running, so the window stays as responsive as when idle.
//
//     RadioRequest r;
//     r.what = QStringLiteral("Terminal poll");
//     r.command = "TB;";
//     r.timeoutMs = 500;
//     RadioLine::Request(r, this, [this](const RadioReply& reply) {
//         if (reply.status == RadioReply::Answered)
//             show(reply.bytes);
//     });
//
// The line belongs to the request from the write to the handler: the request takes the
// radio guard itself (quietly: a refused poll simply tries again on its next tick), so no
// other exchange starts and the receive dispatcher reads nothing meanwhile. Code running
// inside a tool launched with Window1::RunRadioTool already holds the guard; it sets
// `underHeldGuard` and the request is then refused only while one of the tool's own
// waits runs or another request is pending. The guard is given back before the handler
// runs, so the handler may start the next request. When `context` is destroyed first,
// the request is dropped without calling the handler (no call into a deleted window).
struct RadioRequest {
    QString what;       // names the request ("Terminal poll")
    QByteArray command; // written when the request starts; may be empty (only listen)
    // The reply is whole when this holds for what arrived; by default when it ends in ";".
    std::function<bool(const QByteArray&)> complete;
    int timeoutMs = 1000;        // the protocol's time, through AnswerTimeoutMs
    int replyBytes = 0;          // the reply's expected length, for the time-out's floor
    bool underHeldGuard = false; // the caller runs under a guard it holds (a tool window)
};

struct RadioReply {
    enum Status { Answered, TimedOut, LineLost };
    Status status = TimedOut;
    QByteArray bytes; // everything that arrived, also on a time-out
    qint64 ms = 0;    // from the write to the end
};

class RadioLine {
public:
    // The one line (whose calls fail unless an operation holds it).
    static RadioLine& instance();
    // A line that refuses every call: a refused guard's.
    static RadioLine& Refused();
    // True while an operation holds the line.
    static bool Held();

    // A tick is 1/60 s, the unit of the radio loops' time-outs.
    static int TicksToMs(int ticks);
    // The one time-out rule: the protocol's time `nominalMs`, shortened by the tests' wait
    // scale but never below the line time of `bytesOnWire` bytes plus a margin.
    int AnswerTimeoutMs(int nominalMs, int bytesOnWire = 0) const;
    // A fixed wait the radio needs (a reset, a settle time, an interval of a timer-driven
    // engine) as the tests' wait scale makes it; the radio's own time in the program.
    static int ScaledMs(int nominalMs);

    bool Write(const QByteArray& data);
    bool Write(const QString& text) { return Write(text.toLatin1()); }
    // Returns once everything written has left (or msTimeout passed).
    bool XmitWait(int msTimeout = 3000);
    // Drops received data not yet read.
    bool Flush();
    // Drops what the radio still sends until the line is quiet for quietMs (at most maxMs).
    bool DrainUntilQuiet(int quietMs, int maxMs);
    // Appends what arrives until done(into) holds or the time-out passes.
    bool ReadUntil(QByteArray& into, int nominalMs, const std::function<bool(const QByteArray&)>& done,
                   int bytesOnWire = 0);
    // Appends bytes up to and including the first `terminator`; the rest stays in the port.
    bool ReadThrough(QByteArray& into, char terminator, int nominalMs, int bytesOnWire = 0);
    // One received byte within the protocol's time, or empty.
    QByteArray ReadByte(int nominalMs);
    // The same with a wait already worked out by AnswerTimeoutMs.
    QByteArray ReadByteWithin(int msTimeout);
    // What has arrived, without taking it / taken.
    QByteArray LookAhead();
    QByteArray Read(int count);
    QByteArray ReadAll();
    qint64 BytesAvailable();
    // Waits until more bytes arrive than there were, or msTimeout passes.
    bool WaitForData(int msTimeout);
    // Waits until the received data ends with `terminator` or msTimeout passes.
    bool WaitForTerminator(char terminator, int msTimeout);
    // Collects what the radio still sends after its last command: waits up to firstMs for
    // the first byte, then as long as bytes keep coming within quietMs (both under the
    // one time-out rule), at most maxMs in all. True when something came.
    bool ReadUntilQuiet(QByteArray& into, int firstMs, int quietMs, int maxMs);
    // A fixed pause the radio needs, keeping the window alive (not scaled).
    bool Pause(int ms);
    // ScaledMs(nominalMs), paused.
    bool ScaledPause(int nominalMs) { return Pause(ScaledMs(nominalMs)); }

    // The callback request (see RadioRequest): an operation of its own, from the write to
    // the handler, so it needs no guard held unless `underHeldGuard` says the caller's
    // covers it. False when it was not started.
    static bool Request(const RadioRequest& request, QObject* context,
                        std::function<void(const RadioReply&)> done);
    // Drops the pending request without calling its handler.
    static void CancelRequest();

    // The line's rate (bit/s: 4800, 9600, 19200, 38400) for the next Reset, which applies
    // it to the open port: the speed probe and a speed change run inside an exchange.
    bool SetBaudRate(int baud);
    bool Reset();

    // The state of the line (no exchange).
    bool IsOpen() const;
    bool LineLost() const;
    int BaudRate() const;

private:
    explicit RadioLine(bool refusing = false);
    // False (and one verbose status line naming `what`) unless an operation holds the line.
    bool admit(const char* what) const;
    SerialPortService& m_port;
    bool m_refusing = false;
};
