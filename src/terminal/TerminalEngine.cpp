// The terminal's state and its paced transmission: text goes to the radio in "KY"
// commands of at most six characters, and only while fewer than three sent characters
// still wait for their echo; transmission is switched on and off with its
// end-of-transmission command; idle RTTY and PSK are filled and then stopped.

#include "terminal/LatePollReply.h"
#include "terminal/Terminal.h"

#include <chrono>

namespace Terminal {
namespace {
Host* g_host = nullptr;
} // namespace

Host* host() {
    return g_host;
}

void setHost(Host* h) {
    g_host = h;
}

quint32 NowMs() {
    if (ClockMs)
        return ClockMs();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return static_cast<quint32>(static_cast<quint64>(us / 1000));
}

void ResetState() {
    m_charFormatNormal = m_charFormatEcho = m_charFormatProtected = 0xff000000;
    m_abPermittedChars.fill(0);
    m_strInput.clear();
    m_strOutput.clear();
    m_TBdata.clear();
    m_fDroppingNoise = m_fNoiseReported = false;
    m_cchReceiveWork = 0;
    m_cpInputUnsent = 0;
    m_fCommunicating = m_fTransmitAllowed = m_fTxOff = m_fTxOn = false;
    m_fCharsSentAfterEot = m_fDiagnosticSpew = m_fSendPending = false;
    m_dwIdleTimeout = 0;
    m_dwTicksLastActivity = m_dwTicksNonEmptyKyBuffer = 0;
    m_termStyle.clear();
    m_termFont.clear();
    m_cchConsecutiveUnmatched = 0;
    m_strUnmatchedRun.clear();
    LatePollReply::Clear();
}

// ---- State and output pane ------------------------------------------------------

void InitializeTerminal() {
    m_charFormatNormal = ColourNormal;
    m_charFormatEcho = ColourEcho;
    m_charFormatProtected = ColourProtected;
    m_fCharsSentAfterEot = false;
    m_fDiagnosticSpew = false;
    m_fTransmitAllowed = false;
    m_fSendPending = false;
    m_cchConsecutiveUnmatched = 0;
    m_strUnmatchedRun.clear();
    InitializePermittedCharacters();
}

qint64 GetCurrentMode() {
    return g_host ? g_host->dataMode() : qint64(CW);
}

void ToggleDiagnosticOutput() {
    m_fDiagnosticSpew = !m_fDiagnosticSpew;
    AppendToOutput(m_fDiagnosticSpew ? QStringLiteral("KY debug display ON\n")
                                     : QStringLiteral("KY debug display OFF\n"),
                   ColourDiagnostic);
}

void AppendToOutput(const QString& text, Rgb colour) {
    if (g_host)
        g_host->appendOutput(text, colour);
}

// ---- Transmit pacing ------------------------------------------------------------

void AppendMessageMemory(int index) {
    const QString text = ReplaceBracketMacros(GetMemoryText(index));
    if (g_host)
        g_host->appendInput(text);
    if (m_fTxOn) {
        m_fTxOn = false;
        SetXmitAllowed(true);
    }
    WakeupTransmit();
}

void WakeupTransmit() {
    if (m_fTransmitAllowed)
        PostSend();
    else if (g_host)
        g_host->setStatus(QStringLiteral("Press CTRL+T to toggle transmit"));
}

void PostSend() {
    if (!g_host)
        return;
    const bool allowed = m_fTransmitAllowed;
    g_host->pauseTimers();
    m_fSendPending = false;
    if (allowed && m_strInput.size() < EchoThreshold) {
        const int count = ChunkLimit - static_cast<int>(m_strInput.size());
        // Characters are taken only when they can go out now; a busy line leaves them
        // in the pane for the idle timer's next try.
        const bool wouldTake = g_host->inputCaret() > m_cpInputUnsent;
        if (wouldTake && !g_host->canWrite()) {
            m_fSendPending = true;
        } else {
            const QString text = SubstituteCharacters(ConsumeChars(count));
            if (!text.isEmpty()) {
                SendText(text);
            } else if (GetCurrentMode() != CW) {
                g_host->setStatus(QStringLiteral("Ready"));
                CheckTxIdle();
            }
        }
    }
    if (g_host)
        g_host->resumeTimers();
}

QString ConsumeChars(int count) {
    if (!g_host)
        return QString();
    const int length = g_host->inputLength();
    m_cpInputUnsent = qBound(0, m_cpInputUnsent, length);
    const int caret = qBound(0, g_host->inputCaret(), length);
    int n = qMin(count, caret - m_cpInputUnsent);
    if (n <= 0)
        return QString();
    QString taken = g_host->inputMid(m_cpInputUnsent, n);
    // A surrogate pair is one character: taken whole, so that neither the chunk nor the
    // sent prefix ends inside it.
    if (!taken.isEmpty() && taken.back().isHighSurrogate() && m_cpInputUnsent + n < length) {
        ++n;
        taken = g_host->inputMid(m_cpInputUnsent, n);
    }
    g_host->protectInput(m_cpInputUnsent, n);
    m_cpInputUnsent += n;
    return taken;
}

bool SendText(const QString& text) {
    if (text != FillerText) {
        m_strInput += GetCurrentMode() == CW ? ReplaceProsigns(text) : text;
        m_dwTicksLastActivity = NowMs();
    }
    const bool written = SendKyCommand(QByteArrayLiteral("KY ") + text.toLatin1() + ';');
    m_fCharsSentAfterEot = true;
    return written;
}

bool SendKyCommand(const QByteArray& command) {
    if (m_fDiagnosticSpew)
        AppendToOutput(QString::fromLatin1(command), ColourDiagnostic);
    if (!g_host)
        return false;
    // The host shows the command in the status label with verbose logging, and writes
    // it only in the radio's main firmware.
    return g_host->writeCommand(command);
}

void SetXmitAllowed(bool on) {
    m_fTransmitAllowed = on && m_fCommunicating;
    if (m_fTransmitAllowed) {
        // Switching on is activity: an old last activity would stop it again at once.
        ExtendActivityTimeout();
        if (g_host)
            g_host->setTransmitCaption(QStringLiteral("Stop"));
        PostSend();
    } else if (g_host) {
        g_host->setTransmitCaption(QStringLiteral("Transmit"));
    }
}

void StartTransmitting() {
    SetXmitAllowed(true);
}

void StopTransmitting() {
    m_fTxOff = false;
    if (!m_fTransmitAllowed)
        return;
    DropCarrier();
    SetXmitAllowed(false);
    m_strInput.clear();
    m_cchConsecutiveUnmatched = 0;
    m_strUnmatchedRun.clear();
    m_fSendPending = false;
}

void ToggleXmitAllowed() {
    if (m_fTransmitAllowed)
        StopTransmitting();
    else
        StartTransmitting();
}

void DropCarrier() {
    const qint64 mode = GetCurrentMode();
    if ((mode == RTTY || mode == PSK) && m_fCharsSentAfterEot && m_fTransmitAllowed) {
        SendKyCommand(EndOfTransmission);
        m_fCharsSentAfterEot = false;
    }
}

void CheckTxIdle() {
    if (!m_strInput.isEmpty()) {
        ExtendActivityTimeout();
        m_dwTicksNonEmptyKyBuffer = m_dwTicksLastActivity;
        return;
    }
    const quint32 idle = ElapsedTicks(m_dwTicksLastActivity);
    if (m_fTxOff || idle >= m_dwIdleTimeout) {
        StopTransmitting();
        return;
    }
    if (m_dwTicksNonEmptyKyBuffer == 0)
        m_dwTicksNonEmptyKyBuffer = NowMs();
    const quint32 gap = ElapsedTicks(m_dwTicksNonEmptyKyBuffer);
    if (m_fTransmitAllowed && gap > FillerIntervalMs) {
        m_dwTicksNonEmptyKyBuffer = NowMs();
        ExtendDiddle();
    }
}

void ExtendActivityTimeout() {
    m_dwTicksLastActivity = NowMs();
}

quint32 ElapsedTicks(quint32 value) {
    return NowMs() - value; // unsigned: modulo 2^32 across the clock's wrap
}

void ExtendDiddle() {
    const qint64 mode = GetCurrentMode();
    if (mode == RTTY || mode == PSK)
        SendText(FillerText);
}

void TerminalTimerTick() {
    if (m_fSendPending && m_fTransmitAllowed) {
        PostSend();
        return;
    }
    if (m_fTransmitAllowed && m_strInput.isEmpty() && GetCurrentMode() != CW)
        CheckTxIdle();
}

} // namespace Terminal
