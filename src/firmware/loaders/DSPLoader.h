#pragma once
// The DSP load through the radio's running MCU, and the text-framed block exchange the
// DSP and FPF loads share: an ASCII header ("LDD2" + count + sum + ";") followed by the
// raw data bytes, acknowledged by the radio with one "A", resynchronised with ";" fill
// bytes when the acknowledgement does not come.
//
// A load sends the DSP boot file, erases the program memory (with the data-table memory
// when the table goes too), sends the program file and the data table, ends with an
// empty block after which the MCU restarts, and compares the DSP's new revision with
// the file's. Files whose names end in "hex" go as one block per Intel HEX data record,
// others as raw bytes in chunks of up to 96.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace DSPLoader {

inline QString m_LoadCommand;          // "LDD2;", "LDA2;", "LDD;" or "LDA;"
inline qint64 m_dwProgressPosBase = 0; // progress units of the finished steps
inline qint64 m_dwcbAllFiles = 0;      // estimated units of the whole load

bool Load2();
bool PrepareHex(const QString& fileName, const QString& processorName);
bool LoadHexFile2(const QString& fileName);
bool LoadFile2(const QString& fileName);
bool EraseProgramMemory2(bool withTable, quint32 blockPosition);

// The exchange of one block under the prefix m_LoadCommand less its ";".
bool SendBlockCheckResponse(const quint8* data, int count, qint64 blockPosition);
quint8 AccumulateSum(const quint8* data, quint32 count);
bool SynchronizeToSemicolon(quint32 count, quint32& sent, QByteArray& lastByte);

// The exchange itself, for both loaders: `prefix` ("LDD2", "LDF2"), the count field
// (count, or count OR flag for the FPF), the data; `attempts` counts the attempts made
// (0 for the first). With flushFirst the received data is dropped before the first write.
bool SendFramedBlock(const QString& prefix, const quint8* data, int count, quint16 countField,
                     qint64 blockPosition, bool flushFirst, quint32& attempts);

} // namespace DSPLoader
