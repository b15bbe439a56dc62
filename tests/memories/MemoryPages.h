#pragma once
// The CW memory pages as the simulated radio's EEPROM holds them: each memory's Morse
// codes run down from offset 250 of its page and end with 204 (or an erased 255).

#include "PtyRadio.h"

#include <QByteArray>
#include <QMap>

namespace MemoryPages {

// Morse codes as the radio stores them, for the letters the tests use.
inline QByteArray CodesOf(const QByteArray& text) {
    static const QMap<char, quint8> table{{'A', 6},  {'B', 17}, {'C', 21}, {'D', 9}, {'E', 2},
                                          {'K', 13}, {'Q', 27}, {'R', 10}, {'T', 3}, {' ', 128},
                                          {'5', 32}, {'X', 25}, {'S', 8}};
    QByteArray out;
    for (char c : text)
        out.append(char(table.value(c)));
    return out;
}

inline void PutText(SimRadio& r, int page, const QByteArray& text) {
    const QByteArray codes = CodesOf(text);
    for (int k = 0; k < codes.size(); ++k)
        r.eeprom[page][250 - k] = quint8(codes[k]);
    r.eeprom[page][250 - codes.size()] = 204;
}

// The text page `page` holds, decoded from the radio's side ('?' for a code not above).
inline QByteArray TextIn(PtyRadio& radio, int page) {
    return radio.withRadio([&](SimRadio& r) {
        static const QByteArray letters = "ABCDEKQRT 5XS";
        const QByteArray codes = CodesOf(letters);
        QByteArray out;
        for (int k = 0; k <= 250; ++k) {
            const quint8 b = r.eeprom[page][250 - k];
            if (b == 204 || b == 255)
                break;
            const int at = codes.indexOf(char(b));
            out.append(at < 0 ? '?' : letters[at]);
        }
        return out;
    });
}

} // namespace MemoryPages
