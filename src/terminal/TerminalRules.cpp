// The per-mode character rules: which characters each data mode may send and how line
// ends and the semicolon are replaced, the CW prosigns as the radio echoes them, and
// the message memories with their bracket macros.

#include "terminal/Terminal.h"

namespace Terminal {

// Fills the table that SubstituteCharacters reads, one value for each code from 0 to 127. Bit 1
// permits a character in CW, bit 2 in RTTY and bit 4 in the remaining modes; 0x10 marks the line
// end and 0x20 the semicolon, which are replaced instead of sent. The order counts: the loop gives
// codes 1 to 31 the value 4, and the calls after it overwrite 7, 10 and 13.
void InitializePermittedCharacters() {
    auto set = [](quint8 value, std::initializer_list<int> codes) {
        for (int c : codes)
            m_abPermittedChars[static_cast<size_t>(c)] = value;
    };
    m_abPermittedChars[0] = 0;
    for (int c = 1; c <= 31; ++c)
        m_abPermittedChars[static_cast<size_t>(c)] = 4;
    set(6, {7, 10});
    set(0x10, {13});
    set(4, {34, 60, 62, 91, 92, 93, 94, 96, 123, 124, 125, 126});
    set(5, {37, 42, 64, 95});
    set(6, {35, 36, 38, 39, 41, 58});
    set(7, {32, 33, 40, 43, 44, 45, 46, 47, 61, 63, 127});
    for (int c = '0'; c <= '9'; ++c)
        m_abPermittedChars[static_cast<size_t>(c)] = 7;
    for (int c = 'A'; c <= 'Z'; ++c)
        m_abPermittedChars[static_cast<size_t>(c)] = 7;
    for (int c = 'a'; c <= 'z'; ++c)
        m_abPermittedChars[static_cast<size_t>(c)] = 7;
    set(0x20, {59});
}

QString SubstituteCharacters(const QString& text) {
    return SubstituteCharacters(text, GetCurrentMode());
}

QString SubstituteCharacters(const QString& text, qint64 mode) {
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // A character above 127 is not judged by its low bits: the radio would send
        // whatever those bits name. Code 4 ends a transmission, so no text carries it.
        if (code > 127 || code == 4)
            continue;
        // One value can permit several modes: '%' holds 5 (1 + 4), so CW and the last branch keep
        // it while RTTY drops it.
        const quint8 v = m_abPermittedChars[code & 0x7f];
        // Tested before the mode, so "A;B" becomes "A,B" whatever the mode is.
        if (v == 0x20) {
            out += QLatin1Char(',');
            continue;
        }
        // Code 13 has no mode bit and so reaches the 0x10 test: it leaves as a blank in CW, as CR
        // LF in RTTY and as LF otherwise.
        if (mode == CW) {
            if (v & 1)
                out += c;
            else if (v & 0x10)
                out += QLatin1Char(' ');
        } else if (mode == RTTY) {
            if (v & 2)
                out += c;
            else if (v & 0x10)
                out += QStringLiteral("\r\n");
        } else {
            if (v & 4)
                out += c;
            else if (v & 0x10)
                out += QLatin1Char('\n');
        }
    }
    return out;
}

QString ReplaceProsigns(const QString& text) {
    QString out;
    // No replacement is longer than two letters, so twice the length suffices: "K+_" becomes
    // "KARAA".
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '_':
            out += QStringLiteral("AA");
            break;
        case '+':
            out += QStringLiteral("AR");
            break;
        case '%':
            out += QStringLiteral("AS");
            break;
        case '=':
            out += QStringLiteral("BT");
            break;
        case '(':
            out += QStringLiteral("KN");
            break;
        case '*':
            out += QStringLiteral("SK");
            break;
        case '!':
            out += QStringLiteral("VE");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString GetMemoryText(int index) {
    Host* h = host();
    // Without a host, or outside memories 0 to 15, the text is empty.
    if (!h || index < 0 || index > 15)
        return QString();
    return h->memoryText(h->dataMode(), index);
}

// Takes only the first occurrence of each macro, in any letter case: "CQ[crlf]K[TXOFF]" gives
// "CQ\rK" with m_fTxOff set. The flags are raised here but not cleared when a text lacks the
// macro.
QString ReplaceBracketMacros(const QString& source) {
    QString text = source;
    auto takeFirst = [&text](const QString& macro, const QString& by) {
        const int at = text.indexOf(macro, 0, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        text.replace(at, macro.size(), by);
        return true;
    };
    if (takeFirst(QStringLiteral("[TXOFF]"), QString()))
        m_fTxOff = true;
    if (takeFirst(QStringLiteral("[TXON]"), QString()))
        m_fTxOn = true;
    takeFirst(QStringLiteral("[CRLF]"), QStringLiteral("\r"));
    takeFirst(QStringLiteral("[NL]"), QStringLiteral("\r"));
    return text;
}

} // namespace Terminal
