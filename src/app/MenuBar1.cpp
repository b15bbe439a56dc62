/*
 * Builds the four menus once, in the constructor, and lets the rest of the program find them by
 * object name. Only Quit gets its handler here; the other items have none until a caller takes one
 * through item() and connects to it. Captions are display text, so lookups depend on the object
 * names alone.
 */
#include "app/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

MenuBar1::MenuBar1(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MenuBar1"));
    // Inside the window on every desktop, as the program's own layout expects.
    setNativeMenuBar(false);
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

// A null shortcut leaves the item without a key. The name set here is the one item() compares, so
// it has to stay unique across the menus.
QAction* MenuBar1::add(QMenu* menu, const char* name, const char* caption, const char* shortcut) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return a;
}

void MenuBar1::Untitled0() {
    QMenu* m = addMenu(QStringLiteral("File"));
    m->setObjectName(QStringLiteral("FileMenu"));
    QAction* quit = add(m, "FileQuit", "Quit", "Ctrl+Q");
    quit->setMenuRole(QAction::QuitRole);
    // The standard quit: every window is asked to close first, and one that refuses
    // (the main window while radio work runs) keeps the program running.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MenuBar1::Untitled1() {
    QMenu* m = addMenu(QStringLiteral("View"));
    m->setObjectName(QStringLiteral("ViewMenu"));
    // A braced list is evaluated left to right, so the items land in the menu in the order
    // written.
    for (QAction* a : {add(m, "ViewAdvancedMode", "Advanced Mode"), add(m, "ViewTrace", "Trace"),
                       add(m, "ViewVerboseLogging", "Verbose Logging")}) {
        a->setCheckable(true);
        a->setChecked(false);
    }
}

void MenuBar1::Untitled2() {
    QMenu* m = addMenu(QStringLiteral("Window"));
    m->setObjectName(QStringLiteral("WindowMenu"));
    add(m, "WindowMinimize", "Minimize", "Ctrl+M");
    add(m, "WindowZoom", "Zoom");
    m->addSeparator()->setObjectName(QStringLiteral("UntitledItem1"));
    add(m, "WindowSetToDefaultPosition", "Set To Default Position");
}

void MenuBar1::Untitled3() {
    QMenu* m = addMenu(QStringLiteral("Help"));
    m->setObjectName(QStringLiteral("HelpMenu"));
    add(m, "HelpZ6UtilHelp", "Z6Utility Help", "Ctrl+?");
    add(m, "HelpReleaseNotes", "Z6 Firmware Release Notes");
    add(m, "HelpAboutZ6Util", "About Z6 Utility")->setMenuRole(QAction::AboutRole);
    m->addSeparator()->setObjectName(QStringLiteral("UntitledSeparator"));
    add(m, "BrowserHelp", "Open Help In Browser");
}

// Goes through the actions of each menu and returns the first exact match; separators are actions
// too, so "UntitledSeparator" is found as well.
QAction* MenuBar1::item(const QString& name) const {
    for (QMenu* m : findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->objectName() == name)
                return a;
    return nullptr;
}

QMenu* MenuBar1::menu(const QString& name) const {
    return findChild<QMenu*>(name);
}
