// Times a full configuration save and a full restore against the simulated radio paced
// at 38400 baud, on the single-byte path (firmware 3.82) and the block path (3.83), and
// divides each time by the least the line allows: every byte that crossed it, in either
// direction, at 10 bits a byte (each exchange waits for its reply, so the two directions
// add up), plus the fixed waits the radio needs (the 5.5 s restart after a restore).
// Target: at most 1.03 for the save and for the restore, on both paths.
//
// It also prints how fast the simulated line itself carried the radio's replies: its
// pacing thread cannot always wake on time, so its bytes can come slower than the rate;
// that is a floor under the ratio that no program could beat.
//
// It runs with the program's real windows on the offscreen platform (the main window with
// its status log, the progress window), so it measures what the user gets, painting
// included. A second run on an unpaced line, whose replies come back at once, gives the
// host's own work per exchange (one command and its reply): target under 1 ms on both
// paths. Exit code 0 when every target is met; 1 when one is missed, each missed target
// named in the output; 3 when a save or restore itself failed. "--host-only" runs the
// unpaced part alone (its target only); "--single-byte" or "--block" one path alone;
// "--no-windows" the core without the windows, which tells what painting adds.
//
// Each paced run also gets the floor that the pseudo-terminal itself puts under it: the time
// a bare read/write loop, without the program, takes to turn the line round, times the run's
// turns; and the run's median turn beside the bare loop's, as the simulated radio saw both,
// which is the program's own time at each turn, and the slow turns apart (on a loaded machine
// they move a run's total, not its median). The targets are judged on the plain ratio all the
// same.

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/ProgressWin.h"
#include "app/UserDialogs.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1.h"
#include "radio/SaveRestoreZ6Config.h"
#include "radio/SerialPortService.h"

#include "LineFloor.h"
#include "PtyRadio.h"
#include "radio/RadioGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <time.h>
#include <vector>

