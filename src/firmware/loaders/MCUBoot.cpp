// The handshake that brings the MCU boot loader into load mode: "LDM;" from the main
// firmware, the "." probes, the "I;" identification that names the image variant, and
// the "D" that opens the load.

#include "firmware/loaders/MCULoader.h"

#include "app/Globals.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/LoaderLink.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

namespace MCULoader {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}

constexpr int Probes = 30;
constexpr int ProbeWaitMs = 50;
constexpr int IdentifyTicks = 30;
constexpr int OpenTicks = 20;
constexpr int RebootMs = 4000; // the MCU leaves its main firmware for the boot loader

bool fail(const QString& text) {
    UserDialogs::MsgBox(text);
    LoaderLink::Log(text);
    return false;
}
} // namespace

bool EnterDownloadMode(bool haveB) {
    RadioLine& p = port();
    Globals::SetStatusText(QStringLiteral("Preparing Z6 for MCU firmware download"), true);
    if (Globals::m_TraceMode)
        LoaderLink::TraceSend(QStringLiteral("LDM;"));
    if (RadioState::IsMain()) {
        p.Write(QByteArrayLiteral("LDM;"));
        LoaderLink::PauseMs(RebootMs);
    }
    if (Globals::m_TraceMode)
        LoaderLink::Log(QStringLiteral("Timer Elapsed 4000 ms"));

    const int probeWait = LoaderLink::AnswerTimeoutMs(ProbeWaitMs, 2);
    for (int i = 0; i < Probes; ++i) {
        // Only an answer to this probe counts: a byte left over from an earlier exchange, or a
        // late echo, would end the probing early and leave echoes on the way that then lead
        // the identification reply.
        p.Flush();
        p.Write(QByteArrayLiteral("."));
        tcResponse = LoaderLink::WaitByte(probeWait);
        if (tcResponse == ".") {
            RadioState::setStatus(QStringLiteral("BootLoader"));
            break;
        }
    }
    if (!RadioState::IsBootLoader()) {
        UserDialogs::MsgBox(QStringLiteral("Z6 failed to enter MCU firmware load mode"));
        return false;
    }

    p.Flush();
    if (Globals::m_TraceMode)
        LoaderLink::TraceSend(QStringLiteral("I;"));
    p.Write(QByteArrayLiteral("I;"));
    LoaderLink::Stopwatch clock;
    tcResponse.clear();
    const int identifyWait = LoaderLink::AnswerTimeoutMs(RadioLine::TicksToMs(IdentifyTicks), 6);
    if (p.WaitForTerminator(';', identifyWait))
        tcResponse = p.ReadAll();
    // An echo later than a probe's wait was taken for the next probe's, and that one's own
    // echo then comes ahead of the reply: no reply starts with ".".
    while (tcResponse.startsWith('.'))
        tcResponse.remove(0, 1);
    if (Globals::m_TraceMode)
        LoaderLink::TraceResponse(tcResponse, clock.ms());
    if (tcResponse.isEmpty())
        return fail(QStringLiteral("Z6 did not respond to I; query"));
    const QByteArray id = tcResponse.toUpper();
    if (id != "I;" && id != "Z6A;" && id != "Z6B;")
        return fail(QStringLiteral("Z6 responded incorrectly to I; query"));
    strLoadFileSuffix = id == "Z6B;" ? QStringLiteral("B") : QStringLiteral("A");

    // The load is not opened for an image the folder cannot supply: the boot loader
    // keeps waiting and the radio is untouched.
    if (strLoadFileSuffix == QLatin1String("B") && !haveB) {
        const QString text =
            QStringLiteral("Z6 boot loader requires MCU firmware variant \"b\", and no suitable "
                           "\"b\" MCU firmware file is in the firmware folder");
        Globals::SetStatusText(text, false);
        return fail(text);
    }

    p.Flush();
    if (Globals::m_TraceMode)
        LoaderLink::TraceSend(QStringLiteral("D"));
    p.Write(QByteArrayLiteral("D"));
    LoaderLink::Stopwatch openClock;
    tcResponse =
        LoaderLink::WaitForByte('D', LoaderLink::AnswerTimeoutMs(RadioLine::TicksToMs(OpenTicks), 2));
    if (Globals::m_TraceMode)
        LoaderLink::TraceResponse(tcResponse, openClock.ms());
    if (tcResponse.isEmpty())
        return fail(QStringLiteral("Z6 did not respond to firmware load request"));
    if (tcResponse.toUpper() != "D")
        return fail(QStringLiteral("Z6 responded incorrectly to firmware load request"));
    return true;
}

} // namespace MCULoader
