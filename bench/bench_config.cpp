// Times a full configuration save and a full restore against the simulated radio paced
// at 38400 baud, on the single-byte path (firmware 3.82) and the block path (3.83), and
// divides each time by the least the line allows: every byte that crossed it, in either
// direction, at 10 bits a byte (each exchange waits for its reply, so the two directions
// add up), plus the fixed waits the radio needs (the 5.5 s restart after a restore).
// Target: at most 1.05 on the block path. Exit code 1 when it is missed.
//
// It also prints how fast the simulated line itself carried the radio's replies: its
// pacing thread cannot always wake on time, so its bytes can come slower than the rate;
// that is a floor under the ratio that no program could beat.

#include "app/Globals.h"
#include "app/UserDialogs.h"
#include "radio/SaveRestoreZ6Config.h"
#include "radio/SerialPortService.h"

#include "PtyRadio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <sys/prctl.h>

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
    bool ok = false;
    double ratio() const { return seconds / (lineSeconds + fixedSeconds); }
};

template <class F> Result timed(PtyRadio& radio, double fixedSeconds, F run) {
    radio.clearReceived();
    radio.clearSent();
    QElapsedTimer t;
    t.start();
    Result r;
    r.ok = run();
    r.seconds = t.nsecsElapsed() / 1e9;
    radio.waitForIdle(1000);
    const qint64 bytes = radio.receivedBytes().size() + radio.sentBytes().size();
    r.lineSeconds = bytes * 10.0 / Baud;
    r.fixedSeconds = fixedSeconds;
    return r;
}

void print(const char* what, const Result& r) {
    std::printf("  %-8s %s  %7.3f s  line minimum %6.3f s + fixed waits %5.3f s  ratio %.3f\n", what,
                r.ok ? "ok    " : "FAILED", r.seconds, r.lineSeconds, r.fixedSeconds, r.ratio());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The simulated line's thread inherits this: it then oversleeps its byte times less.
    prctl(PR_SET_TIMERSLACK, 1UL);
    QTemporaryDir dir;
    QString chosen;
    UserDialogs::setFileHandler([&chosen](const FileRequest&) { return chosen; });
    UserDialogs::setHandler([](const DialogRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.message));
        return 1;
    });
    bool blockPathMet = true;
    for (int rev : {382, 383}) {
        PtyRadio radio;
        radio.withRadio([rev](SimRadio& r) {
            r.mcuRev = rev < 383 ? "3.82" : "3.83";
            QRandomGenerator g(5);
            for (auto& page : r.eeprom)
                for (auto& cell : page)
                    cell = quint8(g.bounded(256));
            r.setSerialNumber(123);
        });
        radio.setPacing(true);
        auto watch = std::make_shared<LineWatch>();
        PtyRadio* line = &radio;
        radio.setMonitor([watch, line](bool fromProgram, const QByteArray& bytes) {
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
        SerialPortService& port = SerialPortService::instance();
        port.SetBaudRate(Baud);
        port.SetPort(radio.slavePath());
        if (!port.Open())
            return 2;
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = rev;
        Globals::m_strMcuRevision = rev < 383 ? QStringLiteral("03.82") : QStringLiteral("03.83");
        chosen = dir.filePath(QStringLiteral("bench%1.Z6Config").arg(rev));

        std::printf("%s path (firmware %s), %d baud:\n", rev < 383 ? "single-byte" : "block",
                    rev < 383 ? "3.82" : "3.83", Baud);
        const Result save = timed(radio, 0, [] { return SaveRestoreZ6Config::Save(); });
        print("save", save);
        const Result restore =
            timed(radio, Globals::ScaledMs(5500) / 1000.0, [] { return SaveRestoreZ6Config::Restore(); });
        print("restore", restore);
        const double ideal = 1e6 * 10 / Baud;
        std::printf(
            "  the simulated line sent its replies at %.0f us a byte (the rate allows %.0f): floor %.3f\n",
            watch->byteUs(), ideal, watch->byteUs() / ideal);
        if (rev >= 383)
            blockPathMet = save.ok && restore.ok && save.ratio() <= 1.05 && restore.ratio() <= 1.05;
        port.Close();
    }
    std::printf("block path target (ratio <= 1.05): %s\n", blockPathMet ? "met" : "NOT met");
    return blockPathMet ? 0 : 1;
}
