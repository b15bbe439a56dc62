// The Terminal tab against the simulated radio through the real serial path: typed text
// goes out in paced "KY" commands and its echo shows (raw below 3.89, from the
// text-buffer replies from 3.89), received text, split and joined replies, the idle fill
// and the one end-of-transmission, the pane's keys against the sent prefix, the chords,
// the mode buttons, and a line held by another exchange.

#include "PtyRadio.h"
#include "common/LineSettle.h"
#include "common/RadioFixture.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"
#include "terminal/TerminalKeys.h"
#include "terminal/TextEditAids.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

class TestTerminalTab : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;
    LineSettle line;

    template <class F> auto sim(F&& f) { return radio->withRadio(std::forward<F>(f)); }

    void enter(qint64 revision, QRadioButton* mode) {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = revision;
        sim([revision](SimRadio& r) {
            r.mcuRev = QByteArray::number(revision / 100) + "." +
                       QByteArray::number(revision % 100).rightJustified(2, '0');
            r.terminal = SimRadio::TerminalState{};
            r.terminal.drainCharsPerSecond = 200;
            return 0;
        });
        mode->setChecked(true);
        w->TabPanel1->setCurrentIndex(5);
        QVERIFY(w->m_TerminalActive);
    }

    // The receive pane's characters shown in a colour.
    QString outputIn(Terminal::Rgb colour) const {
        QString s;
        for (QTextBlock b = w->OutputText->document()->begin(); b.isValid(); b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().foreground().color().rgba() == colour)
                    s += it.fragment().text();
            if (b.next().isValid())
                s += QLatin1Char('\n');
        }
        return s.trimmed();
    }
    QByteArray onAir() {
        return sim([](SimRadio& r) { return r.terminal.onAir; });
    }
    QVector<QByteArray> kyTexts() {
        return sim([](SimRadio& r) { return r.terminal.kyTexts; });
    }

