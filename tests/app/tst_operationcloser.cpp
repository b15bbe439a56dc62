// The window kit's close rule against a dummy tool window whose flow runs the event loop
// between its safe points, as the radio flows do: every way of asking a window to close,
// while the flow runs and while it is idle, and what the operation itself reports.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"

#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

enum How { WindowSystem, CloseCall, Escape, CancelButton, Reject };

// A tool window: Cancel and reject() ask the kit, as the real windows do.
class ToolWindow : public QDialog {
public:
    ToolOperation op{QStringLiteral("Dummy transfer")};
    OperationCloser closer{this, &op};
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    int cancelAsks = 0;
    int safePointsAfterCancel = 0;
    bool visibleAtEnd = false; // the window was open when the flow's last step ended

    ToolWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (closer.Request())
                QDialog::reject();
        });
        connect(&op, &ToolOperation::cancelAsked, this, [this] { ++cancelAsks; });
    }
    void reject() override {
        if (closer.Request())
            QDialog::reject();
    }

protected:
    // A window that tidies up in its own closeEvent (gives the port back) and does not go
    // through reject() there, as the macro editor does.
    void closeEvent(QCloseEvent* e) override {
        ++tidied;
        e->accept();
    }

public:
    int tidied = 0;

    // The flow: `steps` exchanges of 5 ms, the event loop running in each; it stops at the
    // first safe point after a cancel was asked and runs one more step there (putting back).
    // `during` runs in the middle, from inside the flow's wait.
    ToolOperation::Result run(int steps, const std::function<void()>& during) {
        const ToolOperation::Scope scope(op);
        for (int i = 0; i < steps; ++i) {
            if (op.cancelRequested()) {
                ++safePointsAfterCancel;
                QTest::qWait(5);
                visibleAtEnd = isVisible();
                return ToolOperation::Result::Cancelled;
            }
            if (i == 2 && during) {
                QTimer::singleShot(1, this, during);
            }
            QTest::qWait(5);
        }
        visibleAtEnd = isVisible();
        return ToolOperation::Result::Done;
    }
};

void ask(ToolWindow* w, How how) {
    switch (how) {
    case WindowSystem: {
        QCloseEvent close; // what the window manager's close box and Alt+F4 deliver
        QCoreApplication::sendEvent(w->windowHandle(), &close);
        break;
    }
    case CloseCall:
        w->close();
        break;
    case Escape:
        QTest::keyClick(w, Qt::Key_Escape);
        break;
    case CancelButton:
        QTest::mouseClick(w->cancel, Qt::LeftButton);
        break;
    case Reject:
        w->reject();
        break;
    }
}

} // namespace

