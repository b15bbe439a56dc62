#include "radio/SerialPortService.h"

#include "app/Globals.h"
#include "radio/RadioGuard.h"

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace {
// After a re-open: how long the radio's answer to the resynchronising ";" is waited for.
constexpr int ResyncQuietMs = 30, ResyncMaxMs = 200;
// A test's simulated radio still at work holds a wait this much past the moment it was
// last seen at work (what it has just written is still on its way through the kernel),
// and at most this much past the wait's own end (a radio thread that never finishes).
constexpr int FarEndSliceMs = 20, FarEndMaxHoldMs = 5000;
// The longest a wait lets the window go without its own events.
constexpr int EventsSliceMs = 10;
} // namespace

SerialPortService& SerialPortService::instance() {
    static SerialPortService* service = new SerialPortService; // lives for the whole run
    return *service;
}

// The request that waits for its reply (at most one).
struct SerialPortService::Pending {
    std::unique_ptr<RadioGuard> guard; // empty when the caller's own guard covers it
    QPointer<QObject> context;
    bool hadContext = false;
    std::function<void(const RadioReply&)> done;
    std::function<bool(const QByteArray&)> complete;
    QByteArray bytes;
    QElapsedTimer clock;
    int limitMs = 0;
    QTimer timer;
};

SerialPortService::SerialPortService() {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortService::DataAvailable);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortService::onRequestData);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortService::onError);
}

SerialPortService::~SerialPortService() = default;

// The simulated radio's pseudo-terminal is not a system serial port; when the
// launcher provides one ($Z6_SIM_PORT) it is listed last under a fixed name so the
// port menu and the remembered port work against it as with a real adapter.
QString SerialPortService::SimulatorPortName() {
    return QStringLiteral("Z6 simulator");
}

QStringList SerialPortService::PortNames() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    if (!qEnvironmentVariable("Z6_SIM_PORT").isEmpty())
        names << SimulatorPortName();
    return names;
}

QStringList SerialPortService::PortSystemPaths() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    const QString sim = qEnvironmentVariable("Z6_SIM_PORT");
    if (!sim.isEmpty())
        paths << sim;
    return paths;
}

void SerialPortService::SetPort(const QString& pathOrName) {
    if (m_port.isOpen())
        Close();
    if (pathOrName == SimulatorPortName())
        m_path = qEnvironmentVariable("Z6_SIM_PORT");
    else
        m_path = pathOrName.startsWith(QLatin1Char('/')) ? pathOrName : QStringLiteral("/dev/") + pathOrName;
    m_name = pathOrName;
    m_port.setPortName(m_path);
}

QString SerialPortService::PortName() const {
    return m_name;
}
QString SerialPortService::DevicePath() const {
    return m_path;
}

bool SerialPortService::Open() {
    if (m_port.isOpen())
        m_port.close();
    m_lineLost = false;
    m_lastError.clear();
    if (m_path.isEmpty()) {
        m_lastError = QStringLiteral("no port chosen");
        return false;
    }
    m_port.setBaudRate(m_baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_lastError = m_port.errorString();
        return false;
    }
    // DTR off as the radio expects; a pseudo-terminal refuses the ioctl, which is harmless.
    if (!m_port.setDataTerminalReady(false))
        m_port.clearError();
    RequestToSendOff();
    requestLowLatency();
    return true;
}

void SerialPortService::RequestToSendOff() {
    if (!m_port.isOpen())
        return;
    if (!m_port.setRequestToSend(false)) {
        Globals::SetStatusText(
            QStringLiteral("Could not turn RTS off on %1 (%2)").arg(m_path, m_port.errorString()), true);
        m_port.clearError();
    }
}

// USB adapters otherwise hold each reply back for up to 16 ms.
void SerialPortService::requestLowLatency() {
    const int fd = static_cast<int>(m_port.handle());
    if (fd < 0)
        return;
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd, TIOCSSERIAL, &ss); // a refusal only costs latency
    }
}

