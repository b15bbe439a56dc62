#pragma once
// The program's one serial line to the radio. Every exchange goes through this
// service; nothing else opens the device. It offers the operations the radio code
// needs (write, flush received data, look ahead, read, wait) and one wait primitive:
// wait until data arrives or a time-out passes, letting the event loop run, so a
// reply is handled the moment it arrives.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QStringList>

#include "radio/RadioLine.h"

#include <functional>
#include <memory>
#include <vector>

class SerialPortService : public QObject {
    Q_OBJECT
public:
    static SerialPortService& instance();

    // A tick is 1/60 s, the unit of the radio loops' time-outs.
    static constexpr double TickMs = 1000.0 / 60.0;
    static int ticksToMs(int ticks) { return static_cast<int>(ticks * TickMs + 0.5); }

    // The system's serial ports in a stable order (pseudo-terminals are not listed;
    // a typed device path reaches them).
    static QStringList PortNames();       // names for menus, e.g. "ttyUSB0"
    static QStringList PortSystemPaths(); // matching device paths, e.g. "/dev/ttyUSB0"
    static QString SimulatorPortName();

    // Chooses the device by path ("/dev/ttyUSB0") or by name ("ttyUSB0"); closes first.
    void SetPort(const QString& pathOrName);
    QString PortName() const; // as chosen
    QString DevicePath() const;

    bool Open();
    // Closes the port; a line that was cut is then closed as well, not lost.
    void Close();
    // True while the port is open, and while a line that was open is cut: the next step's
    // first exchange opens it again (see LineLost).
    bool IsOpen() const;
    QString LastError() const { return m_lastError; }
    // True when the line was cut (the device went away, the peer hung up) and this step of
    // the held operation can no longer reach the radio: the cut came during the step, or
    // the step could not open the line again. A step that began after the cut sees false,
    // since its first exchange opens the line again (RadioGuard::Step). Outside any held
    // operation: true from the cut until the line is opened again.
    bool LineLost() const;
    // After a cut line (a USB adapter pulled and plugged back in, the device path the same)
    // closes the port and opens the same path again, and tells the user in the status log
    // that the line was lost and whether it is back. Every exchange runs it when it finds
    // the line cut before its step began, so whatever holds the line finds it again by
    // itself. True when the port is open and usable.
    bool RecoverLostLine();
    // Cuts of the line noticed so far, and re-opens that failed: an operation compares the
    // count at its start with the count now to tell whether the line was lost during it.
    static int LinesLost() { return s_linesLost; }

    // Rate in bit/s: 4800, 9600, 19200 or 38400; applied by Reset().
    void SetBaudRate(int baud) { m_baud = baud; }
    int BaudRate() const { return m_baud; }
    bool Reset();

    // Bytes handed to the line since the start (diagnostics and tests).
    qint64 BytesWritten() const { return m_written; }

    // ---- The one time-out rule -----------------------------------------------------------
    // Every wait for the radio runs under it: the protocol's time `nominalMs`, shortened by
    // the wait scale (Z6_WAIT_SCALE, so that tests of a silent radio do not wait out real
    // seconds) but never below what the line needs: the time of `bytesOnWire` bytes at the
    // port's rate plus a margin, so a shortened wait still sees a prompt radio.
    int AnswerTimeoutMs(int nominalMs, int bytesOnWire = 0) const;
    // A fixed wait the radio needs (a reset, a settle time, a timer-driven engine's
    // interval), by the same scale; the radio's own time in the program (scale 1). This
    // and AnswerTimeoutMs are the only places the scale is applied.
    static int ScaledMs(int nominalMs);
    // Tests that time the real waits set the scale (negative: Z6_WAIT_SCALE again), and
    // tests whose radio answers at once the margin over the line time (negative: the
    // program's own).
    static void SetWaitScaleForTests(double scale) { s_scaleOverride = scale; }
    static void SetAnswerMarginForTests(int ms) { s_marginOverride = ms; }
    // Tests whose simulated radio runs in a thread of the same process: `busy(waitedMs)`
    // says whether it still has work in hand (bytes of ours not yet taken, an answer due and
    // not yet on the line, or one it sent during the last `waitedMs` that has not arrived).
    // A shortened wait that ends while it has goes on until it is done, so a loaded machine
    // that holds that thread back does not turn a prompt answer into a time-out; a radio
    // that is silent, or whose answer is not due yet, ends it as before. Empty in the program.
    static void SetFarEndBusyForTests(std::function<bool(int)> busy) { s_farEndBusy = std::move(busy); }
    // True while a request started by Request waits for its reply.
    static bool RequestPending() { return s_requestPending; }
    // True while one of the waits runs: whatever the event loop runs meanwhile is in the
    // middle of someone's exchange and must not start one of its own.
    static bool InWait() { return s_waitDepth > 0; }