namespace {

constexpr int Baud = 38400;

// Intervals between the bytes of the radio's replies, as the simulated line put them out.
struct LineWatch {
    qint64 lastUs = -1;
    qint64 sumUs = 0;
    qint64 count = 0;
    double byteUs() const { return count ? double(sumUs) / count : 0; }
};

struct Result {
    double seconds = 0;
    double lineSeconds = 0;
    double fixedSeconds = 0;
    double cpuSeconds = 0;      // the program's own thread (the simulated radio has its own)
    qint64 exchanges = 0;       // commands the radio received, each answered before the next
    int turns = 0;              // times the line turned round: the radio answered, the program sent again
    LineFloor::GapSummary gaps; // the turns, from the radio's reply to the program's next bytes
    bool ok = false;
    double ratio() const { return seconds / (lineSeconds + fixedSeconds); }
    // The time an exchange takes on a line that answers at once: host work plus the waits
    // for the other thread, which a loaded machine stretches.
    double wallMsPerExchange() const {
        return exchanges ? 1000.0 * (seconds - fixedSeconds) / double(exchanges) : 0;
    }
    // The program's own processor time per exchange (painting included): its host work.
    double hostMsPerExchange() const { return exchanges ? 1000.0 * cpuSeconds / double(exchanges) : 0; }
};

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Processor time a second of the radio's fixed waits takes, measured once as a restore
// spends its 5.5 s restart wait: the windows alive, the progress window's bar running as
// "busy". That is not work of the exchanges.
double g_waitCpuPerSecond = 0;
void measureWaitCpu() {
    ProgressSink& w = Progress::Win();
    w.SetMaximum(0);
    w.Show();
    const double cpu = threadCpuSeconds();
    ServiceAccess::Pause(1000);
    g_waitCpuPerSecond = threadCpuSeconds() - cpu;
    w.Close();
}

LineFloor::Turnaround g_turn;
bool g_runsOk = true; // every save and restore did its work, however long it took
LineFloor::TurnCounter g_turns;
double g_bareGapMs = -1; // the bare loop's median turn, measured as the program's are
// A turn longer than this held the next command back for a reason of its own (a paint, a
// thread the machine did not run): each takes about half a millisecond.
constexpr double SlowTurnMs = 2.0;

template <class F> Result timed(PtyRadio& radio, double fixedSeconds, F run) {
    radio.clearReceived();
    radio.clearSent();
    g_turns.take();
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuSeconds();
    Result r;
    // Core code reaches the line only under a held operation, as the program's entry points hold one.
    RadioGuard operation(QStringLiteral("Benchmark"));
    r.ok = operation && run();
    g_runsOk = g_runsOk && r.ok;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.cpuSeconds = qMax(0.0, threadCpuSeconds() - cpu - fixedSeconds * g_waitCpuPerSecond);
    radio.waitForIdle(1000);
    const QByteArray received = radio.receivedBytes();
    const qint64 bytes = received.size() + radio.sentBytes().size();
    r.exchanges = received.count(';');
    r.gaps = LineFloor::Summarize(g_turns.takeGaps(), SlowTurnMs);
    r.turns = g_turns.take();
    r.lineSeconds = bytes * 10.0 / Baud;
    r.fixedSeconds = fixedSeconds;
    return r;
}

void print(const char* what, const Result& r) {
    std::printf("  %-8s %s  %7.3f s  line minimum %6.3f s + fixed waits %5.3f s  ratio %.3f\n", what,
                r.ok ? "ok    " : "FAILED", r.seconds, r.lineSeconds, r.fixedSeconds, r.ratio());
    LineFloor::PrintFloor(g_turn, r.seconds, r.lineSeconds + r.fixedSeconds, r.turns, 11);
    if (r.gaps.count > 0 && g_bareGapMs >= 0)
        std::printf("%11smedian turn %.3f ms against the bare loop's %.3f: the program's own %.3f ms a turn; "
                    "%d turns over %.0f ms took %.1f ms\n",
                    "", r.gaps.medianMs, g_bareGapMs, r.gaps.medianMs - g_bareGapMs, r.gaps.slow, SlowTurnMs,
                    r.gaps.slowSumMs);
}

constexpr double RatioTarget = 1.03;
constexpr double HostMsTarget = 1.0;

// Prints the target's line and keeps the verdict: every missed target is named.
bool g_met = true;
void target(const QString& what, bool met) {
    std::printf("  target %s: %s\n", qPrintable(what), met ? "met" : "MISSED");
    g_met = g_met && met;
}

void printHost(const char* what, const Result& r) {
    std::printf("  %-8s %s  %7.3f s  %5lld exchanges  %.3f ms an exchange, host work %.3f ms of it\n", what,
                r.ok ? "ok    " : "FAILED", r.seconds, static_cast<long long>(r.exchanges),
                r.wallMsPerExchange(), r.hostMsPerExchange());
}

// A radio of the given revision with every configuration byte set.
void fill(PtyRadio& radio, int rev) {
    radio.withRadio([rev](SimRadio& r) {
        r.mcuRev = rev < 383 ? "3.82" : "3.83";
        QRandomGenerator g(5);
        for (auto& page : r.eeprom)
            for (auto& cell : page)
                cell = quint8(g.bounded(256));
        r.setSerialNumber(123);
    });
}

bool openOn(PtyRadio& radio, int rev) {
    if (!radio.isRunning() && !radio.start())
        return false;
    SerialPortService& port = SerialPortService::instance();
    port.SetBaudRate(Baud);
    port.SetPort(radio.slavePath());
    if (!port.Open())
        return false;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwMcuRevision = rev;
    Globals::m_strMcuRevision = rev < 383 ? QStringLiteral("03.82") : QStringLiteral("03.83");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "--no-windows": the core alone, without the main window and the progress window, to
    // tell the exchanges' own time from what painting the windows adds to it.
    const bool windows = !app.arguments().contains(QStringLiteral("--no-windows"));
    // The windows the user sees during a save or restore.
    Window1* main = windows ? Window1::instance() : nullptr;
    if (windows) {
        main->show();
        ProgressWin::Register();
    }
    measureWaitCpu();
    // The simulated line's thread inherits this: it then oversleeps its byte times less.
    prctl(PR_SET_TIMERSLACK, 1UL);
    QTemporaryDir dir;
    QString chosen;
    UserDialogs::setFileHandler([&chosen](const FileRequest&) { return chosen; });
    UserDialogs::setHandler([](const DialogRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.message));
        return 1;
    });
    // "--host-only": only the unpaced runs (a quick look at the host's work).
    const bool hostOnly = app.arguments().contains(QStringLiteral("--host-only"));
    // "--single-byte", "--block": that path alone.
    std::vector<int> revisions;
    if (!app.arguments().contains(QStringLiteral("--block")))
        revisions.push_back(382);
    if (!app.arguments().contains(QStringLiteral("--single-byte")))
        revisions.push_back(383);
    for (int rev : revisions) {
        const QString path = QLatin1String(rev < 383 ? "single-byte" : "block");
        std::printf("%s path (firmware %s), %d baud:\n", qPrintable(path), rev < 383 ? "3.82" : "3.83", Baud);
        if (!hostOnly) {
            PtyRadio radio;
            fill(radio, rev);
            radio.setPacing(true);
            auto watch = std::make_shared<LineWatch>();
            PtyRadio* line = &radio;
            radio.setMonitor([watch, line](bool fromProgram, const QByteArray& bytes) {
                g_turns.see(fromProgram, line->elapsedUs());
                if (fromProgram)
                    return;
                const qint64 now = line->elapsedUs();
                // Only bytes within one reply: a pause of several byte times starts a new one.
                if (watch->lastUs >= 0 && now - watch->lastUs < 3 * 1'000'000 * 10 / Baud) {
                    watch->sumUs += now - watch->lastUs;
                    watch->count += bytes.size();
                }
                watch->lastUs = now;
            });
            if (!radio.start())
                return 2;
            g_turns.take();
            g_turn = LineFloor::Measure(radio.slavePath(), Baud);
            radio.waitForIdle(1000);
            g_bareGapMs = LineFloor::Summarize(g_turns.takeGaps(), SlowTurnMs).medianMs;
            LineFloor::PrintTurnaround(g_turn);
            if (!openOn(radio, rev))
                return 2;
            SerialPortService& port = SerialPortService::instance();
            chosen = dir.filePath(QStringLiteral("bench%1.Z6Config").arg(rev));

            const Result save = timed(radio, 0, [] { return SaveRestoreZ6Config::Save(); });
            print("save", save);
            const Result restore = timed(radio, SerialPortService::ScaledMs(5500) / 1000.0,
                                         [] { return SaveRestoreZ6Config::Restore(); });
            print("restore", restore);
            const double ideal = 1e6 * 10 / Baud;
            std::printf("  the simulated line sent its replies at %.0f us a byte (the rate allows %.0f): "
                        "floor %.3f\n",
                        watch->byteUs(), ideal, watch->byteUs() / ideal);
            target(QStringLiteral("%1 save ratio <= %2").arg(path).arg(RatioTarget),
                   save.ok && save.ratio() <= RatioTarget);
            target(QStringLiteral("%1 restore ratio <= %2").arg(path).arg(RatioTarget),
                   restore.ok && restore.ratio() <= RatioTarget);
            port.Close();
        }

        // The same on a line with no pacing: what is left is the host's own work.
        PtyRadio fast;
        fill(fast, rev);
        if (!openOn(fast, rev))
            return 2;
        chosen = dir.filePath(QStringLiteral("bench%1-unpaced.Z6Config").arg(rev));
        std::printf("  unpaced line, host work:\n");
        const Result hostSave = timed(fast, 0, [] { return SaveRestoreZ6Config::Save(); });
        printHost("save", hostSave);
        const Result hostRestore = timed(fast, SerialPortService::ScaledMs(5500) / 1000.0,
                                         [] { return SaveRestoreZ6Config::Restore(); });
        printHost("restore", hostRestore);
        target(
            QStringLiteral("%1 host work under %2 ms an exchange (real windows)").arg(path).arg(HostMsTarget),
            hostSave.ok && hostRestore.ok && hostSave.hostMsPerExchange() < HostMsTarget &&
                hostRestore.hostMsPerExchange() < HostMsTarget);
        SerialPortService::instance().Close();
    }
    std::printf("%s\n", g_met ? "Targets met." : "Targets MISSED.");
    delete main;
    if (!g_runsOk)
        return 3;
    return g_met ? 0 : 1;
}
