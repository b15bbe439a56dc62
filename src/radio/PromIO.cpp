#include "radio/PromIO.h"

#include "app/Globals.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreZ6Config.h"

namespace PromIO {

namespace {
RadioLine& port() {
    return RadioGuard::HeldLine();
}

constexpr ADDRESSRANGE kRanges[AddressRangeCount] = {
    {0, 0, 251, "GP config"},
    {1, 0, 255, "HF-6M working memories"},
    {2, 0, 255, "Transverter band working memories & config"},
    {3, 0, 253, "Filter config"},
    {4, 0, 255, "CW Memory 1"},
    {5, 0, 255, "CW Memory 2"},
    {6, 0, 255, "CW Memory 3"},
    {7, 0, 255, "CW Memory 4"},
    {8, 0, 255, "CW Memory 5"},
    {9, 0, 255, "CW Memory 6"},
    {10, 0, 255, "CW Memory 7"},
    {11, 0, 255, "CW Memory 8"},
    {131, 224, 246, "Power On Banner"},
    {131, 250, 251, "Serial Number"},
    {77, 0, 255, "RF Gain Calibration"},
    {117, 0, 255, "Macros1-2"},
    {118, 0, 255, "Macros3-4"},
    {119, 0, 255, "Macros5-6"},
    {120, 0, 255, "Macros7-8"},
};

bool inByteRange(qint64 v) {
    return v >= 0 && v <= 255;
}
bool validAddress(qint64 bank, qint64 offset) {
    return inByteRange(bank) && inByteRange(offset);
}

QString three(qint64 v) {
    return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
}

// The read command for any address in 0..255 (the table is the formatters' business).
QString readCommand(qint64 bank, qint64 offset) {
    return QStringLiteral("LDPR") + three(bank) + QLatin1Char('.') + three(offset) + QLatin1Char(';');
}
QString writeCommand(qint64 bank, qint64 offset, quint8 value) {
    return QStringLiteral("LDPW") + three(bank) + QLatin1Char('.') + three(offset) + QLatin1Char('.') +
           three(value) + QLatin1Char(';');
}

bool inTable(EEPromBank bank, qint64 offset) {
    if (!validAddress(bank, offset))
        return false;
    for (const ADDRESSRANGE& r : kRanges)
        if (r.bank == bank && r.bFirst <= offset && offset <= r.bLast)
            return true;
    return false;
}

// The number of an answer that passed every form check, or -1.
int parseAnswer(const QString& command, const QString& answer) {
    if (command.size() != 12 || answer.size() != 16)
        return -1;
    if (!StartsWith(answer, command))
        return -1;
    if (answer.at(11) != QLatin1Char('.'))
        return -1;
    for (int i = 12; i < 15; ++i)
        if (!SaveRestoreZ6Config::isDigit(answer.mid(i, 1)))
            return -1;
    if (answer.at(15) != QLatin1Char(';'))
        return -1;
    const int v = answer.mid(12, 3).toInt();
    return v <= 255 ? v : -1;
}

bool readByteSigned(qint64 bank, qint64 offset, quint8& value, bool isSigned);

bool readOnce(qint64 bank, qint64 offset, quint8& value, bool isSigned) {
    value = 255;
    const QString command = readCommand(bank, offset);
    QString answer;
    if (!SendMainCommandReadToSemicolon(command, answer))
        return false;
    if (isSigned) {
        qint8 s = -1;
        if (!ParseReadSResponse(command, answer, s))
            return false;
        value = quint8(s);
        return true;
    }
    return ParseReadResponse(command, answer, value);
}

bool readTwice(qint64 bank, qint64 offset, quint8& value, bool isSigned) {
    value = 255;
    if (!readOnce(bank, offset, value, isSigned))
        return false;
    quint8 second = 255;
    if (!readOnce(bank, offset, second, isSigned))
        return false;
    return second == value;
}

bool readByteSigned(qint64 bank, qint64 offset, quint8& value, bool isSigned) {
    if (!RadioState::IsMain())
        return false;
    if (!validAddress(bank, offset))
        return false;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (readTwice(bank, offset, value, isSigned)) {
            if (attempt > 1)
                Globals::SetStatusText(QStringLiteral("Read EEPROM %1%2 after %3 attempts.")
                                           .arg(three(bank), three(offset))
                                           .arg(attempt),
                                       true);
            return true;
        }
        RadioGuard::HeldLine().ScaledPause(25);
        PollForSemicolon(5);
    }
    return false;
}
} // namespace

bool StartsWith(const QString& text, const QString& prefix) {
    int n = prefix.size();
    if (prefix.endsWith(QLatin1Char(';')))
        --n;
    if (n <= 0)
        return true;
    if (text.size() < n)
        return false;
    return text.left(n).toLower() == prefix.left(n).toLower();
}

