#pragma once
// The bytes that put the radio into terminal mode and take it out again. From the
// text-buffer revision on the radio keeps what it decodes in a buffer that the terminal
// polls with "TB;"; below it the radio sends its text unasked while test mode is on.

#include "app/Revisions.h"

#include <QByteArray>
#include <QtGlobal>

namespace TerminalMode {
// True when the terminal polls the radio's text buffer instead of reading raw text.
constexpr bool PollsTextBuffer(qint64 mcuRevision) {
    return mcuRevision >= Revisions::TextBuffer;
}
// Written when terminal mode starts.
inline QByteArray EnterCommand(qint64 mcuRevision) {
    return PollsTextBuffer(mcuRevision) ? QByteArrayLiteral("AI0;") : QByteArrayLiteral("TT1;AI0;");
}
// Written when terminal mode ends; empty when nothing is to be sent.
inline QByteArray LeaveCommand(qint64 mcuRevision) {
    return PollsTextBuffer(mcuRevision) ? QByteArray() : QByteArrayLiteral("TT0;");
}
// The text-buffer poll.
inline const QByteArray PollCommand = QByteArrayLiteral("TB;");
constexpr int PollIntervalMs = 250;
constexpr int IdleIntervalMs = 500;
constexpr int KeyboardIntervalMs = 25;
} // namespace TerminalMode
