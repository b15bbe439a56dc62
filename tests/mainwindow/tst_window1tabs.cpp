// Tab switching against the simulated radio: the exact bytes the radio receives on
// entering and leaving the Terminal tab, the timers, the command tester's state and
// layout, and the window's Control-key shortcuts.

#include "PtyRadio.h"
#include "Window1Fixture.h"
#include "common/LineSettle.h"
#include "common/ServiceAccess.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

// Switches the main window's tabs while a simulated radio is on the line, and compares the bytes
// it receives, the timers and the state of the pages. One radio serves all the tests, whereas init
// builds a new fixture and window for each and opens the port afresh, so a test starts with an
// empty log. A tab test usually sets the firmware status and revision in Globals by hand, changes
// the tab, lets the line settle and then compares. Whatever a test registers with the shared radio
// it must also take away again. The last tests drive the Control-key shortcuts, most of them
// without looking at the radio.
class TestWindow1Tabs : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;
    // The fixture lasts for one test; w is taken from it in init and is to be used only until
    // cleanup deletes the fixture.
    Window1Fixture* fx = nullptr;
    Window1* w = nullptr;

    // Marked when the port is opened, then asked to wait until what was written since has arrived
    // at the radio.
    LineSettle line;

    // The order matters: bytes of the previous test must have arrived before the log is cleared,
    // or they would turn up in this test's comparison. A failing QVERIFY leaves only this helper,
    // not its caller.
    void openRadio() {
        QVERIFY(radio->waitForIdle(3000)); // an earlier case's bytes are all in
        SerialPortService::instance().SetPort(radio->slavePath());
        QVERIFY(SerialPortService::instance().Open());
        line.mark(*radio);
        radio->clearReceived();
    }

    // Bytes reach the radio's log a little after they are written: everything written,
    // once it has.
    QByteArray receivedAfterSettle() {
        // QVERIFY cannot be used in a function that returns a value, so a line that does not
        // settle gives a warning, and the caller's comparison then shows which bytes are missing.
        if (!line.wait())
            qWarning("Not every byte written reached the radio");
        return radio->receivedBytes();
    }

