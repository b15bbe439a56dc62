// The message and question dialogs: their answers through the dialog layer (as callers and
// tests see them) and through their own buttons and close box (as the program's handler
// shows them), the one-instance rule, and the focus rule of the yes/no question.

#include "app/Dialogs.h"
#include "app/MessageDialogs.h"
#include "app/MyMsgBoxWin.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Tests each dialog along two paths. In one, answerWith puts in a handler that records requests
// and returns button numbers, so no dialog appears; in the other, Dialogs::install brings up the
// real dialogs and showAndPress works their buttons. Results are read from the fields of the main
// window and Globals that the dialogs write, and init resets these before every row.
class TestMessageDialogs : public QObject {
    Q_OBJECT
    Window1* w = nullptr;
    // Requests in the order they came, filled by the handler from answerWith and emptied by init.
    QVector<DialogRequest> asked;

    // Answers every request with the next of `answers` (-1: the close box).
    void answerWith(QList<int> answers) {
        // The lambda is mutable because it uses up its own copy of the list from the front. Once
        // the list is empty every further request gets -1, so an unexpected extra dialog shows up
        // in the count of requests.
        UserDialogs::setHandler([this, answers](const DialogRequest& r) mutable {
            asked << r;
            return answers.isEmpty() ? -1 : answers.takeFirst();
        });
    }
    // Runs the program's own handler, pressing `press` on the dialog once it is shown.
    static void showAndPress(std::function<void()> press) {
        Dialogs::install();
        // Must be called before ShowModal: the timer fires only once an event loop runs, which is
        // the dialog's own. The action has to end in closing the dialog, or ShowModal would not
        // return.
        QTimer::singleShot(0, [press] { press(); });
    }
    // Objects given to deleteLater wait for the event loop. Sending their delete events now lets a
    // test check at once that a closed dialog is gone.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase() { w = Window1::instance(); }
    // "stale" is an answer that no dialog gives, so a test can tell an emptied response from one
    // that was never touched. The notes folder is one that should not exist, which makes the
    // release notes missing.
    void init() {
        asked.clear();
        w->m_ChoicePressed = 0;
        w->m_MyYesWindowResponse = false;
        Globals::m_MessageWindowResponse = QStringLiteral("stale");
        Globals::m_FolderPath = QDir::tempPath() + QStringLiteral("/z6-no-notes-here/");
        Window1::Testing.openFile = nullptr;
    }
    void cleanup() {
        // Handlers hold `this` or local variables of a test by reference, so none may outlive the
        // test that set it.
        UserDialogs::setHandler(nullptr);
        flushDeletes();
    }

