// The menu bar and the main window's menu handlers: the items with their shortcuts,
// the three View modes against their flags, the advanced layout of the tester, the
// default position, zoom and the help page in the browser.

#include "Window1Fixture.h"

#include "app/MenuBar1.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QTest>
#include <QUrl>

// Triggers the menu actions as a user would and checks what each leaves behind: a flag in Globals,
// a changed tester layout, a window position or a URL handed to the browser hook. Every case gets
// its own fixture, whose reset of the shared state lets the mode cases assume that all three modes
// start switched off. Error texts arrive through the fixture's dialog handler, so a case can also
// prove that nothing was reported.
class TestWindow1Menus : public QObject {
    Q_OBJECT
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;

private slots:
    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        w->show();
    }
    void cleanup() {
        // Deletes the window too, closes the serial port and clears the Testing hooks, so nothing
        // set in one case reaches the next.
        delete fx;
        fx = nullptr;
    }

    void barLayout() {
        QStringList menus;
        for (QAction* a : w->Menu->actions())
            menus << a->text();
        QCOMPARE(menus, (QStringList{"File", "View", "Window", "Help"}));
        // Turns a menu into comparable strings: a separator becomes "-" and a shortcut follows its
        // text after a space. Menus are looked up by names such as "FileMenu", not by the title
        // shown in the bar.
        auto items = [this](const char* menu) {
            QStringList out;
            for (QAction* a : w->Menu->menu(QString::fromLatin1(menu))->actions())
                out << (a->isSeparator()
                            ? QStringLiteral("-")
                            : a->text() +
                                  (a->shortcut().isEmpty() ? QString() : " " + a->shortcut().toString()));
            return out;
        };
        QCOMPARE(items("FileMenu"), QStringList{"Quit Ctrl+Q"});
        QCOMPARE(items("ViewMenu"), (QStringList{"Advanced Mode", "Trace", "Verbose Logging"}));
        QCOMPARE(items("WindowMenu"),
                 (QStringList{"Minimize Ctrl+M", "Zoom", "-", "Set To Default Position"}));
        QCOMPARE(items("HelpMenu"), (QStringList{"Z6Utility Help Ctrl+?", "Z6 Firmware Release Notes",
                                                 "About Z6 Utility", "-", "Open Help In Browser"}));
        for (QAction* a : w->Menu->findChildren<QAction*>())
            QVERIFY(a->isEnabled() && a->isVisible() && !a->isChecked());
    }

    void modeToggles_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("flag");
        QTest::newRow("advanced") << "ViewAdvancedMode" << 0;
        QTest::newRow("trace") << "ViewTrace" << 1;
        QTest::newRow("verbose") << "ViewVerboseLogging" << 2;
    }

    void modeToggles() {
        QFETCH(QString, item);
        QFETCH(int, flag);
        // The order must match the flag column of the data rows: 0 is advanced, 1 is trace and 2
        // is verbose.
        bool* flags[] = {&Globals::m_AdvancedMode, &Globals::m_TraceMode, &Globals::m_Verbose};
        QAction* a = w->Menu->item(item);
        QVERIFY(a);
        // Odd rounds switch the mode on and even ones switch it off, so three rounds give on, off,
        // on. The fourth trigger after the loop leaves it off.
        for (int i = 1; i <= 3; ++i) {
            a->trigger(); // as the user's choice
            QCOMPARE(*flags[flag], i % 2 == 1);
            QCOMPARE(a->isChecked(), *flags[flag]);
        }
        a->trigger();
        QVERIFY(!*flags[flag] && !a->isChecked());
        // The other two are untouched.
        for (int other = 0; other < 3; ++other)
            if (other != flag)
                QVERIFY(!*flags[other]);
    }

    void advancedModeOnTesterTab() {
        w->TabPanel1->setCurrentIndex(4);
        QVERIFY(w->CommandMacroButton[20]->isHidden());
        w->ViewAdvancedMode->trigger();
        QVERIFY(!w->CommandMacroButton[20]->isHidden());
        // The group grows from 140 to 270, and the transcript's top moves down by the same 130,
        // from 253 to 383.
        QCOMPARE(w->Layout.designRect(w->MacroButtonGroup).height(), 270);
        QCOMPARE(w->Layout.designRect(w->TesterTermField).top(), 383);
        w->ViewAdvancedMode->trigger();
        QVERIFY(w->CommandMacroButton[31]->isHidden());
        QCOMPARE(w->Layout.designRect(w->MacroButtonGroup).height(), 140);
        QCOMPARE(w->Layout.designRect(w->TesterTermField), QRect(15, 253, 568, 250));

        // On another tab the tester is left alone until it is entered.
        w->TabPanel1->setCurrentIndex(0);
        w->ViewAdvancedMode->trigger();
        // isHidden() reads the button's own hide flag. isVisible() would be false here in either
        // case, because the tester page is not the current tab.
        QVERIFY(w->CommandMacroButton[31]->isHidden());
        w->TabPanel1->setCurrentIndex(4);
        QVERIFY(!w->CommandMacroButton[31]->isHidden());
    }

    void defaultPosition_data() {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("screenTop");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("expected");
        // x is half the spare width, (1366 - 600) / 2 = 383, and y is a third of the window's
        // height below the screen top, 540 / 3 = 180.
        QTest::newRow("centred") << 1366 << 0 << QSize(600, 540) << QPoint(383, 180);
        QTest::newRow("odd difference truncates") << 1365 << 0 << QSize(600, 540) << QPoint(382, 180);
        QTest::newRow("wider than the screen") << 600 << 0 << QSize(700, 540) << QPoint(-50, 180);
        // Both divisions drop the fraction: 641 / 3 gives 213, and the screen top of 24 makes it
        // 237. In the row above, a negative spare width is halved as well, so the window hangs
        // over both edges equally.
        QTest::newRow("a third of its own height") << 1920 << 24 << QSize(800, 641) << QPoint(560, 237);
    }

    void defaultPosition() {
        QFETCH(int, available);
        QFETCH(int, screenTop);
        QFETCH(QSize, window);
        QFETCH(QPoint, expected);
        QCOMPARE(Window1::DefaultPosition(QRect(0, screenTop, available, 700), screenTop, window), expected);
    }

    void setToDefaultPositionKeepsSize() {
        w->setGeometry(5, 60, 640, 560);
        const QSize before = w->geometry().size();
        w->WindowSetToDefaultPosition->trigger();
        QCOMPARE(w->geometry().size(), before);
        QScreen* s = QGuiApplication::primaryScreen();
        QCOMPARE(w->geometry().topLeft(),
                 Window1::DefaultPosition(s->availableGeometry(), s->geometry().top(), before));
    }

    void zoomTwiceStaysMaximized() {
        w->WindowZoom->trigger();
        // The second trigger must not restore the old size, so Zoom is not a toggle. The state is
        // tested as a bit because other window state bits may be set beside it.
        w->WindowZoom->trigger();
        QVERIFY(w->windowState() & Qt::WindowMaximized);
    }

    void browserHelpGetsTheFileUrl() {
        QUrl opened;
        Window1::Testing.openUrl = [&](const QUrl& u) {
            opened = u;
            return true;
        };
        // The space in the folder name checks the encoding: it has to arrive as %20 in the file
        // URL.
        Globals::appHelpFolder = QStringLiteral("/opt/z6 utility/Help");
        w->BrowserHelp->trigger();
        // Cleared before the checks because a failing QCOMPARE returns at once, and the hook
        // refers to the local variable opened.
        Window1::Testing.openUrl = nullptr;
        QCOMPARE(opened, QUrl(QStringLiteral("file:///opt/z6%20utility/Help/Z6Util.htm")));
        QVERIFY(fx->messages.isEmpty()); // a missing page is the browser's to report
    }

    void browserHelpWithoutABrowserSaysSo() {
        // Returning false stands for a browser that could not be started. The message then names
        // the folder as a plain path, not as a URL.
        Window1::Testing.openUrl = [](const QUrl&) { return false; };
        Globals::appHelpFolder = QStringLiteral("/opt/z6/Help");
        w->BrowserHelp->trigger();
        Window1::Testing.openUrl = nullptr;
        QCOMPARE(
            fx->messages,
            QStringList{"No web browser could be started to show the help.\n\nThe help pages are in "
                        "/opt/z6/Help; \"Z6Utility Help\" in the Help menu shows them in this program."});
    }
};

QTEST_MAIN(TestWindow1Menus)
#include "tst_window1menus.moc"
