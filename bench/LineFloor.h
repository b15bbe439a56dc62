#pragma once

// What the simulated line itself costs at each turn of an exchange, apart from any program:
// a bare loop of POSIX reads and writes on the pseudo-terminal sends a command of a loader
// block's size that the radio does not know, waits for its "?;" and sends the next at once,
// again and again. Each exchange takes its bytes' time on the paced line plus the turnaround of the
// pseudo-terminal and the simulated radio's thread in both directions (the kernel hands pseudo-terminal bytes
// on through a worker thread). That turnaround is a floor under every ratio a benchmark prints, which the
// program's code cannot go below: it depends on the machine, not on the program.
//
// Run it while the program's side of the line is closed: two readers would share the bytes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace LineFloor {

struct Turnaround {
    double meanMs = -1;   // the bare loop's time an exchange beyond its bytes' line time
    double medianMs = -1; // the same, the middle exchange
    int exchanges = 0;    // exchanges that got their reply
    bool ok() const { return exchanges > 0; }
};

inline speed_t speedOf(int baud) {
    switch (baud) {
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 57600:
        return B57600;
    default:
        return B38400;
    }
}

// `count` exchanges over the paced line at `path`, `baud` bit/s, ten bits a byte.
inline Turnaround Measure(const QString& path, int baud, int count = 400) {
    const QByteArray command = QByteArray(24, 'Q') + ';'; // no command of the radio's starts so
    const QByteArray reply = "?;";
    Turnaround r;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return r;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, speedOf(baud));
    ::cfsetospeed(&t, speedOf(baud));
    ::tcsetattr(fd, TCSANOW, &t);
    ::tcflush(fd, TCIOFLUSH);
    const double lineMs = double(command.size() + reply.size()) * 10 * 1000.0 / baud;
    std::vector<double> lost;
    QElapsedTimer clock;
    for (int i = 0; i < count; ++i) {
        clock.start();
        if (::write(fd, command.constData(), size_t(command.size())) != command.size())
            break;
        QByteArray got;
        bool answered = false;
        while (!answered && clock.elapsed() < 200) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0)
                break;
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
            answered = got.endsWith(reply);
        }
        if (!answered)
            break;
        lost.push_back(std::max(0.0, clock.nsecsElapsed() / 1e6 - lineMs));
    }
    ::close(fd);
    if (lost.empty())
        return r;
    double sum = 0;
    for (const double v : lost)
        sum += v;
    r.exchanges = int(lost.size());
    r.meanMs = sum / double(lost.size());
    std::nth_element(lost.begin(), lost.begin() + qsizetype(lost.size() / 2), lost.end());
    r.medianMs = lost[lost.size() / 2];
    return r;
}

// Says what the bare loop found, once per line.
inline void PrintTurnaround(const Turnaround& t) {
    if (t.ok())
        std::printf("  the line turns round in %.3f ms (median %.3f) beyond its bytes' time, in a bare "
                    "read/write loop of %d exchanges without the program\n",
                    t.meanMs, t.medianMs, t.exchanges);
}

// For a run that took `seconds` against `leastSeconds` (its bytes' time and the radio's
// fixed waits) over `turns` line turns: the ratio the bare loop would reach on the same
// turns, and how much of the run's ratio is the program's own. Prints nothing when the
// bare loop could not run.
inline void PrintFloor(const Turnaround& t, double seconds, double leastSeconds, int turns, int indent) {
    if (!t.ok() || leastSeconds <= 0)
        return;
    const double floor = (leastSeconds + turns * t.meanMs / 1000.0) / leastSeconds;
    std::printf("%*s%d line turns at %.3f ms each: floor %.3f, the program's own share %.3f\n", indent, "",
                turns, t.meanMs, floor, seconds / leastSeconds / floor);
}

// Counts the times the line turned round: the radio spoke, then the program sent again. Fed
// from the simulated line's traffic monitor (its thread), read once the line is idle.
//
// Given the line's clock, it also keeps each turn's gap: from the radio's last bytes of a reply
// going onto the line to the program's next bytes reaching the radio. A turn of the bare loop and
// one of the program pass through the same kernel and the same radio thread, so the difference of
// their medians is the program's own time at each turn, which a loaded machine's outliers do not
// move as they move a run's total.
struct TurnCounter {
    std::atomic<int> turns{0};
    std::atomic<bool> radioSpoke{false};
    void see(bool fromProgram, qint64 nowUs = -1) {
        if (!fromProgram) {
            radioSpoke = true;
            lastRadioUs = nowUs;
        } else if (radioSpoke.exchange(false)) {
            ++turns;
            if (nowUs >= 0 && lastRadioUs >= 0) {
                const std::lock_guard<std::mutex> lock(mutex);
                gapsUs.push_back(nowUs - lastRadioUs);
            }
        }
    }
    int take() {
        radioSpoke = false;
        takeGaps();
        return turns.exchange(0);
    }
    // The turns' gaps since the last take, in milliseconds.
    std::vector<double> takeGaps() {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<double> ms;
        for (const qint64 us : gapsUs)
            ms.push_back(double(us) / 1000.0);
        gapsUs.clear();
        return ms;
    }

private:
    std::atomic<qint64> lastRadioUs{-1};
    std::mutex mutex;
    std::vector<qint64> gapsUs;
};

// The turns' gaps of a run: their middle, and the slow ones (over `slowMs`), which a paint
// or a loaded machine makes and a median does not show.
struct GapSummary {
    int count = 0;
    double medianMs = -1, sumMs = 0;
    int slow = 0;
    double slowSumMs = 0;
};
inline GapSummary Summarize(std::vector<double> v, double slowMs) {
    GapSummary g;
    g.count = int(v.size());
    if (v.empty())
        return g;
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    g.medianMs = v[v.size() / 2];
    for (const double x : v) {
        g.sumMs += x;
        if (x > slowMs) {
            ++g.slow;
            g.slowSumMs += x;
        }
    }
    return g;
}

} // namespace LineFloor