private slots:
    void initTestCase() {
        radio = new PtyRadio;
        QVERIFY2(radio->start(), qPrintable(radio->errorString()));
    }
    void cleanupTestCase() { delete radio; }
    void init() {
        radio->setFaults({});
        fx = new Window1Fixture;
        w = fx->w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        SerialPortService::instance().SetPort(radio->slavePath());
        QVERIFY(SerialPortService::instance().Open());
        // The line is shared by every case: what an earlier one left unread is not this one's.
        QVERIFY(radio->waitForIdle(3000));
        ServiceAccess::Flush();
        line.mark(*radio);
        Terminal::m_dwIdleTimeout = 60000;
        w->LoadTerminalMemories(); // the defaults: "Macro 1" to "Macro 16", empty texts
    }
    void cleanup() {
        Terminal::ClockMs = nullptr; // a case that stopped half-way may have left its own
        Window1::KeyStateHook = nullptr;
        TextEditAids::ChooseHook = nullptr;
        // Leaving the tab as a user would ends terminal mode and drops a poll awaiting its
        // reply; the radio then finishes what it was sending before the window goes.
        if (w->m_TerminalActive)
            w->TabPanel1->setCurrentIndex(0);
        const bool left = !w->m_TerminalActive;
        const bool idle = radio->waitForIdle(3000);
        delete fx;
        fx = nullptr;
        QVERIFY(left);
        QVERIFY(idle);
    }

    void typingGoesOnTheAir_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("3.88: raw echo") << qint64(388);
        QTest::newRow("3.89: text-buffer replies") << qint64(389);
    }
    void typingGoesOnTheAir() {
        QFETCH(qint64, revision);
        enter(revision, w->RTTYButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QCOMPARE(w->TransmitButton->text(), QStringLiteral("Stop"));
        const QString text = QStringLiteral("CQ CQ DE Z6;TEST K");
        QTest::keyClicks(w->InputText, text);
        QTRY_COMPARE_WITH_TIMEOUT(onAir(), QByteArray("CQ CQ DE Z6,TEST K"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(outputIn(Terminal::ColourEcho), QStringLiteral("CQ CQ DE Z6,TEST K"), 5000);
        QVERIFY(outputIn(Terminal::ColourNormal).isEmpty());
        QTRY_VERIFY(Terminal::m_strInput.isEmpty());
        for (const QByteArray& t : kyTexts())
            QVERIFY2(t.size() <= Terminal::ChunkLimit, t.constData());
        QCOMPARE(Terminal::m_cpInputUnsent, int(text.size()));

        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton); // on, off, off again: one end
        QTRY_VERIFY(!sim([](SimRadio& r) { return r.terminal.transmitting; }));
        QCOMPARE(sim([](SimRadio& r) { return r.terminal.endOfTransmissions; }), 1);
        // The poll asks only from 3.89.
        QCOMPARE(sim([](SimRadio& r) { return r.terminal.polls; }) > 0, revision >= 389);
    }

    // The radio's queue holds at most six: a slow drain makes the terminal wait.
    void pacingWaitsForTheRadio() {
        enter(389, w->PSKButton);
        sim([](SimRadio& r) {
            r.terminal.drainCharsPerSecond = 20;
            return 0;
        });
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::keyClicks(w->InputText, QStringLiteral("THE QUICK BROWN FOX"));
        int most = 0;
        QElapsedTimer t;
        t.start();
        while (onAir().size() < 19 && t.elapsed() < 5000) {
            most = qMax(most, sim([](SimRadio& r) { return int(r.terminal.queue.size()); }));
            QTest::qWait(5);
        }
        QCOMPARE(onAir(), QByteArray("THE QUICK BROWN FOX"));
        QVERIFY2(most <= Terminal::ChunkLimit, QByteArray::number(most).constData());
        // A slow radio at the end: a poll still awaiting its reply when the case ends must
        // not reach the next one.
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 200;
        radio->setFaults(slow);
        QVERIFY(radio->waitForReceivedCount(radio->receivedBytes().size() + 3, 1000));
    }

    void receivedText_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<bool>("split");
        QTest::addColumn<int>("joined");
        QTest::newRow("3.88 raw") << qint64(388) << false << 0;
        QTest::newRow("3.89") << qint64(389) << false << 0;
        QTest::newRow("3.89 split replies") << qint64(389) << true << 0;
        QTest::newRow("3.89 three replies in one") << qint64(389) << false << 2;
    }
    void receivedText() {
        QFETCH(qint64, revision);
        QFETCH(bool, split);
        QFETCH(int, joined);
        enter(revision, w->CWButton);
        PtyRadio::Faults f;
        f.splitReplies = split;
        radio->setFaults(f);
        for (const char* piece : {"CQ CQ ", "DE W1AW ", "W1AW K"}) {
            sim([piece, joined](SimRadio& r) {
                r.terminal.incoming += piece;
                r.terminal.joinReplies = joined;
                return 0;
            });
            // Each piece in replies of its own: handed over, and any held replies sent.
            QTRY_VERIFY_WITH_TIMEOUT(sim([](SimRadio& r) {
                                         return r.terminal.incoming.isEmpty() &&
                                                r.terminal.heldReplies.isEmpty() &&
                                                r.terminal.joinReplies == 0;
                                     }),
                                     5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(outputIn(Terminal::ColourNormal), QStringLiteral("CQ CQ DE W1AW W1AW K"),
                                  4000);
        QVERIFY(Terminal::m_TBdata.isEmpty() || Terminal::m_TBdata.startsWith(QLatin1String("TB")));
    }

    // A slow radio answers the last polls after the tab was left for the Command Tester:
    // those replies are the terminal's and never show in the tester's transcript, while
    // the answer to the tester's own command that follows them does.
    void latePollRepliesStayOutOfTheTester_data() {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("400 ms late") << 400;
        QTest::newRow("900 ms late") << 900;
    }
    void latePollRepliesStayOutOfTheTester() {
        QFETCH(int, delayMs);
        enter(389, w->CWButton);
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = delayMs;
        radio->setFaults(slow);
        const qsizetype polls = radio->receivedBytes().count("TB;");
        QTRY_VERIFY_WITH_TIMEOUT(radio->receivedBytes().count("TB;") >= polls + 2, 3000);
        w->TabPanel1->setCurrentIndex(4);
        QCOMPARE(Globals::m_TabPanel, 4);
        radio->clearSent();
        w->TesterField->setText(QStringLiteral("RVM"));
        QTest::keyClick(w->TesterField, Qt::Key_Semicolon);
        QVERIFY(radio->waitForSent("RVM03.89;", 5000));
        QVERIFY(radio->sentBytes().startsWith("TB")); // the polls' replies came first
        QTRY_VERIFY(w->TesterTermField->toPlainText().endsWith(QLatin1String("RVM03.89;")));
        QCOMPARE(w->TesterTermField->toPlainText(), QStringLiteral("\nRVM;RVM03.89;"));
    }

    // PSK with a short time-out: the idle filler goes out once the filler interval has
    // passed, and the time-out ends the transmission with one end-of-transmission. The
    // terminal's clock is the test's, moved on only once the step before it is seen done,
    // so a loaded machine that holds the window's timers back cannot let the time-out
    // pass before the filler's turn.
    void idleFillAndStop() {
        quint32 now = 1000;
        Terminal::ClockMs = [&now] { return now; };
        enter(389, w->PSKButton);
        Terminal::m_dwIdleTimeout = 6000;
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        // Each key goes out as it is typed when the line is free for it: a key typed while
        // the text-buffer poll waits for its reply would wait for the poll and go out with
        // the next one.
        for (const QChar key : QStringLiteral("73")) {
            QTRY_VERIFY(!RadioGuard::RequestPending());
            QTest::keyClick(w->InputText, key.toLatin1());
        }
        QTRY_COMPARE(kyTexts(), (QVector<QByteArray>{"7", "3"}));
        // The radio has echoed what was sent, and the idle check has marked when the pane
        // was last busy: the filler interval counts from that mark.
        QTRY_VERIFY(Terminal::m_strInput.isEmpty() && Terminal::m_dwTicksNonEmptyKyBuffer != 0);
        now += 3600; // past the filler interval of 3.5 s
        QTRY_VERIFY(kyTexts().contains(QByteArray(" \x7f")));
        QVERIFY(Terminal::m_fTransmitAllowed);
        now += 6000;
        QTRY_VERIFY(!Terminal::m_fTransmitAllowed);
        QVERIFY(line.wait()); // the end of the transmission has reached the radio
        const QVector<QByteArray> texts = kyTexts();
        QCOMPARE(texts.last(), QByteArray("\x04"));
        QCOMPARE(texts.count(QByteArray("\x04")), 1);
        QCOMPARE(w->TransmitButton->text(), QStringLiteral("Transmit"));
    }

    // Another exchange holds the line: the poll skips its turn and nothing is sent; once
    // the line is free the text goes out.
    void busyLine() {
        enter(389, w->RTTYButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        {
            RadioGuard other(QStringLiteral("Another tool"));
            QVERIFY(other.held());
            const int polls = sim([](SimRadio& r) { return r.terminal.polls; });
            const qint64 written = SerialPortService::instance().BytesWritten();
            QSignalSpy ticks(w->TerminalTBtimer, &QTimer::timeout);
            QTest::keyClicks(w->InputText, QStringLiteral("RY"));
            QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 2, 20000); // two of the poll's turns
            QCOMPARE(SerialPortService::instance().BytesWritten(), written);
            QCOMPARE(sim([](SimRadio& r) { return r.terminal.polls; }), polls);
            QVERIFY(kyTexts().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(onAir(), QByteArray("RY"), 3000);
    }

    // Every "KY" send is an exchange of its own: while the terminal's own text-buffer poll
    // waits for its reply, a typed character is not written in the middle of it; the
    // poll's reply sends it.
    void sendWaitsForThePollsReply() {
        const RealWaits radiosOwn; // the poll's own time-out, so that it waits long enough
        enter(389, w->RTTYButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sim([](SimRadio& r) { return r.terminal.polls; }) > 0, 3000);
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 200;
        radio->setFaults(slow);
        SerialPortService& port = SerialPortService::instance();
        QTRY_VERIFY_WITH_TIMEOUT(RadioGuard::RequestPending(), 3000);
        const qint64 before = port.BytesWritten();
        QTest::keyClicks(w->InputText, QStringLiteral("RY"));
        QVERIFY(RadioGuard::RequestPending()); // the poll still waits for its reply
        QCOMPARE(port.BytesWritten(), before); // and nothing was written meanwhile
        radio->setFaults({});
        QTRY_COMPARE_WITH_TIMEOUT(onAir(), QByteArray("RY"), 3000);
    }

    // Stop pressed while the terminal's own poll waits for its reply: the end of
    // transmission is not lost but goes out once the reply has come, so the radio stops
    // transmitting.
    void stopWhileThePollWaits() {
        const RealWaits radiosOwn; // the poll's own time-out, so that it waits long enough
        enter(389, w->PSKButton);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::keyClick(w->InputText, '7');
        QTRY_COMPARE_WITH_TIMEOUT(onAir(), QByteArray("7"), 3000);
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 200;
        radio->setFaults(slow);
        QTRY_VERIFY_WITH_TIMEOUT(RadioGuard::RequestPending(), 3000);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton); // Stop
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QVERIFY(RadioGuard::RequestPending()); // the poll still waits: nothing written in its middle
        radio->setFaults({});
        QTRY_COMPARE_WITH_TIMEOUT(kyTexts().count(QByteArray("\x04")), 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim([](SimRadio& r) { return r.terminal.transmitting; }), 3000);
    }

    // The sent prefix stays as sent whatever the keys and the clipboard do.
    void editsStayOutOfTheSentPrefix() {
        enter(389, w->RTTYButton);
        sim([](SimRadio& r) {
            r.terminal.drainCharsPerSecond = 0; // nothing is echoed: the prefix stays put
            return 0;
        });
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::keyClicks(w->InputText, QStringLiteral("ABCDEFGH")); // three go, then they await echo
        QTRY_COMPARE(Terminal::m_cpInputUnsent, 3);
        auto text = [this] { return w->InputText->toPlainText(); };
        auto caretAt = [this](int p, int anchor = -1) {
            QTextCursor c = w->InputText->textCursor();
            c.setPosition(anchor < 0 ? p : anchor);
            c.setPosition(p, QTextCursor::KeepAnchor);
            w->InputText->setTextCursor(c);
        };
        caretAt(1);
        QTest::keyClicks(w->InputText, QStringLiteral("x")); // goes to the end
        QCOMPARE(text(), QStringLiteral("ABCDEFGHx"));
        caretAt(3);
        QTest::keyClick(w->InputText, Qt::Key_Backspace); // beeps
        QTest::keyClick(w->InputText, Qt::Key_Left);      // beeps
        QCOMPARE(w->InputText->textCursor().position(), 3);
        caretAt(5, 1); // a selection across the prefix
        QTest::keyClick(w->InputText, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("BCDE"));
        QCOMPARE(text(), QStringLiteral("ABCFGHx"));
        QApplication::clipboard()->setText(QStringLiteral("12"));
        caretAt(1);
        QTest::keyClick(w->InputText, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text(), QStringLiteral("ABCFGHx12"));
        QTest::keyClick(w->InputText, Qt::Key_Z, Qt::ControlModifier); // no undo
        QCOMPARE(text(), QStringLiteral("ABCFGHx12"));
        // The right-click menu's Delete keeps out of it too.
        caretAt(5, 0);
        TextEditAids::ChooseHook = [](QMenu& m) {
            for (QAction* a : m.actions())
                if (a->text() == QLatin1String("Delete"))
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        TextEditAids::ShowMenu(w->InputText, QPoint());
        QCOMPARE(text(), QStringLiteral("ABCHx12"));
        // Escape while transmitting stops, enters nothing and drops the text awaiting echo.
        QTest::keyClick(w->InputText, Qt::Key_Escape);
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QCOMPARE(text(), QStringLiteral("ABCHx12"));
        QVERIFY(Terminal::m_strInput.isEmpty());
        // Escape again deletes the unsent text; Clear empties both panes.
        QTest::keyClick(w->InputText, Qt::Key_Escape);
        QCOMPARE(text(), QStringLiteral("ABC"));
        QVERIFY(Terminal::m_cpInputUnsent <= text().size());
        QTest::mouseClick(w->ClearButton, Qt::LeftButton);
        QVERIFY(text().isEmpty() && w->OutputText->toPlainText().isEmpty());
        QCOMPARE(Terminal::m_cpInputUnsent, 0);
        QVERIFY(!kyTexts().join().contains('\x1b'));
    }

    void controlDigitRecallsAMemory() {
        w->mRTTYmemoriesCommandText[1] = QStringLiteral("CQ TEST");
        enter(389, w->RTTYButton);
        TerminalKeys::Snapshot keys;
        Window1::KeyStateHook = [&keys] { return keys; };
        Globals::hasFocus = true;
        keys.control = true;
        keys.digit[2] = true;
        QTRY_COMPARE(w->InputText->toPlainText(), QStringLiteral("CQ TEST"));
        keys = {};
        QSignalSpy ticks(w->TerminalKeyboardTimer, &QTimer::timeout);
        QTRY_VERIFY(ticks.size() >= 4); // the keyboard timer has looked at the keys again
        QCOMPARE(w->InputText->toPlainText(), QStringLiteral("CQ TEST")); // once
        w->TabPanel1->setCurrentIndex(0);
        QVERIFY(!w->TerminalKeyboardTimer->isActive());
        Globals::hasFocus = false;
    }

    // A mode button relabels the memories ("&" shown as typed), shows the prosign legend
    // only in CW and sends nothing.
    void modeButtons() {
        w->mPSKmemoriesButtonText[0] = QStringLiteral("Q&A");
        enter(389, w->CWButton);
        QVERIFY(line.wait());
        const QByteArray before = radio->receivedBytes();
        w->PSKButton->setChecked(true);
        QCOMPARE(w->m_DataMode, qint64(Terminal::PSK));
        QCOMPARE(w->MemButton[0]->text(), QStringLiteral("Q&&A"));
        QVERIFY(w->CWModeText->isHidden());
        w->CWButton->setChecked(true);
        QVERIFY(!w->CWModeText->isHidden());
        QCOMPARE(w->MemButton[0]->text(), QStringLiteral("Macro 1"));
        QVERIFY(line.wait());
        QCOMPARE(radio->receivedBytes().replace("TB;", ""), before.mid(0).replace("TB;", ""));
    }

    void separatorKeepsBothPanes() {
        enter(389, w->CWButton);
        const int outH = w->Layout.designRect(w->OutputText).height();
        w->m_Mouse_initY = 10;
        w->TermSeparator_MouseDrag(30); // 20 down
        QCOMPARE(w->Layout.designRect(w->OutputText).height(), outH + 20);
        QCOMPARE(w->Layout.designRect(w->InputText).height(), 86);
        w->TermSeparator_MouseDrag(10 + 66); // would leave the transmit pane 20 high
        QCOMPARE(w->Layout.designRect(w->InputText).height(), 86);
        w->TermSeparator_MouseDrag(10 + 65);
        QCOMPARE(w->Layout.designRect(w->InputText).height(), 21);
    }
};

QTEST_MAIN(TestTerminalTab)
#include "tst_terminaltab.moc"
