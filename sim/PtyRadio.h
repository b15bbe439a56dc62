#pragma once

// Serves a `SimRadio` on the master side of a pseudo-terminal, in a thread of its own, so the program
// (or a test) opens `slavePath()` as it would open the radio's USB serial port. It records every byte
// it receives, honours the rate the program set on the line, and can misbehave on purpose.
//
// The rate: the radio hears only bytes sent while the program's side of the line is set to the
// radio's `baud` (others are logged as not accepted), and what the radio says at one rate never
// reaches a program set to another (those bytes are lost, not garbled, so tests stay exact).

#include "SimRadio.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class PtyRadio {
public:
    explicit PtyRadio(SimRadio* radio = nullptr); // owns a default SimRadio when null
    ~PtyRadio();                                  // stops
    PtyRadio(const PtyRadio&) = delete;
    PtyRadio& operator=(const PtyRadio&) = delete;

    bool start();              // opens the pseudo-terminal and starts serving; false on failure
    QString slavePath() const; // e.g. "/dev/pts/5"
    void stop();               // stops the thread and closes the line
    bool isRunning() const { return m_running.load(); }
    QString errorString() const { return m_error; }

    // Runs f(SimRadio&) under the radio's lock: tests read or change the radio's state with it.
    template <class F> auto withRadio(F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(*m_radio);
    }

    struct Rx {
        qint64 usec; // since start()
        quint8 byte;
        int baudSeen;  // the rate the program's side of the line was set to
        bool accepted; // false: the rate was not the radio's, the radio never saw the byte
    };
    QVector<Rx> receivedLog() const;
    QByteArray receivedBytes() const; // accepted bytes only
    // Every byte taken off the line since start(), whatever its rate; clearReceived() leaves it.
    qint64 receivedTotal() const;
    void clearReceived();
    QByteArray sentBytes() const; // everything the radio put on the line since start or clearSent()
    void clearSent();

    // Wait helpers for tests. They let the calling thread's event loop run (a QSerialPort in that
    // thread only writes from it).
    bool waitForReceived(const QByteArray& needle, int ms);
    bool waitForReceivedCount(int acceptedBytes, int ms);
    bool waitForSent(const QByteArray& needle, int ms);
    bool waitForIdle(int ms); // nothing queued for output any more
    // The radio still has work in hand: bytes on their way to it that it has not taken,
    // input or output whose time has come and that it has not yet handled (its thread held
    // back), or bytes it put on the line in the last `sinceMs` that may still be in the
    // kernel's hands. False while the line is cut, and for an answer that is not due yet.
    bool atWork(int sinceMs = 0) const;

    // Replies (each SimOutput chunk) and output bytes are counted from 0 after setFaults(); received
    // bytes likewise (accepted ones only).
    struct Faults {
        int dropReplyN = -1;
        int dropReplyCount = 1; // replies dropped from dropReplyN on (a radio that keeps failing)
        int corruptReplyN = -1;
        int corruptReplyCount = 1;
        int corruptReplyOffset = 0; // which byte of that reply; negative counts from the end
        int delayReplyN = -1;
        int delayMs = 0;           // extra pause before reply delayReplyN / byte delayByteN
        int everyReplyDelayMs = 0; // a slow radio: this pause before every reply
        int dropByteN = -1;
        int corruptByteN = -1;
        int delayByteN = -1;
        quint8 corruptMask = 0x55;   // corrupted bytes are XORed with this
        int dropRxByteN = -1;        // a byte to the radio lost on the line
        int corruptRxByteN = -1;     // a byte to the radio damaged on the line
        bool silent = false;         // the radio ignores everything and answers nothing
        int hangupAfterRxBytes = -1; // cut the line once this many bytes have reached the radio
        // Cut the line once the radio has heard `hangupAfterHeard` (the first time since
        // setFaults) and `hangupAfterHeardBytes` bytes more: a cut at a place in a command,
        // wherever the exchanges before it (a retry among them) put that command.
        QByteArray hangupAfterHeard;
        int hangupAfterHeardBytes = 0;
        int comeBackAfterMs = -1;  // after a cut, the line comes back by itself this much later
        bool splitReplies = false; // send each reply in 2 pieces with a gap
        int splitGapMs = 20;
        int splitAt = 0;        // the first piece's bytes (0: half the reply); a shorter reply goes whole
        QByteArray unsolicited; // sent once, right after the next reply
    };
    void setFaults(const Faults& faults);
    Faults faults() const;

    // Each way, bytes take their ten bit times at the radio's rate: byte i of a burst arrives at the
    // burst's start plus (i + 1) byte times, on an absolute schedule (a late wake-up delivers every
    // byte due by then at once), so the line carries the nominal rate however the thread sleeps.
    void setPacing(bool on);
    bool pacing() const;
    void hangup(); // cut the line now: the program's reads and writes fail
    // A device path that stays the same across a hangup and comeBack() (a symbolic link to
    // the pseudo-terminal), as a USB adapter keeps its name when it is plugged back in; it
    // is gone while the line is cut. False when the link cannot be made.
    bool setLinkPath(const QString& path);
    QString linkPath() const { return m_linkPath; }
    // After a hangup: the line comes back on a fresh pseudo-terminal, reached through the
    // link path; the radio keeps its state, and the hang-up fault is over (it does not cut
    // the line that came back). False when no hangup happened or it failed.
    bool comeBack();
    bool isHungUp() const { return m_hungUp.load(); }
    // Puts bytes on the line now, as if the radio had sent them on its own.
    void sendUnsolicited(const QByteArray& bytes);

    // Microseconds since start(), the clock of receivedLog().
    qint64 elapsedUs() const { return nowUs(); }

    // Sees the traffic as it happens (from the line's thread, under the radio's lock: keep it short
    // and do not call back into this object): fromProgram true for bytes the radio accepted, false
    // for bytes it put on the line.
    using Monitor = std::function<void(bool fromProgram, const QByteArray& bytes)>;
    void setMonitor(Monitor monitor);

    // Maps a termios speed constant to bit/s (0 when unknown).
    static int speedToBaud(unsigned speed);

