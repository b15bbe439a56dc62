#pragma once
// How both calibration wizards read the radio's two status answers, whose bytes are flags
// rather than text, so a ";" may be one of them:
// - "DS;", the front panel's display: "DS", the eight display bytes, two status bytes and
//   ";", 13 bytes whatever they are;
// - "IC;", the icon flags: "IC", the flag bytes and ";". A Z6 may send more flag bytes than
//   the five the wizards read (positions 3 to 7), with bit 7 set or as plain bits, but the
//   same radio sends the same number every time.
// An answer counts only as the newest thing in the read, taken from its end by the length
// the radio sends: "DS" or "IC" in capitals where an answer begins (the read's start or
// just after an earlier answer's ";"), its own ";" last. A piece longer or shorter than
// that (a byte lost or added on the line, an older answer run into the newest, another
// command's answer) tells nothing, and an older answer in the same read never stands in for
// the newest.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace StatusAnswer {

constexpr int DisplaySize = 13; // "DS", 8 display bytes, 2 status bytes, ";"
constexpr int IconMinSize = 8;  // "IC", flag bytes through position 7, ";"

// The display answer that ends `read`, exactly its 13 bytes; empty when the read does not
// end in one (also when a ";" stands among the eight display bytes: an answer ended there).
QString Display(const QString& read);
// True when a read of "DS;" is over: a display answer's 13 bytes have come, or what came
// ends in ";" and is no display answer's beginning. A ";" among the status bytes does not
// end the read.
bool DisplayReadDone(const QByteArray& read);

// The icon answer of `size` bytes that ends `read`, or empty.
QString Icon(const QString& read, int size);

// The length of this radio's "IC" answers, learned from what one wizard reads: an answer
// counts once another answer read before it had the same length, and from then on only an
// answer of that length counts. A damaged first answer therefore decides nothing, and a
// later one of another length is told as damaged, not read at other positions.
class IconAnswers {
public:
    // The newest icon answer of `read` when it counts, else empty. When this answer taught
    // the length, `learnedFrom` gets the earlier answer of that length, which counts too.
    QString Take(const QString& read, QString* learnedFrom = nullptr);
    // The radio's answer length; 0 while not known.
    int Size() const { return m_size; }

private:
    QVector<QString> m_seen; // the answers read while the length was not known
    int m_size = 0;
};

} // namespace StatusAnswer
