/*
 * Converts the idle time-out to and from text and holds typed and stored values within 32 bits
 * before narrowing them.
 */
#include "terminal/IdleTimeout.h"

#include <cmath>

namespace IdleTimeout {

QString Format(quint32 ms) {
    return QString::number(ms);
}

quint32 Parse(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    // Tried second, so a separator both forms know keeps its local meaning: "1.500" is 1500 in
    // German.
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || std::isnan(v))
        return 0;
    v = std::trunc(v);
    if (v <= 0)
        return 0;
    // Tested before the cast, which is undefined for a double out of range; infinity ends here
    // too.
    if (v >= 4294967295.0)
        return 4294967295u;
    return static_cast<quint32>(v);
}

quint32 FromPreference(qint64 stored) {
    return static_cast<quint32>(qBound(qint64(0), stored, qint64(4294967295)));
}

} // namespace IdleTimeout
