#pragma once
// The replies to text-buffer polls that had not come when the Terminal tab was left (the
// poll dropped on the way out, or one that timed out just before): the radio still sends
// them, ahead of the answer to anything asked after them. Whoever reads the line next takes
// them off the front of what arrived, so they never show as the answer to something else
// (the Command Tester's transcript). After a couple of seconds none is expected any more,
// and the first bytes that are not a poll's reply end the wait at once.

#include <QByteArray>

namespace LatePollReply {
constexpr int ExpectedForMs = 2000;
// A poll's reply is still to come; `begun` is what of it had already arrived.
void Expect(const QByteArray& begun);
bool Expected();
void Clear();
// Removes the polls' replies from the front of `bytes`.
void Strip(QByteArray& bytes);
} // namespace LatePollReply
