#include "firmware/loaders/RevisionedFilename.h"

namespace RevisionedFilename {

QString GetFileName() {
    return m_strpath;
}

namespace {
QString withoutExtension(const QString& name) {
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

QString GetFileNameWithoutExtension() {
    return withoutExtension(GetFileName());
}

qint64 RevisionOf(const QString& name) {
    const QString base = withoutExtension(name);
    int first = -1;
    for (int i = 0; i < base.size(); ++i) {
        if (isDigit(base.at(i))) {
            first = i;
            break;
        }
    }
    if (first <= 0)
        return 0; // no digit, or the name begins with one
    // Built digit by digit: the revision stays exact in hundredths. A run too long to be
    // a revision stops growing rather than overflow.
    qint64 value = 0;
    for (int i = first; i < base.size() && isDigit(base.at(i)); ++i) {
        if (value > (Q_INT64_C(1) << 56))
            break;
        value = value * 10 + (base.at(i).unicode() - u'0');
    }
    return value;
}

qint64 GetRevision() {
    return RevisionOf(GetFileName());
}

} // namespace RevisionedFilename