void SerialPortService::Close() {
    if (m_pending)
        finishRequest(RadioReply::LineLost);
    if (m_port.isOpen())
        m_port.close();
    m_lineLost = false;
}

bool SerialPortService::RecoverLostLine() {
    if (!m_lineLost)
        return m_port.isOpen();
    const QString reason = m_lastError.isEmpty() ? QStringLiteral("the device went away") : m_lastError;
    Close();
    if (Open()) {
        Globals::SetStatusText(QStringLiteral("The serial line to the Z6 was lost (%1); %2 was opened again.")
                                   .arg(reason, m_path),
                               false);
        // The radio may hold the start of a command cut off with the line: a ";" ends it,
        // or the next command would be taken as its rest and never answered. What the
        // radio says to it is dropped.
        ++m_written;
        m_port.write(";", 1);
        m_port.waitForBytesWritten(0);
        DrainUntilQuiet(AnswerTimeoutMs(ResyncQuietMs, 4), AnswerTimeoutMs(ResyncMaxMs, 4));
        return !m_lineLost;
    }
    // Said once for a line that stays away, not at every try (a timer tries twice a second).
    if (!m_reopenFailureLogged)
        Globals::SetStatusText(
            QStringLiteral("The serial line to the Z6 was lost (%1) and %2 cannot be opened again "
                           "(%3). Check the cable and the Port tab.")
                .arg(reason, m_path, m_lastError),
            false);
    m_reopenFailureLogged = true;
    // Still lost: this step goes no further, the next one tries again.
    m_lineLost = true;
    ++s_linesLost;
    return false;
}

bool SerialPortService::lostInStep() const {
    const int mark = RadioGuard::StepMark();
    return mark < 0 || s_linesLost > mark;
}

bool SerialPortService::LineLost() const {
    return m_lineLost && lostInStep();
}

bool SerialPortService::beginExchange() {
    if (!m_lineLost)
        return m_port.isOpen();
    // Outside any held operation nothing opens the line again.
    if (lostInStep())
        return false;
    return RecoverLostLine();
}

bool SerialPortService::IsOpen() const {
    return m_port.isOpen() || m_lineLost;
}

bool SerialPortService::Reset() {
    if (!m_port.isOpen())
        return false;
    if (!m_port.setBaudRate(m_baud)) {
        m_lastError = m_port.errorString();
        m_port.clearError();
        return false;
    }
    return true;
}

void SerialPortService::Write(const QByteArray& data) {
    if (data.isEmpty() || !beginExchange())
        return;
    m_written += data.size();
    m_port.write(data);
    // Hand the bytes to the driver now: the radio loops wait for replies right after.
    m_port.waitForBytesWritten(0);
}

bool SerialPortService::XmitWait(int msTimeout) {
    if (!beginExchange())
        return false;
    QElapsedTimer t;
    t.start();
    while (m_port.bytesToWrite() > 0) {
        const int left = msTimeout - static_cast<int>(t.elapsed());
        if (left <= 0)
            return false;
        if (!m_port.waitForBytesWritten(qMin(left, 20)) && m_lineLost)
            return false;
    }
    return true;
}

void SerialPortService::Flush() {
    if (!beginExchange())
        return;
    // Dropping the input costs the kernel a wait for its input worker even when there is
    // nothing to drop (on a pseudo-terminal about as long as a byte takes at 38400 bit/s),
    // and the loaders flush at every block: only a line that holds bytes is cleared. A byte
    // still in the kernel's hands is no different from one that arrives just after.
    int waiting = 0;
    if (m_port.bytesAvailable() > 0 || ::ioctl(m_port.handle(), FIONREAD, &waiting) != 0 || waiting > 0)
        m_port.clear(QSerialPort::Input);
}

