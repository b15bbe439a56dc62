// The main window's menu handlers: help, release notes, about box and the browser
// help; the three View modes; minimize, zoom and the default position.

#include "app/AboutWindow.h"
#include "app/HelpEngine.h"
#include "app/MenuBar1.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

// Run this before LoadPreferences, which sets the marks of the View items through the pointers
// stored here. The handlers are connected last because AddMenuHandlers looks the items up again
// through Menu.
void Window1::CreateMenus() {
    Menu = new MenuBar1(this);
    setMenuBar(Menu);
    FileQuit = Menu->item(QStringLiteral("FileQuit"));
    ViewAdvancedMode = Menu->item(QStringLiteral("ViewAdvancedMode"));
    ViewTrace = Menu->item(QStringLiteral("ViewTrace"));
    ViewVerboseLogging = Menu->item(QStringLiteral("ViewVerboseLogging"));
    WindowMinimize = Menu->item(QStringLiteral("WindowMinimize"));
    WindowZoom = Menu->item(QStringLiteral("WindowZoom"));
    WindowSetToDefaultPosition = Menu->item(QStringLiteral("WindowSetToDefaultPosition"));
    HelpZ6UtilHelp = Menu->item(QStringLiteral("HelpZ6UtilHelp"));
    HelpReleaseNotes = Menu->item(QStringLiteral("HelpReleaseNotes"));
    HelpAboutZ6Util = Menu->item(QStringLiteral("HelpAboutZ6Util"));
    BrowserHelp = Menu->item(QStringLiteral("BrowserHelp"));
    AddMenuHandlers();
}

// Binds menu item names to member functions in one table, so a new entry needs just a row here and
// a handler of the same signature.
void Window1::AddMenuHandlers() {
    const struct {
        const char* item;
        bool (Window1::*handler)();
    } bindings[] = {
        {"HelpAboutZ6Util", &Window1::_HelpAboutZ6Util_Action},
        {"HelpReleaseNotes", &Window1::_HelpReleaseNotes_Action},
        {"HelpZ6UtilHelp", &Window1::_HelpZ6UtilHelp_Action},
        {"ViewVerboseLogging", &Window1::_ViewVerboseLogging_Action},
        {"ViewAdvancedMode", &Window1::_ViewAdvancedMode_Action},
        {"ViewTrace", &Window1::_ViewTrace_Action},
        {"BrowserHelp", &Window1::_BrowserHelp_Action},
        {"WindowMinimize", &Window1::_WindowMinimize_Action},
        {"WindowZoom", &Window1::_WindowZoom_Action},
        {"WindowSetToDefaultPosition", &Window1::_WindowSetToDefaultPosition_Action},
    };
    for (const auto& b : bindings) {
        QAction* a = Menu->item(QString::fromLatin1(b.item));
        // A name that yields no item is skipped, so its handler stays unconnected while the
        // remaining rows are still bound.
        if (!a)
            continue;
        // Copied out because b refers to a row of a local array that is gone by the time the user
        // picks the item.
        const auto handler = b.handler;
        // Qt flips a check item's mark before it reports the choice; the handlers own
        // the mark, so it is put back first and the handler toggles it with its flag.
        connect(a, &QAction::triggered, this, [this, a, handler] {
            if (a->isCheckable())
                a->setChecked(!a->isChecked());
            (this->*handler)();
        });
    }
}

namespace {
// The mark decides and the flag follows, so the two can never drift apart.
bool toggleMode(QAction* item, bool& flag) {
    // For a click on an unticked item, Qt ticks it, the lambda in AddMenuHandlers unticks it, and
    // here on becomes true, so mark and flag both end up true. setChecked does not emit triggered,
    // so the handler is not entered again.
    const bool on = !item->isChecked();
    item->setChecked(on);
    flag = on;
    return false;
}
} // namespace

bool Window1::_ViewVerboseLogging_Action() {
    return toggleMode(ViewVerboseLogging, Globals::m_Verbose);
}

bool Window1::_ViewTrace_Action() {
    return toggleMode(ViewTrace, Globals::m_TraceMode);
}

// The flag is toggled first because both calls below take its new value.
bool Window1::_ViewAdvancedMode_Action() {
    toggleMode(ViewAdvancedMode, Globals::m_AdvancedMode);
    SetAdvancedControls(Globals::m_AdvancedMode);
    // Tab 4 is laid out again at once when it is showing. On another tab this can wait, since
    // TabPanel1_Change applies the layout on entering tab 4.
    if (Globals::m_TabPanel == 4)
        ApplyTesterLayout(Globals::m_AdvancedMode);
    return false;
}

bool Window1::_HelpZ6UtilHelp_Action() {
    HelpEngine::RunPage(QStringLiteral("Z6Util.htm"));
    return false;
}

bool Window1::_HelpReleaseNotes_Action() {
    return ShowReleaseNotes();
}

bool Window1::_HelpAboutZ6Util_Action() {
    AboutWindow::ShowAbout();
    return false;
}

bool Window1::_BrowserHelp_Action() {
    // A file URL needs a full path, so absoluteFilePath resolves a relative help folder against
    // the current directory.
    const QUrl url =
        QUrl::fromLocalFile(QDir(Globals::appHelpFolder).absoluteFilePath(QStringLiteral("Z6Util.htm")));
    // A hook set in Testing replaces the desktop call. With the desktop call, true means that the
    // request was passed on, not that a page was displayed.
    const bool opened = Testing.openUrl ? Testing.openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
        UserDialogs::MsgBox(QStringLiteral("No web browser could be started to show the help.\n\nThe help "
                                           "pages are in %1; \"Z6Utility Help\" in the Help menu shows them "
                                           "in this program.")
                                .arg(QDir::toNativeSeparators(Globals::appHelpFolder)));
    return false;
}

bool Window1::_WindowMinimize_Action() {
    showMinimized();
    return false;
}

bool Window1::_WindowZoom_Action() {
    // Maximizes without toggling: choosing it again does not restore the former size.
    showMaximized();
    return false;
}

bool Window1::_WindowSetToDefaultPosition_Action() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return false;
    // With an available area 1920 wide, a screen top of 0 and an 800 by 600 window, x is (1920 -
    // 800) / 2 = 560 and y is 0 + 600 / 3 = 200.
    const QPoint p = DefaultPosition(s->availableGeometry(), s->geometry().top(), size());
    const QRect g = geometry();
    // The current width and height are passed back, so the window moves without being resized.
    setGeometry(p.x(), p.y(), g.width(), g.height());
    return false;
}
