#pragma once
// A fresh main window per case: its own home folder, preferences folder and Help
// folder, the dialogs answered and recorded, quitting recorded instead of done.

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "app/UserDialogs.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

struct Window1Fixture {
    QTemporaryDir home, prefs, help;
    QStringList messages;
    QList<int> quits;
    Window1* w = nullptr;

    explicit Window1Fixture(bool withLicence = true) {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
        if (withLicence) {
            QFile f(QDir(help.path()).filePath(QStringLiteral("License.rtf")));
            f.open(QIODevice::WriteOnly);
            f.write("{\\rtf1 Licence}");
        }
        resetShared();
        Globals::appHelpFolder = help.path();
        UserDialogs::setHandler([this](const DialogRequest& r) {
            messages << r.message;
            return 0;
        });
        Window1::Testing = {};
        Window1::Testing.quit = [this](int code) { quits << code; };
        w = Window1::instance();
    }

    ~Window1Fixture() {
        delete w;
        SerialPortService::instance().Close();
        Window1::Testing = {};
        UserDialogs::setHandler(nullptr);
        resetShared();
    }

    static void resetShared() {
        EasyPrefs::Reset();
        Globals::Reset();
        Terminal::ResetState();
        // The line starts at the window's design rate, whatever a sensing left before.
        SerialPortService::instance().SetBaudRate(38400);
    }

    QString prefsPath() const { return QDir(prefs.path()).filePath(QStringLiteral(".Z6UtilPrefs")); }

    void writePrefs(const QByteArray& content) const {
        QFile f(prefsPath());
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }

    QByteArray prefsBytes() const {
        QFile f(prefsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Name (lower case) -> value, in the file's order of first appearance.
    QList<QPair<QString, QString>> prefsPairs() const {
        QList<QPair<QString, QString>> pairs;
        const QStringList lines = QString::fromUtf8(prefsBytes()).split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < lines.size(); i += 2)
            pairs.append({lines.at(i), lines.at(i + 1)});
        return pairs;
    }

    QMap<QString, QString> prefsMap() const {
        QMap<QString, QString> m;
        for (const auto& p : prefsPairs())
            m.insert(p.first.toLower(), p.second);
        return m;
    }
};
