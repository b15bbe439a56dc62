// Times a read and a write of the radio's 16 stored macros against the simulated radio
// paced at 38400 baud, on the block path (firmware 3.83), and divides each time by the
// least the line allows: every byte that crossed it, in either direction, at 10 bits a
// byte (each exchange waits for its reply, so the two directions add up).
// Target: at most 1.05. Exit code 1 when it is missed.

#include "app/Globals.h"
#include "macros/RadioMacros.h"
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

    QVector<RadioMacros::Macro> macros(RadioMacros::Count);
    for (int i = 0; i < RadioMacros::Count; ++i)
        macros[i] = {QStringLiteral("M%1").arg(i + 1), QString(60 + i, QLatin1Char('A' + i))};
    std::printf("radio macros, block path, %d baud:\n", Baud);
    const double write =
        ratio(radio, "write", [&] { return RadioMacros::WriteBlocks(macros, {}).failed.isEmpty(); });
    QVector<RadioMacros::Macro> back;
    const double read =
        ratio(radio, "read", [&] { return RadioMacros::ReadBlocks(back, {}).failed.isEmpty(); });
    const bool met = write <= 1.05 && read <= 1.05;
    std::printf("target (ratio <= 1.05): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
