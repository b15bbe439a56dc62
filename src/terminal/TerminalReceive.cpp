// The receive path: the radio's replies to "TB;" (from the text-buffer revision on) or
// its raw terminal text (below it) become coloured characters in the receive pane. Each
// recognised echo character leaves the text awaiting echo, and once everything received
// is shown the next characters are sent.

#include "terminal/Terminal.h"
#include "terminal/TerminalMode.h"

#include <QStringList>

namespace Terminal {
namespace {

bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\r' || u == '\n' || u == '\t';
}

// The leading decimal digits of a text as a number; 0 when it starts with none.
int leadingNumber(const QString& s) {
    int v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

enum class Seen { Echo, Received };

// The matching rules for one received character against the text awaiting echo.
Seen matchRules(QChar r) {
    for (;;) {
        if (m_strInput.isEmpty())
            return Seen::Received;
        const QChar e = m_strInput.at(0);
        if (e.toUpper() == r.toUpper() || e.toLower() == r.toLower()) {
            m_strInput.remove(0, 1);
            m_cchConsecutiveUnmatched = 0;
            m_strUnmatchedRun.clear();
            return Seen::Echo;
        }
        const bool rWhite = isWhitespace(r), eWhite = isWhitespace(e);
        if (rWhite && eWhite) {
            m_strInput.remove(0, 1);
            m_cchConsecutiveUnmatched = 0;
            m_strUnmatchedRun.clear();
            return Seen::Echo;
        }
        if (rWhite)
            return Seen::Echo; // a received blank is echo whenever text awaits it
        if (eWhite) {
            m_strInput.remove(0, 1); // the expected blank was not echoed: skip it
            continue;
        }
        return Seen::Received;
    }
}

// A raw echo that never came would hold the pacing back for ever: after a run of
// received characters that all differ from the expected one, that one is dropped and
// the run is matched again against what follows it.
void noteUnmatched(QChar r) {
    if (m_strInput.isEmpty())
        return;
    ++m_cchConsecutiveUnmatched;
    m_strUnmatchedRun += r;
    while (m_cchConsecutiveUnmatched >= LostEchoRun && !m_strInput.isEmpty()) {
        m_strInput.remove(0, 1);
        const QString run = m_strUnmatchedRun;
        m_cchConsecutiveUnmatched = 0;
        m_strUnmatchedRun.clear();
        for (const QChar c : run)
            if (matchRules(c) == Seen::Received && !m_strInput.isEmpty()) {
                ++m_cchConsecutiveUnmatched;
                m_strUnmatchedRun += c;
            }
    }
}

// The status line tells of noise once until the next reply.
void reportNoise() {
    if (m_fNoiseReported)
        return;
    m_fNoiseReported = true;
    if (Host* h = host())
        h->setStatus(QStringLiteral("Line noise from the radio dropped"));
}

// Text past the longest reply with no ";" in sight: it is dropped up to the next ";",
// where the next reply may begin.
void startDroppingNoise() {
    m_TBdata.clear();
    m_fDroppingNoise = true;
    reportNoise();
}

// Takes one read of text-buffer replies; true when any reply gave text to show.
bool receiveTextBuffer(const QString& text) {
    m_cchReceiveWork += quint64(text.size());
    qsizetype from = 0;
    if (m_fDroppingNoise) {
        const qsizetype end = text.indexOf(QLatin1Char(';'));
        if (end < 0)
            return false;
        m_fDroppingNoise = false;
        from = end + 1;
    }
    const QStringView rest = QStringView(text).mid(from);
    // What waits holds no ";" once parsed, and no more than the longest reply: a read
    // without a ";" only adds to it.
    bool complete = rest.contains(QLatin1Char(';'));
    if (!complete) {
        m_cchReceiveWork += quint64(m_TBdata.size());
        complete = m_TBdata.contains(QLatin1Char(';'));
    }
    if (!complete) {
        if (m_TBdata.size() + rest.size() > MaxReplyLength)
            startDroppingNoise();
        else
            m_TBdata += rest;
        return false;
    }
    m_TBdata += rest;
    const bool shown = processTBdata();
    if (m_TBdata.size() > MaxReplyLength)
        startDroppingNoise();
    return shown;
}

} // namespace

bool processTBdata() {
    m_cchReceiveWork += quint64(m_TBdata.size());
    const QStringList fields = m_TBdata.split(QLatin1Char(';'));
    // The part after the last ";" is an unfinished reply (empty when the text ended
    // with ";"): it waits for the rest.
    m_TBdata = fields.last();
    bool shown = false;
    for (int i = 0; i + 1 < fields.size(); ++i) {
        const QString& f = fields.at(i);
        if (f.size() > MaxReplyLength) {
            reportNoise();
            continue;
        }
        if (f.size() < 2 || f.left(2).compare(QLatin1String("TB"), Qt::CaseInsensitive) != 0)
            continue;
        m_fNoiseReported = false;
        const int queued = leadingNumber(f.mid(2, 1));
        const int length = leadingNumber(f.mid(3, 2));
        QString out;
        if (queued == 0) {
            out = f.mid(5, length) + m_strInput.toUpper();
        } else {
            const int released = static_cast<int>(m_strInput.size()) - queued;
            if (released > 0)
                out = m_strInput.left(released).toUpper();
        }
        if (out.isEmpty())
            continue;
        m_strOutput = out;
        MatchText(false);
        shown = true;
    }
    return shown;
}

void MatchText(bool rawEcho) {
    QString run;
    Rgb runColour = m_charFormatNormal;
    for (const QChar r : std::as_const(m_strOutput)) {
        const bool echo = matchRules(r) == Seen::Echo;
        if (!echo && rawEcho)
            noteUnmatched(r);
        const Rgb colour = echo ? m_charFormatEcho : m_charFormatNormal;
        if (!run.isEmpty() && colour != runColour) {
            AppendToOutput(run, runColour);
            run.clear();
        }
        runColour = colour;
        run += r;
    }
    m_strOutput.clear();
    if (!run.isEmpty())
        AppendToOutput(run, runColour);
}

void Match() {
    MatchText(true);
    if (m_fTransmitAllowed)
        PostSend();
}

void Receive(const QByteArray& bytes, qint64 mcuRevision) {
    if (TerminalMode::PollsTextBuffer(mcuRevision)) {
        if (receiveTextBuffer(QString::fromLatin1(bytes)) && m_fTransmitAllowed)
            PostSend();
        return;
    }
    m_strOutput = QString::fromLatin1(bytes);
    if (!m_strOutput.isEmpty())
        Match();
}

} // namespace Terminal
