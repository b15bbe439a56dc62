// The transmit pane's key table against the sent prefix, where an edit lands once it is
// kept out of the prefix, and the keyboard timer's chords with their half-second pause.

#include "terminal/TerminalKeys.h"

#include <QTest>

using namespace TerminalKeys;
// Lets an Action be stored in a QVariant, which is how the data table carries the expected value
// from its row to QFETCH. The macro has to stand at global scope, ahead of the first column that
// uses the type.
Q_DECLARE_METATYPE(TerminalKeys::Action)

class TestTerminalKeys : public QObject {
    Q_OBJECT
private slots:
    void keyTable_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("chord");
        QTest::addColumn<bool>("transmitting");
        QTest::addColumn<int>("caret");
        QTest::addColumn<Action>("action");
        // The sent prefix is 5 characters long in every row.
        QTest::newRow("backspace after the prefix")
            << int(Backspace) << "" << false << false << 6 << Action::DeleteBefore;
        // The caret stands between characters, so Backspace at 5 would remove the last sent one,
        // while Delete at 5 removes the first unsent one and is let through. Delete at 4 would hit
        // the sent text again.
        QTest::newRow("backspace at its end") << int(Backspace) << "" << false << false << 5 << Action::Beep;
        QTest::newRow("delete at its end") << int(Delete) << "" << false << false << 5 << Action::PassToPane;
        QTest::newRow("delete inside") << int(Delete) << "" << false << false << 4 << Action::Beep;
        // From 5 a step left would enter the prefix; from 6 it ends at 5, which is still allowed.
        QTest::newRow("left at its end") << int(Left) << "" << false << false << 5 << Action::Beep;
        QTest::newRow("left one later") << int(Left) << "" << false << false << 6 << Action::PassToPane;
        // A line up from unsent text could land in the prefix, so the pane does not get the key.
        // At 5 the caret is already as far back as it may go, hence the beep.
        QTest::newRow("up in unsent text") << int(Up) << "" << false << false << 9 << Action::CaretToUnsent;
        QTest::newRow("up at its end") << int(Up) << "" << false << false << 5 << Action::Beep;
        QTest::newRow("right inside") << int(Right) << "" << false << false << 2 << Action::PassToPane;
        QTest::newRow("down inside") << int(Down) << "" << false << false << 2 << Action::PassToPane;
        // Return and typed characters are accepted even with the caret in the sent text: Decide
        // picks only the action, not the place where the text goes.
        QTest::newRow("return inside") << int(Return) << "" << false << false << 2 << Action::LineBreak;
        QTest::newRow("escape transmitting")
            << int(Escape) << "" << false << true << 7 << Action::StopTransmitting;
        QTest::newRow("escape not transmitting")
            << int(Escape) << "" << false << false << 7 << Action::DeleteUnsent;
        QTest::newRow("a typed key inside") << int('k') << "K" << false << false << 1 << Action::Insert;
        QTest::newRow("control a") << int('a') << "A" << true << false << 1 << Action::SelectAll;
        // The one lower-case letter among the chords, so matching must not depend on case.
        QTest::newRow("control c") << int('c') << "c" << true << false << 1 << Action::Copy;
        QTest::newRow("control x") << int('x') << "X" << true << false << 1 << Action::Cut;
        QTest::newRow("control v") << int('v') << "V" << true << false << 1 << Action::Paste;
        QTest::newRow("control t") << int('t') << "T" << true << true << 1 << Action::ToggleTransmit;
        QTest::newRow("control w") << int('w') << "W" << true << false << 1 << Action::DeleteUnsent;
        QTest::newRow("control digit swallowed") << int('1') << "1" << true << false << 9 << Action::Swallow;
        // With Control down Escape does not stop the transmission, unlike the plain Escape above.
        QTest::newRow("control escape swallowed")
            << int(Escape) << "" << true << true << 9 << Action::Swallow;
    }
    void keyTable() {
        QFETCH(int, code);
        QFETCH(QString, letter);
        QFETCH(bool, chord);
        QFETCH(bool, transmitting);
        QFETCH(int, caret);
        QFETCH(Action, action);
        const Pane pane{caret, 0, 5};
        // An empty letter cell stands for a key without a character and becomes a null QChar,
        // since at(0) must not be called on an empty string.
        QCOMPARE(Decide(code, letter.isEmpty() ? QChar() : letter.at(0), chord, transmitting, pane), action);
    }

    void keepOutOfPrefix_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("toStart");
        QTest::addColumn<int>("toLength");
        // A text of 10 characters whose first 4 were sent.
        QTest::newRow("caret inside the prefix goes to the end") << 2 << 0 << 10 << 0;
        QTest::newRow("caret at the prefix's end stays") << 4 << 0 << 4 << 0;
        // Characters 1 to 3 are all sent, so nothing of the selection remains; the result is an
        // empty range at the end, 10, not at the prefix's end.
        QTest::newRow("selection inside the prefix changes nothing") << 1 << 3 << 10 << 0;
        // The selection covers 2 to 7; its start moves up to 4 and its end stays, which leaves 3
        // characters.
        QTest::newRow("selection across it is cut back") << 2 << 5 << 4 << 3;
        QTest::newRow("selection after it stays") << 6 << 2 << 6 << 2;
        // 8 + 9 runs past the text, so the end is held at 10 and 2 characters remain.
        QTest::newRow("out of range is clamped") << 8 << 9 << 8 << 2;
    }
    void keepOutOfPrefix() {
        QFETCH(int, start);
        QFETCH(int, length);
        const Range r = KeepOutOfPrefix(start, length, 10, 4);
        QTEST(r.start, "toStart");
        QTEST(r.length, "toLength");
    }

    // A chord acts on the first tick that sees it; the next tick with Control still down
    // starts the half-second pause; after it a held chord acts again.
    void chordsAndPause() {
        TimerState s;
        Snapshot keys;
        keys.control = true;
        keys.digit[1] = true;
        TimerResult r = Tick(s, true, keys, 0);
        QCOMPARE(r.kind, TimerResult::Memory);
        // Memories are counted from 0, so digit 1 gives index 0.
        QCOMPARE(r.index, 0);
        QVERIFY(s.controlpressed && s.keypressed);
        QCOMPARE(Tick(s, true, keys, 25).kind, TimerResult::None); // the pause begins
        // The pause is measured from the tick at 25, not from the chord at 0: at 500 only 475 ms
        // have passed, at 525 the full 500.
        QCOMPARE(Tick(s, true, keys, 500).kind, TimerResult::None);
        QVERIFY(s.keypressed);
        QCOMPARE(Tick(s, true, keys, 525).kind, TimerResult::None); // the pause ends
        QVERIFY(!s.keypressed);
        QCOMPARE(Tick(s, true, keys, 550).index, 0); // held: again
    }

    void digitsInPollingOrder() {
        TimerState s;
        Snapshot keys;
        keys.control = true;
        keys.digit[0] = keys.digit[4] = true;
        QCOMPARE(Tick(s, true, keys, 0).index, 9); // 0 is polled first: memory 10
        // A fresh state is needed because the first one has already recorded a chord, and its next
        // tick would start the pause instead of acting.
        TimerState s2;
        keys.digit[0] = false;
        QCOMPARE(Tick(s2, true, keys, 0).index, 3);
    }

    void shiftAndFocus() {
        TimerState s;
        Snapshot keys;
        keys.control = keys.shift = true;
        keys.digit[2] = true;
        QCOMPARE(Tick(s, true, keys, 0).kind, TimerResult::None); // no memory with Shift
        keys.w = true;
        // The refused digit did not count as a chord, otherwise this tick would start the pause
        // and return None.
        QCOMPARE(Tick(s, true, keys, 25).kind, TimerResult::Diagnostic);
        // Inactive: nothing acts, the flags keep their values.
        TimerState idle;
        // Set beforehand so that an inactive tick which cleared the flags would be noticed.
        idle.controlpressed = true;
        QCOMPARE(Tick(idle, false, keys, 0).kind, TimerResult::None);
        QVERIFY(idle.controlpressed);
        // Control released: both flags clear and a new chord acts at once.
        Snapshot none;
        Tick(s, true, none, 50);
        QVERIFY(!s.controlpressed && !s.keypressed);
        // Only 50 ms after the last chord, so it is the release of Control, not the end of a
        // pause, that lets this one act.
        QCOMPARE(Tick(s, true, keys, 75).kind, TimerResult::Diagnostic);
    }
};

// Decide, KeepOutOfPrefix and Tick work on plain values, so the tests need no GUI application.
QTEST_GUILESS_MAIN(TestTerminalKeys)
#include "tst_terminalkeys.moc"
