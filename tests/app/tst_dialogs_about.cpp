// The about box and the licence viewer it opens: one about box at a time, its texts,
// the ways it closes, and the viewer's titles, its kept text and its missing-file path.

#include "app/AboutWindow.h"
#include "app/Globals.h"
#include "app/LicenseView.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {
// Counts by class name, subclasses included. Hidden windows are left out because a closed one
// stays in Qt's list until it is deleted.
int countTopLevel(const char* className) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            ++n;
    return n;
}
// Deferred deletions are sent by name because processEvents alone does not deliver those posted
// outside a running event loop. Without this, a closed window could still exist at the next check.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

// Checks the about box and the licence viewer through their single instances, which outlive a test
// function unless closed. That shared state, with the Globals and the recorded messages, is why
// init resets and cleanup closes around every test and every data row.
class TestDialogsAbout : public QObject {
    Q_OBJECT
    QStringList m_messages;

private slots:
    // Runs once, before the tests. The handler records each message and answers 0, so a test can
    // compare the texts without anyone having to answer a dialog.
    void initTestCase() {
        Window1::instance();
        UserDialogs::setHandler([this](const DialogRequest& r) {
            m_messages << r.message;
            return 0;
        });
    }
    // The help folder is set afresh each time because licenceMissing points it at a temporary
    // directory that is gone when that test returns.
    void init() {
        Globals::appHelpFolder = qEnvironmentVariable("Z6_HELP_DIR");
        m_messages.clear();
    }
    // Also runs after a failed check, which leaves its test early with windows still open.
    // exists() is asked first because LicenseView::instance() makes a viewer when there is none,
    // as viewerOwnTitle relies on.
    void cleanup() {
        if (AboutWindow::exists())
            AboutWindow::instance()->close();
        if (LicenseView::exists())
            LicenseView::instance()->close();
        settle();
    }

    void singleInstance() {
        AboutWindow::ShowAbout();
        AboutWindow* first = AboutWindow::instance();
        AboutWindow::ShowAbout();
        QCOMPARE(AboutWindow::instance(), first);
        // The same pointer alone would not rule out a second box on the screen, so the visible
        // windows are counted as well.
        QCOMPARE(countTopLevel("AboutWindow"), 1);
        QVERIFY(!first->isModal());
        first->close();
        settle();
        QVERIFY(!AboutWindow::exists()); // the next request makes a fresh one
        AboutWindow::ShowAbout();
        QVERIFY(AboutWindow::exists());
        QCOMPARE(countTopLevel("AboutWindow"), 1);
    }

    void looks() {
        AboutWindow::ShowAbout();
        AboutWindow* a = AboutWindow::instance();
        QCOMPARE(a->windowTitle(), QStringLiteral("About"));
        QCOMPARE(a->size(), QSize(398, 213));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        QCOMPARE(a->minimumSize(), a->maximumSize());
        QCOMPARE(a->StaticText1->text(), QStringLiteral("Zelmora Z6 Utility"));
        QCOMPARE(a->StaticText2->text(), QStringLiteral("Revision 1.18.6.28"));
        QVERIFY(!a->StaticText5->text().isEmpty());
        QVERIFY(a->Canvas1->pixmap().width() >= 48);
        QCOMPARE(a->PushButton1->text(), QStringLiteral("View License Agreement"));
        QCOMPARE(a->PushButton2->text(), QStringLiteral("OK"));
        QVERIFY(a->PushButton2->isDefault());
        QCOMPARE(a->PushButton1->width(), 182);
        QCOMPARE(a->PushButton2->width(), 86);
        for (QPushButton* b : a->findChildren<QPushButton*>())
            QCOMPARE(b->height(), 25);
        QVERIFY(a->findChildren<QMenuBar*>().isEmpty());
    }