class TestOperationCloser : public QObject {
    Q_OBJECT

private slots:
    // Every way of closing, twice in a row. While the flow runs: the window stays (and is
    // not deleted), the operation is asked to cancel once, the flow stops at its next safe
    // point, and the window closes after finished. While idle: the window closes at once,
    // unless its own question keeps it; nothing is cancelled.
    void closeRequests_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("mayClose"); // the window's own answer when idle
        const std::pair<How, const char*> hows[] = {{WindowSystem, "window system close"},
                                                    {CloseCall, "close()"},
                                                    {Escape, "Escape"},
                                                    {CancelButton, "Cancel"},
                                                    {Reject, "reject()"}};
        for (const auto& [how, name] : hows) {
            QTest::newRow(qPrintable(QStringLiteral("%1, running").arg(QLatin1String(name))))
                << int(how) << true << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, idle").arg(QLatin1String(name))))
                << int(how) << false << true;
            QTest::newRow(
                qPrintable(QStringLiteral("%1, idle, kept by its question").arg(QLatin1String(name))))
                << int(how) << false << false;
        }
    }
    void closeRequests() {
        QFETCH(int, how);
        QFETCH(bool, running);
        QFETCH(bool, mayClose);
        QPointer<ToolWindow> w = new ToolWindow;
        int questions = 0;
        w->closer.whenIdle = [&] {
            ++questions;
            return mayClose;
        };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        if (!running) {
            ask(w, How(how));
            QCOMPARE(questions, 1);
            QCOMPARE(w->isVisible(), !mayClose);
            QCOMPARE(w->cancelAsks, 0);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(w.isNull(), mayClose);
            delete w.data();
            return;
        }
        bool visibleDuring = false, existsDuring = false;
        int tidiedDuring = -1;
        const ToolOperation::Result r = w->run(100, [&] {
            ask(w, How(how));
            ask(w, How(how)); // a second request changes nothing
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            existsDuring = !w.isNull();
            visibleDuring = w && w->isVisible();
            tidiedDuring = w ? w->tidied : -1;
        });
        QVERIFY(existsDuring);
        QVERIFY(visibleDuring);
        QCOMPARE(tidiedDuring, 0); // the window's own close handling did not run under the flow
        QVERIFY(w);
        QCOMPARE(r, ToolOperation::Result::Cancelled);
        QCOMPARE(w->cancelAsks, 1);
        QCOMPARE(w->safePointsAfterCancel, 1);
        QCOMPARE(questions, 0); // the idle question is not asked of a running flow
        QVERIFY(w->visibleAtEnd);
        QCOMPARE(w->op.result(), ToolOperation::Result::Cancelled);
        QVERIFY(!w->isVisible()); // closed as the run ended
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // A window whose Cancel during work means "stop and stay open" (a wizard's run, a Save):
    // the flow stops, the window stays; the next request, idle, closes it.
    void whileRunningOfTheWindowsOwn() {
        QPointer<ToolWindow> w = new ToolWindow;
        w->closer.whileRunning = [&] { w->op.requestCancel(); };
        w->show();
        w->run(100, [&] { ask(w, WindowSystem); });
        QCOMPARE(w->cancelAsks, 1);
        QVERIFY(w->isVisible());
        QVERIFY(!w->closer.ClosePending());
        ask(w, Escape);
        QVERIFY(!w->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // A close request that comes while the window's question is still open (its modal box
    // runs the event loop) is dropped: one question, one answer, one close.
    void requestDuringTheQuestion() {
        QPointer<ToolWindow> w = new ToolWindow;
        int questions = 0;
        w->closer.whenIdle = [&] {
            ++questions;
            ask(w, WindowSystem); // the close box pressed again behind the question
            ask(w, Escape);
            return true;
        };
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        ask(w, CancelButton);
        QCOMPARE(questions, 1);
        QVERIFY(!w->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // A delete asked for while the flow runs waits for its end.
    void deleteWaitsForTheRun() {
        QPointer<ToolWindow> w = new ToolWindow;
        w->show();
        bool existsDuring = false;
        const ToolOperation::Result r = w->run(20, [&] {
            w->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            existsDuring = !w.isNull();
        });
        QVERIFY(existsDuring);
        QCOMPARE(r, ToolOperation::Result::Done);
        QVERIFY(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
    }

    // The close box's request handled once the event loop turns, the dialog result of a
    // request kept for the close after the run, and Escape left to a window where it
    // presses no button.
    void closeBoxLaterResultAndEscape() {
        ToolWindow w;
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.closer.closeBoxLater = true;
        w.show();
        ask(&w, WindowSystem);
        QVERIFY(w.isVisible()); // not inside the window system's event
        QTRY_VERIFY(!w.isVisible());

        w.show();
        w.closer.escapeCloses = false;
        w.run(20, [&] {
            QTest::keyClick(&w, Qt::Key_Escape); // reaches the dialog: reject() asks
            w.closer.Request(QDialog::Accepted); // a later request's result counts
        });
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.cancelAsks, 1);
    }

    // The operation: one run at a time, progress only while running, a cancel asked once
    // per run and forgotten at the end, nested scopes one run, and a finished result.
    void operationShape() {
        ToolOperation op(QStringLiteral("Filter apply"));
        QSignalSpy started(&op, &ToolOperation::started);
        QSignalSpy progressed(&op, &ToolOperation::progressed);
        QSignalSpy asked(&op, &ToolOperation::cancelAsked);
        QSignalSpy finished(&op, &ToolOperation::finished);
        QVERIFY(!op.requestCancel()); // idle: nothing to cancel
        op.setProgress(QStringLiteral("ignored"), 0.5);
        QCOMPARE(progressed.size(), 0);
        {
            const ToolOperation::Scope outer(op);
            QVERIFY(outer.owner());
            {
                ToolOperation::Scope inner(op);
                QVERIFY(!inner.owner());
                inner.setResult(ToolOperation::Result::Failed);
            }
            QVERIFY(op.running()); // the inner scope ended nothing
            op.setProgress(QStringLiteral("Block 2 of 4"), 2.5);
            QCOMPARE(progressed.last().at(1).toDouble(), 1.0);
            QVERIFY(op.requestCancel());
            QVERIFY(!op.requestCancel());
            QVERIFY(op.cancelRequested());
        }
        QCOMPARE(started.size(), 1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.last().at(0).value<ToolOperation::Result>(), ToolOperation::Result::Cancelled);
        QVERIFY(!op.running() && !op.cancelRequested());

        QVERIFY(op.start());
        QVERIFY(!op.start());
        QVERIFY(!op.cancelRequested()); // the last run's cancel is gone
        op.finish(ToolOperation::Result::Failed, QStringLiteral("the line was lost"));
        op.finish(ToolOperation::Result::Done); // idle: nothing
        QCOMPARE(finished.size(), 2);
        QCOMPARE(op.result(), ToolOperation::Result::Failed);
        QCOMPARE(op.resultText(), QStringLiteral("the line was lost"));
    }
};

QTEST_MAIN(TestOperationCloser)
#include "tst_operationcloser.moc"
