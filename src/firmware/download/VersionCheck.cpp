/*
 * Extracts two version strings from a small text file and compares them, as numbers, with the
 * utility's own version. Parse picks the values off their lines, Number turns each dotted version
 * into one figure, and Judge reduces the comparisons to two flags. No state is kept between calls.
 */
#include "firmware/download/VersionCheck.h"

#include "app/EasyPrefs.h"

#include <QStringList>

namespace VersionCheck {

namespace {
QString valueOf(const QString& line) {
    const QString beforeSemicolon = line.section(QLatin1Char(';'), 0, 0).trimmed();
    const qsizetype eq = beforeSemicolon.indexOf(QLatin1Char('='));
    if (eq < 0)
        return beforeSemicolon;
    return beforeSemicolon.mid(eq + 1).trimmed();
}
} // namespace

Versions Parse(const QString& fileText) {
    Versions v;
    const QStringList lines = fileText.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1String("Linux_C"), Qt::CaseInsensitive))
            v.current += valueOf(raw);
        else if (trimmed.startsWith(QLatin1String("Linux_M"), Qt::CaseInsensitive))
            v.minimum += valueOf(raw);
    }
    return v;
}

double Number(const QString& version) {
    const QStringList fields = version.split(QLatin1Char('.'));
    QString joined;
    for (int i = 0; i < 4; ++i) {
        QString f = i < fields.size() ? fields.at(i) : QString();
        if (f.size() == 1)
            f.prepend(QLatin1Char('0'));
        joined += f;
    }
    int n = 0;
    while (n < joined.size() && joined.at(n).unicode() >= '0' && joined.at(n).unicode() <= '9')
        ++n;
    return n == 0 ? 0.0 : joined.left(n).toDouble();
}

Verdict Judge(const QString& fileText, const QString& ownVersion) {
    const Versions v = Parse(fileText);
    const double own = Number(ownVersion);
    Verdict verdict;
    // Strictly greater: an equal version raises neither flag, and a missing line counts as 0.
    verdict.newerRequired = Number(v.minimum) > own;
    verdict.newerAvailable = Number(v.current) > own;
    return verdict;
}

QString DownloadPageAddress() {
    const QString env = qEnvironmentVariable("Z6_DOWNLOAD_PAGE");
    if (!env.isEmpty())
        return env;
    return EasyPrefs::GetPrefString(QStringLiteral("DownloadPage"),
                                    QStringLiteral("https://www.zelmora.com/z6/"));
}

} // namespace VersionCheck
