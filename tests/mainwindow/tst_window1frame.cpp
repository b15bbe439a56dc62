// The main window's frame: one instance, six tabs, the status log line format, the
// lock-flag layout and the button-height rule.

#include "app/Globals.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

// Checks the window's frame on a single instance that initTestCase creates and the later cases
// share, without a fixture. The cases therefore inherit the selected tab, the window size and the
// log text from one another. Those that change the tab or the size put it back, and those that
// read the log clear it first. The slots run in the order of declaration, and the early checks of
// the first tab and of the closed port describe the window as it was created.
class TestWindow1Frame : public QObject {
    Q_OBJECT
    Window1* w = nullptr;

private slots:
    void initTestCase() {
        w = Window1::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    void oneInstance() { QCOMPARE(Window1::instance(), w); }

    void sixTabsInOrder() {
        const QStringList expected{QStringLiteral("Port"),
                                   QStringLiteral("Firmware"),
                                   QStringLiteral("Configuration"),
                                   QStringLiteral("Calibration"),
                                   QStringLiteral("Command Tester/Z6 Macros"),
                                   QStringLiteral("Terminal")};
        QCOMPARE(w->TabPanel1->count(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(w->TabPanel1->tabText(i), expected.at(i));
        QCOMPARE(w->TabPanel1->currentIndex(), 0);
        QVERIFY(!w->DisplayStatus->isVisible());
        QVERIFY(!SerialPortService::instance().IsOpen());
    }

    // Intervals are in milliseconds, so Timer1's 21600000 is six hours (21600000 / 3600000).
    void timersAsCreated() {
        // The keyboard timer runs only while terminal mode does.
        QCOMPARE(w->TerminalKeyboardTimer->interval(), 25);
        for (QTimer* t :
             {w->TerminalKeyboardTimer, w->TerminalTBtimer, w->killTimer, w->TerminalTimer, w->Timer1})
            QVERIFY(!t->isActive());
        QCOMPARE(w->Timer1->interval(), 21600000);
    }

    void layoutFollowsLocks() {
        w->Content->resize(600, 540);
        w->resize(w->width(), w->height()); // minimum size: everything as designed
        QCOMPARE(w->Layout.designRect(w->StatusField), QRect(35, 374, 528, 129));
        // Growing by 200 x 100 separates the lock rules: the tab panel and the log take up both
        // increases, while DisplayStatus keeps its 549 x 18 size and only moves down with the
        // bottom edge.
        w->resize(w->width() + 200, w->height() + 100);
        QTRY_COMPARE(w->Content->size(), QSize(800, 640));
        QCOMPARE(w->TabPanel1->size(), QSize(783, 616));
        QCOMPARE(w->DisplayStatus->geometry(), QRect(8, 619, 549, 18));
        QCOMPARE(w->StatusField->size(), QSize(728, 229));
        w->resize(w->width() - 200, w->height() - 100);
        // Back at the designed size the panel must be exactly 583 x 516 again, so no rounding or
        // drift may build up over a grow and shrink. The later cases also rely on this size.
        QTRY_COMPARE(w->TabPanel1->size(), QSize(583, 516));
        QVERIFY(w->Content->minimumSize() == QSize(600, 540));
    }

    void statusLinesAreStampedAndFiltered() {
        w->StatusField->clear();
        Globals::m_Verbose = false;
        // The second argument marks a line as detail, which is dropped while m_Verbose is false.
        // The pattern below is anchored at both ends, so a leaked detail line breaks the match. It
        // also shows that a message with a line break gets one time stamp, not one for each line.
        Globals::SetStatusText(QStringLiteral("Z6 is not responding."), false);
        Globals::SetStatusText(QStringLiteral("hidden detail"), true);
        Globals::SetStatusText(QStringLiteral("two\nlines"), false);
        const QString text = w->StatusField->toPlainText();
        const QRegularExpression re(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d Z6 is not responding\\.\\n"
                                                   "\\d\\d:\\d\\d:\\d\\d two\\nlines\\n$"));
        QVERIFY2(re.match(text).hasMatch(), qPrintable(text));
    }

    // The Firmware tab's log is written in the text size of the program's other logs, and a
    // line longer than the field wraps at its edge, so it reads whole without scrolling
    // sideways; the log still shows its last line.
    void activityLogLinesReadWhole() {
        w->TabPanel1->setCurrentIndex(1);
        QTRY_VERIFY(w->StatusField->isVisible());
        w->StatusField->clear();
        QCOMPARE(w->StatusField->font().pointSizeF(), w->TesterTermField->font().pointSizeF());
        const QString lineText = QStringLiteral(
            "Connecting to ftp.zelmora.com. Please be patient, this can take a minute on a slow line.");
        // Twelve wrapped copies are meant to overflow the field's height, since the scroll bar
        // check below needs a maximum above 0.
        for (int i = 0; i < 12; ++i)
            Globals::SetStatusText(lineText, false);
        QTRY_VERIFY(w->StatusField->toPlainText().count(lineText) == 12);
        QTRY_COMPARE(w->StatusField->horizontalScrollBar()->maximum(), 0);
        const QTextBlock first = w->StatusField->document()->firstBlock();
        // A block is one logged line and its layout holds the visual lines it was wrapped into, so
        // more than one proves the wrapping. The loop then checks that each of them fits the
        // viewport.
        QVERIFY(first.layout()->lineCount() > 1);
        for (int i = 0; i < first.layout()->lineCount(); ++i)
            QVERIFY(first.layout()->lineAt(i).naturalTextWidth() <= w->StatusField->viewport()->width());
        QScrollBar* bar = w->StatusField->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        w->TabPanel1->setCurrentIndex(0);
    }

    // A long radio operation writes many lines a second: the log is painted at most about
    // every 30 ms, and it shows its last line in the end.
    void statusLogPaintsAreThrottled() {
        w->TabPanel1->setCurrentIndex(1);
        QTRY_VERIFY(w->StatusField->isVisible());
        w->StatusField->clear();
        // Counts the paint events and notes how many blocks the document had at the latest one.
        // Returning false lets the event go on to the field, so watching does not change what is
        // painted.
        struct Watch : QObject {
            QTextEdit* field = nullptr;
            int paints = 0, shown = -1;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    shown = field->document()->blockCount();
                }
                return false;
            }
        } watch;
        watch.field = w->StatusField;
        // A QTextEdit draws its text on its viewport, so the paint events have to be caught there
        // and not on the field itself.
        w->StatusField->viewport()->installEventFilter(&watch);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 600; ++i) {
            Globals::SetStatusText(QStringLiteral("Read EEPROM %1").arg(i), false);
            QCoreApplication::processEvents();
            QElapsedTimer spin;
            spin.start();
            // Spinning for 200 microseconds spreads the 600 lines over at least 120 ms while
            // events are still processed after each line.
            while (spin.nsecsElapsed() < 200'000) {
            }
        }
        const qint64 ms = clock.elapsed();
        // The limit grows with the time really taken, so a slow machine does not fail the case. At
        // 120 ms it allows 120 / 30 + 3 = 7 paints, far below one for each of the 600 lines.
        QVERIFY2(watch.paints <= ms / 30 + 3,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(watch.paints).arg(ms)));
        // Throttling must not lose the end of the log: this waits for a paint made when the
        // document already had its final block count.
        QTRY_COMPARE(watch.shown, w->StatusField->document()->blockCount());
        QVERIFY(w->StatusField->toPlainText().endsWith(QStringLiteral("Read EEPROM 599\n")));
        w->StatusField->viewport()->removeEventFilter(&watch);
        w->TabPanel1->setCurrentIndex(0);
    }

    void buttonsBecome25High() {
        auto* hidden = new QPushButton(QStringLiteral("x"), w->TabPage[3]);
        w->Layout.place(hidden, 10, 40, 80, 20, "-");
        // The button is hidden and on a page that is not current, so the height rule must reach
        // buttons the user cannot see at that moment.
        hidden->hide();
        w->EnlargeButtonsForLinux(w, false);
        QCOMPARE(hidden->height(), 25);
        // Design rectangles are in Content coordinates but y() is relative to the page, so the
        // page's offset is subtracted. The button grows downwards from 20 to 25 with its top
        // unchanged.
        QCOMPARE(hidden->y(),
                 w->Layout.designRect(hidden).y() - hidden->parentWidget()->mapTo(w->Content, QPoint()).y());
        QVERIFY(w->menuWidget() != nullptr || w->menuBar() != nullptr);
        delete hidden;
    }
};

QTEST_MAIN(TestWindow1Frame)
#include "tst_window1frame.moc"
