#pragma once
// The program's help engine: the settings of its help window (size and place, fonts,
// search, the Help folder and its start page) and Run, which opens the window at a
// page of the Help folder. The application creates the one engine when it opens and
// keeps it in HelpGlobals::Engine; every Help button and the Help menu go through it:
//
//     HelpEngine::RunPage("CommandTester.htm");
//
// which is the same as HelpGlobals::Engine->Run(HelpGlobals::Engine->Child("...")).

#include <QIcon>
#include <QObject>
#include <QString>

class HelpEngine;
class HelpViewer;

namespace HelpGlobals {
// The engine the application created; null before App::Event_Open.
inline HelpEngine* Engine = nullptr;
// Where the help window first opens, taken from the main window when the engine is made.
inline int HelpWidth = 800;
inline int HelpHeight = 400;
inline int HelpTop = 0;
inline int HelpLeft = 0;
} // namespace HelpGlobals

class HelpEngine : public QObject {
    Q_OBJECT
public:
    // Applies the program's help settings; reads the main window's position (creating
    // the main window when it does not exist yet) and Globals::appHelpFolder.
    HelpEngine();
    ~HelpEngine() override;

    bool AutoSet = false;
    QIcon IconCategory, IconCategoryOpen, IconPage;
    QString FontName, AltFont;
    int FontSize = 0;
    bool UseFullTextSearch = false;
    bool ShowSearchHighlights = false;
    bool ShowPrintButton = false;
    QObject* ScriptObject = nullptr;
    bool UseVirtualVolume = false;
    QString HelpFolder; // absolute path of the folder "Help" beside the program
    QString HomePage;
    QString HelpTitle;

    // The file of that name in HelpFolder (whether or not it exists).
    QString Child(const QString& name) const;
    // Opens the help window (one for the program) at file, a path inside HelpFolder
    // or a page name; a file outside the folder is not shown.
    void Run(const QString& file);
    // The window Run opened, or null.
    HelpViewer* Viewer() const;

    // Runs the page name on HelpGlobals::Engine, creating the engine when none exists.
    static void RunPage(const QString& name);
    // Creates the engine when none exists and returns it.
    static HelpEngine* engine();

private:
    HelpViewer* m_viewer = nullptr;
};