void SerialPortService::DrainUntilQuiet(int quietMs, int maxMs) {
    QElapsedTimer t;
    t.start();
    Flush();
    while (t.elapsed() < maxMs && WaitForData(quietMs))
        Flush();
}

QByteArray SerialPortService::LookAhead() const {
    return m_port.isOpen() ? const_cast<QSerialPort&>(m_port).peek(m_port.bytesAvailable()) : QByteArray();
}

QByteArray SerialPortService::Read(int count) {
    return m_port.isOpen() ? m_port.read(count) : QByteArray();
}

QByteArray SerialPortService::ReadAll() {
    return m_port.isOpen() ? m_port.readAll() : QByteArray();
}

qint64 SerialPortService::BytesAvailable() const {
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

struct WaitScope {
    WaitScope() { ++SerialPortService::s_waitDepth; }
    ~WaitScope() { --SerialPortService::s_waitDepth; }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

bool SerialPortService::HoldForFarEnd(int elapsedMs, int limitMs) {
    return s_farEndBusy && elapsedMs < limitMs + FarEndMaxHoldMs && s_farEndBusy(elapsedMs);
}

int SerialPortService::TimeLeft(const QElapsedTimer& t, int limitMs) {
    const int elapsed = static_cast<int>(t.elapsed());
    const int left = limitMs - elapsed;
    return left <= 0 && HoldForFarEnd(elapsed, limitMs) ? FarEndSliceMs : left;
}

int SerialPortService::sinceEvents() const {
    return m_eventsRan.isValid() ? static_cast<int>(qMin<qint64>(m_eventsRan.elapsed(), EventsSliceMs))
                                 : EventsSliceMs;
}

bool SerialPortService::WaitForData(int msTimeout, bool replyUnderWay) {
    if (!beginExchange())
        return false;
    const WaitScope inWait;
    const qint64 before = m_port.bytesAvailable();
    const int limit = msTimeout;
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (m_port.bytesAvailable() > before)
            return true;
        if (m_lineLost)
            return false;
        int left = msTimeout - static_cast<int>(t.elapsed());
        if (left <= 0) {
            // What reached the line in time counts, however late this thread woke up.
            if (m_port.isOpen() && m_port.waitForReadyRead(0) && m_port.bytesAvailable() > before)
                return true;
            if (!HoldForFarEnd(static_cast<int>(t.elapsed()), limit))
                return false;
            msTimeout = static_cast<int>(t.elapsed()) + FarEndSliceMs;
            left = FarEndSliceMs;
        }
        // Returns the moment bytes arrive; the slice only bounds how long the window goes
        // without its own events. Between two bytes of a reply under way they run only once
        // the window has gone EventsSliceMs without them: a pass there (a paint takes longer
        // than a byte's time) would hold back the reply's end, on which the next command waits.
        const auto eventsDue = [&] { return !replyUnderWay || sinceEvents() >= EventsSliceMs; };
        m_port.waitForReadyRead(qMin(left, eventsDue() ? EventsSliceMs : EventsSliceMs - sinceEvents()));
        if (QCoreApplication::instance() && eventsDue()) {
            QCoreApplication::processEvents();
            m_eventsRan.start();
        }
    }
}

bool SerialPortService::WaitForTerminator(char terminator, int msTimeout) {
    beginExchange();
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QByteArray data = LookAhead();
        if (!data.isEmpty() && data.endsWith(terminator))
            return true;
        const int left = TimeLeft(t, msTimeout);
        if (left <= 0 || !WaitForData(left, !data.isEmpty()))
            return !LookAhead().isEmpty() && LookAhead().endsWith(terminator);
    }
}

// ---- Exchange helpers ---------------------------------------------------------------------

namespace {
// Beyond the line's own time: a radio answers within a few milliseconds, and a loaded
// machine may hold the simulated radio's thread back for a while.
constexpr int AnswerMarginMs = 100;
// A prompt byte is waited for on the port alone, without a pass through the event loop.
constexpr int QuietWaitMs = 20;
} // namespace

