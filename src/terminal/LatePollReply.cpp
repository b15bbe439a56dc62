#include "terminal/LatePollReply.h"

#include <QElapsedTimer>

namespace LatePollReply {
namespace {

bool g_expected = false;
QByteArray g_seen; // what has arrived of the reply (its first bytes tell whether it is one)
QElapsedTimer g_since;

// The reply is "TB" and its text up to ";"; until two bytes are in, a "T" may begin it.
bool beginsLikeAPollReply(const QByteArray& seen) {
    const QByteArray head = seen.left(2).toUpper();
    return QByteArray("TB").startsWith(head);
}

} // namespace

void Expect(const QByteArray& begun) {
    g_expected = true;
    g_seen = begun;
    g_since.start();
}

bool Expected() {
    if (g_expected && g_since.elapsed() > ExpectedForMs)
        Clear();
    return g_expected;
}

void Clear() {
    g_expected = false;
    g_seen.clear();
}

void Strip(QByteArray& bytes) {
    // A slow radio may owe more than one: each is taken while they lead what arrives.
    while (Expected() && !bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf(';');
        const QByteArray part = end < 0 ? bytes : bytes.left(end + 1);
        if (!beginsLikeAPollReply(g_seen + part)) {
            Clear(); // not a poll's: the rest is an answer to something else
            return;
        }
        bytes.remove(0, part.size());
        if (end < 0)
            g_seen += part;
        else
            g_seen.clear();
    }
}

} // namespace LatePollReply
