// The progress window: the activity log's lines and caret, its keys and contextual menu on
// a read-only log, the bar beyond its maximum and indeterminate, and one shared instance
// that a close replaces with a fresh one.

#include "app/Progress.h"
#include "app/ProgressWin.h"
#include "app/RepaintThrottle.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

// Counts the paints of a widget and what it showed at each.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* w, std::function<int()> state) : m_state(std::move(state)) {
        w->installEventFilter(this);
    }
    int paints = 0;
    int lastShown = -1;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            lastShown = m_state();
        }
        return false;
    }

private:
    std::function<int()> m_state;
};

class TestProgressWin : public QObject {
    Q_OBJECT

    static void select(QTextEdit* e, int from, int to) {
        QTextCursor c = e->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }

private slots:
    void cleanup() {
        if (ProgressWin::exists())
            ProgressWin::instance()->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgressWin::PopupHook = nullptr;
    }

    void freshWindow() {
        ProgressWin* w = ProgressWin::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Loading Z6 Firmware"));
        QVERIFY(!w->CloseIt->isEnabled());
        QCOMPARE(w->ProgressBar1->maximum(), 100);
        QCOMPARE(w->ProgressBar1->value(), 0);
        QVERIFY(w->ActivityLog->toPlainText().isEmpty());
        QCOMPARE(w->size(), QSize(500, 317));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(&Progress::Win(), static_cast<ProgressSink*>(w));
    }

    void linesEndWithALineEndAndTheCaretAtTheEnd() {
        ProgressWin* w = ProgressWin::instance();
        w->SetActivityLog(QStringLiteral("Z6 Utility 1.18.6.28"));
        QCOMPARE(w->ActivityLog->toPlainText(), QStringLiteral("Z6 Utility 1.18.6.28\n"));
        QCOMPARE(w->ActivityLog->textCursor().position(), w->ActivityLog->toPlainText().size());
        w->SetActivityLog(QStringLiteral("second"));
        QCOMPARE(w->ActivityLog->toPlainText(), QStringLiteral("Z6 Utility 1.18.6.28\nsecond\n"));
    }

    void keysActOnlyOnASelection() {
        ProgressWin* w = ProgressWin::instance();
        w->SetActivityLog(QStringLiteral("alpha beta"));
        QTest::keyClick(w->ActivityLog, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!w->ActivityLog->textCursor().hasSelection());
        select(w->ActivityLog, 0, 2);
        QTest::keyClick(w->ActivityLog, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->ActivityLog->textCursor().selectedText().size(), w->ActivityLog->toPlainText().size());
        select(w->ActivityLog, 0, 6);
        QTest::keyClick(w->ActivityLog, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha "));
        QCOMPARE(w->ActivityLog->toPlainText(), QStringLiteral("beta\n"));
        QCOMPARE(w->ActivityLog->textCursor().position(), w->ActivityLog->toPlainText().size());
    }

    void contextMenu_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("a selection") << true;
    }
    void contextMenu() {
        QFETCH(bool, selection);
        ProgressWin* w = ProgressWin::instance();
        w->SetActivityLog(QStringLiteral("one two"));
        if (selection)
            select(w->ActivityLog, 0, 4);
        QStringList captions;
        QList<bool> enabled;
        ProgressWin::PopupHook = [&](QMenu* menu, const QPoint&) -> QAction* {
            for (QAction* a : menu->actions()) {
                captions << a->text();
                enabled << a->isEnabled();
            }
            return menu->actions().value(2); // "Delete"
        };
        QVERIFY(w->ActivityLog_MouseDown(QPoint(5, 5), Qt::RightButton));
        QCOMPARE(captions, QStringList({"Copy", "Cut", "Delete"}));
        QCOMPARE(enabled, QList<bool>({selection, selection, selection}));
        QCOMPARE(w->ActivityLog->toPlainText(),
                 selection ? QStringLiteral("two\n") : QStringLiteral("one two\n"));
        QVERIFY(!w->ActivityLog_MouseDown(QPoint(5, 5), Qt::LeftButton));
    }

    void barBeyondItsEnds() {
        ProgressWin* w = ProgressWin::instance();
        w->SetMaximum(509);
        w->SetValue(600);
        QCOMPARE(w->Value(), qint64(600));
        QCOMPARE(w->ProgressBar1->value(), 509);
        w->SetMaximum(-987); // an estimate below zero shows an indeterminate bar
        QCOMPARE(w->ProgressBar1->maximum(), 0);
        w->SetMaximum(0);
        QCOMPARE(w->ProgressBar1->maximum(), 0);
    }