// The tests' wait scale: Z6_WAIT_SCALE (0 to 1), or what a test set; 1 in the program.
double SerialPortService::WaitScale() {
    static const double fromEnvironment = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("Z6_WAIT_SCALE").toDouble(&ok);
        return (ok && v >= 0.0 && v <= 1.0) ? v : 1.0;
    }();
    return s_scaleOverride >= 0.0 ? s_scaleOverride : fromEnvironment;
}

int SerialPortService::ScaledMs(int nominalMs) {
    return static_cast<int>(nominalMs * WaitScale());
}

int SerialPortService::AnswerTimeoutMs(int nominalMs, int bytesOnWire) const {
    const int baud = qMax(1, m_baud);
    const int lineMs = static_cast<int>((qint64(qMax(0, bytesOnWire)) * 10 * 1000 + baud - 1) / baud);
    const int margin = s_marginOverride >= 0 ? s_marginOverride : AnswerMarginMs;
    const int floor = qMin(nominalMs, margin + lineMs);
    return qMax(ScaledMs(nominalMs), floor);
}

bool SerialPortService::ReadUntil(QByteArray& into, int nominalMs,
                                  const std::function<bool(const QByteArray&)>& done, int bytesOnWire) {
    beginExchange();
    const int limit = AnswerTimeoutMs(nominalMs, bytesOnWire);
    const qsizetype start = into.size();
    QElapsedTimer t;
    t.start();
    for (;;) {
        into += ReadAll();
        if (done(into))
            return true;
        const int left = TimeLeft(t, limit);
        if (left <= 0)
            return false;
        if (!WaitForData(left, into.size() > start) && !usable()) {
            into += ReadAll();
            return done(into);
        }
    }
}

bool SerialPortService::ReadThrough(QByteArray& into, char terminator, int nominalMs, int bytesOnWire) {
    beginExchange();
    const int limit = AnswerTimeoutMs(nominalMs, bytesOnWire);
    const qsizetype start = into.size();
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QByteArray ahead = LookAhead();
        const int end = ahead.indexOf(terminator);
        if (end >= 0) {
            into += Read(end + 1);
            return true;
        }
        into += Read(static_cast<int>(ahead.size()));
        const int left = TimeLeft(t, limit);
        if (left <= 0)
            return false;
        if (!WaitForData(left, into.size() > start) && !usable() && BytesAvailable() == 0)
            return false;
    }
}

QByteArray SerialPortService::ReadByteWithin(int limit) {
    beginExchange();
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (BytesAvailable() > 0)
            return Read(1);
        const int left = TimeLeft(t, limit);
        if (left <= 0 || !usable())
            return QByteArray();
        const int quiet = QuietWaitMs - static_cast<int>(t.elapsed());
        if (quiet > 0) {
            const WaitScope inWait;
            m_port.waitForReadyRead(qMin(left, quiet));
            continue;
        }
        if (!WaitForData(left) && !usable())
            return QByteArray();
    }
}

bool SerialPortService::ReadUntilQuiet(QByteArray& into, int firstMs, int quietMs, int maxMs) {
    const qsizetype before = into.size();
    const int first = AnswerTimeoutMs(firstMs);
    const int quiet = AnswerTimeoutMs(quietMs);
    QElapsedTimer t;
    t.start();
    if (BytesAvailable() > 0 || WaitForData(first))
        while (t.elapsed() < maxMs && WaitForData(quiet)) {
        }
    into += ReadAll();
    return into.size() > before;
}

