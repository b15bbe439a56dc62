#include "app/EasyPrefs.h"

#include "app/LeadingNumber.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <limits>

namespace EasyPrefs {
namespace {
QString prefFile;
QStringList prefNames;
QStringList prefItems;

int find(const QString& name) {
    for (int i = 0; i < prefNames.size(); ++i)
        if (prefNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// One pair is two lines: a value holding a line end would shift every later pair.
QString singleLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// A line read with a CR LF end loses its CR; ...
QString chopCr(QString line) {
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// ... so a text that ends in CR itself (a hand-edited file) is written with CR LF, and the
// next reading gives it back whole instead of one CR shorter on every save.
QByteArray lineOf(const QString& text) {
    return text.toUtf8() + (text.endsWith(QLatin1Char('\r')) ? "\r\n" : "\n");
}
} // namespace

QString PreferencesFolder() {
    const QString custom = qEnvironmentVariable("Z6_PREFS_DIR");
    if (!custom.isEmpty())
        return custom;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString PrefFilePath() {
    return prefFile;
}

void Reset() {
    prefFile.clear();
    prefNames.clear();
    prefItems.clear();
}

void InitPrefFile(const QString& name) {
    const QString folder = PreferencesFolder();
    QDir().mkpath(folder);
    prefFile = QDir(folder).filePath(name);
    QFile f(prefFile);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Z6Utility: cannot read preferences %s: %s\n", qPrintable(prefFile),
                         qPrintable(f.errorString()));
            return;
        }
        // Binary garbage or a cut file loads what it can: every line is text.
        const QByteArray all = f.readAll();
        QStringList lines = QString::fromUtf8(all).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the line end after the last line
        for (int i = 0; i < lines.size(); i += 2) {
            prefNames.append(chopCr(lines.at(i)));
            prefItems.append(i + 1 < lines.size() ? chopCr(lines.at(i + 1)) : QString());
        }
    } else if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "Z6Utility: cannot create preferences %s: %s\n", qPrintable(prefFile),
                     qPrintable(f.errorString()));
    }
}

QString GetPrefString(const QString& name, const QString& defaultValue) {
    const int i = find(name);
    return i >= 0 ? prefItems.at(i) : defaultValue;
}

qint64 LeadingNumber(const QString& text) {
    return LeadingNumber::Integer(text);
}

qint64 GetPrefNumber(const QString& name, qint64 defaultValue) {
    return LeadingNumber(GetPrefString(name, QString::number(defaultValue)));
}

bool GetPrefBoolean(const QString& name, bool defaultValue) {
    const QString v = GetPrefString(name, defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void SetPrefString(const QString& name, const QString& value) {
    const int i = find(name);
    if (i >= 0) {
        prefItems[i] = singleLine(value);
    } else {
        prefNames.append(singleLine(name));
        prefItems.append(singleLine(value));
    }
}

void SetPrefNumber(const QString& name, qint64 value) {
    SetPrefString(name, QString::number(value));
}

void SetPrefBoolean(const QString& name, bool value) {
    SetPrefString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool WritePrefsFile() {
    if (prefFile.isEmpty())
        return false;
    QSaveFile f(prefFile);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "Z6Utility: cannot write preferences %s: %s\n", qPrintable(prefFile),
                     qPrintable(f.errorString()));
        return false;
    }
    QByteArray out;
    for (int i = 0; i < prefNames.size(); ++i) {
        out += lineOf(prefNames.at(i));
        out += lineOf(prefItems.at(i));
    }
    // The explicit flush catches a short write (a full disk, a size limit) that the
    // commit alone would not see: the old file would be replaced by a truncated one.
    if (f.write(out) != out.size() || !f.flush() || !f.commit()) {
        std::fprintf(stderr, "Z6Utility: cannot write preferences %s: %s\n", qPrintable(prefFile),
                     qPrintable(f.errorString()));
        f.cancelWriting();
        return false;
    }
    return true;
}

} // namespace EasyPrefs
