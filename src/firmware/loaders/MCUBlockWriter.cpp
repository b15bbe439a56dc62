// One MCU block on the wire: the write, the one-byte acknowledgement, and the
// resynchronisation of the byte stream with fill bytes when the acknowledgement does
// not come. The text-framed exchange of the DSP and FPF loads resynchronises through the
// same loop with its own fill byte.

#include "firmware/loaders/MCULoader.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "firmware/loaders/LoaderLink.h"
#include "radio/RadioGuard.h"

namespace MCULoader {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}
constexpr int AttemptsPerBlock = 5;
constexpr int AnswerTicks = 120; // 2 s
} // namespace

quint8 ComputeBlockChecksum(const quint8* data, int count) {
    quint32 sum = 0;
    for (int i = 0; i < count; ++i)
        sum += data[i];
    return quint8((256 - (sum & 0xFF)) & 0xFF);
}

quint8 ComputeBlockChecksum(const QByteArray& data, int count) {
    return ComputeBlockChecksum(reinterpret_cast<const quint8*>(data.constData()),
                                qMin<int>(count, data.size()));
}

bool SynchronizeCommon(quint8 fill, quint32 count, quint32& sent, QByteArray& lastByte) {
    SettleBeforeResync();
    return SynchronizeFill(fill, count, sent, lastByte);
}

bool SynchronizeFill(quint8 fill, quint32 count, quint32& sent, QByteArray& lastByte) {
    sent = 0;
    lastByte.clear();
    bool result = true;
    RadioLine& p = port();
    p.Flush();
    // Exactly one raw byte per step: the radio counts the bytes it still misses.
    const QByteArray fillByte(1, char(fill));
    const int wait = LoaderLink::AnswerTimeoutMs(RadioLine::TicksToMs(AnswerTicks), 1);
    for (quint32 n = 1; n <= count; ++n) {
        p.Write(fillByte);
        sent = n;
        lastByte = LoaderLink::WaitByte(wait);
        result = !lastByte.isEmpty();
        if (result) {
            if (Globals::m_TraceMode)
                Globals::SetStatusText(QStringLiteral("Regained synchronization with %1 after %2 bytes")
                                           .arg(QString::fromLatin1(lastByte))
                                           .arg(sent),
                                       false);
            break;
        }
    }
    if (!result && Globals::m_TraceMode)
        Globals::SetStatusText(QStringLiteral("Did not resynchronize... Resending Block"), true);
    return result;
}

void SettleBeforeResync() {
    // The line settles and a late answer still arrives before the flush: a wait for the
    // radio, so the wait scale shortens it only as far as answers are awaited.
    RadioGuard::HeldLine().Pause(LoaderLink::AnswerTimeoutMs(100));
}

bool SynchronizeToBlockBoundary(quint32 count, quint32& sent, QByteArray& lastByte) {
    return SynchronizeCommon(FillByte, count, sent, lastByte);
}

bool WriteBlockToRadio(const QByteArray& block, quint32 blockPosition, char acknowledgement) {
    const QString dump = Globals::m_TraceMode ? LoaderLink::HexDump(block) : QString();
    bool result = false;
    m_dwCurrentBlockRetries = 0;
    quint32 sent = 0;
    QByteArray lastSync;
    RadioLine& p = port();
    const char ackLower = QChar::fromLatin1(acknowledgement).toLower().toLatin1();
    const char ackUpper = QChar::fromLatin1(acknowledgement).toUpper().toLatin1();
    const int wait = LoaderLink::AnswerTimeoutMs(RadioLine::TicksToMs(AnswerTicks), int(block.size()) + 1);
    while (m_dwCurrentBlockRetries < AttemptsPerBlock) {
        if (Globals::m_TraceMode) {
            LoaderLink::Log(QStringLiteral("Send %1 bytes 0x%2").arg(block.size()).arg(dump));
            Progress::Win().Refresh();
        }
        p.Write(block);
        LoaderLink::Stopwatch clock;
        LoaderLink::RunEventsWhileSending();
        // Any byte ends the wait: the acknowledgement or the radio's complaint.
        const QByteArray reply = LoaderLink::WaitByte(wait);
        if (Globals::m_TraceMode)
            LoaderLink::TraceResponse(reply, clock.ms());
        if (!reply.isEmpty() && (reply.at(0) == ackLower || reply.at(0) == ackUpper)) {
            result = true;
            if (m_dwCurrentBlockRetries > 0)
                Globals::SetStatusText(
                    QStringLiteral("Resynchronized at block %1, response %2, sent %3, %4 attempts")
                        .arg(blockPosition)
                        .arg(QString::fromLatin1(lastSync))
                        .arg(sent)
                        .arg(m_dwCurrentBlockRetries + 1),
                    true);
            break;
        }
        if (!SynchronizeToBlockBoundary(quint32(block.size()), sent, lastSync)) {
            result = false;
            break;
        }
        ++m_dwCurrentBlockRetries;
    }
    m_dwHighestBlockRetries = qMax(m_dwHighestBlockRetries, m_dwCurrentBlockRetries);
    m_dwTotalBlockRetries += m_dwCurrentBlockRetries;
    return result;
}

} // namespace MCULoader
