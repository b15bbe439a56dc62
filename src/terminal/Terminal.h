#pragma once
// The data-mode terminal's engine: its state (one set per process; there is one main
// window and one radio link), the character rules of each data mode, the paced
// transmission of text in "KY" commands, and the receive path that shows the radio's
// echo and decoded text and releases the next characters. Everything runs on the UI
// thread. The engine reaches the Terminal tab and the radio only through a `Host` (the
// main window implements it; tests install their own), so it builds without widgets.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace Terminal {
// A colour as 0xAARRGGBB (the core has no colour type of its own).
using Rgb = quint32;

enum DataMode : qint64 { CW = 0, RTTY = 1, PSK = 2 };

// What the engine needs of the Terminal tab and of the radio line.
class Host {
public:
    virtual ~Host() = default;
    virtual qint64 dataMode() const = 0;
    // Memory `index` (0 to 15) of data mode `mode`: its text to send.
    virtual QString memoryText(qint64 mode, int index) const = 0;

    // The transmit pane. The caret is the start of the selection.
    virtual int inputCaret() const = 0;
    virtual int inputLength() const = 0;
    virtual QString inputMid(int position, int count) const = 0;
    // Shows [position, position + count) in the protected colour, then puts the caret at
    // the end of the text with nothing selected and the normal typing colour.
    virtual void protectInput(int position, int count) = 0;
    // Appends text at the end in the normal colour and scrolls to it.
    virtual void appendInput(const QString& text) = 0;

    // The receive pane: appends text in a colour (scrolling when Autoscroll is on).
    virtual void appendOutput(const QString& text, Rgb colour) = 0;
    virtual void setStatus(const QString& text) = 0;
    virtual void setTransmitCaption(const QString& caption) = 0;
    // The idle timer and the text-buffer poll are held while a pacing step runs.
    virtual void pauseTimers() = 0;
    virtual void resumeTimers() = 0;

    // The line can take a command now (no other exchange holds it).
    virtual bool canWrite() const = 0;
    // Writes one command to the radio; false when it could not be written now (another
    // exchange holds the line, the radio is not in its main firmware).
    virtual bool writeCommand(const QByteArray& command) = 0;
};

// The host in use; null while no Terminal tab exists (the engine then does nothing).
Host* host();
void setHost(Host* h);

// ---- Colours --------------------------------------------------------------------
constexpr Rgb ColourNormal = 0xff000000;     // black
constexpr Rgb ColourEcho = 0xff009900;       // the radio's echo of sent text
constexpr Rgb ColourProtected = 0xff7f7f7f;  // text already taken for transmission
constexpr Rgb ColourDiagnostic = 0xff00ff00; // the KY debug display

// ---- Pacing constants -----------------------------------------------------------
constexpr int EchoThreshold = 3; // a chunk is taken only while fewer await echo
constexpr int ChunkLimit = 6;    // at most this many minus those awaiting echo
constexpr quint32 FillerIntervalMs = 3500;
// Below the text-buffer revision the radio's echo arrives raw; after this many received
// characters in a row that do not match the expected one, that one is taken as lost.
constexpr int LostEchoRun = 3;

inline const QString FillerText = QStringLiteral(" \x7f");
inline const QByteArray EndOfTransmission = QByteArrayLiteral("KY \x04;");

