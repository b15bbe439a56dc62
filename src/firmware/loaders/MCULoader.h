#pragma once
// The MCU (main processor) loader and the Intel HEX reader all loaders share.
//
// Reader (IntelHex.cpp): reads one record after another from the open firmware file into
// the module state below; Verify checks a whole file; ValidateIntelHex checks a file of
// the firmware folder and reports the result. Handshake (MCUBoot.cpp): brings the MCU
// boot loader into load mode. Block writer (MCUBlockWriter.cpp): one 68-byte block, its
// acknowledgement and the resynchronisation of the byte stream. Transfer (MCULoader.cpp):
// the whole MCU load and the check of the revision the radio reports afterwards.
// Everything runs on the UI thread on the held operation's line; one file is read at a time.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

namespace MCULoader {

// ---- Reader state ---------------------------------------------------------------------
// The open firmware file, read whole when it is opened (firmware files are small).
struct HexStream {
    QByteArray data;
    qsizetype pos = 0;
    bool open = false;
    bool atEnd() const { return pos >= data.size(); }
    void close() {
        data.clear();
        pos = 0;
        open = false;
    }
};
inline HexStream bs;
inline bool m_fIsReadOK = false;
inline bool m_fIsEndOfFile = false;
inline quint8 m_bcb = 0;                   // byte count of the last record
inline quint32 m_dwAddress = 0;            // load address of the last data record (base + address)
inline quint32 m_dwOffset = 0;             // extended base address of the current file
inline std::array<quint8, 256> m_abData{}; // data bytes, then the checksum at index m_bcb
inline quint16 m_wCheckSum = 0;
inline int m_nLineEnds = 0;   // line ends read so far in the open file
inline int m_nRecordLine = 0; // the line (from 1) on which the last record started

// ---- Handshake state ------------------------------------------------------------------
inline QByteArray tcResponse;     // the reply of the latest handshake step
inline QString strLoadFileSuffix; // the boot loader's image variant, "A" or "B"

// ---- Retry counters -------------------------------------------------------------------
inline quint32 m_dwCurrentBlockRetries = 0;
inline quint32 m_dwHighestBlockRetries = 0;
inline quint32 m_dwTotalBlockRetries = 0;

// ---- Reader ---------------------------------------------------------------------------
// Opens `path` as bs and starts a reading (flags set, extended base 0). False when the
// file cannot be read.
bool OpenHex(const QString& path);
// The same on a file already in memory.
void OpenHexData(const QByteArray& data);
void CloseHex();
// The next data record or the end-of-file record (told apart by m_fIsEndOfFile); false
// for a faulty record (reported) or after an earlier failure. A record whose byte count
// does not fit its type (an extended address without its two bytes, an end record with
// data) is faulty: its line is named in the status log.
bool ReadNext();
QString ReadChar();
quint8 ReadByte();
quint16 ReadWord();
quint8 NibbleToBin(const QString& c);
// True only when every record of the file is good and its end-of-file record was read.
bool Verify(const QString& path);
// The byte count a record of `type` must carry; -1 for any count (data), -2 for an
// unknown type.
int RecordLengthFor(int type);
// Verify on Globals::m_FolderPath + name with its status and activity-log lines.
bool ValidateIntelHex(const QString& name);

// How a loader will use a file, checked as a whole before the radio is touched.
enum class Shape {
    Mcu, // the loaded range holds 16-byte records in complete blocks of four in a row,
         // and the image checksum does not come out zero
    Fpf, // no record above 16 data bytes before the checksum record; that record whole
};
enum class ShapeResult { Fits, Misfit, ZeroChecksum };
// Reads the file the way its load will; `reason` words a misfit for the status log.
ShapeResult CheckShape(const QString& path, Shape shape, QString& reason);
// ValidateIntelHex, then CheckShape; a misfit is reported like a failed check, after a
// status line with its reason. ZeroChecksum is left to the caller's own message.
ShapeResult ValidateForLoad(const QString& name, Shape shape);

// ---- Handshake ------------------------------------------------------------------------
// `haveB`: a "b" file takes part in this load. A boot loader that asks for the "b" image
// without one is not asked to open the load.
bool EnterDownloadMode(bool haveB = true);

// ---- Block writer ---------------------------------------------------------------------
constexpr int BlockLength = 68;
constexpr quint8 FillByte = 0xAA;
// Writes the block as one write and waits for its one-byte acknowledgement; resynchronises
// and writes it again, five attempts in all.
bool WriteBlockToRadio(const QByteArray& block, quint32 blockPosition, char acknowledgement);
quint8 ComputeBlockChecksum(const quint8* data, int count);
quint8 ComputeBlockChecksum(const QByteArray& data, int count);
bool SynchronizeToBlockBoundary(quint32 count, quint32& sent, QByteArray& lastByte);
// Writes up to count fill bytes, one raw byte per write, each followed by a wait for any
// byte from the radio. True when one came back.
bool SynchronizeCommon(quint8 fill, quint32 count, quint32& sent, QByteArray& lastByte);
// The 100 ms pause before a resynchronisation.
void SettleBeforeResync();
// SynchronizeCommon after its 100 ms pause: the flush and the fill bytes.
bool SynchronizeFill(quint8 fill, quint32 count, quint32& sent, QByteArray& lastByte);

// ---- Transfer -------------------------------------------------------------------------
constexpr quint32 FirstAddress = 0x800;
constexpr quint32 EndAddress = 0x1FD80;
constexpr int ProgressMaximum = int(EndAddress / 256); // 509
bool Load();
bool Load2(const QString& name);

} // namespace MCULoader
