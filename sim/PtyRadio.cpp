#include "PtyRadio.h"

#include <QDir>
#include <QFile>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 PollSliceNs = 5'000'000; // the longest the thread sleeps before it looks again
constexpr qint64 TickNs = 5'000'000;
constexpr int MaxReadChunk = 4096;
constexpr size_t InputHold = 4096; // bytes taken off the pseudo-terminal ahead of the schedule
// Paced, the thread's own lateness on waking would show as the program's: the last stretch
// before the deadline of the byte the program waits for is spun rather than slept.
constexpr qint64 DeadlineSpinNs = 150'000;
// Bytes put on the line reach the program's side within this (the kernel's hand-off).
constexpr qint64 InFlightNs = 100'000'000;

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A serial port's users take a lock file named after the device ("LCK..pts_5") in the first
// of these folders that exists, and remove it after they close the device. In the moment
// between (or while a process that left its port open has ended but is not reaped yet) the
// pseudo-terminal's number is free again while its lock is still held, so a program that
// gets the same number could not open its line. A lock whose process is gone is stale and
// taken over by the next opener: it does not count.
bool heldLock(const QString& file) {
    QFile f(file);
    if (!f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        return true;
    bool ok = false;
    const qint64 pid = f.readLine().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return true; // being written, or not ours to judge
    return !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

bool lockedByAnotherUser(const QString& slavePath) {
    QString name = slavePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders = {
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),  QDir::tempPath()};
    for (const QString& folder : folders)
        if (heldLock(folder + QStringLiteral("/LCK..") + name))
            return true;
    return false;
}

// A pseudo-terminal pair, raw and without echo before the program opens it (the termios of
// a pair is the slave's, whichever end sets it), on a number nobody holds a lock on: the
// numbers passed over stay taken until one is found, so the next try gets another.
bool openLine(int& master, int& slave, QString& slavePath, QString& error) {
    constexpr int Tries = 64;
    std::vector<std::pair<int, int>> passedOver;
    bool ok = false;
    for (int i = 0; i < Tries && !ok; ++i) {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            error = QStringLiteral("openpty failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        slavePath = QString::fromLocal8Bit(name);
        ok = !lockedByAnotherUser(slavePath);
        if (!ok)
            passedOver.emplace_back(master, slave);
    }
    for (auto& [m, s] : passedOver) {
        ::close(m);
        ::close(s);
    }
    if (!ok) {
        if (error.isEmpty())
            error = QStringLiteral("every pseudo-terminal offered is locked by another program");
        return false;
    }
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, B38400);
    ::cfsetospeed(&t, B38400);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    return true;
}

// Ten bits on the line per byte: start bit, eight data bits, stop bit.
qint64 byteTimeNs(int baud) {
    return baud > 0 ? (10'000'000'000LL + baud / 2) / baud : 0;
}

} // namespace

PtyRadio::PtyRadio(SimRadio* radio) {
    if (!radio) {
        m_owned = std::make_unique<SimRadio>();
        radio = m_owned.get();
    }
    m_radio = radio;
}

PtyRadio::~PtyRadio() {
    stop();
}

int PtyRadio::speedToBaud(unsigned speed) {
    switch (speed) {
    case B300:
        return 300;
    case B600:
        return 600;
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

bool PtyRadio::start() {
    if (m_running)
        return true;
    int master = -1, slave = -1;
    QString path;
    if (!openLine(master, slave, path, m_error))
        return false;
    if (::pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(master);
        ::close(slave);
        return false;
    }
    m_master = master;
    m_slave = slave;
    m_slavePath = path;
    m_startNs = steadyNs();
    m_rxTotal = 0;
    m_stop = false;
    m_hangupRequested = false;
    m_hungUp = false;
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

bool PtyRadio::setLinkPath(const QString& path) {
    const QByteArray link = QFile::encodeName(path);
    ::unlink(link.constData());
    if (::symlink(QFile::encodeName(m_slavePath).constData(), link.constData()) != 0)
        return false;
    m_linkPath = path;
    return true;
}

bool PtyRadio::comeBack() {
    if (!m_running || !m_hungUp)
        return false;
    int master = -1, slave = -1;
    QString path, error;
    if (!openLine(master, slave, path, error))
        return false;
    bool linked = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_master = master;
        m_slave = slave;
        m_slavePath = path;
        m_out.clear();
        m_in.clear();
        m_faults.hangupAfterRxBytes = -1;
        m_faults.hangupAfterHeard.clear();
        m_faults.comeBackAfterMs = -1;
        // The link first: whoever finds the line back finds it through the link.
        linked = m_linkPath.isEmpty() || setLinkPath(m_linkPath);
        m_hangupRequested = false;
        m_hungUp = false; // last: the thread polls the new line from here on
    }
    wake();
    return linked;
}

QString PtyRadio::slavePath() const {
    return m_slavePath;
}

void PtyRadio::stop() {
    if (!m_running)
        return;
    m_stop = true;
    wake();
    if (m_thread.joinable())
        m_thread.join();
    closeFd(m_master);
    closeFd(m_slave);
    closeFd(m_wakePipe[0]);
    closeFd(m_wakePipe[1]);
    m_running = false;
}

qint64 PtyRadio::nowNs() const {
    return steadyNs() - m_startNs;
}

qint64 PtyRadio::nowUs() const {
    return nowNs() / 1000;
}

void PtyRadio::wake() {
    if (m_wakePipe[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakePipe[1], &c, 1);
    }
}

int PtyRadio::currentLineBaud() const {
    termios t{};
    if (m_master < 0 || ::tcgetattr(m_master, &t) != 0)
        return 0;
    return speedToBaud(::cfgetospeed(&t));
}

// ---------------------------------------------------------------------------------------------
// The line's thread

void PtyRadio::run() {
    qint64 lastTick = 0;
    bool writeBlocked = false;
    while (!m_stop) {
        if (m_hangupRequested && !m_hungUp)
            doHangup();

        const qint64 now = nowNs();
        qint64 timeout = PollSliceNs;
        pollfd fds[2] = {{m_wakePipe[0], POLLIN, 0}, {-1, 0, 0}};
        if (!m_hungUp) {
            fds[1].fd = m_master;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Sleeps to the next deadline of either schedule; wakes at once for new input.
            if (m_in.size() < InputHold)
                fds[1].events |= POLLIN;
            const qint64 inDue = nextInputDueNs();
            if (inDue >= 0)
                timeout = std::min(timeout, std::max<qint64>(0, inDue - now));
            const qint64 outDue = nextOutputDueNs();
            const bool lastOut = m_out.size() == 1;
            if (outDue >= 0) {
                if (outDue <= now && writeBlocked)
                    fds[1].events |= POLLOUT;
                else if (m_pacing && lastOut)
                    timeout = std::min(timeout, std::max<qint64>(0, outDue - now - DeadlineSpinNs));
                else
                    timeout = std::min(timeout, std::max<qint64>(0, outDue - now));
            }
        }
        const timespec ts{time_t(timeout / 1'000'000'000), long(timeout % 1'000'000'000)};
        ::ppoll(fds, 2, &ts, nullptr);
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        if (m_stop)
            break;
        if (m_hungUp) {
            int back = -1;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                back = m_faults.comeBackAfterMs;
            }
            if (back >= 0 && nowNs() - m_hungUpNs >= qint64(back) * 1'000'000)
                comeBack();
            continue;
        }

        if (fds[1].revents & POLLIN)
            readInput(nowNs());
        deliverInput(nowNs());
        if (m_hangupRequested)
            continue;
        const qint64 t = nowNs();
        if (t - lastTick >= TickNs) {
            lastTick = t;
            std::lock_guard<std::mutex> lock(m_mutex);
            SimOutput out;
            out.radio = m_radio;
            m_radio->tick(t / 1'000'000, out);
            enqueue(out, true);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            writeOutput(nowNs());
            writeBlocked = !m_out.empty() && nextOutputDueNs() <= nowNs();
        }
    }
}

void PtyRadio::readInput(qint64 now) {
    size_t room = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        room = InputHold - std::min(InputHold, m_in.size());
    }
    if (room == 0)
        return;
    quint8 buf[MaxReadChunk];
    m_reading = true;
    const ssize_t n = ::read(m_master, buf, std::min<size_t>(room, sizeof buf));
    if (n <= 0) {
        m_reading = false;
        return;
    }
    const int baudSeen = currentLineBaud(); // the rate the program wrote them at
    std::lock_guard<std::mutex> lock(m_mutex);
    for (ssize_t i = 0; i < n; ++i)
        m_in.push_back(InByte{buf[i], baudSeen, now});
    m_reading = false;
}

qint64 PtyRadio::nextInputDueNs() const {
    if (m_in.empty())
        return -1;
    const InByte& front = m_in.front();
    if (!m_pacing)
        return front.availableNs;
    // Its last bit arrives one byte time after the line is free for it.
    return std::max(front.availableNs, m_rxLineFreeNs) + byteTimeNs(m_radio->baud);
}

void PtyRadio::deliverInput(qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const qsizetype logged = m_rxLog.size();
    bool any = false;
    while (!m_in.empty() && !m_hangupRequested) {
        const qint64 due = nextInputDueNs();
        if (due > now)
            break;
        const InByte in = m_in.front();
        m_in.pop_front();
        if (m_pacing)
            m_rxLineFreeNs = due; // the chain holds: a late wake-up does not slow the line
        any = true;
        handleByte(in.byte, due / 1000, in.baudSeen);
    }
    if (m_hangupRequested)
        m_in.clear(); // the line is cut: what was still on it never arrives
    if (!any)
        return;
    if (m_monitor) {
        QByteArray accepted;
        for (qsizetype i = logged; i < m_rxLog.size(); ++i)
            if (m_rxLog[i].accepted)
                accepted.append(char(m_rxLog[i].byte));
        if (!accepted.isEmpty())
            m_monitor(true, accepted);
    }
    m_changed.notify_all();
}

void PtyRadio::handleByte(quint8 byte, qint64 usec, int baudSeen) {
    const bool accepted = baudSeen == m_radio->baud;
    m_rxLog.push_back(Rx{usec, byte, baudSeen, accepted});
    ++m_rxTotal;
    if (!accepted)
        return;
    const int index = m_rxCount++;
    if (!m_faults.hangupAfterHeard.isEmpty() && m_faults.hangupAfterRxBytes < 0) {
        m_heard.append(char(byte));
        m_heard = m_heard.right(m_faults.hangupAfterHeard.size());
        if (m_heard == m_faults.hangupAfterHeard) {
            m_faults.hangupAfterRxBytes = m_rxCount + qMax(0, m_faults.hangupAfterHeardBytes);
            m_heard.clear();
        }
    }
    const int hangupAt = m_faults.hangupAfterRxBytes;
    if (hangupAt >= 0 && index >= hangupAt) {
        m_hangupRequested = true; // the line is cut before this byte reaches the radio
        return;
    }
    if (m_faults.silent || index == m_faults.dropRxByteN)
        return;
    if (index == m_faults.corruptRxByteN)
        byte ^= m_faults.corruptMask;
    SimOutput out;
    out.radio = m_radio;
    m_radio->receive(byte, out);
    enqueue(out, true, usec * 1000);
    if (hangupAt >= 0 && m_rxCount >= hangupAt)
        m_hangupRequested = true; // cut before the radio's answer goes out
}

void PtyRadio::enqueue(SimOutput& out, bool isReply, qint64 atNs) {
    const qint64 now = atNs >= 0 ? std::min(atNs, nowNs()) : nowNs();
    if (m_faults.silent) {
        out.chunks.clear();
    }
    for (const SimOutput::Chunk& chunk : out.chunks) {
        const int r = isReply ? m_replyCount++ : -1;
        const auto hits = [r](int first, int count) { return first >= 0 && r >= first && r < first + count; };
        if (isReply && hits(m_faults.dropReplyN, m_faults.dropReplyCount))
            continue;
        QByteArray bytes = chunk.bytes;
        if (isReply && hits(m_faults.corruptReplyN, m_faults.corruptReplyCount) && !bytes.isEmpty()) {
            const int at =
                std::clamp(m_faults.corruptReplyOffset < 0 ? int(bytes.size()) + m_faults.corruptReplyOffset
                                                           : m_faults.corruptReplyOffset,
                           0, int(bytes.size()) - 1);
            bytes[at] = char(quint8(bytes[at]) ^ m_faults.corruptMask);
        }
        qint64 gapMs = chunk.delayMs;
        if (isReply) {
            gapMs += m_faults.everyReplyDelayMs;
            if (r == m_faults.delayReplyN)
                gapMs += m_faults.delayMs;
        }
        const qsizetype half = m_faults.splitAt > 0 ? m_faults.splitAt : bytes.size() / 2;
        if (isReply && m_faults.splitReplies && bytes.size() >= 2 && half < bytes.size()) {
            enqueueChunk(bytes.left(half), gapMs * 1'000'000, chunk.baud, now);
            enqueueChunk(bytes.mid(half), qint64(m_faults.splitGapMs) * 1'000'000, chunk.baud, now);
        } else {
            enqueueChunk(bytes, gapMs * 1'000'000, chunk.baud, now);
        }
        if (isReply && !m_faults.unsolicited.isEmpty()) {
            const QByteArray extra = m_faults.unsolicited;
            m_faults.unsolicited.clear();
            enqueueChunk(extra, 0, chunk.baud, now);
        }
    }
    if (out.hangupRequested) {
        if (m_out.empty())
            m_hangupRequested = true;
        else
            m_out.back().hangupAfter = true;
    }
}

void PtyRadio::enqueueChunk(const QByteArray& bytes, qint64 gapNs, int baud, qint64 queuedNs) {
    for (const char c : bytes) {
        const int index = m_outByteCount++;
        if (index == m_faults.dropByteN)
            continue; // the pause still applies to the byte that follows
        quint8 b = quint8(c);
        if (index == m_faults.corruptByteN)
            b ^= m_faults.corruptMask;
        qint64 gap = gapNs;
        if (index == m_faults.delayByteN)
            gap += qint64(m_faults.delayMs) * 1'000'000;
        m_out.push_back(OutByte{b, baud, gap, queuedNs, false});
        gapNs = 0;
    }
}

qint64 PtyRadio::outByteNs(const OutByte& ob) const {
    return byteTimeNs(ob.baud > 0 ? ob.baud : m_radio->baud);
}

qint64 PtyRadio::nextOutputDueNs() const {
    if (m_out.empty())
        return -1;
    const OutByte& front = m_out.front();
    if (!m_pacing)
        return std::max(front.queuedNs, m_lastWriteNs) + front.gapNs;
    // Written once its last bit is out: one byte time after the line is free for it.
    return std::max(front.queuedNs, m_txLineFreeNs) + front.gapNs + outByteNs(front);
}

void PtyRadio::writeOutput(qint64 now) {
    if (m_out.empty() || m_master < 0 || nextOutputDueNs() > now)
        return;
    const int lineBaud = currentLineBaud();
    // Every byte due by now goes out in one write; when paced each one's end follows the
    // previous one's on the schedule, however late this wake-up came.
    QByteArray buf;
    std::vector<qint64> ends;
    size_t taken = 0;
    bool hangupAfter = false;
    qint64 chain = m_pacing ? m_txLineFreeNs : m_lastWriteNs;
    while (taken < m_out.size() && taken < size_t(MaxReadChunk) && !hangupAfter) {
        const OutByte& ob = m_out[taken];
        const qint64 end = std::max(ob.queuedNs, chain) + ob.gapNs + (m_pacing ? outByteNs(ob) : 0);
        if (end > now)
            break;
        ++taken;
        chain = m_pacing ? end : now;
        ends.push_back(end);
        hangupAfter = ob.hangupAfter;
        // Sent at a rate the program's side is not set to: it never arrives as that byte.
        if (ob.baud != 0 && ob.baud != lineBaud)
            continue;
        buf.append(char(ob.byte));
    }
    if (taken == 0)
        return;
    qsizetype written = 0;
    if (!buf.isEmpty()) {
        const ssize_t n = ::write(m_master, buf.constData(), size_t(buf.size()));
        written = n > 0 ? n : 0;
    }
    if (written < buf.size()) {
        // The program's side is full: keep what did not fit (the line is stalled, not lossy).
        // Walk the queue again to find how many entries the written bytes used up.
        size_t used = 0;
        qsizetype counted = 0;
        while (used < taken && counted < written) {
            const OutByte& ob = m_out[used];
            if (!(ob.baud != 0 && ob.baud != lineBaud))
                ++counted;
            ++used;
        }
        taken = used;
        hangupAfter = taken > 0 && m_out[taken - 1].hangupAfter;
    }
    if (taken == 0)
        return;
    m_out.erase(m_out.begin(), m_out.begin() + qsizetype(taken));
    m_sent.append(buf.left(written));
    if (m_monitor && written > 0)
        m_monitor(false, buf.left(written));
    m_lastWriteNs = now;
    if (written > 0)
        m_lastSentNs = nowNs();
    if (m_pacing)
        m_txLineFreeNs = ends[taken - 1];
    if (hangupAfter)
        m_hangupRequested = true;
    m_changed.notify_all();
}

void PtyRadio::doHangup() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out.clear();
        m_in.clear();
        m_hungUpNs = nowNs();
        m_hungUp = true; // first: the program sees the cut the moment the master closes
        closeFd(m_master);
        closeFd(m_slave);
        // The device path goes with the line, as a pulled adapter's does (and a freed
        // terminal number handed to someone else is never reached through it).
        if (!m_linkPath.isEmpty())
            ::unlink(QFile::encodeName(m_linkPath).constData());
    }
    m_changed.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Test side

