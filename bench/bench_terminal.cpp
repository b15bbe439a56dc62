// Sends a 2,000-character text through the Terminal tab to the simulated radio, which
// puts it on the air at a fixed rate, and reports the characters on the air per second
// against that rate (target at least 0.98: the pacing keeps the radio's queue from
// running dry). Then the UI thread's CPU use while idle on the Terminal tab (target
// under 1% of a core) and on another tab (target under 0.1%). Arguments: the drain rate
// in characters per second (default 10, faster than RTTY's 6 or PSK31's 5; with the
// pacing's fixed three-and-six rule and the 250 ms poll the radio's queue runs dry from
// about 12 a second up) and the revision in hundredths (default 389;
// 388 gives the raw echo) and the length of the text (default 2000). Exit code 1 when a target is missed.
//
// "recall [--against OTHER] [MB ...]" instead: memory 1, a text of words with blanks
// ("CQ CQ CQ ...") and then one run without blanks, of each size (default 1, 4 and 10 MB),
// is recalled into the transmit pane, each in a process of its own. Each reports, beside
// the same figures of the empty window just before:
// - the UI thread's CPU from the press until the window has settled (the first half
//   second in which it uses under 3% of a core; target at most 3 s), and the wall time;
// - the resident memory then (VmRSS, and VmHWM the peak, from /proc/self/status; target
//   at most 150 MB above the empty window's, measured before the text to put in was made);
// - then 10 s idle on the tab: the UI thread's CPU (target at most 1% of a core above the
//   empty pane's; the timer below costs some of its own), and the longest gap between the
//   ticks of a 10 ms timer, the longest stall a user could see (target under 100 ms);
// - the pane's longest paragraph and whether a copy of the whole pane gives the text back.
// The caret's blink needs a real window with the focus: run it under Xvfb (xvfb-run -a
// bench_terminal recall); the count of the pane's repaints while idle shows the blink.
// With --against, the same cases also run in OTHER (another build's bench_terminal),
// interleaved, in the same run, so both builds see the same machine.
//
// "paste [--against OTHER] [MB ...]" likewise, with the same texts put on the clipboard
// and pasted into the empty transmit pane with Control+V.

