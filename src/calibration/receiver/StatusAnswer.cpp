#include "calibration/receiver/StatusAnswer.h"

namespace StatusAnswer {

namespace {

// The `size` bytes that end `read` when they begin with `letters` where an answer begins and
// end in ";"; empty otherwise.
QString Tail(const QString& read, int size, QLatin1String letters) {
    const qsizetype from = read.size() - size;
    if (size < letters.size() + 1 || from < 0 || !read.endsWith(QLatin1Char(';')))
        return QString();
    if (from > 0 && read.at(from - 1) != QLatin1Char(';'))
        return QString();
    const QString answer = read.mid(from);
    return answer.startsWith(letters) ? answer : QString();
}

} // namespace

QString Display(const QString& read) {
    const QString answer = Tail(read, DisplaySize, QLatin1String("DS"));
    // The display shows characters: a ";" among them is where an answer ended, so this is
    // a cut answer followed by another, not one answer.
    if (answer.mid(2, 8).contains(QLatin1Char(';')))
        return QString();
    return answer;
}

bool DisplayReadDone(const QByteArray& read) {
    if (!read.endsWith(';'))
        return false;
    return read.size() >= DisplaySize || !read.startsWith("DS");
}

QString Icon(const QString& read, int size) {
    return size < IconMinSize ? QString() : Tail(read, size, QLatin1String("IC"));
}

QString IconAnswers::Take(const QString& read, QString* learnedFrom) {
    if (learnedFrom)
        learnedFrom->clear();
    if (m_size > 0)
        return Icon(read, m_size);
    // The length is not known yet: the newest answer is the one that begins last.
    if (!read.endsWith(QLatin1Char(';')))
        return QString();
    for (qsizetype from = read.size() - IconMinSize; from >= 0; --from) {
        if (read.at(from) != QLatin1Char('I') || read.at(from + 1) != QLatin1Char('C'))
            continue;
        if (from > 0 && read.at(from - 1) != QLatin1Char(';'))
            continue;
        const QString answer = read.mid(from);
        for (auto earlier = m_seen.crbegin(); earlier != m_seen.crend(); ++earlier) {
            if (earlier->size() != answer.size())
                continue;
            m_size = int(answer.size());
            if (learnedFrom)
                *learnedFrom = *earlier;
            m_seen.clear();
            return answer;
        }
        m_seen << answer;
        return QString();
    }
    return QString();
}

} // namespace StatusAnswer