bool SerialPortService::Request(const RadioRequest& request, QObject* context,
                                std::function<void(const RadioReply&)> done) {
    if (m_pending)
        return false;
    std::unique_ptr<RadioGuard> guard;
    if (request.underHeldGuard) {
        if (InWait())
            return false;
        // A timer-driven exchange is a step of its own: a cut in an earlier one is mended here.
        if (!RadioGuard::InStep())
            RadioGuard::BeginStep();
    } else {
        guard = std::make_unique<RadioGuard>(request.what, true);
        if (!*guard)
            return false;
    }
    if (!beginExchange())
        return false;
    auto p = std::make_unique<Pending>();
    p->guard = std::move(guard);
    p->context = context;
    p->hadContext = context != nullptr;
    p->done = std::move(done);
    p->complete = request.complete ? request.complete : [](const QByteArray& b) { return b.endsWith(';'); };
    p->timer.setSingleShot(true);
    p->timer.setTimerType(Qt::PreciseTimer); // a time-out never ends before its time
    connect(&p->timer, &QTimer::timeout, this, [this] {
        // What reached the line in time counts, and a test's radio still at work is waited for.
        if (m_port.isOpen())
            m_port.waitForReadyRead(0);
        if (m_pending && !m_pending->complete(m_pending->bytes + LookAhead()) &&
            HoldForFarEnd(static_cast<int>(m_pending->clock.elapsed()), m_pending->limitMs)) {
            m_pending->timer.start(FarEndSliceMs);
            return;
        }
        finishRequest(RadioReply::TimedOut);
    });
    Flush(); // a byte left over from earlier must not lead the reply
    m_pending = std::move(p);
    s_requestPending = true;
    m_pending->clock.start();
    m_pending->limitMs =
        AnswerTimeoutMs(request.timeoutMs, static_cast<int>(request.command.size()) + request.replyBytes);
    m_pending->timer.start(m_pending->limitMs);
    Write(request.command);
    return true;
}

void SerialPortService::onRequestData() {
    // A wait of the caller's own (under its held guard) reads for itself.
    if (!m_pending || InWait())
        return;
    m_pending->bytes += ReadAll();
    if (m_pending->complete(m_pending->bytes))
        finishRequest(RadioReply::Answered);
}

void SerialPortService::finishRequest(RadioReply::Status status) {
    if (!m_pending)
        return;
    std::unique_ptr<Pending> p = std::move(m_pending);
    s_requestPending = false;
    p->timer.stop();
    if (status == RadioReply::TimedOut) // what came in the last moment still counts
        p->bytes += ReadAll();
    if (status == RadioReply::TimedOut && p->complete(p->bytes))
        status = RadioReply::Answered;
    RadioReply reply;
    reply.status = status;
    reply.bytes = p->bytes;
    reply.ms = p->clock.elapsed();
    if (p->guard)
        p->guard->release();
    const bool contextGone = p->hadContext && !p->context;
    auto done = std::move(p->done);
    // The timer that may be calling this is deleted once its signal has returned.
    p->timer.disconnect();
    Pending* raw = p.get();
    m_finished.push_back(std::move(p));
    QMetaObject::invokeMethod(
        this,
        [this, raw] {
            std::erase_if(m_finished, [raw](const std::unique_ptr<Pending>& f) { return f.get() == raw; });
        },
        Qt::QueuedConnection);
    if (done && !contextGone)
        done(reply);
}

void SerialPortService::CancelRequest() {
    if (!m_pending)
        return;
    m_pending->done = nullptr;
    finishRequest(RadioReply::TimedOut);
}

void SerialPortService::Pause(int ms) {
    const WaitScope inWait;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 left = ms - t.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 5)));
    }
}

// A cut line shows as a resource error, or as a read error when the device reports
// end of file (a pseudo-terminal whose other side went away).
void SerialPortService::onError(QSerialPort::SerialPortError e) {
    if ((e == QSerialPort::ResourceError || e == QSerialPort::ReadError) && m_port.isOpen() && !m_lineLost) {
        m_lineLost = true;
        m_reopenFailureLogged = false;
        ++s_linesLost;
        m_lastError = m_port.errorString();
        if (m_pending)
            finishRequest(RadioReply::LineLost);
        emit LineCut();
    }
}
