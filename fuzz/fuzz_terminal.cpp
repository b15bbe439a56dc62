// The terminal's text-buffer replies and its character rules. The first byte chooses how
// the rest is split into reads. Properties: however the reads split the text, the text
// shown is that of the complete replies it holds (a reply longer than the longest the
// radio sends counts as noise); no more than the longest reply waits for its ";"; the
// path looks at each character a bounded number of times (a counter, not a clock); the
// raw echo path never grows the text awaiting echo; and each data mode's character rules
// leave only characters that mode may send, a ";" never among them.

#include "FuzzSupport.h"

#include "terminal/Terminal.h"

namespace {

struct Host : Terminal::Host {
    QString shown;
    qint64 mode = Terminal::CW;
    qint64 dataMode() const override { return mode; }
    QString memoryText(qint64, int) const override { return {}; }
    int inputCaret() const override { return 0; }
    int inputLength() const override { return 0; }
    QString inputMid(int, int) const override { return {}; }
    void protectInput(int, int) override {}
    void appendInput(const QString&) override {}
    void appendOutput(const QString& text, Terminal::Rgb) override { shown += text; }
    void setStatus(const QString&) override {}
    void setTransmitCaption(const QString&) override {}
    void pauseTimers() override {}
    void resumeTimers() override {}
    bool canWrite() const override { return false; }
    bool writeCommand(const QByteArray&) override { return false; }
};

int leadingDigits(const QString& s) {
    int v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// What the complete replies of `text` show with nothing awaiting echo, parsed in one go.
QString expected(const QString& text) {
    QStringList fields = text.split(QLatin1Char(';'));
    fields.removeLast(); // unfinished
    QString out;
    for (const QString& f : fields) {
        if (f.size() > Terminal::MaxReplyLength || f.size() < 2 ||
            f.left(2).compare(QLatin1String("TB"), Qt::CaseInsensitive) != 0)
            continue;
        if (leadingDigits(f.mid(2, 1)) == 0)
            out += f.mid(5, leadingDigits(f.mid(3, 2)));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1)
        return 0;
    const int readSize = 1 + bytes[0] % 64;
    const QByteArray data(reinterpret_cast<const char*>(bytes + 1), qsizetype(size - 1));

    Host host;
    Terminal::ResetState();
    Terminal::InitializeTerminal();
    Terminal::setHost(&host);
    quint64 reads = 0;
    for (qsizetype i = 0; i < data.size(); i += readSize, ++reads) {
        Terminal::Receive(data.mid(i, readSize), 389);
        FUZZ_CHECK(Terminal::m_TBdata.size() <= Terminal::MaxReplyLength);
    }
    FUZZ_CHECK(host.shown == expected(QString::fromLatin1(data)));
    FUZZ_CHECK(Terminal::m_cchReceiveWork <=
               3 * quint64(data.size()) + quint64(Terminal::MaxReplyLength + 1) * reads);

    // The raw echo, against text awaiting echo taken from the input.
    Terminal::ResetState();
    Terminal::InitializeTerminal();
    host.shown.clear();
    const QString awaiting = QString::fromLatin1(data.left(bytes[0] % 16));
    Terminal::m_strInput = awaiting;
    for (qsizetype i = 0; i < data.size(); i += readSize) {
        const qsizetype before = Terminal::m_strInput.size();
        Terminal::Receive(data.mid(i, readSize), 388);
        FUZZ_CHECK(Terminal::m_strInput.size() <= before);
        FUZZ_CHECK(Terminal::m_strOutput.isEmpty());
    }

    // The character rules of each mode.
    const QString text = QString::fromLatin1(data);
    for (const qint64 mode : {qint64(Terminal::CW), qint64(Terminal::RTTY), qint64(Terminal::PSK)}) {
        const quint8 bit = mode == Terminal::CW ? 1 : mode == Terminal::RTTY ? 2 : 4;
        const QString sent = Terminal::SubstituteCharacters(text, mode);
        FUZZ_CHECK(sent.size() <= 2 * text.size());
        for (const QChar c : sent) {
            FUZZ_CHECK(c.unicode() <= 127 && c.unicode() != 4 && c != QLatin1Char(';'));
            FUZZ_CHECK((Terminal::m_abPermittedChars[c.unicode()] & bit) || c == QLatin1Char(',') ||
                       c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'));
        }
        // Once is enough: what a mode may send it may send again (RTTY alone turns a line end
        // into two characters, the second of which it sends as it stands).
        FUZZ_CHECK(Terminal::SubstituteCharacters(sent, mode) == sent || mode == Terminal::RTTY);
    }
    const QString prosigns = Terminal::ReplaceProsigns(text);
    for (const QChar c : prosigns)
        FUZZ_CHECK(!QStringLiteral("_+%=(*!").contains(c));
    const QString expanded = Terminal::ReplaceBracketMacros(text);
    FUZZ_CHECK(Terminal::m_fTxOff == text.contains(QLatin1String("[TXOFF]"), Qt::CaseInsensitive));
    FUZZ_CHECK(expanded.size() <= text.size());
    Terminal::setHost(nullptr);
    Terminal::ResetState();
    return 0;
}