#include "PtyRadio.h"
#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"
#include "terminal/TextEditAids.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The UI thread's share of one core over `ms` of idle event loop.
double idleShare(int ms) {
    const double before = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    runFor(ms);
    return (threadCpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
}

// Repaints of a widget.
class PaintCounter : public QObject {
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

struct Idle {
    double share = 0;     // of one core
    qint64 longestMs = 0; // between two ticks of a 10 ms timer
};

// The UI thread over `ms` of idle event loop: its CPU and its longest stall.
Idle idleWithStalls(int ms) {
    QElapsedTimer wall, tick;
    QTimer ticker;
    Idle r;
    QObject::connect(&ticker, &QTimer::timeout, [&] { r.longestMs = qMax(r.longestMs, tick.restart()); });
    ticker.start(10);
    const double before = threadCpuSeconds();
    wall.start();
    tick.start();
    runFor(ms);
    r.longestMs = qMax(r.longestMs, tick.elapsed());
    r.share = (threadCpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
    return r;
}

int longestParagraph(const QTextDocument* doc) {
    int longest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longest = qMax(longest, b.length() - 1);
    return longest;
}

// A field of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

struct Settle {
    double cpuS = 0;  // the UI thread's, from the start until the window settled
    double wallS = 0; // the same in wall time
    bool settled = false;
};

// Runs the event loop until the window has settled: the first half second (five slices of
// 100 ms) in which the UI thread uses under 3% of a core. The time of that quiet half
// second itself is not counted.
Settle settle(double cpuStart, const QElapsedTimer& wall) {
    constexpr int SliceMs = 100, QuietSlices = 5;
    constexpr double QuietShare = 0.03;
    Settle r;
    int quiet = 0;
    double quietSinceCpu = threadCpuSeconds();
    qint64 quietSinceMs = wall.elapsed();
    while (wall.elapsed() < 120000) {
        const double before = threadCpuSeconds();
        const qint64 beforeMs = wall.elapsed();
        runFor(SliceMs);
        const double share =
            (threadCpuSeconds() - before) / qMax(1e-3, double(wall.elapsed() - beforeMs) / 1000);
        if (share >= QuietShare) {
            quiet = 0;
            continue;
        }
        if (quiet++ == 0) {
            quietSinceCpu = before;
            quietSinceMs = beforeMs;
        }
        if (quiet == QuietSlices) {
            r.settled = true;
            break;
        }
    }
    r.cpuS = quietSinceCpu - cpuStart;
    r.wallS = double(quietSinceMs) / 1000.0;
    if (!r.settled) {
        r.cpuS = threadCpuSeconds() - cpuStart;
        r.wallS = double(wall.elapsed()) / 1000.0;
    }
    return r;
}

// One text put into the pane (a recalled memory 1, or a Control+V paste), the window then
// measured as it settles and while it idles, beside the same figures of the empty window.
int intoThePane(Window1* w, bool paste, bool run, int mb) {
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        std::fprintf(stderr, "the window is not active: the caret may not blink\n");
    PaintCounter counter;
    w->InputText->viewport()->installEventFilter(&counter);
    w->ClearButton_Action();
    runFor(500);
    // The empty window: what it takes to settle with nothing put in, its idle, its memory.
    QElapsedTimer clock;
    clock.start();
    const Settle emptySettle = settle(threadCpuSeconds(), clock);
    const Idle empty = idleWithStalls(3000);
    const double emptyRss = statusMb("VmRSS");

    const QString unit = run ? QStringLiteral("X") : QStringLiteral("CQ ");
    QString text;
    text.reserve(mb * 1024 * 1024 + unit.size());
    while (text.size() < mb * 1024 * 1024)
        text += unit;
    text.truncate(mb * 1024 * 1024);
    if (paste)
        QApplication::clipboard()->setText(text);
    else
        w->mRTTYmemoriesCommandText[0] = text;
    runFor(200);
    const double readyRss = statusMb("VmRSS"); // the empty window holding the text to put in

    const double cpuStart = threadCpuSeconds();
    clock.restart();
    if (paste)
        QTest::keyClick(w->InputText, Qt::Key_V, Qt::ControlModifier);
    else
        w->MemButton_Action(0);
    const double inS = double(clock.elapsed()) / 1000.0;
    const Settle settled = settle(cpuStart, clock);
    const double rss = statusMb("VmRSS"), peak = statusMb("VmHWM");

    counter.paints = 0;
    const Idle idle = idleWithStalls(10000);
    QApplication::clipboard()->clear();
    w->InputText->selectAll();
    TextEditAids::Apply(w->InputText, TextEditAids::Command::Copy);
    const bool exact = QApplication::clipboard()->text() == text;
    const int longest = longestParagraph(w->InputText->document());

    const bool idleOk = idle.share < empty.share + 0.01 && idle.longestMs < 100;
    const bool settleOk = settled.settled && settled.cpuS <= 3.0;
    const bool memoryOk = rss - emptyRss <= 150;
    const bool ok = idleOk && settleOk && memoryOk && exact && longest <= 4000;
    std::printf("%-7s %3d MB %s: in %5.2f s, settled after %5.2f s CPU, %5.2f s%s (empty window %.2f s "
                "CPU); resident %4.0f MB, %+4.0f MB over the empty window's %3.0f MB (%3.0f MB with the "
                "text to put in ready), peak %4.0f MB; idle %5.2f%% of a core, longest gap %4lld ms, "
                "%3d repaints (empty pane %.2f%%, %lld ms); longest paragraph %d, copy %s  %s\n",
                run ? "one run" : "words", mb, paste ? "paste " : "recall", inS, settled.cpuS, settled.wallS,
                settled.settled ? "" : " (NOT SETTLED)", emptySettle.cpuS, rss, rss - emptyRss, emptyRss,
                readyRss, peak, idle.share * 100, static_cast<long long>(idle.longestMs), counter.paints,
                empty.share * 100, static_cast<long long>(empty.longestMs), longest,
                exact ? "exact" : "DIFFERS", ok ? "ok" : "MISSED");
    std::fflush(stdout);
    w->ClearButton_Action();
    return ok ? 0 : 1;
}

// Runs one case in a process of its own (its memory figures are its own), of this build or
// another's, and passes its report on under a label. Returns the case's exit code.
int runCase(const QString& program, const char* label, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(15 * 60 * 1000)) {
        p.kill();
        p.waitForFinished();
        std::printf("%-6s %s: did not finish\n", label, qPrintable(args.join(' ')));
        return 2;
    }
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            std::printf("%-6s %s\n", label, line.constData());
    std::fflush(stdout);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 2;
}

// Every size of both kinds of text, each case in a process of its own; with another build,
// its case follows (or, every other case, goes before) this build's.
int allCases(const char* mode, const QString& self, const QString& other, const QList<int>& sizes) {
    std::printf("%s, then 10 s idle on the Terminal tab (targets: settled within 3 s of CPU, at most "
                "150 MB resident above the empty window's, idle at most 1%% of a core above the empty "
                "pane's, no gap over 100 ms, copy exact)\n",
                QByteArray(mode) == "paste" ? "pasted with Control+V" : "memory 1 recalled");
    std::printf("this:  %s\n", qPrintable(self));
    if (!other.isEmpty())
        std::printf("other: %s\n", qPrintable(other));
    std::fflush(stdout);
    int rc = 0, n = 0;
    for (const char* kind : {"words", "run"}) {
        for (const int mb : sizes) {
            const QStringList args{QStringLiteral("--one"), QString::fromLatin1(mode),
                                   QString::fromLatin1(kind), QString::number(mb)};
            const bool otherFirst = !other.isEmpty() && n++ % 2 == 1;
            if (otherFirst)
                runCase(other, "other", args);
            rc = qMax(rc, runCase(self, "this", args));
            if (!other.isEmpty() && !otherFirst)
                runCase(other, "other", args);
        }
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "recall" || mode == "paste") {
        // Each case in a process of its own, this build's and another's.
        QCoreApplication app(argc, argv);
        QString other;
        QList<int> sizes;
        for (int i = 2; i < argc; ++i) {
            if (QByteArray(argv[i]) == "--against" && i + 1 < argc)
                other = QString::fromLocal8Bit(argv[++i]);
            else
                sizes << QByteArray(argv[i]).toInt();
        }
        if (sizes.isEmpty())
            sizes = {1, 4, 10};
        return allCases(mode.constData(), QCoreApplication::applicationFilePath(), other, sizes);
    }
    // "--one recall|paste words|run MB": one case of the above.
    const bool one = mode == "--one" && argc > 4;
    const bool paste = one && QByteArray(argv[2]) == "paste";
    if (!one) // the recall and paste figures need the caret's blink: a real window
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home, prefs;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
    QApplication app(argc, argv);
    const double rate = argc > 1 && !one ? QByteArray(argv[1]).toDouble() : 10.0;
    const qint64 revision = argc > 2 && !one ? QByteArray(argv[2]).toLongLong() : 389;
    const int Chars = argc > 3 && !one ? QByteArray(argv[3]).toInt() : 2000;

    PtyRadio radio;
    if (!radio.start()) {
        std::fprintf(stderr, "no simulated radio: %s\n", qPrintable(radio.errorString()));
        return 2;
    }
    radio.withRadio([&](SimRadio& r) {
        r.mcuRev = QByteArray::number(revision / 100) + "." +
                   QByteArray::number(revision % 100).rightJustified(2, '0');
        r.terminal.drainCharsPerSecond = rate;
        return 0;
    });

    Window1* w = Window1::instance();
    w->show();
    w->LoadTerminalMemories();
    SerialPortService::instance().SetPort(radio.slavePath());
    if (!SerialPortService::instance().Open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(radio.slavePath()));
        return 2;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwMcuRevision = revision;
    Terminal::m_dwIdleTimeout = 60000;
    w->RTTYButton->setChecked(true);
    w->TabPanel1->setCurrentIndex(5);
    if (one) {
        const int rc = intoThePane(w, paste, QByteArray(argv[3]) == "run", QByteArray(argv[4]).toInt());
        delete w;
        return rc;
    }

    QString text;
    const QString words = QStringLiteral("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 ");
    while (text.size() < Chars)
        text += words;
    text.truncate(Chars);
    w->InputText->setPlainText(text);
    QTextCursor c = w->InputText->textCursor();
    c.movePosition(QTextCursor::End);
    w->InputText->setTextCursor(c);
    Terminal::StartTransmitting();

    QElapsedTimer t;
    t.start();
    const qint64 limitMs = qint64(Chars / rate * 2000) + 10000;
    int onAir = 0;
    while (onAir < Chars && t.elapsed() < limitMs) {
        runFor(100);
        onAir = radio.withRadio([](SimRadio& r) { return int(r.terminal.onAir.size()); });
    }
    const auto [first, last] = radio.withRadio(
        [](SimRadio& r) { return std::pair(r.terminal.firstOnAirMs, r.terminal.lastOnAirMs); });
    const double airRate = last > first ? double(onAir - 1) / (double(last - first) / 1000.0) : 0.0;
    const double ratio = airRate / rate;
    std::printf(
        "revision %lld, drain %.1f chars/s: %d of %d characters on the air at %.2f chars/s, ratio %.3f "
        "(target >= 0.98)\n",
        static_cast<long long>(revision), rate, onAir, Chars, airRate, ratio);

    Terminal::StopTransmitting();
    runFor(500);
    const double onTab = idleShare(5000);
    w->TabPanel1->setCurrentIndex(2);
    runFor(300);
    const double offTab = idleShare(5000);
    std::printf("idle UI thread: %.3f%% of a core on the Terminal tab (target < 1%%), %.3f%% on another tab "
                "(target < 0.1%%)\n",
                onTab * 100, offTab * 100);
    const bool ok = onAir == Chars && ratio >= 0.98 && onTab < 0.01 && offTab < 0.001;
    delete w;
    return ok ? 0 : 1;
}