bool SendMainCommandReadToSemicolon(const QString& command, QString& answer) {
    RadioLine& p = port();
    p.Flush();
    p.Write(command);
    p.XmitWait();
    QByteArray collected;
    const bool whole = p.ReadThrough(collected, ';', RadioLine::TicksToMs(100), int(command.size()) + 16);
    answer = QString::fromLatin1(collected);
    return whole;
}

bool ParseReadResponse(const QString& command, const QString& answer, quint8& value) {
    const int v = parseAnswer(command, answer);
    if (v < 0)
        return false;
    value = quint8(v);
    return true;
}

bool ParseReadSResponse(const QString& command, const QString& answer, qint8& value) {
    const int v = parseAnswer(command, answer);
    if (v < 0) {
        Globals::SetStatusText(QStringLiteral("Read EEPROM unexpected response ") + answer.mid(3) +
                                   QStringLiteral(", retrying"),
                               false);
        return false;
    }
    value = qint8(quint8(v));
    return true;
}

bool TestSemicolonCommandResponse() {
    RadioLine& p = port();
    p.Flush();
    p.Write(QByteArrayLiteral(";"));
    // Up to 50 ms for the answer; it is taken the moment it arrives.
    return p.ReadByte(50) == ";";
}

bool PollForSemicolon(int count) {
    for (int k = 0; k < count; ++k) {
        if (TestSemicolonCommandResponse()) {
            if (k >= 1)
                Globals::SetStatusText(
                    QStringLiteral("Z6 responded to semicolon command after %1 failed attempts").arg(k),
                    true);
            return true;
        }
    }
    Globals::SetStatusText(
        QStringLiteral("Z6 did not respond to semicolon command after %1 attempts").arg(count), true);
    return false;
}

bool ReadByte3(qint64 bank, qint64 offset, quint8& value) {
    if (!validAddress(bank, offset))
        return false;
    return readOnce(bank, offset, value, false);
}

bool ReadByte2(qint64 bank, qint64 offset, quint8& value) {
    if (!validAddress(bank, offset))
        return false;
    return readTwice(bank, offset, value, false);
}

bool ReadByte(qint64 bank, qint64 offset, quint8& value) {
    return readByteSigned(bank, offset, value, false);
}

bool ReadSByte(qint64 bank, qint64 offset, qint8& value) {
    quint8 raw = quint8(value);
    const bool ok = readByteSigned(bank, offset, raw, true);
    if (RadioState::IsMain() && validAddress(bank, offset))
        value = qint8(raw);
    return ok;
}

bool Write(qint64 bank, qint64 offset, quint8 value) {
    if (!validAddress(bank, offset))
        return false;
    if (!SaveRestoreZ6Config::IsValidAddress(quint8(bank & 0xff), quint8(offset)))
        return false;
    RadioLine& p = port();
    p.Write(writeCommand(bank, offset, value));
    p.XmitWait();
    return true;
}

bool Verify(qint64 bank, qint64 offset, quint8 expected) {
    quint8 v = 0;
    return ReadByte(bank, offset, v) && v == expected;
}

bool WriteS(qint64 bank, qint64 offset, qint8 value) {
    const quint8 raw = quint8(value);
    return Write(bank, offset, raw) && Verify(bank, offset, raw);
}

bool ReadBit(qint64 bank, qint64 offset, quint8 mask, bool& isSet) {
    if (!RadioState::IsMain())
        return false;
    if (!validAddress(bank, offset))
        return false;
    SaveRestoreZ6Config::EnterHiddenCommandMode();
    quint8 v = 0;
    const bool ok = ReadByte(bank, offset, v);
    SaveRestoreZ6Config::LeaveHiddenCommandMode();
    if (ok)
        isSet = (v & mask) == mask;
    return ok;
}

bool ReadZsr6OptionEnable(bool& enabled) {
    return ReadBit(0, 15, 8, enabled);
}

QString FormatReadByteCommand(EEPromBank bank, qint64 offset) {
    return IsValidAddressRead(bank, offset) ? readCommand(bank, offset) : QString();
}

QString FormatWriteByteCommand(EEPromBank bank, qint64 offset, quint8 value) {
    return IsValidAddressWrite(bank, offset) ? writeCommand(bank, offset, value) : QString();
}

QString FormatReadByteResponse(EEPromBank bank, qint64 offset, quint8 value) {
    if (!validAddress(bank, offset))
        return QString();
    return QStringLiteral("LDPR") + three(bank) + QLatin1Char('.') + three(offset) + QLatin1Char('.') +
           three(value) + QLatin1Char(';');
}

bool IsValidAddressRead(EEPromBank bank, qint64 offset) {
    return inTable(bank, offset);
}
bool IsValidAddressWrite(EEPromBank bank, qint64 offset) {
    return inTable(bank, offset);
}

ADDRESSRANGE GetAddressRangeRead(int entry) {
    return entry >= 0 && entry < AddressRangeCount ? kRanges[entry] : ADDRESSRANGE{-1, 0, 0, ""};
}
ADDRESSRANGE GetAddressRangeWrite(int entry) {
    return GetAddressRangeRead(entry);
}

} // namespace PromIO
