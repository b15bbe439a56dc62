#pragma once
// Small pieces every firmware loader shares: the waits of the boot-loader exchanges (kept
// at the radio's real values, shortened together with the other fixed waits by the wait
// scale), single-byte reads with a time-out, the activity-log and trace lines, and the
// revision texts the loaders compare.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

namespace LoaderLink {

// A fixed pause the radio needs (after "LDM;", after an end block), scaled for tests.
void PauseMs(int ms);

// One pass through the event loop (the progress window's paint, the windows kept alive),
// made right after a block was written: the radio cannot answer before the block's last
// byte has reached it, so the pass costs nothing on the line. Between two blocks it would
// hold the next one back, and while the answer is awaited it would delay noticing it.
void RunEventsWhileSending();

// How long to wait for an answer the protocol gives `ms` for. The wait scale shortens it
// like the fixed pauses, but never below what the line needs: the time to put
// `bytesOnWire` bytes on it at the port's rate plus a margin, so a shortened wait still
// sees a prompt radio.
int AnswerTimeoutMs(int ms, int bytesOnWire = 0);

// One received byte, or empty when none arrives within msTimeout. Returns the moment a
// byte is there.
QByteArray WaitByte(int msTimeout);
// Reads and drops bytes until one equals `wanted` (case ignored) or msTimeout passes; the
// last byte read (empty when none arrived at all).
QByteArray WaitForByte(char wanted, int msTimeout);

// Activity-log line and its repaint.
void Log(const QString& line);
// The trace lines: "Send "command"" and "Response "reply" N ms".
void TraceSend(const QString& command);
void TraceResponse(const QByteArray& reply, qint64 ms);
// Bytes as upper-case hexadecimal pairs without separators.
QString HexDump(const QByteArray& bytes);

// The value of the decimal number a text begins with, point and decimals included, in
// exact millionths ("01.37" gives 1370000, "0452" 452000000, "N/A" and "" give 0):
// LeadingNumber::Fixed(text, 6).
qint64 LeadingValue(const QString& text);

// Millisecond clock of one exchange.
struct Stopwatch {
    QElapsedTimer t;
    Stopwatch() { t.start(); }
    qint64 ms() const { return t.elapsed(); }
};

} // namespace LoaderLink
