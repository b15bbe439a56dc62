#include "app/EasyPrefs.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

void Window1::Event_Open() {
    Globals::mstartup = true;
    setWindowTitle(QStringLiteral("Zelmora Z6 Utility Revision ") + Globals::AppVersion());
    EnlargeButtonsForLinux(this, false);

    if (!QFileInfo::exists(QDir(Globals::appHelpFolder).filePath(QStringLiteral("License.rtf")))) {
        m_killing = true;
        move(-10000, -10000);
        connect(killTimer, &QTimer::timeout, this, [] {
            UserDialogs::MsgBox(QStringLiteral("ERROR: The HELP folder must be in the\nsame location as the Z6 Utility app."));
            QApplication::quit();
        }, Qt::UniqueConnection);
        killTimer->start();
        return;
    }
    EasyPrefs::InitPrefFile(QStringLiteral(".Z6UtilPrefs"));
    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    Globals::mstartup = false;
}

void Window1::Event_Close() {
    if (!m_killing)
        EasyPrefs::WritePrefsFile();
    Serial1.Close();
}