    // A byte-by-byte save moves the bar and writes lines thousands of times: the window is
    // painted at most about every 30 ms, and what it shows in the end is the last state.
    void paintsAreThrottledAndTheLastStateShown() {
        ProgressWin* w = ProgressWin::instance();
        w->SetMaximum(2000);
        w->Show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        PaintWatch bar(w->ProgressBar1, [w] { return w->ProgressBar1->value(); });
        PaintWatch log(w->ActivityLog->viewport(), [w] { return w->ActivityLog->document()->blockCount(); });
        QElapsedTimer clock;
        clock.start();
        for (int i = 1; i <= 2000; ++i) {
            // What the configuration flows do for every byte, without a radio.
            w->SetValue(i);
            w->RefreshBar();
            w->Refresh();
            if (i % 20 == 0) {
                w->SetActivityLog(QStringLiteral("line %1").arg(i));
                w->RefreshLog();
            }
            QCoreApplication::processEvents();
            QElapsedTimer spin; // about the time a radio exchange takes
            spin.start();
            while (spin.nsecsElapsed() < 100'000) {
            }
        }
        const qint64 ms = clock.elapsed();
        const int allowed = int(ms / 30) + 3;
        QVERIFY2(bar.paints <= allowed,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(bar.paints).arg(ms)));
        QVERIFY2(log.paints <= allowed,
                 qPrintable(QStringLiteral("%1 paints in %2 ms").arg(log.paints).arg(ms)));
        QCOMPARE(w->ProgressBar1->value(), 2000); // the state itself is never held back
        QTRY_COMPARE(bar.lastShown, 2000);
        QTRY_COMPARE(log.lastShown, w->ActivityLog->document()->blockCount());
        QVERIFY(w->ProgressBar1->updatesEnabled() && w->ActivityLog->updatesEnabled());
    }

    // The radio loops ask for a refresh after every exchange. A part that did not change is
    // not painted again (the log's repaint costs more than an exchange), and a change is
    // painted by the event loop, which the loops run while they wait for the radio, not
    // inside the call between two exchanges; only a loop that has not let the event loop
    // run for two intervals gets its change painted by the refresh itself.
    void paintsWaitForTheEventLoopAndOnlyWhatChanged() {
        ProgressWin* w = ProgressWin::instance();
        w->SetMaximum(100);
        w->SetValue(1);
        w->SetActivityLog(QStringLiteral("first"));
        w->Show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The watch starts on a window that holds nothing back: what it was given before it
        // showed has been painted, and the paints that brought are done.
        QTRY_VERIFY(!RepaintThrottle::of(w->ProgressBar1)->holding() &&
                    !RepaintThrottle::of(w->GroupBox1)->holding());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        PaintWatch bar(w->ProgressBar1, [w] { return w->ProgressBar1->value(); });
        PaintWatch log(w->ActivityLog->viewport(), [w] { return w->ActivityLog->document()->blockCount(); });
        const auto spin = [](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms) {
            }
        };
        for (int i = 0; i < 5; ++i) {
            w->RefreshLog();
            w->RefreshBar();
            w->Refresh();
            QCoreApplication::processEvents();
            spin(35);
        }
        QCOMPARE(log.paints, 0);
        QCOMPARE(bar.paints, 0);

        w->SetValue(2);
        w->RefreshBar();
        w->Refresh();
        QCOMPARE(bar.paints, 0); // not between two exchanges
        QTRY_COMPARE(bar.lastShown, 2);
        QCOMPARE(log.paints, 0);

        spin(35);
        w->SetValue(3);
        spin(2 * 30 + 5); // no event loop meanwhile
        w->RefreshBar();
        QCOMPARE(bar.lastShown, 3);
    }

    void closeMakesAFreshOne() {
        ProgressWin::Register();
        ProgressSink& first = Progress::Win();
        first.SetActivityLog(QStringLiteral("kept while open"));
        first.SetCloseEnabled(true);
        QCOMPARE(&Progress::Win(), &first);
        QTest::mouseClick(ProgressWin::instance()->CloseIt, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ProgressWin::exists());
        QVERIFY(!Progress::IsOpen());
        ProgressWin* fresh = ProgressWin::instance();
        QVERIFY(fresh->ActivityLog->toPlainText().isEmpty());
        QVERIFY(!fresh->CloseIt->isEnabled());
        Progress::SetFactory(nullptr);
    }
};

QTEST_MAIN(TestProgressWin)
#include "tst_progresswin.moc"
