// Sends a 2,000-character text through the Terminal tab to the simulated radio, which
// puts it on the air at a fixed rate, and reports the characters on the air per second
// against that rate (target at least 0.98: the pacing keeps the radio's queue from
// running dry). Then the UI thread's CPU use while idle on the Terminal tab (target
// under 1% of a core) and on another tab (target under 0.1%). Arguments: the drain rate
// in characters per second (default 10, faster than RTTY's 6 or PSK31's 5; with the
// pacing's fixed three-and-six rule and the 250 ms poll the radio's queue runs dry from
// about 12 a second up) and the revision in hundredths (default 389;
// 388 gives the raw echo) and the length of the text (default 2000). Exit code 1 when a target is missed.

#include "PtyRadio.h"
#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTemporaryDir>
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home, prefs;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
    QApplication app(argc, argv);
    const double rate = argc > 1 ? QByteArray(argv[1]).toDouble() : 10.0;
    const qint64 revision = argc > 2 ? QByteArray(argv[2]).toLongLong() : 389;
    const int Chars = argc > 3 ? QByteArray(argv[3]).toInt() : 2000;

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
