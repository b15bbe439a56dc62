#pragma once
// A fresh main window per case: its own home folder, preferences folder and Help
// folder, the dialogs answered and recorded, quitting recorded instead of done.

#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "app/UserDialogs.h"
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
        Globals::appHelpFolder = help.path();
        resetShared();
        UserDialogs::setHandler([this](const DialogRequest& r) {
            messages << r.message;
            return 0;
        });
        Window1::QuitHook = [this](int code) { quits << code; };
        Window1::Seams = Window1::Hooks{};
        w = Window1::instance();
    }

    ~Window1Fixture() {
        delete w;
        SerialPortService::instance().Close();
        Window1::QuitHook = nullptr;
        Window1::Seams = Window1::Hooks{};
        UserDialogs::setHandler(nullptr);
        resetShared();
    }

    static void resetShared() {
        EasyPrefs::Reset();
        Globals::mstartup = false;
        Globals::m_TabPanel = 0;
        Globals::m_FolderPath.clear();
        Globals::m_ConfigFolderPath.clear();
        Globals::m_TxGainFolderPath.clear();
        Globals::m_PortField.clear();
        Globals::m_PortCheck = false;
        Globals::m_FirmwareStatus.clear();
        Globals::m_dwMcuRevision = 0;
        Globals::m_dwBaudRate = 0;
        Globals::m_Verbose = Globals::m_AdvancedMode = Globals::m_TraceMode = false;
        Globals::m_SerialNumber = 0;
        Globals::m_ANT = 0;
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
