#pragma once
// What every fuzz target shares: the program's message boxes and status lines answered
// silently, a scratch folder for the readers that take a path, and a check that aborts
// (so libFuzzer keeps the input) when a property of the reader does not hold.

#include "app/Globals.h"
#include "app/UserDialogs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline void quiet() {
    static const bool done = [] {
        UserDialogs::setHandler([](const DialogRequest&) { return 0; });
        UserDialogs::setFileHandler([](const FileRequest&) { return QString(); });
        return true;
    }();
    (void)done;
}

inline QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

inline QString writeScratch(const QString& name, const QByteArray& data) {
    const QString path = QDir(scratch().path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        std::abort();
    return path;
}

inline QByteArray readScratch(const QString& name) {
    QFile f(QDir(scratch().path()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition);            \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

} // namespace Fuzz
