#pragma once
// The program's one serial line to the radio. Every exchange goes through this
// service; nothing else opens the device. It offers the operations the radio code
// needs (write, flush received data, look ahead, read, wait) and one wait primitive:
// wait until data arrives or a time-out passes, letting the event loop run, so a
// reply is handled the moment it arrives.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QStringList>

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
    void Close();
    bool IsOpen() const;
    QString LastError() const { return m_lastError; }
    // True once the line was cut (the device went away, the peer hung up).
    bool LineLost() const { return m_lineLost; }

    // Rate in bit/s: 4800, 9600, 19200 or 38400; applied by Reset().
    void SetBaudRate(int baud) { m_baud = baud; }
    int BaudRate() const { return m_baud; }
    bool Reset();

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
    QByteArray LookAhead() const;
    QByteArray Read(int count);
    QByteArray ReadAll();
    qint64 BytesAvailable() const;

    // The wait primitive: returns true as soon as more received bytes are available
    // than when it was called (or are already there when `alreadyThere` allows it),
    // false after msTimeout. Runs the event loop in short slices meanwhile.
    bool WaitForData(int msTimeout);
    // Waits until the received data ends with `terminator` or msTimeout passes.
    bool WaitForTerminator(char terminator, int msTimeout);
    // A fixed pause the radio needs (a reset, a settle time), keeping the window alive.
    static void Pause(int ms);
    // True while one of the waits above runs: whatever the event loop runs meanwhile is
    // in the middle of someone's exchange and must not start one of its own.
    static bool InWait() { return s_waitDepth > 0; }

    // Turns RTS off; on lines that cannot (a pseudo-terminal) the refusal is logged.
    void RequestToSendOff();

    // Direct access for the few places that need the raw port (tests).
    QSerialPort& port() { return m_port; }

signals:
    void DataAvailable();
    void LineCut();

private:
    SerialPortService();
    void onError(QSerialPort::SerialPortError e);
    void requestLowLatency();

    QSerialPort m_port;
    QString m_name;
    QString m_path;
    QString m_lastError;
    int m_baud = 38400;
    bool m_lineLost = false;
    static inline int s_waitDepth = 0;
    friend struct WaitScope;
};
