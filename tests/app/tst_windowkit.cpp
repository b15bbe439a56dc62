// The window kit: one window of a kind, placement over the main window (kept on its
// screen, nothing while there is none), the taller buttons; and that the program's own
// dialogs open without creating the main window.

#include "app/AboutWindow.h"
#include "app/MessageDialogs.h"
#include "app/MyMsgBoxWin.h"
#include "app/ProgressWin.h"
#include "app/TextFileDisplayWindow.h"
#include "app/WindowKit.h"
#include "mainwindow/Window1.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {
// Stands in for a program window of one kind. The private constructor and the friend line leave
// OneWindow<Tool> to make it, so the tests go through instance(); the static count shows how often
// that really constructs a window.
class Tool : public QWidget, public OneWindow<Tool> {
    friend class OneWindow<Tool>;

public:
    static inline int made = 0;
    bool foundWhileMade = false;

private:
    Tool() {
        ++made;
        setAttribute(Qt::WA_DeleteOnClose);
        foundWhileMade = current() == this; // code run from the constructor finds it
    }
};
// A second kind, to show that making or deleting one leaves Tool's alone. It doesn't delete itself
// on close, so the test deletes it by hand.
class OtherTool : public QWidget, public OneWindow<OtherTool> {
    friend class OneWindow<OtherTool>;
    OtherTool() = default;
};
} // namespace

// The registered main window and the single windows outlive a test function, so each test has to
// leave none behind for the next.
class TestWindowKit : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after every test function and every data row, also when a check failed and
    // returned early.
    void cleanup() {
        WindowKit::SetMainWindow(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void oneWindowOfAKind() {
        // The count is static, so it is reset for the 1 and 2 expected below to hold.
        Tool::made = 0;
        QVERIFY(!Tool::exists());
        QCOMPARE(Tool::current(), nullptr);
        Tool* t = Tool::instance();
        QVERIFY(t->foundWhileMade);
        QCOMPARE(Tool::instance(), t);
        QCOMPARE(Tool::made, 1);
        QVERIFY(!OtherTool::exists()); // each class has its own
        OtherTool* o = OtherTool::instance();
        QCOMPARE(Tool::current(), t);
        delete o;
        QVERIFY(!OtherTool::exists());
        // Closed and deleted by Qt: forgotten, and the next reference makes a new one.
        t->show();
        t->close();
        // With WA_DeleteOnClose, close() only posts the deletion. No event loop is running here,
        // so without this line the window would still exist at the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!Tool::exists());
        Tool* again = Tool::instance();
        QCOMPARE(Tool::made, 2);
        delete again;
    }

    void centredOver_data() {
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("avail");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 800);
        // The middle of the main window is (400, 300); less half the size, (100, 50), that gives
        // (300, 250).
        QTest::newRow("centred") << QRect(100, 100, 600, 400) << QSize(200, 100) << screen
                                 << QPoint(300, 250);
        // Centring gives x = 100 - 300 = -200, which is moved to the screen's left edge at 0; y =
        // 200 - 50 = 150 already fits.
        QTest::newRow("pushed inside on the left")
            << QRect(0, 100, 200, 200) << QSize(600, 100) << screen << QPoint(0, 150);
        // Centring gives (1030, 600), but a 400 by 300 window fits no further than 1280 - 400 =
        // 880 and 800 - 300 = 500.
        QTest::newRow("pushed inside at the bottom right")
            << QRect(1180, 700, 100, 100) << QSize(400, 300) << screen << QPoint(880, 500);
        // An empty screen rectangle sets no limits, so the centred position (50 - 200, 50 - 150)
        // stays negative.
        QTest::newRow("no screen keeps nothing")
            << QRect(0, 0, 100, 100) << QSize(400, 300) << QRect() << QPoint(-150, -100);
    }
    void centredOver() {
        QFETCH(QRect, over);
        QFETCH(QSize, size);
        QFETCH(QRect, avail);
        QTEST(WindowKit::CentredOver(over, size, avail), "topLeft");
    }

    void centresOverTheRegisteredMainWindow() {
        QWidget dialog;
        dialog.resize(200, 100);
        dialog.move(7, 9);
        WindowKit::CentreOverMainWindow(&dialog); // none registered: stays
        QCOMPARE(dialog.pos(), QPoint(7, 9));
        QCOMPARE(WindowKit::MainWindowFrame(), QRect());

        auto* main = new QMainWindow;
        main->setGeometry(200, 150, 600, 400);
        main->show();
        // The frame around the window is settled only once the window system shows it, and the
        // dialog is centred on that frame, not on the inner geometry.
        QVERIFY(QTest::qWaitForWindowExposed(main));
        WindowKit::SetMainWindow(main);
        WindowKit::CentreOverMainWindow(&dialog);
        QCOMPARE(QRect(dialog.pos(), dialog.size()).center(), main->frameGeometry().center());

        delete main; // forgotten with it
        QCOMPARE(WindowKit::MainWindow(), nullptr);
        dialog.move(7, 9);
        WindowKit::CentreOverMainWindow(&dialog);
        QCOMPARE(dialog.pos(), QPoint(7, 9));
    }

    // Hidden and disabled buttons must grow too, since they may be shown later. Only the height
    // changes; position and width stay.
    void enlargesEveryButton() {
        QMainWindow w;
        w.setMenuBar(new QMenuBar);
        auto* shown = new QPushButton(QStringLiteral("A"), &w);
        shown->setGeometry(10, 10, 80, 20);
        auto* hidden = new QPushButton(QStringLiteral("B"), &w);
        hidden->setGeometry(10, 40, 80, 20);
        hidden->hide();
        hidden->setEnabled(false);
        WindowKit::EnlargeButtons(&w, false);
        QCOMPARE(shown->geometry(), QRect(10, 10, 80, WindowKit::ButtonHeight));
        QCOMPARE(hidden->geometry(), QRect(10, 40, 80, WindowKit::ButtonHeight));
        QVERIFY(w.menuWidget());
        // Without the second argument the menu bar is removed as well; the call above passed false
        // and kept it.
        WindowKit::EnlargeButtons(&w);
        // Asks menuWidget() because menuBar() would create a new bar when there is none.
        QCOMPARE(w.menuWidget(), nullptr);
    }

    // The dialogs place themselves through the kit: opening each creates no main window.
    void dialogsDoNotCreateTheMainWindow() {
        AboutWindow::instance()->show();
        MessageChoice::instance();
        MessageWindow::instance();
        MyYesWindow::instance();
        MyMsgBoxWin::instance()->ShowText(QStringLiteral("x"));
        TextFileDisplayWindow::instance();
        ProgressWin::instance()->PlaceBesideMainWindow();
        // Checked while the dialogs are still open, so a main window made by any of the calls
        // above would be found.
        QVERIFY(!Window1::exists());
        for (QWidget* w :
             QList<QWidget*>{AboutWindow::current(), MessageChoice::current(), MessageWindow::current(),
                             MyYesWindow::current(), MyMsgBoxWin::current(), TextFileDisplayWindow::current(),
                             ProgressWin::current()})
            w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!AboutWindow::exists() && !ProgressWin::exists() && !MessageChoice::exists());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
