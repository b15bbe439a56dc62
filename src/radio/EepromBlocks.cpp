/*
 * Moves EEPROM blocks over the held radio line and reports success only for a reply that passed
 * its checks. Reads and writes alike build one command text, send it, test the reply and repeat
 * within a limit, asking before each send whether the line is lost. A failed write also leaves a
 * shared flag that tells silence from a wrong reply.
 */
#include "radio/EepromBlocks.h"

#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

namespace EepromBlocks {

namespace {
bool g_lastUnanswered = false;
}

bool ReadBlock(quint8 bank, quint8 offset, quint8 count, QByteArray& data) {
    return ReadBlockTries(bank, offset, count, data, 6, false);
}

bool ReadBlockTries(quint8 bank, quint8 offset, quint8 count, QByteArray& data, int requests,
                    bool giveUpWhenSilent) {
    using namespace SaveRestoreZ6Config;
    const QString command = FormatERCommand(bank, offset, count);
    for (int request = 0; request < requests; ++request) {
        if (RadioGuard::HeldLine().LineLost())
            return false;
        const QString reply = SendCommandGetResponse(command);
        if (ParseResponse(bank, count, offset, command, reply)) {
            // Assigned only once a reply has passed, so a failed read leaves the caller's buffer
            // as it was. The conversions below go unchecked because ParseResponse has already
            // converted the same pairs.
            data = QByteArray(count, '\0');
            for (int i = 0; i < count; ++i) {
                quint8 b = 0;
                HexPairToBin(reply.mid(8 + 2 * i, 2), b);
                data[i] = char(b);
            }
            return true;
        }
        // Requests count from 0, so silence on the first one still gets a second.
        if (giveUpWhenSilent && reply.isEmpty() && request >= 1)
            return false;
    }
    return false;
}

bool IsEWReplyValid(const QString& command, const QString& reply) {
    if (command.size() < 11 || reply.size() != 11 || !reply.endsWith(QLatin1Char(';')) ||
        reply.left(8).compare(command.left(8), Qt::CaseInsensitive) != 0)
        return false;
    int sum = 0;
    // Bank 1, offset 64, count 64 is acknowledged by "EW0140407F;": 1 + 64 + 64 + 127 = 256.
    for (int i = 2; i < 10; i += 2) {
        quint8 b = 0;
        if (!SaveRestoreZ6Config::HexPairToBin(reply.mid(i, 2), b))
            return false;
        sum += b;
    }
    return sum % 256 == 0;
}

bool WriteBlock(quint8 bank, quint8 offset, const QByteArray& data) {
    const QString command = SaveRestoreZ6Config::FormatEWCommand(bank, offset, quint8(data.size()), data);
    int unanswered = 0;
    // Cleared per write, so the flag must be read before the next WriteBlock.
    g_lastUnanswered = false;
    for (int send = 0; send < 3 && unanswered < 2; ++send) {
        if (RadioGuard::HeldLine().LineLost())
            return false;
        const QString reply = SaveRestoreZ6Config::SendCommandGetResponse(command);
        if (IsEWReplyValid(command, reply))
            return true;
        if (reply.isEmpty())
            ++unanswered;
    }
    g_lastUnanswered = unanswered > 0;
    return false;
}

bool LastWriteUnanswered() {
    return g_lastUnanswered;
}

} // namespace EepromBlocks
