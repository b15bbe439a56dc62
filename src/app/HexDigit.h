#pragma once
// One hexadecimal digit, either case, as the radio's replies, the firmware files, the
// configuration files and RTF escapes all write them.

// The digit's value, or -1 for any other character (a QChar's unicode() or a char).
constexpr int HexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
