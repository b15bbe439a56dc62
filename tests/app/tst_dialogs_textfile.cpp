// The text viewer: what the opener hands it is shown under the opener's title, and
// its own Control+A, C and X handling (nothing without a selection or without Control).

#include "app/TextFileDisplayWindow.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Exercises the one shared viewer window that instance() hands out. The helper open fills and
// shows it, and cleanup closes it, forces its deletion and puts "before" on the clipboard, so each
// test starts with a new window and a known marker. A clipboard that still reads "before" means
// that no key press copied anything.
class TestDialogsTextFile : public QObject {
    Q_OBJECT
    TextFileDisplayWindow* open(const QString& text) {
        TextFileDisplayWindow* w = TextFileDisplayWindow::instance();
        w->setWindowTitle(QStringLiteral("Tx Gain Calibration Summary"));
        w->EditField1->setPlainText(text);
        w->show();
        return w;
    }

private slots:
    void initTestCase() { Window1::instance(); }
    void cleanup() {
        // instance() creates the window when there is none, so without this check cleanup would
        // build a viewer just to close it.
        if (TextFileDisplayWindow::exists())
            TextFileDisplayWindow::instance()->close();
        // Deferred deletions normally wait for control to return to an event loop. Sending them
        // here destroys the closed window now, so the next instance() call cannot return the old
        // one with its text and selection.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void looks() {
        TextFileDisplayWindow* w = open(QString());
        QCOMPARE(w->windowTitle(), QStringLiteral("Tx Gain Calibration Summary"));
        QCOMPARE(w->EditField1->toPlainText(), QString());
        QCOMPARE(w->size(), QSize(468, 458));
        QCOMPARE(w->EditField1->size(), QSize(428, 409));
        QVERIFY(!w->EditField1->isReadOnly());
        QCOMPARE(w->PushButton1->text(), QStringLiteral("Close"));
        QCOMPARE(w->PushButton1->width(), 60);
        QCOMPARE(w->PushButton1->height(), 25);
        QVERIFY(!w->PushButton1->isDefault() && !w->PushButton1->autoDefault());
        QVERIFY(w->findChildren<QMenuBar*>().isEmpty());
        QCOMPARE(TextFileDisplayWindow::instance(), w);
    }

    // The rows pair a key sequence with the clipboard and text it must leave. Copy and cut without
    // a selection must change neither, which shows as "before" and the full two lines.
    void keys_data() {
        QTest::addColumn<QString>("keys"); // letters pressed with Control, in order
        QTest::addColumn<bool>("selectFirst");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        const QString all = QStringLiteral("line one\nline two");
        QTest::newRow("copy without selection")
            << QStringLiteral("c") << false << QStringLiteral("before") << all;
        QTest::newRow("cut without selection")
            << QStringLiteral("x") << false << QStringLiteral("before") << all;
        QTest::newRow("select all, copy") << QStringLiteral("ac") << false << all << all;
        QTest::newRow("select all, cut") << QStringLiteral("ax") << false << all << QString();
        QTest::newRow("copy a selection") << QStringLiteral("c") << true << QStringLiteral("line") << all;
        QTest::newRow("cut a selection")
            << QStringLiteral("x") << true << QStringLiteral("line") << QStringLiteral(" one\nline two");
    }
    void keys() {
        QFETCH(QString, keys);
        QFETCH(bool, selectFirst);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        // cleanup runs after a test, so the marker is set here as well for the case that this is
        // the first test to run.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        TextFileDisplayWindow* w = open(QStringLiteral("line one\nline two"));
        // A new cursor stands at position 0. Moving to the end of the word while keeping the
        // anchor selects "line"; without the move, setting the cursor leaves nothing selected.
        QTextCursor c(w->EditField1->document());
        if (selectFirst)
            c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        w->EditField1->setTextCursor(c);
        for (QChar k : keys)
            QTest::keyClick(w->EditField1, k.toLatin1(), Qt::ControlModifier);
        // The expected text holds a plain line feed between the lines. QTextCursor::selectedText
        // separates blocks with U+2029 instead, so text copied from it without conversion would
        // fail the two rows that select everything.
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(w->EditField1->toPlainText(), text);
    }

    void plainLettersAreText() {
        TextFileDisplayWindow* w = open(QString());
        QTest::keyClicks(w->EditField1, QStringLiteral("acx"));
        QCOMPARE(w->EditField1->toPlainText(), QStringLiteral("acx"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!w->Event_KeyDown(QStringLiteral("a"), Qt::ControlModifier)); // never marked as consumed
    }

    void closeEndsTheModalWait_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Close button") << false;
        QTest::newRow("close box") << true;
    }
    void closeEndsTheModalWait() {
        QFETCH(bool, closeBox);
        TextFileDisplayWindow* w = TextFileDisplayWindow::instance();
        // Queued before exec because exec blocks; the zero timer fires once its event loop runs.
        // Naming w as the context drops the call if the window is destroyed first.
        QTimer::singleShot(0, w, [w, closeBox] {
            if (closeBox)
                w->close();
            else
                QTest::mouseClick(w->PushButton1, Qt::LeftButton);
        });
        w->exec();
        // The end of exec leaves the deletion pending, so it has to be carried out before exists()
        // can report false.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!TextFileDisplayWindow::exists());
    }
};

QTEST_MAIN(TestDialogsTextFile)
#include "tst_dialogs_textfile.moc"
