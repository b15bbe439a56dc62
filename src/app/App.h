#pragma once
// The application object: finds the Help folder beside the program, records whether
// the program is in front, and owns the start of the run.

#include <QApplication>

class App : public QApplication {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    // Sets Globals::appHelpFolder and prepares the help viewer; runs before the main
    // window opens.
    void Event_Open();
    void Event_Activate();
    void Event_Deactivate();

    // The folder "Help" beside the program ($Z6_HELP_DIR overrides it for tests).
    static QString HelpFolderBesideProgram();
};
