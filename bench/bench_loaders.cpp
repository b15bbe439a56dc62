// Times a full-size MCU load (2006 blocks), a DSP load (boot file, program and data table)
// and an FPF load against the simulated radio paced at 38400 baud, and divides each time by
// the least the line allows: every byte that crossed it, in either direction, at 10 bits a
// byte (each block waits for its acknowledgement, so the directions add up), plus the fixed
// waits the radio needs (after "LDM;", the load command, the erase, the restart, and the
// sensing's wait for a "." echo that the main firmware never gives). Targets: at most
// 1.02 for the MCU load, 1.025 for the DSP and the FPF loads.
//
// Then the same MCU load without pacing: its time less the fixed waits and the closing
// revision read, per block, is the program's own overhead per block (target under 1 ms).
// Z6_WAIT_SCALE shortens the fixed waits (and the minimum with them). Exit code 0 when
// every target is met; 1 when one is missed, each missed target named in the output; 3
// when a load itself failed.
//
// Each load's line also gets the floor that the pseudo-terminal itself puts under it: the
// time a bare read/write loop, without the program, takes to turn the line round, times
// the load's turns. The targets are judged on the plain ratio all the same.

#include "firmware/loaders/LoaderFixture.h"

#include "LineFloor.h"

#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <sys/prctl.h>

