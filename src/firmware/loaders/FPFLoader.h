#pragma once
// The FPF load: "LDF2;" erases the FPF flash, the file's data records follow as
// text-framed blocks of at most 16 bytes (the exchange of DSPLoader), the record at
// 0xFF00 carries the image checksum and goes last, and the radio's FPF revision is then
// compared with the file's. No state of its own: the HEX reader's is used.

#include <QtGlobal>

namespace FPFLoader {

bool Load();
bool LoadFile2();
bool SendBlockCheckResponse(const quint8* data, quint16 count, quint16 flag, quint16 blockPosition);

} // namespace FPFLoader
