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
// "recall [MB ...]" instead: memory 1, a text of words with blanks ("CQ CQ CQ ...") and
// then one run without blanks, of each size (default 1, 4 and 10 MB), is recalled into
// the transmit pane, and then the tab is left idle for 10 s: the UI thread's CPU use
// then, against the same figure with the pane empty (target: at most 1% of a core above
// it; the timer below costs some of its own), and the longest gap between the ticks of
// a 10 ms timer, the longest stall a user could see (target under 100 ms). The caret's
// blink needs a real window with the focus: run it under Xvfb (xvfb-run -a
// bench_terminal recall); the count of the pane's repaints while idle shows the blink.
//
// "paste [MB ...]" likewise, with the same texts put on the clipboard and pasted into the
// empty transmit pane with Control+V; it also reports the pane's longest paragraph and
// whether a copy of the whole pane gives back the text pasted.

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

// Puts each text into the pane (a recalled memory 1, or a Control+V paste) and measures
// the idle tab after it.
int intoThePane(Window1* w, const QList<int>& sizesMb, bool paste) {
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        std::fprintf(stderr, "the window is not active: the caret may not blink\n");
    PaintCounter counter;
    w->InputText->viewport()->installEventFilter(&counter);
    bool ok = true;
    std::printf("%s, then 10 s idle on the Terminal tab "
                "(targets: at most 1%% of a core above the empty pane's, no gap over 100 ms):\n",
                paste ? "pasted with Control+V" : "memory 1 recalled");
    const struct {
        const char* name;
        QString unit;
    } kinds[] = {{"words", QStringLiteral("CQ ")}, {"one run", QStringLiteral("X")}};
    for (const auto& kind : kinds) {
        for (const int mb : sizesMb) {
            w->ClearButton_Action();
            runFor(500);
            const Idle empty = idleWithStalls(3000);
            QString text;
            text.reserve(mb * 1024 * 1024 + kind.unit.size());
            while (text.size() < mb * 1024 * 1024)
                text += kind.unit;
            text.truncate(mb * 1024 * 1024);
            if (paste)
                QApplication::clipboard()->setText(text);
            else
                w->mRTTYmemoriesCommandText[0] = text;
            QElapsedTimer clock;
            clock.start();
            if (paste)
                QTest::keyClick(w->InputText, Qt::Key_V, Qt::ControlModifier);
            else
                w->MemButton_Action(0);
            runFor(1000); // the layout's later steps, the first paints
            const double inS = double(clock.elapsed()) / 1000.0 - 1.0;
            counter.paints = 0;
            const Idle idle = idleWithStalls(10000);
            const bool sizeOk = idle.share < empty.share + 0.01 && idle.longestMs < 100;
            ok = ok && sizeOk;
            QString exact;
            if (paste) {
                QApplication::clipboard()->clear();
                w->InputText->selectAll();
                TextEditAids::Apply(w->InputText, TextEditAids::Command::Copy);
                exact = QApplication::clipboard()->text() == text ? QStringLiteral(", copy exact")
                                                                  : QStringLiteral(", copy DIFFERS");
            }
            std::printf("%-7s %3d MB: %s %6.2f s; idle %6.2f%% of a core, longest gap %5lld ms, %3d "
                        "repaints (empty pane: %.2f%%, %lld ms); longest paragraph %d%s  %s\n",
                        kind.name, mb, paste ? "paste" : "recall", inS, idle.share * 100,
                        static_cast<long long>(idle.longestMs), counter.paints, empty.share * 100,
                        static_cast<long long>(empty.longestMs), longestParagraph(w->InputText->document()),
                        qPrintable(exact), sizeOk ? "ok" : "MISSED");
            std::fflush(stdout);
        }
    }
    w->ClearButton_Action();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const bool paste = argc > 1 && QByteArray(argv[1]) == "paste";
    const bool recall = paste || (argc > 1 && QByteArray(argv[1]) == "recall");
    if (!recall) // the recall and paste figures need the caret's blink: a real window
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home, prefs;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
    QApplication app(argc, argv);
    const double rate = argc > 1 && !recall ? QByteArray(argv[1]).toDouble() : 10.0;
    const qint64 revision = argc > 2 && !recall ? QByteArray(argv[2]).toLongLong() : 389;
    const int Chars = argc > 3 && !recall ? QByteArray(argv[3]).toInt() : 2000;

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
    if (recall) {
        QList<int> sizes;
        for (int i = 2; i < argc; ++i)
            sizes << QByteArray(argv[i]).toInt();
        if (sizes.isEmpty())
            sizes = {1, 4, 10};
        const int rc = intoThePane(w, sizes, paste);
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
