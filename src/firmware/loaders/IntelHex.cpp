// The Intel HEX reader every loader uses, the whole-file checks, and the check of a file
// against the way its load will use it.

#include "firmware/loaders/MCULoader.h"

#include "app/Globals.h"
#include "app/HexDigit.h"
#include "app/Progress.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/LoaderLink.h"

#include <QFile>

namespace MCULoader {

namespace {
QString hex(quint32 v) {
    return QStringLiteral("0x") + QString::number(v, 16).toUpper();
}
} // namespace

// The whole file is read into memory before the reader is set up, so a read error part way leaves
// the reader closed instead of offering half a file.
bool OpenHex(const QString& path) {
    bs.close();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    OpenHexData(data);
    return true;
}

// Resets all reading state together. An extended-address base left from an earlier file would
// shift the addresses of this one, and a failure flag left clear would make ReadNext refuse at
// once.
void OpenHexData(const QByteArray& data) {
    bs.close();
    bs.data = data;
    bs.open = true;
    bs.pos = 0;
    m_fIsReadOK = true;
    m_fIsEndOfFile = false;
    m_dwOffset = 0;
    m_nLineEnds = 0;
    m_nRecordLine = 0;
}

void CloseHex() {
    bs.close();
}

// Returns the next character that is not a line end, or an empty string at the end of the data,
// with m_fIsReadOK cleared. Line ends are skipped wherever they stand, even inside a record.
QString ReadChar() {
    while (!bs.atEnd()) {
        const char c = bs.data.at(bs.pos++);
        // CR LF, LF and a lone CR each end one line.
        if (c == '\n' || (c == '\r' && (bs.atEnd() || bs.data.at(bs.pos) != '\n')))
            ++m_nLineEnds;
        if (c != '\n' && c != '\r')
            return QString(QChar(uchar(c))); // one byte, one character, no decoding
    }
    // Reported once per reading: the rest of a cut-off record has no characters to judge.
    if (m_fIsReadOK)
        Globals::SetStatusText(QStringLiteral("End File record was not found"), false);
    m_fIsReadOK = false;
    return QString();
}

// Returns 0 to 15. A failure also returns 0, so callers have to look at m_fIsReadOK to tell it
// from a real zero digit.
quint8 NibbleToBin(const QString& c) {
    if (c.size() == 1) {
        const int v = HexDigitValue(c.at(0).unicode());
        if (v >= 0)
            return quint8(v);
    }
    // The end of the file has been reported already; only a real character is "bad".
    if (!c.isEmpty())
        UserDialogs::MsgBox(QStringLiteral("ERROR: Bad character in BIN file"));
    m_fIsReadOK = false;
    return 0;
}

// The digits are read in two statements because C++ does not fix the order of two calls inside one
// expression: "3A" must give 0x3A, not 0xA3. Each byte also enters the record's running sum.
quint8 ReadByte() {
    const quint8 high = NibbleToBin(ReadChar());
    const quint8 low = NibbleToBin(ReadChar());
    const quint8 b = quint8((high << 4) | low);
    m_wCheckSum = quint16(m_wCheckSum + b);
    return b;
}

// High byte first, as the address field is written; separate statements keep that order.
quint16 ReadWord() {
    const quint16 high = ReadByte();
    const quint16 low = ReadByte();
    return quint16((high << 8) | low);
}

// Gives the data length a record type must have. Both negative results switch off the length check
// in ReadNext: -1 because data records vary in length, -2 because an unknown type is reported by
// the switch there.
int RecordLengthFor(int type) {
    switch (type) {
    case 0x00:
        return -1;
    case 0x01:
        return 0;
    case 0x02:
    case 0x04:
        return 2;
    case 0x03:
    case 0x05:
        return 4;
    default:
        return -2;
    }
}

// Delivers the next data record or the end record; address and start records are handled inside
// the loop. True therefore does not mean data: callers must test m_fIsEndOfFile before using the
// address or bytes. A failure lasts, and further calls return false until the reader is opened
// again.
bool ReadNext() {
    for (;;) {
        if (!m_fIsReadOK)
            return false;
        // At the end of the data ReadChar gives an empty string, which fails this test too.
        if (ReadChar() != QLatin1String(":")) {
            Globals::SetStatusText(QStringLiteral("Expected start character \":\" not found"), false);
            m_fIsReadOK = false;
            return false;
        }
        // Taken after the colon, when the line ends before it have been counted, so the first line
        // is 1.
        m_nRecordLine = m_nLineEnds + 1;
        m_wCheckSum = 0;
        m_bcb = ReadByte();
        const quint16 address = ReadWord();
        const quint8 type = ReadByte();
        // Stops at the end of the data, so a cut-off record does not run through its whole claimed
        // length.
        for (int i = 0; i < m_bcb && !bs.atEnd(); ++i)
            m_abData[i] = ReadByte();
        // The record's checksum byte goes behind the data, so a 255-byte record uses index 255.
        // When the data ends exactly before this byte and nothing has failed yet, the read is
        // still made, so that the missing byte is reported.
        if (!bs.atEnd() || m_fIsReadOK)
            m_abData[m_bcb] = ReadByte();
        if (!m_fIsReadOK)
            return false;
        // The checksum byte brings the low byte of the sum to zero: ":00000001FF" adds 0x01 and
        // 0xFF to 0x100, which passes.
        if ((m_wCheckSum & 0xFF) != 0) {
            Globals::SetStatusText(QStringLiteral("Intel Hex checksum verification failed"), false);
            m_fIsReadOK = false;
            return false;
        }
        // An extended address built from too few bytes would take stale ones for the base
        // and misplace every record after it.
        const int expected = RecordLengthFor(type);
        if (expected >= 0 && m_bcb != expected) {
            Globals::SetStatusText(QStringLiteral("Intel Hex record on line %1 holds %2 data bytes; a record "
                                                  "of type %3 holds %4")
                                       .arg(m_nRecordLine)
                                       .arg(m_bcb)
                                       .arg(type, 2, 16, QLatin1Char('0'))
                                       .arg(expected),
                                   false);
            m_fIsReadOK = false;
            return false;
        }
        switch (type) {
        case 0x00:
            // With a base of 0x10000, a record at 0x0040 gets address 0x10040.
            m_dwAddress = m_dwOffset + address;
            return true;
        case 0x01:
            m_fIsEndOfFile = true;
            return true;
        case 0x02:
            // A segment base counts in units of 16: bytes 0x10 0x00 give 0x10000. The new base
            // replaces the old one and holds until the next such record.
            m_dwOffset = (quint32(m_abData[0]) * 256 + m_abData[1]) * 16;
            break;
        case 0x04:
            // These two bytes are the upper half of the address: 0x00 0x01 gives 0x10000.
            m_dwOffset = (quint32(m_abData[0]) * 256 + m_abData[1]) * 65536;
            break;
        // Start addresses are checked for length and checksum, then dropped; no load here uses
        // them.
        case 0x03:
        case 0x05:
            break;
        default:
            Globals::SetStatusText(QStringLiteral("Intel Hex file contains an unrecognized record type"),
                                   false);
            m_fIsReadOK = false;
            return false;
        }
    }
}

// Reads the file record by record and accepts it only when an end record is reached. The reader is
// left closed on every path.
bool Verify(const QString& path) {
    if (!OpenHex(path))
        return false;
    for (;;) {
        if (!ReadNext()) {
            CloseHex();
            return false;
        }
        // Tested before the end of the data, since the end record is normally the last thing in
        // the file. Whatever follows it is not read.
        if (m_fIsEndOfFile) {
            CloseHex();
            return true;
        }
        // A file that stops after a good record has lost its end: it may be cut short.
        if (bs.atEnd()) {
            // This covers a file that stops right behind a record; with a line end still left, the
            // next ReadNext fails instead.
            Globals::SetStatusText(QStringLiteral("End File record was not found"), false);
            m_fIsReadOK = false;
            CloseHex();
            return false;
        }
    }
}

namespace {
// Only the start of the name decides the wording of the messages, not the file's content.
QString kindOf(const QString& name) {
    return name.startsWith(QLatin1String("HFPF"), Qt::CaseInsensitive) ? QStringLiteral("FPF")
                                                                       : QStringLiteral("MCU");
}
void reportFailed(const QString& name) {
    LoaderLink::Log(QStringLiteral("\"%1\" verification failed").arg(name));
    Globals::SetStatusText(
        QStringLiteral("Verification of %1 firmware file \"%2\" failed").arg(kindOf(name), name), false);
}
} // namespace

// No separator is put between folder and name, so m_FolderPath has to end with one.
bool ValidateIntelHex(const QString& name) {
    const bool ok = Verify(Globals::m_FolderPath + name);
    if (ok)
        Globals::SetStatusText(QStringLiteral("%1 firmware file \"%2\" verified").arg(kindOf(name), name),
                               true);
    else
        reportFailed(name);
    return ok;
}

// Dry run of a load: it applies the load's record rules without sending anything, so a misfit is
// found before the flash is erased. It uses the shared reader and closes it, so it must not run
// while a load is reading. A change to the rules of LoadFile2 has to be made here as well.
ShapeResult CheckShape(const QString& path, Shape shape, QString& reason) {
    reason.clear();
    if (!OpenHex(path)) {
        reason = QStringLiteral("Firmware file %1 cannot be read").arg(path);
        return ShapeResult::Misfit;
    }
    ShapeResult result = ShapeResult::Fits;
    const auto misfit = [&](const QString& why) {
        reason = why;
        result = ShapeResult::Misfit;
    };
    if (shape == Shape::Mcu) {
        int fill = 0;
        quint32 blockStart = 0, word = 0;
        quint16 sum = 0;
        QByteArray block(64, '\0');
        while (result == ShapeResult::Fits && ReadNext() && !m_fIsEndOfFile) {
            const quint32 address = m_dwAddress;
            // Looks at address bits 16 to 23 only: 0x1FFFF gives 1 and goes on, 0x20000 gives 2
            // and ends the image.
            if (((address >> 16) & 0xFF) > 1)
                break; // the end of the image, as the load sees it
            if (address < FirstAddress || address >= EndAddress)
                continue;
            if (m_bcb != 16) {
                misfit(QStringLiteral("MCU firmware file record at address %1 holds %2 data bytes, not 16")
                           .arg(hex(address))
                           .arg(m_bcb));
                break;
            }
            // Four 16-byte records make one 64-byte block, and only its first address is kept.
            // With a block at 0x1000 the next record must be at 0x1010; a gap is allowed only
            // between blocks.
            if (fill == 0)
                blockStart = address;
            else if (address != blockStart + quint32(fill)) {
                misfit(
                    QStringLiteral("MCU firmware file record at address %1 does not follow the record before "
                                   "it in its block at %2")
                        .arg(hex(address), hex(blockStart)));
                break;
            }
            std::copy(m_abData.begin(), m_abData.begin() + 16, block.begin() + fill);
            fill += 16;
            if (fill == 64) {
                fill = 0;
                int first = 0;
                // Only the block at FirstAddress sets word; without such a block it keeps its
                // initial 0.
                if (blockStart == FirstAddress) {
                    word = quint8(block[0]) * 256u + quint8(block[1]);
                    if (word == 0)
                        first = 2; // the first word is left out, as the load does
                }
                // Words are added high byte first, modulo 65536. The casts matter because char may
                // be signed, and 0xFF would then count as -1.
                for (int j = first; j < 64; j += 2)
                    sum = quint16(sum + quint8(block[j]) * 256 + quint8(block[j + 1]));
            }
        }
        // A read failure ends the loop just like the end record does; only the flag tells them
        // apart.
        if (result == ShapeResult::Fits && !m_fIsReadOK)
            misfit(QStringLiteral("MCU firmware file cannot be read"));
        // A remainder means fewer than four records: after two of them fill is 32.
        if (result == ShapeResult::Fits && fill != 0)
            misfit(QStringLiteral("MCU firmware file ends with an incomplete block at address %1")
                       .arg(hex(blockStart)));
        if (result == ShapeResult::Fits && word == 0 && sum == 0)
            result = ShapeResult::ZeroChecksum;
    } else {
        while (result == ShapeResult::Fits && ReadNext() && !m_fIsEndOfFile) {
            // Applies to every record up to the checksum record, even those below the lowest
            // address, because LoadFile2 also tests the length before it skips.
            if (m_bcb > 16) {
                misfit(
                    QStringLiteral("FPF firmware file record at address %1 holds %2 data bytes, more than 16")
                        .arg(hex(m_dwAddress))
                        .arg(m_bcb));
                break;
            }
            if (m_dwAddress == 0xFF00) {
                // LoadFile2 writes the checksum into bytes 14 and 15, so the record must reach
                // that far.
                if (m_bcb != 16)
                    misfit(QStringLiteral("FPF firmware file checksum record at address 0xFF00 holds %1 data "
                                          "bytes, not 16")
                               .arg(m_bcb));
                break; // nothing after it is sent
            }
        }
        if (result == ShapeResult::Fits && !m_fIsReadOK)
            misfit(QStringLiteral("FPF firmware file cannot be read"));
    }
    CloseHex();
    return result;
}

// Checks the records first, then their fit for this load, in two separate readings. ZeroChecksum
// is passed on without a message, so the caller has to decide about it.
ShapeResult ValidateForLoad(const QString& name, Shape shape) {
    if (!ValidateIntelHex(name))
        return ShapeResult::Misfit;
    QString reason;
    const ShapeResult r = CheckShape(Globals::m_FolderPath + name, shape, reason);
    if (r == ShapeResult::Misfit) {
        // The specific reason is set before the general failure text.
        Globals::SetStatusText(reason, false);
        reportFailed(name);
    }
    return r;
}

} // namespace MCULoader