// ---- State ----------------------------------------------------------------------
inline Rgb m_charFormatNormal = 0xff000000;
inline Rgb m_charFormatEcho = 0xff000000;
inline Rgb m_charFormatProtected = 0xff000000;
// Per character code: bit 1 CW, 2 RTTY, 4 PSK may send it; 0x10 a line end; 0x20 ";".
inline std::array<quint8, 129> m_abPermittedChars{};
// Sent text whose echo has not been recognised, as the radio echoes it.
inline QString m_strInput;
// Received text waiting to be shown by the echo matching.
inline QString m_strOutput;
// Received text-buffer replies not parsed yet: the unfinished end of the last one.
inline QString m_TBdata;
// The longest text-buffer reply before its ";": "TB", the count of characters still
// queued, two digits of length and at most 99 characters. An unfinished reply longer than
// this is line noise: it is dropped, and so is what follows it up to the next ";"; so
// is a longer one that is complete.
constexpr int MaxReplyLength = 5 + 99;
// Noise is being dropped up to the next ";".
inline bool m_fDroppingNoise = false;
// The status line has told of noise since the last reply: once for each stretch of it.
inline bool m_fNoiseReported = false;
// Characters the text-buffer receive path has looked at, for the fuzz target and the
// benchmark: at most a few per character received, however the text is split.
inline quint64 m_cchReceiveWork = 0;
// Characters at the start of the transmit pane already taken for transmission.
inline int m_cpInputUnsent = 0;
// Terminal mode was entered with the radio in its main firmware.
inline bool m_fCommunicating = false;
inline bool m_fTransmitAllowed = false;
inline bool m_fTxOff = false; // "[TXOFF]": stop once the text is sent
inline bool m_fTxOn = false;  // "[TXON]": switch transmission on once appended
inline bool m_fCharsSentAfterEot = false;
inline bool m_fDiagnosticSpew = false;
// A pacing step found the line busy: the idle timer runs it again.
inline bool m_fSendPending = false;
// Milliseconds after which an idle transmission stops (preference "IdleTimeout").
inline quint32 m_dwIdleTimeout = 0;
inline quint32 m_dwTicksLastActivity = 0;
inline quint32 m_dwTicksNonEmptyKyBuffer = 0;
// "Regular", "Bold", "Italic" or "Bold Italic" (preference "TermStyle").
inline QString m_termStyle;
// The font name last picked in the font panel.
inline QString m_termFont;
// Received characters in a row that did not match the expected echo (raw echo only),
// and those characters, for matching them again once the expected one is dropped.
inline int m_cchConsecutiveUnmatched = 0;
inline QString m_strUnmatchedRun;

// The millisecond clock: the monotonic microsecond counter / 1000, as 32 bits. Tests
// replace it.
inline std::function<quint32()> ClockMs;
quint32 NowMs();

// ---- State and output pane ------------------------------------------------------
void InitializeTerminal();
void InitializePermittedCharacters();
qint64 GetCurrentMode();
void ToggleDiagnosticOutput();
void AppendToOutput(const QString& text, Rgb colour);
// Every property back to its program-start value (tests; the state is per process).
void ResetState();

// ---- Character rules and message memories ---------------------------------------
QString SubstituteCharacters(const QString& text);
QString SubstituteCharacters(const QString& text, qint64 mode);
QString ReplaceProsigns(const QString& text);
QString GetMemoryText(int index);
QString ReplaceBracketMacros(const QString& text);

// ---- Transmit pacing ------------------------------------------------------------
void AppendMessageMemory(int index);
void WakeupTransmit();
void PostSend();
QString ConsumeChars(int count);
bool SendText(const QString& text);
bool SendKyCommand(const QByteArray& command);
void SetXmitAllowed(bool on);
void StartTransmitting();
// Ends a transmission (with its end-of-transmission command when due) and discards the
// text still awaiting echo, which would otherwise hold back the next transmission.
void StopTransmitting();
void ToggleXmitAllowed();
void DropCarrier();
void CheckTxIdle();
void ExtendActivityTimeout();
quint32 ElapsedTicks(quint32 value);
void ExtendDiddle();
// The idle timer's tick: the idle check when due, and a pacing step the line refused.
void TerminalTimerTick();

// ---- Receive and echo matching --------------------------------------------------
// Parses the complete "TB" replies in m_TBdata one by one; each reply's text is shown
// (MatchText) before the next is parsed, so none is lost and no echo counts twice.
// Returns true when any reply gave text to show.
bool processTBdata();
// Shows and consumes m_strOutput; then a pacing step while transmission is on.
void Match();
// Shows and consumes m_strOutput without the pacing step.
void MatchText(bool rawEcho);
// What the radio sent in terminal mode: below the text-buffer revision the raw text,
// from it the replies to "TB;". Runs the matcher and the pacing as the text asks. Each
// read costs time in proportion to its own length (earlier text is not parsed again),
// and no more than MaxReplyLength characters wait for a ";".
void Receive(const QByteArray& bytes, qint64 mcuRevision);
} // namespace Terminal
