#pragma once
// The ".Z6Config" file: the text form of the radio's configuration (EEPROM pages 0 to 3,
// 1018 bytes) with its header lines and its CRC line. Lines are built and a whole file is
// read here, in memory and without any I/O, so that a file is judged complete and sound
// before one byte of it goes to the radio. The save and restore flows
// (SaveRestoreZ6ConfigFile.cpp) do the file and radio work around it.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

namespace ConfigFile {

// One saved range of EEPROM bytes: a page, its first and last offset (inclusive).
struct MEMORYRANGE {
    quint8 bank;
    quint8 first;
    quint8 last;
    const char* pszName; // what the range holds (a label only)
};

constexpr int RangeCount = 4;
constexpr int PageCount = 4;
constexpr int ByteCount = 1018; // 252 + 256 + 256 + 254
// What the radio's block commands move at most in one exchange.
constexpr int BlockSize = 64;
// A real file is about 23 kB; anything far larger is not a configuration file.
constexpr qint64 MaxFileSize = 1024 * 1024;

const std::array<MEMORYRANGE, RangeCount>& Ranges();

// The configuration bytes by page and offset (offsets outside the ranges stay unused).
using Image = std::array<std::array<quint8, 256>, PageCount>;

// The standard CRC-32 (IEEE 802.3, zlib) continued over `bytes`: starting from 0, the
// result after any run of calls is the CRC-32 of everything passed so far.
quint32 Crc32(quint32 crc, QByteArrayView bytes);

// ---- Building a file ------------------------------------------------------------------
struct Header {
    QDateTime created;
    QString appVersion;
    QString mcuRevision;
    bool hasSerial = false;
    qint64 serialNumber = 0;
};
// Lines 1 to 3: the creation time and the two warnings.
QStringList CreationLines(const QDateTime& created);
QString VersionLine(const QString& appVersion);
QString RevisionLine(const QString& mcuRevision);
QString SerialNumberLine(qint64 serialNumber);
// "MEM bbb.ooo = vvv".
QString MemLine(int bank, int offset, int value);
// "CRC32 = 0x" + the complement of `crc32` (the CRC-32 of every line before it) as eight
// upper-case hexadecimal digits.
QString CrcLine(quint32 crc32);
// "bbb.ooo", as addresses are shown to the user.
QString Address(int bank, int offset);
// The whole file, CR LF after every line, as the save writes it.
QByteArray Format(const Header& header, const Image& image);

// ---- Reading a file -------------------------------------------------------------------
enum class Verdict {
    Valid,
    CrcLineForm, // a CRC line that is not "CRC32 = 0x" + eight hexadecimal digits
    CrcMismatch, // the CRC line's value is not the one the lines before it give
    NoCrcLine,   // no complete CRC line (an empty, cut or CR-only file)
    MemAfterCrc, // a MEM line follows the CRC line
    Damaged,     // a bad, duplicate or foreign MEM line, a missing byte, a bad serial line,
                 // any line but a blank one after the CRC line
};

struct Contents {
    Verdict verdict = Verdict::NoCrcLine;
    QString detail;          // Damaged: what is wrong and on which line
    quint32 fileCrc = 0;     // CrcMismatch: the CRC line's value ...
    quint32 computedCrc = 0; // ... and the value the lines give, in the same form
    bool hasSerial = false;
    qint64 serialNumber = 0;
    Image image{};
};

// Reads a whole file. Lines end at LF; a CR anywhere is dropped; a last line without LF
// counts for the CRC but is not read. Every configuration address must appear exactly
// once on a well-formed MEM line; header and comment lines are free text.
Contents Parse(QByteArrayView text);

// "MEM bbb.ooo = vvv": three-digit fields, exact separators, no digit after the value.
bool ParseMemLine(QByteArrayView line, quint8& bank, quint8& offset, quint8& value);
// Three decimal digits below 256 not followed by a fourth digit.
bool ParseByte(QByteArrayView field, quint8& value);

} // namespace ConfigFile
