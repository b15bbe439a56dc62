// Times a write and a read of the radio's eight CW memories and its power-on banner
// against the simulated radio paced at 38400 baud, on the block path (firmware 3.83), and
// divides each time by the least the line allows: every byte that crossed it, in either
// direction, at 10 bits a byte (each exchange waits for its reply, so the two directions
// add up). Target: at most 1.05. Exit code 1 when it is missed.

#include "app/Globals.h"
#include "memories/Banner.h"
#include "memories/CWMemories.h"
#include "memories/Morse.h"
#include "radio/SerialPortService.h"

#include "PtyRadio.h"
#include "radio/RadioGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <sys/prctl.h>

namespace {
constexpr int Baud = 38400;

template <class F> double ratio(PtyRadio& radio, const char* what, F run) {
    radio.clearReceived();
    radio.clearSent();
    QElapsedTimer t;
    t.start();
    // Core code reaches the line only under a held operation, as the program's entry points hold one.
    RadioGuard operation(QStringLiteral("Benchmark"));
    const bool ok = operation && run();
    const double seconds = t.nsecsElapsed() / 1e9;
    radio.waitForIdle(1000);
    const double line = (radio.receivedBytes().size() + radio.sentBytes().size()) * 10.0 / Baud;
    std::printf("  %-6s %s  %6.3f s  line minimum %6.3f s  ratio %.3f\n", what, ok ? "ok    " : "FAILED",
                seconds, line, seconds / line);
    return ok ? seconds / line : 99;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    prctl(PR_SET_TIMERSLACK, 1UL); // the line's thread then oversleeps its byte times less
    Morse::FillTables();
    PtyRadio radio;
    radio.setPacing(true);
    if (!radio.start())
        return 2;
    SerialPortService& port = SerialPortService::instance();
    port.SetBaudRate(Baud);
    port.SetPort(radio.slavePath());
    if (!port.Open())
        return 2;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwMcuRevision = 383;

    // Eight memories of different lengths, written over erased pages, then read back.
    QStringList texts;
    for (int i = 0; i < CWMemories::Count; ++i)
        texts << QString(20 + 29 * i, QLatin1Char("CQDEK5TR"[i]));
    std::printf("CW memories and banner, block path, %d baud:\n", Baud);
    const double write = ratio(radio, "write", [&] {
        for (int i = 0; i < CWMemories::Count; ++i)
            if (!CWMemories::WriteMemory(i, CWMemories::DifferentialWrite(QString(), texts[i]), true))
                return false;
        return Banner::Write(QStringLiteral("Z6 DE BENCH 73")).ok();
    });
    bool same = true;
    const double read = ratio(radio, "read", [&] {
        for (int i = 0; i < CWMemories::Count; ++i) {
            CWMemories::Row row;
            if (!CWMemories::ReadMemory(i, true, row))
                return false;
            same = same && CWMemories::Decode(row.bytes) == texts[i];
        }
        QString banner;
        return Banner::Read(banner) && banner == QLatin1String("Z6 DE BENCH 73");
    });
    if (!same)
        std::printf("  read back differs from what was written\n");
    const bool met = same && write <= 1.05 && read <= 1.05;
    std::printf("target (ratio <= 1.05): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