private slots:
    void initTestCase() {
        radio = new PtyRadio;
        QVERIFY2(radio->start(), qPrintable(radio->errorString()));
    }
    void cleanupTestCase() { delete radio; }

    void init() {
        fx = new Window1Fixture;
        w = fx->w;
        w->show();
        // The visibility and focus checks need a window that is really on the screen, not merely
        // one asked to show.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        openRadio();
    }
    void cleanup() {
        delete fx;
        fx = nullptr;
    }

    // The revision is the number without its point, and the behaviour changes between 388 and 389.
    // Below that, entering sends "TT1;" and leaving must undo it with "TT0;"; from 389 on the text
    // is polled for and leaving sends nothing.
    void terminalMode_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("onEnter");
        QTest::addColumn<QByteArray>("onLeave");
        QTest::addColumn<bool>("polling"); // the 250 ms "TB;" timer runs in terminal mode

        QTest::newRow("3.88 writes TT1 and takes it back")
            << "Main" << qint64(388) << QByteArray("TT1;AI0;") << QByteArray("TT0;") << false;
        QTest::newRow("3.89 polls the text buffer")
            << "Main" << qint64(389) << QByteArray("AI0;") << QByteArray() << true;
        // Two things in one row: the status is recognised in small letters too, and 9999, far
        // above 389, takes the newer path.
        QTest::newRow("no valid revision counts as new")
            << "main" << qint64(9999) << QByteArray("AI0;") << QByteArray() << true;
        // The status is decided before the revision: 460 alone would mean polling, but a radio in
        // its boot loader gets no bytes at all.
        QTest::newRow("boot loader: nothing")
            << "BootLoader" << qint64(460) << QByteArray() << QByteArray() << false;
        QTest::newRow("not identified: nothing")
            << "Unknown" << qint64(0) << QByteArray() << QByteArray() << false;
    }

    void terminalMode() {
        QFETCH(QString, status);
        QFETCH(qint64, revision);
        QFETCH(QByteArray, onEnter);
        QFETCH(QByteArray, onLeave);
        QFETCH(bool, polling);
        Globals::m_FirmwareStatus = status;
        Globals::m_dwMcuRevision = revision;
        // Rows that send something on entering are exactly those in which terminal mode starts, so
        // the remaining expectations follow from this one flag.
        const bool main = !onEnter.isEmpty();

        // Changing the index runs the window's tab handling before the call returns, so its state
        // can be checked straight away; only the bytes need time to arrive.
        w->TabPanel1->setCurrentIndex(5);
        QCOMPARE(Globals::m_TabPanel, 5);
        QCOMPARE(receivedAfterSettle(), onEnter);
        QCOMPARE(w->m_TerminalActive, main);
        QCOMPARE(w->TerminalTBtimer->isActive(), polling);
        QCOMPARE(w->TerminalTimer->isActive(), main);
        if (polling) // "TB;" every 250 ms, repeating
            QVERIFY(w->TerminalTBtimer->interval() == 250 && !w->TerminalTBtimer->isSingleShot());
        if (main) // the idle-transmit check every 500 ms
            QVERIFY(w->TerminalTimer->interval() == 500 && !w->TerminalTimer->isSingleShot());
        // All three timers must follow terminal mode. One left running after the tab is gone would
        // go on working, and the polling one would go on writing to the radio.
        QCOMPARE(w->TerminalKeyboardTimer->isActive(), main); // only while terminal mode runs
        QCOMPARE(w->DisplayStatus->isVisible(), main);
        QCOMPARE(w->InputText->isEnabled(), main);
        QCOMPARE(w->MemButton[7]->isEnabled(), main);
        QCOMPARE(w->TransmitButton->text(), QStringLiteral("Transmit"));
        QCOMPARE(Terminal::m_fCommunicating, main);

        // Emptied so that the next comparison sees only what leaving the tab sends.
        radio->clearReceived();
        w->TabPanel1->setCurrentIndex(2);
        QCOMPARE(Globals::m_TabPanel, 2);
        // For the rows that expect nothing, the wait is what gives the check its meaning: an empty
        // log read at once would prove little.
        QCOMPARE(receivedAfterSettle(), onLeave);
        QVERIFY(!w->m_TerminalActive);
        QVERIFY(!w->TerminalTBtimer->isActive());
        QVERIFY(!w->TerminalTimer->isActive());
        QVERIFY(!w->TerminalKeyboardTimer->isActive());
        QVERIFY(!w->DisplayStatus->isVisible());
    }

    // Text the radio still sends right after "TT0;" is dropped, not left for the next
    // synchronous reader.
    void leavingBelow389DropsLateTerminalText() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 300;
        // The simulated radio is made to answer "TT0;" with text, which imitates a radio that is
        // still receiving when terminal mode ends.
        radio->withRadio([](SimRadio& r) {
            r.registerCommand("TT0", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("CQ CQ DE Z6", 5);
                return true;
            });
            return 0;
        });
        w->TabPanel1->setCurrentIndex(5);
        w->TabPanel1->setCurrentIndex(0);
        // The text had left the radio before the leave ended: the leave dropped it.
        QVERIFY(radio->sentBytes().contains("CQ CQ DE Z6"));
        // Bytes left in the port here would be taken by the next reader as the start of its own
        // answer.
        QCOMPARE(ServiceAccess::BytesAvailable(), 0);
        // Nothing of it was still on its way: once the radio's last bytes are past the time
        // the line may hold them, none has reached the port.
        QTRY_VERIFY(!radio->atWork(1000));
        QCOMPARE(ServiceAccess::BytesAvailable(), 0);
        // The radio outlives this test, so the handler is removed; otherwise every later "TT0;"
        // would bring the text again.
        radio->withRadio([](SimRadio& r) {
            r.unregisterCommand("TT0");
            return 0;
        });
    }

    // Leaving for the command tester, the tab is already the tester's during the 25 ms:
    // what the radio still sends then shows in the transcript instead of being dropped.
    void leavingBelow389ForTheTesterShowsLateText() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 388;
        radio->withRadio([](SimRadio& r) {
            r.registerCommand("TT0", [](SimRadio&, const QByteArray&, SimOutput& out) {
                out.send("73 DE Z6", 2);
                return true;
            });
            return 0;
        });
        // Emptied first because the transcript is compared as a whole: exactly the late text,
        // once.
        w->TesterTermField->clear();
        w->TabPanel1->setCurrentIndex(5);
        // The same late text as in the test before, but with the tester as the destination it is
        // shown and not dropped, so the new tab must be in force before the wait begins.
        w->TabPanel1->setCurrentIndex(4);
        QCOMPARE(w->TesterTermField->toPlainText(), QStringLiteral("73 DE Z6"));
        QCOMPARE(ServiceAccess::BytesAvailable(), 0);
        radio->withRadio([](SimRadio& r) {
            r.unregisterCommand("TT0");
            return 0;
        });
    }

    // Leaving terminal mode while transmitting ends the transmission first, with its
    // end-of-transmission command, before the radio leaves terminal mode.
    void transmissionEndsBeforeTerminalModeIsLeft() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 300;
        // Set outright because the time-out is static and a load may have changed it. A very small
        // value would let the idle check end the transmission before the tab change does.
        Terminal::m_dwIdleTimeout = 3000;
        w->RTTYButton->setChecked(true);
        w->TabPanel1->setCurrentIndex(5);
        QCOMPARE(receivedAfterSettle(), QByteArray("TT1;AI0;"));
        radio->clearReceived();
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::keyClicks(w->InputText, QStringLiteral("CQ"));
        QVERIFY(radio->waitForReceived("KY C;KY Q;", 2000)); // each key goes out as typed
        // Leaves by way of the tester tab with the transmission still on.
        w->TabPanel1->setCurrentIndex(4);
        QVERIFY(radio->waitForReceived("TT0;", 2000));
        // The whole log is compared, so order and number both count: the two typed characters, one
        // end-of-transmission command, then "TT0;". The other way round, the radio would already
        // be out of terminal mode when told to stop sending.
        QCOMPARE(radio->receivedBytes(), QByteArray("KY C;KY Q;KY \x04;TT0;"));
        QVERIFY(!Terminal::m_fTransmitAllowed);

        // Not transmitting: nothing but the way out of terminal mode.
        w->TabPanel1->setCurrentIndex(5);
        // Called for the waiting alone. Clearing the log without it could let a late "TT1;AI0;"
        // slip into the next comparison.
        receivedAfterSettle();
        radio->clearReceived();
        w->TabPanel1->setCurrentIndex(1);
        QCOMPARE(receivedAfterSettle(), QByteArray("TT0;"));
    }

    void closingEndsATransmission() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        // At 460 leaving terminal mode sends nothing of its own, so the end-of-transmission
        // command after the typed text can only come from ending the transmission.
        Globals::m_dwMcuRevision = 460;
        Terminal::m_dwIdleTimeout = 3000;
        w->PSKButton->setChecked(true);
        w->TabPanel1->setCurrentIndex(5);
        QTest::mouseClick(w->TransmitButton, Qt::LeftButton);
        QTest::keyClicks(w->InputText, QStringLiteral("73"));
        QVERIFY(radio->waitForReceived("KY 7;KY 3;", 2000));
        w->close();
        QVERIFY(radio->waitForReceived("KY 7;KY 3;KY \x04;", 2000));
    }

    void enteringResetsTheTerminal() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = 460;
        // Everything is first put into the wrong state, as if an earlier session had ended badly;
        // on a fresh window the checks would pass even if entering the tab reset nothing.
        Terminal::m_fDiagnosticSpew = true;
        Terminal::m_cchConsecutiveUnmatched = 7;
        w->TransmitButton->setText(QStringLiteral("Stop"));
        w->TabPanel1->setCurrentIndex(5);
        QVERIFY(!Terminal::m_fDiagnosticSpew);
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QCOMPARE(Terminal::m_cchConsecutiveUnmatched, 0);
        QCOMPARE(w->TransmitButton->text(), QStringLiteral("Transmit"));
        QCOMPARE(w->DisplayStatus->text(), QStringLiteral("Ready"));
        QVERIFY(w->OutputText->toPlainText().isEmpty()); // the debug display went off silently
    }

    // The height depends on the advanced mode alone and the enabling on the status alone, which is
    // why the rows mix the two. From normal to advanced the group grows from 140 to 270 and the
    // transcript's top moves by the same 130, from 253 to 383.
    void testerPage_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<int>("groupHeight");
        QTest::addColumn<int>("transcriptTop");
        QTest::newRow("normal, main") << "Main" << false << 140 << 253;
        QTest::newRow("advanced, main") << "Main" << true << 270 << 383;
        QTest::newRow("normal, boot loader") << "BootLoader" << false << 140 << 253;
        QTest::newRow("advanced, unknown") << "Unknown" << true << 270 << 383;
    }

    void testerPage() {
        QFETCH(QString, status);
        QFETCH(bool, advanced);
        QFETCH(int, groupHeight);
        QFETCH(int, transcriptTop);
        Globals::m_FirmwareStatus = status;
        Globals::m_AdvancedMode = advanced;
        const bool main = status == QLatin1String("Main");
        // Goes through another tab first so that selecting the tester is a real change, which
        // makes the handling read the status and mode set above.
        w->TabPanel1->setCurrentIndex(1);
        w->TabPanel1->setCurrentIndex(4);
        QCOMPARE(w->Layout.designRect(w->MacroButtonGroup).height(), groupHeight);
        const QRect t = w->Layout.designRect(w->TesterTermField);
        QCOMPARE(t.top(), transcriptTop);
        // QRect::bottom() is top + height - 1, hence the + 1. With the lower edge fixed at 503,
        // the transcript is 250 high in normal mode and 120 in advanced mode.
        QCOMPARE(t.bottom() + 1, 503); // on the page in both layouts
        QVERIFY(w->TesterTermField->geometry().bottom() < w->TabPage[4]->height());
        for (int i = 0; i < 32; ++i) {
            // Buttons 17 to 32, at index 16 and up, show in advanced mode only. All 32 are enabled
            // or disabled by the status, hidden or not.
            QCOMPARE(w->CommandMacroButton[i]->isHidden(), i >= 16 && !advanced);
            QCOMPARE(w->CommandMacroButton[i]->isEnabled(), main);
        }
        QCOMPARE(w->EditMacrosButton->isEnabled(), main);
        QCOMPARE(w->ClearTextButton->isEnabled(), main);
        QCOMPARE(w->TesterField->isEnabled(), main);
        // The focus may arrive only after further events, so it is waited for and not read once.
        if (main)
            QTRY_VERIFY(w->TesterField->hasFocus());
        // The lowest shown row of buttons ends inside the group.
        const int lastShown = advanced ? 31 : 15;
        const QRect b = w->Layout.designRect(w->CommandMacroButton[lastShown]);
        QVERIFY(b.bottom() < w->Layout.designRect(w->MacroButtonGroup).bottom());
    }

    void startupRunsTheTabHandlingOnTheShownTab() {
        // The panel already shows tab 0: the handling runs all the same.
        Globals::m_TabPanel = 3;
        // Called directly because selecting tab 0 while it is already shown emits no change
        // signal. The outdated 3 must give way to the tab really on display.
        w->TabPanel1_Change();
        QCOMPARE(Globals::m_TabPanel, 0);
    }

    // Tabs 1 and 4 have a text field that the shortcuts act on; tabs 0 and 5 must leave clipboard
    // and text alone. With the focus in the field, the field's own key handling and the window's
    // shortcut could both act on one key press, and the rows named "acts once" guard against that.
    void shortcutKeys_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("focusInField"); // the field itself has the focus
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("clipboard"); // "" = left as it was ("old")
        QTest::addColumn<QString>("text");      // the field's text afterwards
        const QString all = QStringLiteral("alpha beta");
        QTest::newRow("firmware: copy selection") << 1 << false << 'c' << "beta" << all;
        QTest::newRow("firmware: cut selection") << 1 << false << 'x' << "beta"
                                                 << "alpha ";
        QTest::newRow("firmware: cut in the field acts once") << 1 << true << 'x' << "beta"
                                                              << "alpha ";
        QTest::newRow("tester: cut") << 4 << false << 'x' << "beta"
                                     << "alpha ";
        QTest::newRow("tester: cut in the transcript acts once") << 4 << true << 'x' << "beta"
                                                                 << "alpha ";
        QTest::newRow("tester: copy in the transcript") << 4 << true << 'c' << "beta" << all;
        QTest::newRow("port: nothing") << 0 << false << 'x' << "old" << all;
        QTest::newRow("terminal: nothing") << 5 << false << 'c' << "old" << all;
    }

    void shortcutKeys() {
        QFETCH(int, tab);
        QFETCH(bool, focusInField);
        QFETCH(char, key);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        w->TabPanel1->setCurrentIndex(tab);
        // On the port and terminal tabs the status field serves as the witness: it holds a
        // selection that the key must not touch.
        QTextEdit* field = tab == 4 ? w->TesterTermField : w->StatusField;
        field->setPlainText(QStringLiteral("alpha beta"));
        QTextCursor c = field->textCursor();
        // Positions 6 to 10 of "alpha beta" select "beta", so a cut leaves "alpha " with its space
        // at the end.
        c.setPosition(6);
        c.setPosition(10, QTextCursor::KeepAnchor);
        field->setTextCursor(c);
        QApplication::clipboard()->setText(QStringLiteral("old"));
        // The tab bar has no text of its own to cut or copy, so with the focus there the key can
        // only work through the window's handling.
        QWidget* target =
            focusInField ? static_cast<QWidget*>(field) : static_cast<QWidget*>(w->TabPanel1->tabBar());
        target->setFocus();
        QTest::keyClick(target, key, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(field->toPlainText(), text);
    }

    void emptySelectionKeepsClipboard() {
        w->TabPanel1->setCurrentIndex(1);
        w->StatusField->setPlainText(QStringLiteral("log"));
        w->StatusField->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        // Copy and cut are both tried on an empty selection, the second with a capital letter.
        // Neither may replace the clipboard with nothing.
        w->Event_KeyDown(QStringLiteral("c"), Qt::ControlModifier);
        w->Event_KeyDown(QStringLiteral("X"), Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        // Select-all needs no selection.
        w->Event_KeyDown(QStringLiteral("a"), Qt::ControlModifier);
        QCOMPARE(w->StatusField->textCursor().selectedText(), QStringLiteral("log"));
        // Without Control nothing happens.
        w->StatusField->moveCursor(QTextCursor::End);
        w->Event_KeyDown(QStringLiteral("a"), Qt::NoModifier);
        QVERIFY(!w->StatusField->textCursor().hasSelection());
    }

    // The key has an effect on tab 1 only: on tab 2 the box stays hidden, on tab 1 each press
    // shows or hides it. The tick is a separate matter and must come through unchanged.
    void dataTableToggle() {
        QCheckBox* box = w->DataTableCheck;
        const bool ticked = box->isChecked();
        w->TabPanel1->setCurrentIndex(2);
        w->Event_KeyDown(QStringLiteral("="), Qt::ControlModifier);
        // isHidden() tells whether the box itself was hidden, whichever page is in front, so it
        // also works while another tab covers it.
        QVERIFY(box->isHidden());
        w->TabPanel1->setCurrentIndex(1);
        w->Event_KeyDown(QStringLiteral("="), Qt::ControlModifier);
        QVERIFY(!box->isHidden());
        w->Event_KeyDown(QStringLiteral("="), Qt::ControlModifier);
        QVERIFY(box->isHidden());
        QCOMPARE(box->isChecked(), ticked);
    }
};

QTEST_MAIN(TestWindow1Tabs)
#include "tst_window1tabs.moc"
