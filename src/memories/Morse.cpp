/*
 * Translates between text and the one-byte Morse codes, in both directions. One constant table is
 * the source: FillTables copies it for encoding and inverts it for decoding, and the validity
 * test, cleansing and decoding build on the two lookups. Before FillTables has run, only "~" and
 * "|" have a code.
 */
#include "memories/Morse.h"

namespace Morse {

namespace {

// Codes of the characters 32 to 95, in character order.
constexpr quint8 kCodes[64] = {
    128, 40, 0,  0,  0,  34, 0,  0,  45, 0,  104, 42, 115, 97, 106, 41, // space to /
    63,  62, 60, 56, 48, 32, 33, 35, 39, 47, 0,   0,  0,   49, 0,   76, // 0 to ?
    86,  6,  17, 21, 9,  2,  20, 11, 16, 4,  30,  13, 18,  7,  5,   15, // @ to O
    22,  27, 10, 8,  3,  12, 24, 14, 25, 29, 19,  0,  0,   0,  0,   26, // P to _
};

} // namespace

void FillTables() {
    s_rgbCharToMorse.clear();
    for (quint8 code : kCodes)
        s_rgbCharToMorse.append(code);
    QVector<QChar> toChar(120);
    for (int i = 0; i < 64; ++i) {
        const quint8 code = kCodes[i];
        // Entry 37 holds 2, so toChar[2] becomes character 69, "E". Zero entries are skipped, and
        // the word space (128) lies outside this table; GetChar returns a space for it anyway.
        if (code != 0 && code < 120 && i != 0)
            toChar[code] = QChar(32 + i);
    }
    s_rgcMorseToChar = toChar;
}

quint8 GetMorse(QChar c) {
    ushort u = c.unicode();
    if (u >= 'a' && u <= 'z')
        u -= 32;
    if (u == '~')
        return HalfSpace;
    if (u == '|')
        return IM;
    // The size test keeps the lookup within bounds while the table is still empty.
    if (u < 32 || u > 95 || s_rgbCharToMorse.size() != 64)
        return 0;
    return s_rgbCharToMorse.at(u - 32);
}

quint8 GetMorse(const QString& c) {
    return c.isEmpty() ? 0 : GetMorse(c.at(0));
}

QString GetChar(quint8 code) {
    if (code == HalfSpace)
        return QStringLiteral("~");
    if (code == IM)
        return QStringLiteral("|");
    // 120 to 127 are six-element patterns no character uses: a space, like every code
    // without a character.
    if (code >= s_rgcMorseToChar.size() || s_rgcMorseToChar.at(code).isNull())
        return QStringLiteral(" ");
    return QString(s_rgcMorseToChar.at(code));
}

// The bytes 21, 128, 2, 204 give "C E". A negative last gives an empty text.
QString MorseToCString(const QByteArray& codes, qint64 last) {
    QString text;
    for (qint64 i = 0; i <= last && i < codes.size(); ++i) {
        const auto b = static_cast<quint8>(codes.at(i));
        if (b == EndMarker || b == Erased)
            break;
        text += GetChar(b);
    }
    return text;
}

bool IsValidChar(QChar c) {
    return GetMorse(c) != 0;
}

bool IsValidChar(const QString& c) {
    return GetMorse(c) != 0;
}

QString CleanseText(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 32);
        // "Cq#1~" becomes "CQ1~".
        if (IsValidChar(c))
            out += c;
    }
    return out;
}

} // namespace Morse