    // Turns RTS off; on lines that cannot (a pseudo-terminal) the refusal is logged.
    void RequestToSendOff();

signals:
    void DataAvailable();
    void LineCut();

private:
    friend class RadioLine;
    friend struct SerialPortServiceTestAccess; // tests/common/ServiceAccess.h
    // The raw port: tests reach it through tests/common/ServiceAccess.h; everything else
    // goes through the exchanges of a held operation.
    QSerialPort& port() { return m_port; }
    // The exchange functions: only the radio layer's line (RadioLine), which admits a
    // call only while an operation holds the line, reaches them.
    void Write(const QByteArray& data);
    void Write(const QString& text) { Write(text.toLatin1()); }
    // Returns once everything written has left (or msTimeout passed); false on time-out.
    bool XmitWait(int msTimeout = 3000);
    // Drops all received data not yet read; written data is still sent.
    void Flush();
    // Drops what the radio is still sending, until the line has been quiet for quietMs
    // (at most maxMs in all): the rest of an answer nobody reads must not lead the next
    // command's reply.
    void DrainUntilQuiet(int quietMs, int maxMs);

    // ---- Exchange helpers ---------------------------------------------------------------
    // Every "send, then read until done or time-out" of the program goes through these,
    // under AnswerTimeoutMs. A closed or cut line ends every wait at once. The waits run
    // the event loop (see WaitForData).
    // Appends what arrives to `into` until done(into) holds or the time-out passes;
    // returns done(into). Reads everything that is there each time.
    bool ReadUntil(QByteArray& into, int nominalMs, const std::function<bool(const QByteArray&)>& done,
                   int bytesOnWire = 0);
    // Appends bytes up to and including the first `terminator`; what follows it stays in
    // the port. True when the terminator came within the time-out.
    bool ReadThrough(QByteArray& into, char terminator, int nominalMs, int bytesOnWire = 0);
    // One received byte, or empty when none comes within the time-out. Returns the moment
    // a byte is there; a prompt byte is waited for on the port alone (a boot loader's
    // acknowledgement comes thousands of times a load), a longer wait runs the event loop.
    QByteArray ReadByte(int nominalMs) { return ReadByteWithin(AnswerTimeoutMs(nominalMs, 1)); }
    // The same with a wait already worked out by AnswerTimeoutMs (the loaders add the
    // line time of the block the byte answers).
    QByteArray ReadByteWithin(int msTimeout);
    // The callback form (see RadioRequest above). False when it was not started (the line
    // is busy or closed); the handler then never runs.
    bool Request(const RadioRequest& request, QObject* context, std::function<void(const RadioReply&)> done);
    // Drops the pending request without calling its handler (a window that closes).
    void CancelRequest();
    QByteArray LookAhead() const;
    QByteArray Read(int count);
    QByteArray ReadAll();
    qint64 BytesAvailable() const;

    // The wait primitive: returns true as soon as more received bytes are available
    // than when it was called, false after msTimeout. Runs the event loop in short slices
    // meanwhile; `replyUnderWay` (part of the reply is in hand) keeps it out from between
    // two bytes of that reply for as long as the window can go without it.
    bool WaitForData(int msTimeout, bool replyUnderWay = false);
    // Waits until the received data ends with `terminator` or msTimeout passes.
    bool WaitForTerminator(char terminator, int msTimeout);
    // Collects what still arrives after a command (see RadioLine::ReadUntilQuiet).
    bool ReadUntilQuiet(QByteArray& into, int firstMs, int quietMs, int maxMs);
    // A fixed pause the radio needs (a reset, a settle time), keeping the window alive.
    static void Pause(int ms);

    static double WaitScale();

    SerialPortService();
    ~SerialPortService() override;
    void onError(QSerialPort::SerialPortError e);
    // Runs at the start of every exchange function the line admits, before it touches the
    // port: the one place where an exchange looks at the line first. A line cut before the
    // running step of the held operation
    // began is opened again (once: a failed re-open counts as a loss of this step); a line
    // cut during the step stays cut for the rest of it, so a flow that hit the cut stops and
    // reports instead of going on with a half-done write on the re-opened line. Outside any
    // held operation a cut line stays cut. True when the port is usable.
    bool beginExchange();
    bool lostInStep() const;
    bool usable() const { return m_port.isOpen() && !m_lineLost; }
    void requestLowLatency();
    struct Pending;
    void onRequestData();
    void finishRequest(RadioReply::Status status);

    QSerialPort m_port;
    QString m_name;
    QString m_path;
    QString m_lastError;
    int m_baud = 38400;
    bool m_lineLost = false;
    bool m_reopenFailureLogged = false; // one status line for a line that stays away
    qint64 m_written = 0;
    QElapsedTimer m_eventsRan; // when a wait last ran the event loop
    int sinceEvents() const;   // ms since then, at most the slice
    std::unique_ptr<Pending> m_pending;
    // Finished requests, deleted from the event loop once the timer signal that may have
    // finished them has returned; kept here until then, so one still waiting when the
    // program ends is not lost.
    std::vector<std::unique_ptr<Pending>> m_finished;
    static inline int s_waitDepth = 0;
    static inline int s_linesLost = 0;
    static inline bool s_requestPending = false;
    static inline double s_scaleOverride = -1.0;
    static inline int s_marginOverride = -1;
    static inline std::function<bool(int)> s_farEndBusy;
    // Whether a wait that reached its end after `elapsedMs` goes on: the simulated radio of
    // a test is still at work (see SetFarEndBusyForTests).
    static bool HoldForFarEnd(int elapsedMs, int limitMs);
    // What is left of a wait of `limitMs` begun at `t`; at its end, one more slice while
    // HoldForFarEnd holds it.
    static int TimeLeft(const QElapsedTimer& t, int limitMs);
    friend struct WaitScope;
};
