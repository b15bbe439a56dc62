/*
 * Keeps Globals up to date for the rest of the program: the Help folder, set once by Event_Open(),
 * and whether the program is in front, set at each change of the application's state.
 */
#include "app/App.h"

#include "app/Dialogs.h"
#include "app/Globals.h"
#include "app/HelpEngine.h"

#include <QDir>

App::App(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Z6Utility"));
    setApplicationVersion(Globals::AppVersion());
    connect(this, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Inactive, hidden and suspended all count as not in front.
        if (s == Qt::ApplicationActive)
            Event_Activate();
        else
            Event_Deactivate();
    });
}

QString App::HelpFolderBesideProgram() {
    // A variable that is set but empty counts as not set.
    const QString custom = qEnvironmentVariable("Z6_HELP_DIR");
    if (!custom.isEmpty())
        return QDir(custom).absolutePath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Help"));
}

void App::Event_Open() {
    Globals::appHelpFolder = HelpFolderBesideProgram();
    Dialogs::install();
    // After the folder is known: the engine reads it and the main window's corner.
    HelpEngine::engine();
}

void App::Event_Activate() {
    Globals::hasFocus = true;
}
void App::Event_Deactivate() {
    Globals::hasFocus = false;
}
