/*
 * Holds the help window's settings and opens the window on request. engine() makes the shared
 * engine at the first call, and Run() makes the viewer once and then reuses it.
 * Globals::appHelpFolder must be set before that, because the constructor copies it.
 */
#include "app/HelpEngine.h"

#include "app/Globals.h"
#include "app/HelpViewer.h"
#include "app/WindowKit.h"

#include <QCoreApplication>
#include <QDir>

HelpEngine::HelpEngine() {
    AutoSet = false;
    HelpGlobals::HelpWidth = 800;
    HelpGlobals::HelpHeight = 400;
    // The help window opens 80 pixels right of and below the main window's corner.
    const QPoint corner = WindowKit::MainWindow() ? WindowKit::MainWindow()->pos() : QPoint();
    // A main window at (100, 50) gives left 180 and top 130; without one, both are 80.
    HelpGlobals::HelpTop = corner.y() + 80;
    HelpGlobals::HelpLeft = corner.x() + 80;
    IconCategory = HelpViewer::ClosedBookIcon();
    IconCategoryOpen = HelpViewer::OpenBookIcon();
    IconPage = HelpViewer::PageIcon();
    FontName = QStringLiteral("Arial");
    AltFont = QStringLiteral("Helvetica");
    FontSize = 11;
    UseFullTextSearch = true;
    ShowSearchHighlights = true;
    ShowPrintButton = false;
    ScriptObject = QCoreApplication::instance();
    UseVirtualVolume = false;
    HelpFolder = Globals::appHelpFolder;
    HomePage = QStringLiteral("Z6Util.htm");
    HelpTitle = QStringLiteral("Z6Utility Help");
}

HelpEngine::~HelpEngine() {
    // The viewer holds a pointer to this engine, so it goes first.
    delete m_viewer;
    if (HelpGlobals::Engine == this)
        HelpGlobals::Engine = nullptr;
}

QString HelpEngine::Child(const QString& name) const {
    return QDir(HelpFolder).filePath(name);
}

void HelpEngine::Run(const QString& file) {
    // Place and size are set just once, so a window the user moved stays put.
    if (!m_viewer) {
        m_viewer = new HelpViewer(this);
        m_viewer->move(HelpGlobals::HelpLeft, HelpGlobals::HelpTop);
        m_viewer->resize(HelpGlobals::HelpWidth, HelpGlobals::HelpHeight);
    }
    // Nothing is refused here; ShowPage() checks the path.
    const QString path = QDir::isAbsolutePath(file) ? file : Child(file);
    m_viewer->ShowPage(path);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
}

HelpViewer* HelpEngine::Viewer() const {
    return m_viewer;
}

HelpEngine* HelpEngine::engine() {
    if (!HelpGlobals::Engine)
        HelpGlobals::Engine = new HelpEngine;
    return HelpGlobals::Engine;
}

void HelpEngine::RunPage(const QString& name) {
    HelpEngine* e = engine();
    e->Run(e->Child(name));
}