    // Button 0 is Yes and button 1 is Cancel, and the field takes the same number. The first two
    // rows start from the opposite value so that a write can be seen; the close box is tried from
    // both values, as it must keep either.
    void choiceThroughTheLayer_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("after");
        QTest::newRow("Yes") << 1 << 0 << 0;
        QTest::newRow("Cancel") << 0 << 1 << 1;
        QTest::newRow("close box leaves 0") << 0 << -1 << 0;
        QTest::newRow("close box leaves 1") << 1 << -1 << 1;
    }
    void choiceThroughTheLayer() {
        QFETCH(int, before);
        QFETCH(int, answer);
        w->m_ChoicePressed = before;
        answerWith({answer});
        MessageChoice::ShowModal();
        // The cast is there because QTEST needs the value to have the same type as the column.
        QTEST(int(w->m_ChoicePressed), "after");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].form, QStringLiteral("MessageChoice"));
        QCOMPARE(asked[0].message, QStringLiteral("You have unsaved changes. Do you really want to leave?"));
    }

    // The order of the three runs carries the proof. The field starts at 0, Cancel makes it 1, the
    // close box must leave that 1, and Yes turns it back to 0.
    void choiceDialogItself() {
        showAndPress([] { MessageChoice::instance()->CancelButton->click(); });
        MessageChoice::ShowModal();
        QCOMPARE(w->m_ChoicePressed, qint64(1));
        flushDeletes();
        QVERIFY(!MessageChoice::exists()); // the next reference creates a fresh one
        showAndPress([] { MessageChoice::instance()->close(); });
        MessageChoice::ShowModal();
        QCOMPARE(w->m_ChoicePressed, qint64(1)); // close box: untouched
        showAndPress([] { MessageChoice::instance()->YesButton->click(); });
        MessageChoice::ShowModal();
        QCOMPARE(w->m_ChoicePressed, qint64(0));
    }

    void noticeThroughTheLayer_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("response");
        QTest::addColumn<int>("requests");
        QTest::newRow("Close") << QList<int>{1} << "Ok" << 1;
        QTest::newRow("close box") << QList<int>{-1} << "" << 1;
        // The notes button leaves the notice open, so it asks again: notice, not-found box and
        // notice once more make three requests.
        QTest::newRow("notes, then Close") << QList<int>{0, 1} << "Ok" << 3; // + the not-found box
    }
    void noticeThroughTheLayer() {
        QFETCH(QList<int>, answers);
        // The release notes are missing: their not-found box is answered too.
        QList<int> all = answers;
        // Puts an answer for the not-found box between the two for the notice: {0, 1} becomes {0,
        // 0, 1}.
        if (all.first() == 0)
            all.insert(1, 0);
        answerWith(all);
        MessageWindow::ShowModal();
        // For the close box the expected text is empty and not "stale", which shows that opening
        // the notice clears the old response.
        QTEST(Globals::m_MessageWindowResponse, "response");
        QTEST(int(asked.size()), "requests");
        QCOMPARE(asked[0].form, QStringLiteral("MessageWindow"));
        if (asked.size() == 3)
            QVERIFY(asked[1].message.startsWith(QStringLiteral("ERROR: File not found! (hfwnotes.rtf)")));
    }

    void noticeDialogItself() {
        QStringList notFound;
        showAndPress([&] {
            MessageWindow* d = MessageWindow::instance();
            QCOMPARE(d->windowTitle(), QStringLiteral("Z6 New Firmware"));
            QCOMPARE(Globals::m_MessageWindowResponse, QString()); // emptied when it opened
            // The not-found box comes through the layer; the notice stays open.
            UserDialogs::setHandler([&](const DialogRequest& r) {
                if (!r.form.isEmpty())
                    return -1;
                notFound << r.message;
                return 0;
            });
            d->PushButton1->click();
            QVERIFY(d->isVisible());
            // Puts the program's handler back before the button that closes the notice and stores
            // "Ok".
            Dialogs::install();
            d->PushButton2->click();
        });
        MessageWindow::ShowModal();
        QCOMPARE(notFound.size(), 1);
        QVERIFY(notFound[0].startsWith(QStringLiteral("ERROR: File not found! (hfwnotes.rtf)")));
        QCOMPARE(Globals::m_MessageWindowResponse, QStringLiteral("Ok"));
    }

    // A notice returns at once and leaves its warning box on screen, holding nothing, until
    // the user closes it.
    void noticeDoesNotWait() {
        // The real handler is needed for a box to appear. No timer is set up as in showAndPress,
        // since Notice runs no event loop of its own.
        Dialogs::install();
        const QString text = QStringLiteral("The Z6 may still be transmitting.");
        UserDialogs::Notice(text);
        QMessageBox* box = nullptr;
        // Notice returns a number and not the box, so the box is looked up by its text among the
        // top-level windows.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(top); b && b->text() == text)
                box = b;
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::NonModal);
        QCOMPARE(box->icon(), QMessageBox::Warning);
        // A QPointer turns null when its object is destroyed, so it can show below that the closed
        // box was deleted and not just hidden.
        QPointer<QMessageBox> alive(box);
        box->button(QMessageBox::Ok)->click();
        flushDeletes();
        QVERIFY(!alive);
    }

    // A notice taken back says its new words in its own box, plainly (no warning icon), and
    // no other box opens or changes; once the owner has closed it, nothing more is shown.
    void noticeTakenBack() {
        Dialogs::install();
        const QString warning = QStringLiteral("The Z6 may still be transmitting.");
        const QString other = QStringLiteral("Another warning.");
        const QString answered = QStringLiteral("The Z6 has now confirmed that it is in receive.");
        // Counts only visible boxes, so one that is closed but still waiting for deletion is left
        // out.
        const auto boxes = [] {
            QList<QMessageBox*> shown;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(top); b && b->isVisible())
                    shown << b;
            return shown;
        };
        const auto boxSaying = [&](const QString& text) -> QMessageBox* {
            for (QMessageBox* b : boxes())
                if (b->text() == text)
                    return b;
            return nullptr;
        };
        // The number is what later names this notice to ReplaceNotice; the second notice serves as
        // a bystander that must not change.
        const int id = UserDialogs::Notice(warning);
        UserDialogs::Notice(other);
        QMessageBox* box = boxSaying(warning);
        QVERIFY(box);
        QCOMPARE(boxes().size(), 2);
        QCOMPARE(UserDialogs::NoticesOnScreen(), (QStringList{warning, other}));

        QVERIFY(UserDialogs::ReplaceNotice(id, answered));
        QCOMPARE(boxes().size(), 2);
        // The same pointer as before: the words were changed in place and no second box was
        // opened.
        QCOMPARE(boxSaying(answered), box);
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QVERIFY(box->isVisible());
        QCOMPARE(boxSaying(other)->icon(), QMessageBox::Warning);
        QCOMPARE(UserDialogs::NoticesOnScreen(), (QStringList{answered, other}));

        box->button(QMessageBox::Ok)->click();
        // The list is up to date as soon as the box closes, before its deletion is carried out.
        QCOMPARE(UserDialogs::NoticesOnScreen(), QStringList{other});
        // The number of a closed notice is refused, and the checks below make sure that no box
        // came up for it.
        QVERIFY(!UserDialogs::ReplaceNotice(id, warning));
        flushDeletes();
        QCOMPARE(boxes().size(), 1);
        QVERIFY(!boxSaying(warning));
        boxSaying(other)->close(); // the close box closes it too
        QVERIFY(UserDialogs::NoticesOnScreen().isEmpty());
    }

    // Through a test's handler: each notice has a number of its own, a notice taken back
    // comes as a request with that number, and a notice the owner closed takes nothing more.
    void noticeTakenBackThroughTheLayer() {
        // With no answers given the handler returns -1 each time. For a notice that is not taken
        // as closing it: both still count as on screen further down.
        answerWith({});
        const int first = UserDialogs::Notice(QStringLiteral("a"));
        const int second = UserDialogs::Notice(QStringLiteral("b"));
        // Zero is never a notice's number, which is why ReplaceNotice(0) at the end has to fail.
        QVERIFY(first != 0 && second != 0 && first != second);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].notice, first);
        QCOMPARE(asked[0].kind, DialogRequest::Caution);
        QVERIFY(!asked[0].waits);
        QVERIFY(UserDialogs::ReplaceNotice(second, QStringLiteral("b answered")));
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked[2].notice, second);
        QCOMPARE(asked[2].message, QStringLiteral("b answered"));
        // The kind changes from Caution to Message, which goes with the box losing its warning
        // icon in the test above.
        QCOMPARE(asked[2].kind, DialogRequest::Message);
        QVERIFY(!asked[2].waits);
        QCOMPARE(UserDialogs::NoticesOnScreen(), (QStringList{"a", "b answered"}));
        // There is no real box here to report its own closing, so the test does it in the box's
        // place.
        UserDialogs::NoticeClosed(first); // the owner closes the first box
        QVERIFY(!UserDialogs::ReplaceNotice(first, QStringLiteral("a answered")));
        // A refused replacement must not reach the handler either, so the count stays at three.
        QCOMPARE(asked.size(), 3);
        QCOMPARE(UserDialogs::NoticesOnScreen(), QStringList{"b answered"});
        QVERIFY(!UserDialogs::ReplaceNotice(0, QStringLiteral("no notice")));
    }

    void yesWindowThroughTheLayer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << 0 << true;
        QTest::newRow("Cancel") << 1 << false;
        QTest::newRow("close box") << -1 << false;
    }
    void yesWindowThroughTheLayer() {
        QFETCH(int, answer);
        QFETCH(bool, yes);
        // Starts from the opposite of the expected answer, so the check passes only if Ask really
        // writes the field. It must return the same value that it stores.
        w->m_MyYesWindowResponse = !yes;
        answerWith({answer});
        QCOMPARE(MyYesWindow::Ask(QStringLiteral("The folder does not exist.\nCreate it?"),
                                  QStringLiteral("/x/y")),
                 yes);
        QCOMPARE(w->m_MyYesWindowResponse, yes);
        QCOMPARE(asked[0].form, QStringLiteral("MyYesWindow"));
        QCOMPARE(asked[0].explanation, QStringLiteral("/x/y"));
    }

    void yesWindowItself() {
        {
            // A new instance has empty labels. It is closed and deleted again so that Ask below
            // starts with a dialog of its own.
            MyYesWindow* fresh = MyYesWindow::instance();
            QVERIFY(fresh->LabelText->text().isEmpty());
            QVERIFY(fresh->LabelText2->text().isEmpty());
            fresh->close();
            flushDeletes();
        }
        QString question, detail;
        bool cancelFocused = false;
        showAndPress([&] {
            MyYesWindow* d = MyYesWindow::instance();
            question = d->LabelText->text();
            detail = d->LabelText2->text();
            d->activateWindow();
            QApplication::setActiveWindow(d);
            // Focus arrives by events, so this waits up to two seconds. The outcome is kept and
            // checked after Ask: a failing QVERIFY here would leave only the lambda, with the
            // dialog still open.
            cancelFocused = QTest::qWaitFor([d] { return d->CancelButton->hasFocus(); }, 2000);
            d->YesButton->click();
        });
        QVERIFY(MyYesWindow::Ask(QStringLiteral("Create?"), QStringLiteral("/a/b")));
        QCOMPARE(question, QStringLiteral("Create?"));
        QCOMPARE(detail, QStringLiteral("/a/b"));
        QVERIFY(cancelFocused);
        // Escape is Cancel.
        showAndPress([] { QTest::keyClick(MyYesWindow::instance(), Qt::Key_Escape); });
        QVERIFY(!MyYesWindow::Ask(QStringLiteral("Create?"), QString()));
        QVERIFY(!w->m_MyYesWindowResponse);
    }

    // The box is not modal, so MyMsgBox returns at once and can be called again while the first
    // text is still up. The second call must reuse the same object and replace its text.
    void myMsgBoxReusesOneBox() {
        w->MyMsgBox(QStringLiteral("first"));
        MyMsgBoxWin* box = MyMsgBoxWin::instance();
        w->MyMsgBox(QStringLiteral("second"));
        QCOMPARE(MyMsgBoxWin::instance(), box);
        QCOMPARE(box->MyMsgBoxText->text(), QStringLiteral("second"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        box->close();
    }

    void buttonsAre25High() {
        MessageChoice* d = MessageChoice::instance();
        QCOMPARE(d->YesButton->height(), 25);
        QCOMPARE(d->CancelButton->height(), 25);
        // Neither button is marked as the default one for Return, so the dialog does not favour an
        // answer.
        QVERIFY(!d->YesButton->isDefault() && !d->CancelButton->isDefault());
        d->close();
    }
};

QTEST_MAIN(TestMessageDialogs)
#include "tst_messagedialogs.moc"