    // Each row's text selects a branch in closes; "label" is the one that falls through to the
    // last else.
    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << QStringLiteral("ok");
        QTest::newRow("Return") << QStringLiteral("return");
        QTest::newRow("background click") << QStringLiteral("background");
        QTest::newRow("label click") << QStringLiteral("label");
    }
    void closes() {
        QFETCH(QString, how);
        AboutWindow::ShowAbout();
        AboutWindow* a = AboutWindow::instance();
        // Input is sent only once the window is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(a));
        // Return goes to the box itself, not to the OK button. The background point (200, 205)
        // lies 8 pixels above the bottom edge of the 213-pixel-high box.
        if (how == QLatin1String("ok"))
            QTest::mouseClick(a->PushButton2, Qt::LeftButton);
        else if (how == QLatin1String("return"))
            QTest::keyClick(a, Qt::Key_Return);
        else if (how == QLatin1String("background"))
            QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(200, 205));
        else
            QTest::mouseClick(a->StaticText6, Qt::LeftButton);
        settle();
        QVERIFY(!AboutWindow::exists());
    }

    void licenceViewer() {
        AboutWindow::ShowAbout();
        AboutWindow* a = AboutWindow::instance();
        QTest::mouseClick(a->PushButton1, Qt::LeftButton);
        QVERIFY(AboutWindow::exists()); // the about box stays open behind it
        QVERIFY(LicenseView::exists());
        LicenseView* v = LicenseView::instance();
        QCOMPARE(Globals::fileToDisplay, QStringLiteral("License.rtf"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Z6 Utility License Agreement"));
        QVERIFY(v->isVisible());
        QVERIFY(!v->isModal());
        QVERIFY(v->TextArea1->isReadOnly());
        QVERIFY(v->TextArea1->toPlainText().contains(QStringLiteral("MIT License")));
        // The file is RTF, so a visible \rtf would mean its source was shown instead of the
        // formatted text.
        QVERIFY(!v->TextArea1->toPlainText().contains(QStringLiteral("\\rtf")));
        QVERIFY(v->ProgressWheel1->isHidden());
        QCOMPARE(v->size(), QSize(765, 503));
        QCOMPARE(v->PushButton1->height(), 25);

        // A second request keeps the viewer and its text: nothing is read again.
        v->TextArea1->setPlainText(QStringLiteral("kept"));
        // The text is marked and the title emptied so that the two can be told apart: after the
        // second request the title must be back, while the marked text must have survived.
        v->setWindowTitle(QString());
        QTest::mouseClick(a->PushButton1, Qt::LeftButton);
        QCOMPARE(LicenseView::instance(), v);
        QCOMPARE(v->TextArea1->toPlainText(), QStringLiteral("kept"));
        QCOMPARE(v->windowTitle(), QStringLiteral("Z6 Utility License Agreement"));

        // Closing the about box leaves the viewer open; Escape closes the viewer.
        a->close();
        settle();
        QVERIFY(LicenseView::exists());
        QTest::keyClick(v, Qt::Key_Escape);
        settle();
        QVERIFY(!LicenseView::exists());
        // No message was raised on the way, so the licence file was found both times it was asked
        // for.
        QVERIFY(m_messages.isEmpty());
    }

    // The viewer is wider than the about box: over a box near an edge of the screen it
    // is moved back onto the screen, over a box in the middle it is centred.
    void viewerStaysOnScreen_data() {
        QTest::addColumn<QRect>("opener");
        QTest::addColumn<QRect>("avail");
        QTest::addColumn<QPoint>("topLeft");
        const QRect screen(0, 0, 1280, 900);
        // Centring works on whole pixels: the box's middle column is (441 + 838) / 2 = 639, and
        // 639 - 765 / 2 = 257. Down the screen, (343 + 555) / 2 = 449 and 449 - 503 / 2 = 198.
        QTest::newRow("middle") << QRect(441, 343, 398, 213) << screen << QPoint(257, 198);
        // Centred, the viewer would start at 299 - 382 = -83, so its left is brought to 0; the
        // top, 28, already fits.
        QTest::newRow("left edge") << QRect(101, 173, 398, 213) << screen << QPoint(0, 28);
        QTest::newRow("top edge") << QRect(441, 0, 398, 213) << screen << QPoint(257, 0);
        // Here the far edges limit it: 1280 - 765 = 515 and 900 - 503 = 397.
        QTest::newRow("bottom right") << QRect(1000, 800, 398, 213) << screen << QPoint(515, 397);
        // The limit is the screen's own left edge, 1280, not 0: centring alone would give 1116, on
        // the neighbouring screen.
        QTest::newRow("second screen")
            << QRect(1300, 100, 398, 213) << QRect(1280, 0, 1024, 768) << QPoint(1280, 0);
        // An empty rectangle means no limits, so the centred position stays, even at -83.
        QTest::newRow("no screen known") << QRect(101, 173, 398, 213) << QRect() << QPoint(-83, 28);
    }
    void viewerStaysOnScreen() {
        QFETCH(QRect, opener);
        QFETCH(QRect, avail);
        QTEST(LicenseView::PlaceOver(opener, QSize(765, 503), avail), "topLeft");
    }
    // The same rule on the real screen, with the box in its top left corner. The viewer must lie
    // wholly inside the available area and still overlap the box; this needs a screen with room
    // for 765 by 503.
    void viewerOpenedNearTheEdge() {
        AboutWindow::ShowAbout();
        AboutWindow* a = AboutWindow::instance();
        const QRect avail = a->screen()->availableGeometry();
        a->move(avail.topLeft());
        a->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a));
        QTest::mouseClick(a->PushButton1, Qt::LeftButton);
        LicenseView* v = LicenseView::instance();
        QVERIFY(v);
        QVERIFY(avail.contains(v->geometry()));
        QVERIFY(v->geometry().intersects(a->geometry()));
    }

    // Opened without the about box, the viewer shows its own title, which differs from the one
    // expected in licenceViewer. The file name is set by hand because no button of the box has
    // done it.
    void viewerOwnTitle() {
        Globals::fileToDisplay = QStringLiteral("License.rtf");
        LicenseView* v = LicenseView::instance();
        QVERIFY(v);
        QCOMPARE(v->windowTitle(), QStringLiteral("Z6 License Agreement"));
        QTest::mouseClick(v->PushButton1, Qt::LeftButton);
        settle();
        QVERIFY(!LicenseView::exists());
    }

    // The folder is switched after the box is open, so the failure comes from the click. Exactly
    // one message is expected, no viewer may remain, and the about box must survive.
    void licenceMissing() {
        QTemporaryDir empty;
        AboutWindow::ShowAbout();
        Globals::appHelpFolder = empty.path(); // the file vanished since start
        QTest::mouseClick(AboutWindow::instance()->PushButton1, Qt::LeftButton);
        settle();
        QCOMPARE(m_messages, QStringList{QStringLiteral("ERROR: File not found! (License.rtf)")});
        QVERIFY(!LicenseView::exists());
        QCOMPARE(countTopLevel("LicenseView"), 0);
        QVERIFY(AboutWindow::exists());
    }
};

QTEST_MAIN(TestDialogsAbout)
#include "tst_dialogs_about.moc"