private:
    struct OutByte {
        quint8 byte;
        int baud;
        qint64 gapNs; // pause before this byte, after the previous one or after queuing
        qint64 queuedNs;
        bool hangupAfter; // a hangup request queued behind this byte
    };
    // A byte the program wrote, taken off the pseudo-terminal and still on its way to the radio.
    struct InByte {
        quint8 byte;
        int baudSeen;
        qint64 availableNs; // when the program's side had written it
    };

    void run();
    qint64 nowUs() const;
    qint64 nowNs() const;
    void wake();
    void readInput(qint64 nowNs);
    void deliverInput(qint64 nowNs);
    qint64 nextInputDueNs() const; // under m_mutex; -1 when nothing waits
    void handleByte(quint8 byte, qint64 usec, int baudSeen);
    // Under m_mutex. Replies count from atNs, the moment the radio had the byte that caused them
    // (negative: now).
    void enqueue(SimOutput& out, bool isReply, qint64 atNs = -1);
    void enqueueChunk(const QByteArray& bytes, qint64 gapNs, int baud, qint64 queuedNs);
    void writeOutput(qint64 nowNs);
    qint64 nextOutputDueNs() const;
    qint64 outByteNs(const OutByte& ob) const; // its time on the line when paced
    void doHangup();                           // in the thread
    int currentLineBaud() const;

    std::unique_ptr<SimRadio> m_owned;
    SimRadio* m_radio = nullptr;

    mutable std::mutex m_mutex; // the radio, logs, faults and the output queue
    std::condition_variable m_changed;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hangupRequested{false};
    std::atomic<bool> m_hungUp{false};
    std::atomic<bool> m_reading{false}; // bytes taken off the line, not yet in m_in
    int m_master = -1;
    int m_slave = -1; // kept open so the line survives the program closing and reopening it
    int m_wakePipe[2] = {-1, -1};
    QString m_slavePath;
    QString m_linkPath;
    QString m_error;
    qint64 m_startNs = 0;
    qint64 m_hungUpNs = 0;

    QVector<Rx> m_rxLog;
    QByteArray m_sent;
    Faults m_faults;
    int m_replyCount = 0, m_outByteCount = 0, m_rxCount = 0;
    QByteArray m_heard; // the last bytes heard, while hangupAfterHeard is looked for
    qint64 m_rxTotal = 0;
    bool m_pacing = false;
    Monitor m_monitor;
    std::deque<OutByte> m_out;
    std::deque<InByte> m_in;
    qint64 m_lastWriteNs = 0;
    qint64 m_lastSentNs = -1; // when bytes last went onto the line
    // Paced: when the last byte each way finished on the line (the schedule's chain).
    qint64 m_rxLineFreeNs = 0, m_txLineFreeNs = 0;
};
