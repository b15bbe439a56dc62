#pragma once
// ".Z6Config" text of the tests' own, its CRC line computed with the tests' CRC-32.

#include "common/Crc32.h"

#include <QList>

namespace ConfigText {

// The lines of a file followed by its CRC line: "CRC32 = 0x" and eight upper-case digits of
// the complemented CRC-32 of the lines without their line ends; CR LF after every line.
inline QByteArray withCrc(const QList<QByteArray>& lines) {
    QByteArray text, all;
    for (const QByteArray& l : lines) {
        text += l + "\r\n";
        all += l;
    }
    return text + "CRC32 = 0x" + QByteArray::number(~bitwiseCrc32(all), 16).rightJustified(8, '0').toUpper() +
           "\r\n";
}

} // namespace ConfigText
