/*
 * Exchanges ";"-ended text commands with the radio on the held line and builds the serial-number
 * read on top of them. The MCU revision picks the route: single-byte reads between entering and
 * leaving the hidden mode, or one block request checked by ParseResponse. Byte reads hand their
 * result over in the shared bValue, so a caller must copy it before the next read. Leaving the
 * hidden mode sends the kept mode replies, which therefore have to be captured before the modes
 * change.
 */
#include "radio/SaveRestoreZ6Config.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

namespace SaveRestoreZ6Config {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}

QString latin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// A kept mode reply is written back only in the form the radio itself gives: "Z6x;"
// (any one character) or "AIn;" (one digit).
bool isModeReply(const QString& s, const QString& letters, bool digitOnly) {
    if (s.size() != 4 || !s.startsWith(letters, Qt::CaseInsensitive) || s.at(3) != QLatin1Char(';'))
        return false;
    const QChar c = s.at(2);
    if (digitOnly)
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // Printable ASCII without the space; a ";" here would end the command one character early.
    return c.unicode() > 32 && c.unicode() < 127 && c != QLatin1Char(';');
}
} // namespace

QString SendCommandGetResponse(const QString& command) {
    RadioLine& p = port();
    // Drops input left from earlier exchanges, which could otherwise be returned as this command's
    // reply.
    p.Flush();
    p.Write(command);
    // The floor of the scaled wait covers the longest reply, a 64-byte "ER" block.
    if (p.WaitForTerminator(';', p.AnswerTimeoutMs(ResponseTimeoutMs, int(command.size()) + 2 * 64 + 11)))
        return latin1(p.ReadAll());
    return QString();
}

void EnterHiddenCommandMode() {
    port().Write(QStringLiteral("Z6H;"));
}

QString LeaveHiddenCommandText() {
    if (m_strOriginalAutoInfo.isEmpty())
        m_strOriginalAutoInfo = QStringLiteral("AI0;");
    if (m_strOriginalZ6.isEmpty())
        m_strOriginalZ6 = QStringLiteral("Z60;");
    const QString z6 =
        isModeReply(m_strOriginalZ6, QStringLiteral("Z6"), false) ? m_strOriginalZ6 : QStringLiteral("Z60;");
    const QString ai = isModeReply(m_strOriginalAutoInfo, QStringLiteral("AI"), true)
                           ? m_strOriginalAutoInfo
                           : QStringLiteral("AI0;");
    return z6 + ai;
}

void LeaveHiddenCommandMode() {
    port().Write(LeaveHiddenCommandText());
}

void ResetMcu() {
    port().Write(QStringLiteral("LDD20000;"));
}

bool ReadPromByte(quint8 bank, quint8 offset) {
    bValue = 255;
    const QString command =
        QStringLiteral("LDPR%1.%2;").arg(bank, 3, 10, QLatin1Char('0')).arg(offset, 3, 10, QLatin1Char('0'));
    // A timeout does not return false here; it shows up as a short or empty strResult, which the
    // checks below reject.
    if (!RadioState::SendReadCommand(16, command))
        return false;
    const QString& r = RadioState::strResult;
    if (r.size() < 3)
        return false;
    const QString digits = r.right(3);
    // toInt alone would also take a sign: "-12" would pass the range test and be stored as 244.
    for (int i = 0; i < 3; ++i)
        if (!isDigit(digits.mid(i, 1)))
            return false;
    const int v = digits.toInt();
    if (v > 255)
        return false;
    bValue = quint8(v);
    return true;
}

bool GetSerialNumber() {
    Globals::m_SerialNumber = 0;
    if (Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0)
        return false;
    constexpr quint8 bank = 131, offset = 250;
    if (Globals::m_dwMcuRevision < Revisions::EepromBlocks) {
        EnterHiddenCommandMode();
        bool ok = ReadPromByte(bank, offset);
        // The second read overwrites bValue, so the high byte is copied first.
        const quint8 high = bValue;
        if (ok)
            ok = ReadPromByte(bank, offset + 1);
        const quint8 low = bValue;
        // Comes before the test of ok, so a failed read leaves the hidden mode too.
        LeaveHiddenCommandMode();
        if (!ok)
            return false;
        // High byte first: 18 and 52 give 18 * 256 + 52 = 4660.
        Globals::m_SerialNumber = high * 256 + low;
        return true;
    }
    const QString command = FormatERCommand(bank, offset, 2);
    // Each attempt can wait out the full response timeout, so a silent radio holds the caller for
    // about a minute.
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QString reply = SendCommandGetResponse(command);
        if (ParseResponse(bank, 2, offset, command, reply)) {
            quint8 high = 0, low = 0;
            HexPairToBin(reply.mid(8, 2), high);
            HexPairToBin(reply.mid(10, 2), low);
            Globals::m_SerialNumber = high * 256 + low;
            return true;
        }
    }
    UserDialogs::MsgBox(QStringLiteral("The Z6 is not responding to Serial Number request"));
    return false;
}

} // namespace SaveRestoreZ6Config

namespace RtfModule {
// The mask keeps the result at two digits: 300 gives "2C", -1 gives "FF".
QString Hex2(int n) {
    return QStringLiteral("%1").arg(n & 0xff, 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace RtfModule
