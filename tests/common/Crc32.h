#pragma once
// A plain bitwise CRC-32 (the reflected 0xEDB88320 polynomial) of the tests' own, so that
// the configuration files the tests build are not checked with the program's table.

#include <QByteArray>

inline quint32 bitwiseCrc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}
