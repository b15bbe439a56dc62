// The terminal engine against a Terminal tab in memory: the pacing of "KY" commands by
// the text awaiting echo, switching transmission on and off, the idle fill and stop,
// the text-buffer replies (split, joined, several in one read) and the echo matching.

#include "FakeTerminalHost.h"

#include <QTest>

using Terminal::ColourEcho;
using Terminal::ColourNormal;

class TestTerminalEngine : public QObject {
    Q_OBJECT
private slots:
    // A step takes six less what awaits echo; a surrogate pair is one character, taken
    // whole (the radio never gets it, but neither the chunk nor the sent prefix ends in
    // its middle).
    void chunkByAwaitingEcho_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("awaiting");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("taken"); // code units greyed
        const QString emoji = QStringLiteral("\U0001F4E1");
        QTest::newRow("nothing awaits: six") << "ABCDEFGHIJ"
                                             << "" << QByteArray("KY ABCDEF;") << 6;
        QTest::newRow("two await: four") << "ABCDEFGHIJ"
                                         << "XY" << QByteArray("KY ABCD;") << 4;
        QTest::newRow("three await: none") << "ABCDEFGHIJ"
                                           << "XYZ" << QByteArray() << 0;
        QTest::newRow("a pair across the sixth") << "ABCDE" + emoji + "FG"
                                                 << "" << QByteArray("KY ABCDE;") << 7;
        QTest::newRow("a pair across the fourth") << "ABC" + emoji + "DEF"
                                                  << "XY" << QByteArray("KY ABC;") << 5;
        QTest::newRow("a pair at the sixth") << "ABCD" + emoji + "EF"
                                             << "" << QByteArray("KY ABCD;") << 6;
    }
    void chunkByAwaitingEcho() {
        QFETCH(QString, typed);
        QFETCH(QString, awaiting);
        QFETCH(QByteArray, sent);
        QFETCH(int, taken);
        FakeTerminalHost h;
        h.mode = Terminal::PSK;
        h.type(typed);
        Terminal::m_strInput = awaiting;
        Terminal::m_fTransmitAllowed = true;
        Terminal::PostSend();
        QCOMPARE(h.writtenJoined(), sent);
        QCOMPARE(Terminal::m_cpInputUnsent, taken);
        QCOMPARE(h.inputColours.count(Terminal::ColourProtected), taken);
        QCOMPARE(Terminal::m_strInput,
                 awaiting + QString::fromLatin1(sent.mid(3, qMax(0, int(sent.size()) - 4))));
        QVERIFY(h.pauses == 1 && h.resumes == 1); // the timers are held during the step
    }

    // Only what stands before the caret is taken; the caret then goes to the end, so
    // the next step takes the rest.
    void caretInsideUnsentText() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        h.type(QStringLiteral("CQ CQ DE"));
        h.caret = 2;
        Terminal::m_fTransmitAllowed = true;
        Terminal::PostSend();
        QCOMPARE(h.writtenJoined(), QByteArray("KY CQ;"));
        QCOMPARE(h.caret, 8);
        Terminal::m_strInput.clear(); // echoed
        Terminal::PostSend();
        QCOMPARE(h.written.last(), QByteArray("KY  CQ DE;"));
    }

    void recordedAsEchoed_data() {
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("awaiting");
        QTest::newRow("CW prosign awaits its letters")
            << qint64(Terminal::CW) << "+(" << QByteArray("KY +(;") << "ARKN";
        QTest::newRow("RTTY return is CR LF, two await")
            << qint64(Terminal::RTTY) << "\r" << QByteArray("KY \r\n;") << "\r\n";
        QTest::newRow("PSK keeps the plus") << qint64(Terminal::PSK) << "+" << QByteArray("KY +;") << "+";
    }
    void recordedAsEchoed() {
        QFETCH(qint64, mode);
        QFETCH(QString, typed);
        FakeTerminalHost h;
        h.mode = mode;
        h.type(typed);
        Terminal::m_fTransmitAllowed = true;
        Terminal::PostSend();
        QTEST(h.writtenJoined(), "sent");
        QTEST(Terminal::m_strInput, "awaiting");
        QVERIFY(Terminal::m_fCharsSentAfterEot);
    }

    // A chunk the mode drops entirely sends nothing; outside CW the idle check runs.
    void droppedChunk() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        h.type(QStringLiteral("%%"));
        Terminal::m_fTransmitAllowed = true;
        Terminal::m_dwTicksLastActivity = h.now;
        Terminal::PostSend();
        QVERIFY(h.written.isEmpty());
        QCOMPARE(h.status, QStringLiteral("Ready"));
        QCOMPARE(Terminal::m_cpInputUnsent, 2);            // greyed and counted as taken
        QVERIFY(Terminal::m_dwTicksNonEmptyKyBuffer != 0); // the idle check ran
    }

    void diagnosticDisplay() {
        FakeTerminalHost h;
        Terminal::ToggleDiagnosticOutput();
        Terminal::SendText(QStringLiteral("AB"));
        Terminal::SendText(QStringLiteral("C"));
        Terminal::ToggleDiagnosticOutput();
        QCOMPARE(h.shownIn(Terminal::ColourDiagnostic),
                 QStringLiteral("KY debug display ON\nKY AB;KY C;KY debug display OFF\n"));
    }

    // The end-of-transmission command goes out once, and only in RTTY and PSK.
    void stopping_data() {
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("RTTY") << qint64(Terminal::RTTY) << QByteArray("KY A;KY \x04;");
        QTest::newRow("PSK") << qint64(Terminal::PSK) << QByteArray("KY A;KY \x04;");
        QTest::newRow("CW") << qint64(Terminal::CW) << QByteArray("KY A;");
    }
    void stopping() {
        QFETCH(qint64, mode);
        FakeTerminalHost h;
        h.mode = mode;
        Terminal::StartTransmitting();
        QCOMPARE(h.caption, QStringLiteral("Stop"));
        h.type(QStringLiteral("A"));
        Terminal::WakeupTransmit();
        Terminal::StopTransmitting();
        Terminal::m_fTxOff = true;
        Terminal::StopTransmitting(); // already off: only the request is cleared
        QTEST(h.writtenJoined(), "sent");
        QCOMPARE(h.caption, QStringLiteral("Transmit"));
        QVERIFY(!Terminal::m_fTxOff);
        // A lost echo must not hold back the next transmission.
        QVERIFY(Terminal::m_strInput.isEmpty());
    }

    // Switching on counts as activity: an old last activity does not switch it off at once.
    void switchingOnIsActivity() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        h.now = 500000;
        Terminal::m_dwTicksLastActivity = 1000;
        Terminal::StartTransmitting();
        QVERIFY(Terminal::m_fTransmitAllowed);
        Terminal::TerminalTimerTick();
        QVERIFY(Terminal::m_fTransmitAllowed);
        h.now += 3000; // the idle time-out
        Terminal::TerminalTimerTick();
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QVERIFY(h.written.isEmpty()); // nothing was sent: no end-of-transmission either
    }

    void hintWhileOff() {
        FakeTerminalHost h;
        h.type(QStringLiteral("A"));
        Terminal::WakeupTransmit();
        QCOMPARE(h.status, QStringLiteral("Press CTRL+T to toggle transmit"));
        QVERIFY(h.written.isEmpty());
    }

    // RTTY with a long time-out: a filler once more than 3500 ms have passed since the
    // filler interval began, the stop when the time-out has passed since the last text.
    void idleFillThenStop() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        Terminal::m_dwIdleTimeout = 10000;
        Terminal::StartTransmitting();
        h.type(QStringLiteral("K"));
        Terminal::WakeupTransmit();
        QCOMPARE(h.written.last(), QByteArray("KY K;"));
        Terminal::CheckTxIdle(); // the echo has not come: the filler interval starts now
        Terminal::m_strInput.clear();
        h.written.clear();
        h.now += 3500;
        Terminal::TerminalTimerTick();
        QVERIFY(h.written.isEmpty()); // 3500 itself is not more than 3500
        h.now += 1;
        Terminal::TerminalTimerTick();
        QCOMPARE(h.writtenJoined(), QByteArray("KY  \x7f;"));
        QVERIFY(Terminal::m_strInput.isEmpty()); // the filler awaits no echo
        h.now += 3501;
        Terminal::TerminalTimerTick();
        QCOMPARE(h.written.size(), 2);
        h.now += 2997; // 9999 ms after the text
        Terminal::TerminalTimerTick();
        QVERIFY(Terminal::m_fTransmitAllowed);
        h.now += 1;
        Terminal::TerminalTimerTick();
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QCOMPARE(h.written.last(), QByteArray("KY \x04;"));
        Terminal::TerminalTimerTick();
        QCOMPARE(h.written.count(QByteArray("KY \x04;")), 1);
    }

    void txOffMemoryStopsAfterEcho() {
        FakeTerminalHost h;
        h.mode = Terminal::PSK;
        Terminal::m_dwIdleTimeout = 60000;
        h.memories[2][0] = QStringLiteral("[TXON]73[TXOFF]");
        Terminal::AppendMessageMemory(0);
        QVERIFY(Terminal::m_fTransmitAllowed);
        QCOMPARE(h.written.last(), QByteArray("KY 73;"));
        Terminal::TerminalTimerTick();
        QVERIFY(Terminal::m_fTransmitAllowed); // the echo has not come yet
        Terminal::m_TBdata = QStringLiteral("TB000;");
        Terminal::Receive(QByteArray(), 389);
        QCOMPARE(h.shownIn(ColourEcho), QStringLiteral("73"));
        Terminal::TerminalTimerTick();
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QCOMPARE(h.written.last(), QByteArray("KY \x04;"));
    }

    void memoryWithoutTxOnOnlyAppends() {
        FakeTerminalHost h;
        h.memories[0][5] = QStringLiteral("CQ[nl]");
        Terminal::AppendMessageMemory(5);
        QCOMPARE(h.input, QStringLiteral("CQ\r"));
        QVERIFY(!Terminal::m_fTransmitAllowed);
        QCOMPARE(h.status, QStringLiteral("Press CTRL+T to toggle transmit"));
    }

    void elapsedAcrossTheClockWrap() {
        FakeTerminalHost h;
        h.now = 0x10;
        QCOMPARE(Terminal::ElapsedTicks(0xfffffff0u), quint32(0x20));
    }

    // A busy line leaves the text in the pane; the idle timer's next tick sends it.
    void busyLineRetries() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        Terminal::StartTransmitting();
        h.lineFree = false;
        h.type(QStringLiteral("RYRY"));
        Terminal::WakeupTransmit();
        QCOMPARE(Terminal::m_cpInputUnsent, 0);
        QVERIFY(Terminal::m_strInput.isEmpty());
        h.lineFree = true;
        Terminal::TerminalTimerTick();
        QCOMPARE(h.writtenJoined(), QByteArray("KY RYRY;"));
    }

    // Each matched echo releases the next chunk.
    void echoReleasesTheNextChunk() {
        FakeTerminalHost h;
        h.mode = Terminal::RTTY;
        Terminal::StartTransmitting();
        h.type(QStringLiteral("ABCDEFGHIJ"));
        Terminal::WakeupTransmit();
        QCOMPARE(h.writtenJoined(), QByteArray("KY ABCDEF;"));
        Terminal::Receive("ABC", 388);
        QCOMPARE(h.writtenJoined(), QByteArray("KY ABCDEF;")); // three still await
        Terminal::Receive("D", 388);
        QCOMPARE(h.written.last(), QByteArray("KY GHIJ;"));
        QCOMPARE(h.shownIn(ColourEcho), QStringLiteral("ABCD"));
    }

    void receive_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("awaiting");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QString>("afterwards"); // still awaiting echo
        QTest::addColumn<QString>("unparsed");   // Terminal::m_TBdata
        const qint64 tb = 389, raw = 388;
        QTest::newRow("reply split over two reads") << tb << "" << QStringList{"TB005HE", "LLO;"} << "HELLO"
                                                    << ""
                                                    << ""
                                                    << "";
        QTest::newRow("reply and an unfinished one") << tb << "" << QStringList{"TB003ABC;TB0"} << "ABC"
                                                     << ""
                                                     << ""
                                                     << "TB0";
        QTest::newRow("empty reply") << tb << "" << QStringList{"TB000;"} << ""
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("received text before the echo") << tb << "HI" << QStringList{"TB003ABC;"} << "ABC"
                                                       << "HI"
                                                       << ""
                                                       << "";
        QTest::newRow("two still queued") << tb << "HELLO" << QStringList{"TB203XYZ;"} << ""
                                          << "HEL"
                                          << "LO"
                                          << "";
        QTest::newRow("lower-case tag, count not a number") << tb << "" << QStringList{"tb0x5ABC;"} << ""
                                                            << ""
                                                            << ""
                                                            << "";
        // Several replies in one read: each is shown, no echo twice, no text lost.
        QTest::newRow("joined replies") << tb << "HELLO" << QStringList{"TB300;TB002AB;"} << "AB"
                                        << "HELLO"
                                        << ""
                                        << "";
        QTest::newRow("joined replies with text")
            << tb << "" << QStringList{"TB002CQ;FA14;TB003 DE;"} << "CQ DE"
            << ""
            << ""
            << "";
        QTest::newRow("raw: blank is echo") << raw << "AB" << QStringList{"a b"} << ""
                                            << "a b"
                                            << ""
                                            << "";
        QTest::newRow("raw: expected blank skipped") << raw << " X" << QStringList{"X"} << ""
                                                     << "X"
                                                     << ""
                                                     << "";
        QTest::newRow("raw: more than awaited") << raw << "A" << QStringList{"AB"} << "B"
                                                << "A"
                                                << ""
                                                << "";
        QTest::newRow("raw: nothing awaits") << raw << "" << QStringList{"CQ;x"} << "CQ;x"
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("raw: LF matches CR") << raw << "\r\n"
                                            << QStringList{"\n"} << ""
                                            << "\n"
                                            << "\n"
                                            << "";
        QTest::newRow("raw: prosign letters") << raw << "ARKN" << QStringList{"ar", "KN"} << ""
                                              << "arKN"
                                              << ""
                                              << "";
        // A lost echo: after a run of unmatched characters the expected one is dropped
        // and the run matched again.
        QTest::newRow("raw: lost echo") << raw << "HELLO" << QStringList{"H", "LLO"} << "LLO"
                                        << "H"
                                        << ""
                                        << "";
        QTest::newRow("raw: short run keeps waiting") << raw << "HELLO" << QStringList{"HXY"} << "XY"
                                                      << "H"
                                                      << "ELLO"
                                                      << "";
        QTest::newRow("text buffer: no lost-echo rule") << tb << "HI" << QStringList{"TB005ABCDE;"} << "ABCDE"
                                                        << "HI"
                                                        << ""
                                                        << "";
    }
    void receive() {
        QFETCH(qint64, revision);
        QFETCH(QString, awaiting);
        QFETCH(QStringList, reads);
        FakeTerminalHost h;
        Terminal::m_strInput = awaiting;
        for (const QString& r : reads)
            Terminal::Receive(r.toLatin1(), revision);
        QTEST(h.shownIn(ColourNormal), "normal");
        QTEST(h.shownIn(ColourEcho), "echo");
        QTEST(Terminal::m_strInput, "afterwards");
        QTEST(Terminal::m_TBdata, "unparsed");
        QVERIFY(Terminal::m_strOutput.isEmpty());
    }

    // Re-entering keeps text awaiting echo, unparsed replies and the sent prefix, and
    // turns the debug display off without a word.
    void reentering() {
        FakeTerminalHost h;
        Terminal::m_strInput = QStringLiteral("AB");
        Terminal::m_TBdata = QStringLiteral("TB0");
        Terminal::m_cpInputUnsent = 4;
        Terminal::m_fDiagnosticSpew = true;
        Terminal::m_fTransmitAllowed = true;
        Terminal::InitializeTerminal();
        QCOMPARE(Terminal::m_strInput, QStringLiteral("AB"));
        QCOMPARE(Terminal::m_TBdata, QStringLiteral("TB0"));
        QCOMPARE(Terminal::m_cpInputUnsent, 4);
        QVERIFY(!Terminal::m_fDiagnosticSpew && !Terminal::m_fTransmitAllowed);
        QVERIFY(h.output.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminalEngine)
#include "tst_terminalengine.moc"
