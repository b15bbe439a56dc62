#pragma once
// Configuration images of the tests' own: the 1018 configuration bytes of the simulated
// radio's four EEPROM pages and a seeded random fill of them (ConfigText.h: the file text).

#include "common/ConfigText.h"

#include "PtyRadio.h"

#include <QRandomGenerator>

#include <array>

namespace ConfigImage {

using ConfigText::withCrc;

using Pages = std::array<std::array<quint8, 256>, 4>;
// The last configuration byte of each page (the rest of the page is not saved).
constexpr int LastOffset[4] = {251, 255, 255, 253};

// The configuration bytes the simulated radio holds now.
inline Pages configOf(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) {
        Pages p{};
        for (int b = 0; b < 4; ++b)
            for (int o = 0; o <= LastOffset[b]; ++o)
                p[b][o] = r.eeprom[b][o];
        return p;
    });
}

// Fills the first `pages` EEPROM pages (all of them for -1) with bytes of the seed: the same
// seed gives the same bytes, page 0 first.
inline void fillPages(SimRadio& r, quint32 seed, int pages = -1) {
    QRandomGenerator g(seed);
    const int n = pages < 0 ? int(std::size(r.eeprom)) : pages;
    for (int b = 0; b < n; ++b)
        for (auto& cell : r.eeprom[b])
            cell = quint8(g.bounded(256));
}

} // namespace ConfigImage
