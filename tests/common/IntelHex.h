#pragma once
// The tests' own Intel HEX writer: files are built from the bytes the radio must end up
// holding, never with the program's reader or checksum.

#include <QByteArray>
#include <QMap>
#include <QRandomGenerator>

namespace Hex {
// One record with its checksum and a CR LF line end; `lower` writes lower-case digits.
inline QByteArray record(quint8 type, quint16 address, const QByteArray& data, bool lower = false) {
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    int sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    bytes.append(char((256 - sum % 256) % 256));
    QByteArray text = ":" + bytes.toHex();
    return (lower ? text : text.toUpper()) + "\r\n";
}
inline QByteArray eof() {
    return record(1, 0, QByteArray());
}
inline QByteArray linear(quint16 upper) {
    return record(4, 0, QByteArray(1, char(upper >> 8)) + char(upper & 0xFF));
}
// Data records of `size` bytes for a map of address -> bytes, led by a type 04 record and
// with one more wherever the upper address changes.
inline QByteArray data(const QMap<quint32, QByteArray>& image, int size = 16) {
    QByteArray text;
    int upper = -1;
    for (auto it = image.cbegin(); it != image.cend(); ++it) {
        for (int off = 0; off < it.value().size(); off += size) {
            const quint32 a = it.key() + quint32(off);
            if (int(a >> 16) != upper) {
                upper = int(a >> 16);
                text += linear(quint16(upper));
            }
            text += record(0, quint16(a & 0xFFFF), it.value().mid(off, size));
        }
    }
    return text;
}
inline QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}
} // namespace Hex
