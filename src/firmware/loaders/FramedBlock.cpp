// The text-framed block exchange of the DSP and FPF loads.

#include "firmware/loaders/DSPLoader.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "radio/RadioGuard.h"

namespace DSPLoader {

namespace {
constexpr quint32 Attempts = 10;
constexpr int AnswerTicks = 120;
constexpr quint32 FillBytes = 120;

QString hex2(int v) {
    return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

quint8 AccumulateSum(const quint8* data, quint32 count) {
    quint32 sum = 0;
    for (quint32 i = 0; data && i < count; ++i)
        sum += data[i];
    return quint8(sum & 0xFF);
}

bool SynchronizeToSemicolon(quint32 count, quint32& sent, QByteArray& lastByte) {
    return MCULoader::SynchronizeCommon(quint8(';'), count, sent, lastByte);
}

bool SendFramedBlock(const QString& prefix, const quint8* data, int count, quint16 countField,
                     qint64 blockPosition, bool flushFirst, quint32& attempts) {
    RadioLine& p = RadioGuard::HeldLine();
    if (flushFirst)
        p.Flush();
    count = qBound(0, count, 255);
    const quint8 sum = AccumulateSum(data, quint32(count));
    const QByteArray header = (prefix + hex2(countField) + hex2(sum) + QLatin1Char(';')).toLatin1();
    // Raw bytes, untouched by any text conversion.
    const QByteArray payload =
        count > 0 && data ? QByteArray(reinterpret_cast<const char*>(data), count) : QByteArray();
    const QString dump = Globals::m_TraceMode ? LoaderLink::HexDump(payload) : QString();
    const int wait = LoaderLink::AnswerTimeoutMs(RadioLine::TicksToMs(AnswerTicks),
                                                 int(header.size() + payload.size()) + 1);
    quint32 sent = 0;
    QByteArray lastSync;
    for (attempts = 0; attempts < Attempts;) {
        if (Globals::m_TraceMode) {
            LoaderLink::Log(QStringLiteral("Send \"%1\" and %2 bytes 0x%3")
                                .arg(QString::fromLatin1(header))
                                .arg(count)
                                .arg(dump));
            Progress::Win().Refresh();
        }
        // One write: the block reaches the driver (and the radio) as one piece.
        p.Write(header + payload);
        LoaderLink::Stopwatch clock;
        LoaderLink::RunEventsWhileSending();
        const QByteArray reply = LoaderLink::WaitForByte('A', wait);
        if (Globals::m_TraceMode) {
            LoaderLink::TraceResponse(reply, clock.ms());
            Progress::Win().Refresh();
        }
        if (reply.compare("A", Qt::CaseInsensitive) == 0) {
            if (attempts > 0)
                Globals::SetStatusText(
                    QStringLiteral("Resynchronized at block %1, response %2, sent %3, %4 attempts")
                        .arg(blockPosition)
                        .arg(QString::fromLatin1(lastSync))
                        .arg(sent)
                        .arg(attempts + 1),
                    true);
            return true;
        }
        // These blocks carry no address: a block sent again after an acknowledgement
        // that came just too late would reach the DSP or FPF twice. An "A" that has
        // arrived by the end of the pause before the resynchronisation counts.
        MCULoader::SettleBeforeResync();
        p.WaitForData(1); // takes in what the line holds
        const QByteArray late = p.LookAhead();
        if (late.contains('A') || late.contains('a')) {
            p.Flush();
            Globals::SetStatusText(
                QStringLiteral("Late acknowledgement of block %1 accepted").arg(blockPosition), true);
            return true;
        }
        if (!MCULoader::SynchronizeFill(quint8(';'), FillBytes, sent, lastSync))
            return false;
        LoaderLink::PauseMs(50);
        ++attempts;
    }
    return false;
}

bool SendBlockCheckResponse(const quint8* data, int count, qint64 blockPosition) {
    return SendFramedBlock(m_LoadCommand.left(m_LoadCommand.size() - 1), data, count, quint16(count),
                           blockPosition, true, MCULoader::m_dwCurrentBlockRetries);
}

} // namespace DSPLoader