namespace {

constexpr int Baud = 38400;
constexpr double SenseEchoWaitS = 15.0 / 60.0; // the "." probe of the sensing at 38400

struct Result {
    double seconds = 0, lineSeconds = 0, fixedSeconds = 0;
    double simSeconds = 0; // the same bytes at the rate the simulated line really carried them
    int turns = 0;         // times the line turned round: a command, then the radio's answer
    bool ok = false;
    double ratio() const { return seconds / (lineSeconds + fixedSeconds); }
    double simRatio() const { return seconds / (simSeconds + fixedSeconds); }
};

LineFloor::Turnaround g_turn;
bool g_runsOk = true; // every load did its work, however long it took
LineFloor::TurnCounter g_turns;

// Mean interval between the bytes of one burst (gaps under three byte times), as the
// simulated line carried them: it keeps the nominal byte time on an absolute schedule, so
// this comes out at the nominal rate unless the line itself falls behind.
struct Burst {
    qint64 lastUs = -1, sumUs = 0, count = 0;
    void add(qint64 us, qint64 bytes = 1) {
        if (lastUs >= 0 && us - lastUs < 3 * 10'000'000 / Baud) {
            sumUs += us - lastUs;
            count += bytes;
        }
        lastUs = us;
    }
    double byteUs() const { return count ? double(sumUs) / count : 1e7 / Baud; }
};
std::shared_ptr<Burst> g_tx = std::make_shared<Burst>();

double scaled(int ms) {
    return SerialPortService::ScaledMs(ms) / 1000.0;
}

template <class F> Result timed(PtyRadio& radio, double fixedSeconds, F run) {
    radio.clearReceived();
    radio.clearSent();
    g_turns.take();
    QElapsedTimer t;
    t.start();
    Result r;
    // Core code reaches the line only under a held operation, as the program's entry points hold one.
    RadioGuard operation(QStringLiteral("Benchmark"));
    r.ok = operation && run();
    g_runsOk = g_runsOk && r.ok;
    r.seconds = t.nsecsElapsed() / 1e9;
    radio.waitForIdle(1000);
    const qint64 rx = radio.receivedBytes().size(), tx = radio.sentBytes().size();
    r.lineSeconds = (rx + tx) * 10.0 / Baud;
    r.fixedSeconds = fixedSeconds;
    Burst in;
    for (const PtyRadio::Rx& b : radio.receivedLog())
        if (b.accepted)
            in.add(b.usec);
    r.simSeconds = (rx * in.byteUs() + tx * g_tx->byteUs()) / 1e6;
    r.turns = g_turns.take();
    *g_tx = Burst();
    return r;
}

// Prints the target's line and keeps the verdict: every missed target is named.
bool g_met = true;
void target(const char* what, bool met) {
    std::printf("  target %s: %s\n", what, met ? "met" : "MISSED");
    g_met = g_met && met;
}

void print(const char* what, const Result& r) {
    std::printf("  %-4s %s  %8.3f s  line minimum %7.3f s + fixed waits %6.3f s  ratio %.3f"
                "  (simulated line carried the bytes in %.3f s: ratio %.3f)\n",
                what, r.ok ? "ok    " : "FAILED", r.seconds, r.lineSeconds, r.fixedSeconds, r.ratio(),
                r.simSeconds, r.simRatio());
    LineFloor::PrintFloor(g_turn, r.seconds, r.lineSeconds + r.fixedSeconds, r.turns, 7);
}

QVector<QByteArray> records(int count, quint32 seed) {
    QVector<QByteArray> r;
    for (int i = 0; i < count; ++i)
        r << Hex::randomBytes(16, seed + quint32(i));
    return r;
}

QByteArray hexOf(const QVector<QByteArray>& recs, quint16 first = 0) {
    QByteArray t;
    quint16 a = first;
    for (const QByteArray& d : recs) {
        t += Hex::record(0, a, d);
        a = quint16(a + d.size());
    }
    return t;
}

bool writeFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    prctl(PR_SET_TIMERSLACK, 1UL); // the simulated line's thread then oversleeps its byte times less
    QTemporaryDir dir;
    Globals::m_FolderPath = dir.path() + QLatin1Char('/');
    LoaderLabels labels;
    LoaderDisplay::Install(&labels);
    RecordingProgress progress;
    Progress::SetCurrent(&progress);
    UserDialogs::setHandler([](const DialogRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.message));
        return 0;
    });

    // The files: the MCU image fills its whole range; the DSP and FPF files are of a size
    // their loads carry in practice, in 16-byte records.
    const McuImage mcu = makeMcuImage(2006, 1);
    bool files =
        writeFile(Globals::m_FolderPath + QStringLiteral("hmcu0518.hex"), Hex::data(mcu.blocks) + Hex::eof());
    files = files && writeFile(Globals::m_FolderPath + QStringLiteral("tboot0102.hex"),
                               hexOf(records(64, 10)) + Hex::eof());
    files = files && writeFile(Globals::m_FolderPath + QStringLiteral("hdsp0250.hex"),
                               hexOf(records(1536, 20)) + Hex::eof());
    files = files && writeFile(Globals::m_FolderPath + QStringLiteral("dtbl0103.hex"),
                               hexOf(records(256, 30)) + Hex::eof());
    const QVector<QByteArray> fpf = records(2048, 40);
    files = files && writeFile(Globals::m_FolderPath + QStringLiteral("hfpf0130.hex"),
                               hexOf(fpf, 0x40) + Hex::record(0, 0xFF00, QByteArray(16, '\0')) + Hex::eof());
    if (!files)
        return 2;
    RevisionedFilename::m_mstrPath = QStringLiteral("hmcu0518.hex");
    RevisionedFilename::m_mbstrpath = RevisionedFilename::NoFile;
    RevisionedFilename::m_tstrpath = QStringLiteral("tboot0102.hex");
    RevisionedFilename::m_dstrPath = QStringLiteral("hdsp0250.hex");
    RevisionedFilename::m_dtstrpath = QStringLiteral("dtbl0103.hex");
    RevisionedFilename::m_fstrpath = QStringLiteral("hfpf0130.hex");
    labels.hMcuRevision = QStringLiteral("0518");
    labels.available[LoaderDisplay::MCU] = QStringLiteral("05.18");
    labels.available[LoaderDisplay::DSP1] = QStringLiteral("02.50");
    labels.available[LoaderDisplay::FPF] = QStringLiteral("01.30");

    PtyRadio radio;
    radio.withRadio([](SimRadio& r) {
        r.loads.mcuNewRevision = "5.18";
        r.loads.dspNewRevision = "2.50";
        r.loads.fpfNewRevision = "1.30";
    });
    PtyRadio* line = &radio;
    radio.setMonitor([line](bool fromProgram, const QByteArray& bytes) {
        g_turns.see(fromProgram);
        if (!fromProgram)
            g_tx->add(line->elapsedUs(), bytes.size());
    });
    if (!radio.start())
        return 2;
    radio.setPacing(true);
    g_turn = LineFloor::Measure(radio.slavePath(), Baud);
    SerialPortService& port = SerialPortService::instance();
    port.SetBaudRate(Baud);
    port.SetPort(radio.slavePath());
    if (!port.Open())
        return 2;
    const auto main = [] {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 460;
        Globals::m_dwBaudRate = Baud;
    };

    std::printf("Loads at %d baud against the paced simulated radio (wait scale %.2f):\n", Baud,
                SerialPortService::ScaledMs(1000) / 1000.0);
    LineFloor::PrintTurnaround(g_turn);

    main();
    RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath;
    const double mcuFixed = scaled(4000) + scaled(5500) + SenseEchoWaitS;
    const Result m = timed(radio, mcuFixed, [] { return MCULoader::Load(); });
    print("MCU", m);

    main();
    Globals::m_dwMcuRevision = 518;
    Globals::m_LoadDataTable = true;
    RevisionedFilename::m_strpath = RevisionedFilename::m_dstrPath;
    const double dspFixed = scaled(1000) + scaled(1000) + scaled(5500) + SenseEchoWaitS;
    const Result d = timed(radio, dspFixed, [] { return DSPLoader::Load2(); });
    print("DSP", d);

    main();
    RevisionedFilename::m_strpath = RevisionedFilename::m_fstrpath;
    const double fpfFixed = scaled(4000) + SenseEchoWaitS;
    const Result f = timed(radio, fpfFixed, [] { return FPFLoader::Load(); });
    print("FPF", f);
    target("MCU ratio <= 1.02", m.ok && m.ratio() <= 1.02);
    target("DSP ratio <= 1.025", d.ok && d.ratio() <= 1.025);
    target("FPF ratio <= 1.025", f.ok && f.ratio() <= 1.025);

    // The program's own time per block: the same MCU load on a line without pacing.
    radio.setPacing(false);
    radio.withRadio([](SimRadio& r) { r.loads.mcuFlash.clear(); });
    main();
    RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath;
    RadioGuard operation(QStringLiteral("Benchmark"));
    QElapsedTimer t;
    t.start();
    const bool ok = operation && MCULoader::Load();
    const double total = t.nsecsElapsed() / 1e9;
    main();
    t.restart();
    RadioState::Refresh(10);
    const double refresh = t.nsecsElapsed() / 1e9;
    const double perBlockMs = (total - scaled(4000) - scaled(5500) - refresh) * 1000.0 / 2007;
    std::printf(
        "Un-paced MCU load %s: %.3f s, %.3f ms per block (less the fixed waits and a %.3f s revision read)\n",
        ok ? "ok" : "FAILED", total, perBlockMs, refresh);
    target("host work under 1 ms a block", ok && perBlockMs < 1.0);
    std::printf("%s\n", g_met ? "Targets met." : "Targets MISSED.");
    port.Close();
    if (!g_runsOk || !ok)
        return 3;
    return g_met ? 0 : 1;
}
