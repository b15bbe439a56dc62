// The radio's text memories as it leaves the factory: eight CW message memories in EEPROM
// pages 4 to 11 (Morse code bytes from offset 250 down, ended by 204) and the power-on
// banner in page 131, offsets 224 on (character codes ended by 0). They are read and
// written with the ordinary EEPROM commands (SimEeprom.cpp); this family adds no command.

#include "SimRadio.h"

namespace {

// The radio's one-byte Morse code: elements from bit 0 up (1 a dash), then a length bit.
quint8 morse(char c) {
    static const char* const patterns[] = {
        "A.-",    "B-...",  "C-.-.",  "D-..",   "E.",     "F..-.",  "G--.",   "H....",  "I..",
        "J.---",  "K-.-",   "L.-..",  "M--",    "N-.",    "O---",   "P.--.",  "Q--.-",  "R.-.",
        "S...",   "T-",     "U..-",   "V...-",  "W.--",   "X-..-",  "Y-.--",  "Z--..",  "0-----",
        "1.----", "2..---", "3...--", "4....-", "5.....", "6-....", "7--...", "8---..", "9----."};
    if (c == ' ')
        return 128;
    for (const char* p : patterns) {
        if (p[0] != c)
            continue;
        quint8 code = 0;
        int n = 0;
        for (const char* e = p + 1; *e; ++e, ++n)
            if (*e == '-')
                code |= quint8(1 << n);
        return quint8(code | (1 << n));
    }
    return 0;
}

void putMemory(SimRadio& r, int page, const QByteArray& text) {
    for (int k = 0; k < text.size(); ++k)
        r.eeprom[page][250 - k] = morse(text[k]);
    r.eeprom[page][250 - text.size()] = 204;
}

} // namespace

void installMemoryDefaults(SimRadio& radio) {
    const QByteArray memories[8] = {"CQ CQ CQ DE Z6SIM Z6SIM K", "TU 5NN", "QRZ", "", "", "", "", ""};
    for (int i = 0; i < 8; ++i)
        putMemory(radio, 4 + i, memories[i]);
    const QByteArray banner = "Z6 SIMULATOR";
    for (int i = 0; i < banner.size(); ++i)
        radio.eeprom[131][224 + i] = quint8(banner[i]);
    radio.eeprom[131][224 + banner.size()] = 0;
}