QVector<PtyRadio::Rx> PtyRadio::receivedLog() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rxLog;
}

QByteArray PtyRadio::receivedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray bytes;
    for (const Rx& rx : m_rxLog)
        if (rx.accepted)
            bytes.append(char(rx.byte));
    return bytes;
}

qint64 PtyRadio::receivedTotal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rxTotal;
}

void PtyRadio::clearReceived() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rxLog.clear();
}

QByteArray PtyRadio::sentBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

void PtyRadio::clearSent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.clear();
}

namespace {

// Waits until pred() holds, letting this thread's event loop run when it has one.
template <class Pred> bool waitUntil(std::mutex& mutex, std::condition_variable& cv, int ms, Pred pred) {
    const QDeadlineTimer deadline(ms);
    QCoreApplication* app = QCoreApplication::instance();
    const bool pumpEvents = app && QThread::currentThread() == app->thread();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (pred())
                return true;
            if (deadline.hasExpired())
                return false;
            cv.wait_for(lock, std::chrono::milliseconds(pumpEvents ? 1 : 5));
            if (pred())
                return true;
        }
        if (pumpEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

} // namespace

bool PtyRadio::waitForReceived(const QByteArray& needle, int ms) {
    return waitUntil(m_mutex, m_changed, ms, [&] {
        QByteArray bytes;
        for (const Rx& rx : m_rxLog)
            if (rx.accepted)
                bytes.append(char(rx.byte));
        return bytes.contains(needle);
    });
}

bool PtyRadio::waitForReceivedCount(int acceptedBytes, int ms) {
    return waitUntil(m_mutex, m_changed, ms, [&] {
        return std::count_if(m_rxLog.cbegin(), m_rxLog.cend(), [](const Rx& rx) { return rx.accepted; }) >=
               acceptedBytes;
    });
}

bool PtyRadio::waitForSent(const QByteArray& needle, int ms) {
    return waitUntil(m_mutex, m_changed, ms, [&] { return m_sent.contains(needle); });
}

bool PtyRadio::waitForIdle(int ms) {
    return waitUntil(m_mutex, m_changed, ms, [&] { return m_out.empty() && m_in.empty(); });
}

bool PtyRadio::atWork(int sinceMs) const {
    if (!m_running || m_hungUp || m_hangupRequested)
        return false;
    if (m_reading)
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_master < 0)
        return false;
    int waiting = 0;
    if (::ioctl(m_master, FIONREAD, &waiting) == 0 && waiting > 0)
        return true;
    const qint64 now = nowNs();
    const qint64 in = nextInputDueNs();
    const qint64 out = nextOutputDueNs();
    const bool justSent = m_lastSentNs >= 0 && m_lastSentNs >= now - qint64(sinceMs) * 1'000'000 &&
                          now - m_lastSentNs < InFlightNs;
    return (in >= 0 && in <= now) || (out >= 0 && out <= now) || justSent;
}

void PtyRadio::setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
    m_replyCount = 0;
    m_outByteCount = 0;
    m_rxCount = 0;
    m_heard.clear();
    if (faults.silent)
        m_out.clear();
}

PtyRadio::Faults PtyRadio::faults() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void PtyRadio::setPacing(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pacing = on;
}

void PtyRadio::setMonitor(Monitor monitor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitor = std::move(monitor);
}

bool PtyRadio::pacing() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pacing;
}

void PtyRadio::hangup() {
    if (!m_running || m_hungUp)
        return;
    m_hangupRequested = true;
    wake();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_hungUp.load(); });
}

void PtyRadio::sendUnsolicited(const QByteArray& bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SimOutput out;
        out.radio = m_radio;
        out.send(bytes);
        enqueue(out, false);
    }
    wake();
}
