// The first-run agreement: "Yes" and "No" answer through Window1::m_Agree and close
// the window a quarter second later, the close box answers nothing, the window
// resizes its text with it, and a missing licence ends the program with its message.

#include "app/Globals.h"
#include "app/LicenseAgreement.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>

namespace {
// Runs act on the agreement as soon as its modal display is up (the window runs
// pending events while it loads, so it is looked for until it shows).
void whenShown(std::function<void(LicenseAgreement*)> act, int triesLeft = 200) {
    // The lambda copies act and triesLeft because it runs after whenShown has returned. Each
    // failed look arms another timer 10 ms later, so the default of 200 retries gives up after
    // about two seconds.
    QTimer::singleShot(10, qApp, [act, triesLeft] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<LicenseAgreement*>(w);
                a && a->isVisible() && QApplication::activeModalWidget() == a) {
                // This runs inside the event loop that RunModal is blocking in. Returning right
                // after it arms no further timer, so act runs once per whenShown call.
                act(a);
                return;
            }
        if (triesLeft > 0)
            whenShown(act, triesLeft - 1);
        else
            QFAIL("no agreement shown");
    });
}
} // namespace

// Drives the agreement window through its modal loop and checks the answer, the timing and the
// layout. RunModal blocks until the window is gone, so a test that has to press something arms
// whenShown first and lets the timer act from inside the loop. Messages and quit requests go to
// handlers that only record them in m_messages and m_quits, and init resets these and the shared
// answer before each run.
class TestDialogsLicense : public QObject {
    Q_OBJECT
    QStringList m_messages;
    int m_quits = 0;

private slots:
    void initTestCase() {
        // Recording the message and answering 0 stands in for a real message box, which would
        // block missingLicence with nobody there to dismiss it.
        UserDialogs::setHandler([this](const DialogRequest& r) {
            m_messages << r.message;
            return 0;
        });
        LicenseAgreement::setQuitHandler([this] { ++m_quits; });
    }
    void init() {
        // QtTest calls init before every test function and every data row. The help folder and
        // m_Agree are global, so the empty folder set by missingLicence or the true left by the
        // "Yes" row would otherwise leak into the next run.
        Globals::appHelpFolder = qEnvironmentVariable("Z6_HELP_DIR");
        Window1::instance()->m_Agree = false;
        m_messages.clear();
        m_quits = 0;
    }

    void answers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("Yes") << QStringLiteral("Yes") << true;
        QTest::newRow("No") << QStringLiteral("No") << false;
    }
    void answers() {
        QFETCH(QString, button);
        QFETCH(bool, agreed);
        QElapsedTimer clock;
        // Starts as true so that the check after RunModal also fails when the lambda stops early
        // and never reaches its last line.
        bool closedAtOnce = true;
        whenShown([&](LicenseAgreement* a) {
            QPushButton* b = button == QLatin1String("Yes") ? a->PushButton1 : a->PushButton2;
            QCOMPARE(b->text(), button);
            clock.start();
            QTest::mouseClick(b, Qt::LeftButton);
            // mouseClick delivers the press and release before it returns, so a window still
            // visible here shows that the click only scheduled the closing.
            closedAtOnce = !a->isVisible();
        });
        const bool result = LicenseAgreement::RunModal();
        const qint64 waited = clock.elapsed();
        QVERIFY(!closedAtOnce);
        // The bound lies below 250 ms because a coarse Qt timer may fire up to 5% early, which is
        // 237.5 ms for that wait.
        QVERIFY2(waited >= 230, qPrintable(QString::number(waited)));
        QCOMPARE(result, agreed);
        QCOMPARE(Window1::instance()->m_Agree, agreed);
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_quits, 0);
    }

    void closeBoxAnswersNothing() {
        QElapsedTimer clock;
        whenShown([&](LicenseAgreement* a) {
            clock.start();
            a->close();
        });
        QVERIFY(!LicenseAgreement::RunModal());
        // Less than 200 ms is shorter than the wait after a button, so this tells a direct close
        // from one that went through the buttons' delay.
        QVERIFY(clock.elapsed() < 200);
        QVERIFY(!Window1::instance()->m_Agree);
    }

    void escapeAnswersNothing() {
        whenShown([](LicenseAgreement* a) {
            QTest::keyClick(a, Qt::Key_Escape);
            QVERIFY(a->isVisible());
            // Escape has left the window open, so something must still close it or RunModal would
            // not return.
            QTest::mouseClick(a->PushButton2, Qt::LeftButton);
        });
        QVERIFY(!LicenseAgreement::RunModal());
    }

    void looks() {
        LicenseAgreement a;
        QCOMPARE(a.windowTitle(), QStringLiteral("Software License Agreement"));
        QCOMPARE(a.size(), QSize(765, 503));
        QCOMPARE(a.StaticText1->text(), QStringLiteral("Please read the following License Agreement.  "
                                                       "Scroll down to see the rest of the agreement."));
        QCOMPARE(a.StaticText2->text(),
                 QStringLiteral(
                     "Do you accept all the terms of the preceding License Agreement?  If you choose "
                     "No, the program will close.  To use this software, you must accept this agreement."));
        QVERIFY(a.TextArea1->isReadOnly());
        QVERIFY(a.TextArea1->toPlainText().contains(QStringLiteral("Permission is hereby granted")));
        QVERIFY(a.ProgressWheel1->isHidden());
        QVERIFY(!a.PushButton1->isDefault() && !a.PushButton2->isDefault());
        QVERIFY(!a.PushButton1->autoDefault() && !a.PushButton2->autoDefault());
        QCOMPARE(a.PushButton1->height(), 25);
        QCOMPARE(a.PushButton2->height(), 25);
        QVERIFY(a.findChildren<QMenuBar*>().isEmpty());
        QVERIFY(!a.kill);

        // The text follows every edge; the question and buttons keep to the bottom.
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        const QRect text = a.TextArea1->geometry();
        const QRect yes = a.PushButton1->geometry();
        a.resize(900, 600);
        // Going from 765 x 503 to 900 x 600 adds 135 and 97. The text keeps its top left corner
        // and grows by that much, while the button keeps its size and moves by the same amounts.
        QCOMPARE(a.TextArea1->geometry(), text.adjusted(0, 0, 135, 97));
        QCOMPARE(a.PushButton1->geometry(), yes.translated(135, 97));
        QVERIFY(a.minimumSize() == QSize(64, 64));
    }

    void missingLicence() {
        QTemporaryDir empty;
        Globals::appHelpFolder = empty.path();
        // No whenShown is armed here, so RunModal has to return on its own once the message and
        // the quit request have reached the handlers.
        const bool agreed = LicenseAgreement::RunModal(); // nobody presses anything
        QVERIFY(!agreed);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("ERROR: File not found! (License.rtf)\nThe HELP folder "
                                            "must be in the same\nlocation as the Z6 Utility app.")});
        QCOMPARE(m_quits, 1);
        QVERIFY(!Window1::instance()->m_Agree);
    }
};

QTEST_MAIN(TestDialogsLicense)
#include "tst_dialogs_license.moc"
