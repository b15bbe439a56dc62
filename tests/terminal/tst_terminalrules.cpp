// The terminal's character rules: what each data mode sends of a text, the CW prosigns
// as the radio echoes them, and the bracket macros of the message memories.

#include "FakeTerminalHost.h"

#include <QTest>

// Table-driven checks of the static text functions of Terminal, run without a window. The
// substitution rows give a data mode, a typed text and the text that may be sent. A second case
// looks straight into the permission table that InitializePermittedCharacters fills, so a failure
// there explains failures in the rows. The remaining cases cover the expansion of prosigns, the
// bracket macros with the two transmit flags they raise, and the choice of a memory's text by the
// host's mode.
class TestTerminalRules : public QObject {
    Q_OBJECT
private slots:
    // The name of each row states the rule it pins. The three rows for return belong together: the
    // same character comes out as a blank in CW, as CR LF in RTTY and as LF in PSK.
    void substitute_data() {
        QTest::addColumn<qint64>("mode");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        const qint64 cw = Terminal::CW, rtty = Terminal::RTTY, psk = Terminal::PSK;
        QTest::newRow("CW letters, digits, prosigns") << cw << "cq de z6 5nn + ( _ * ! % = @"
                                                      << "cq de z6 5nn + ( _ * ! % = @";
        QTest::newRow("CW: return is a blank, line feed and tab dropped") << cw << "a\rb\nc\td"
                                                                          << "a bcd";
        QTest::newRow("RTTY: return is CR LF, LF passes") << rtty << "a\rb\nc"
                                                          << "a\r\nb\nc";
        QTest::newRow("PSK: return is LF, tab and bell pass") << psk << "a\rb\tc\x07"
                                                              << "a\nb\tc\x07";
        // Dropped signs leave no blank behind, but typed blanks stay: "5% @ 3*4 _<>" loses %, @,
        // *, _, < and >, which leaves two blanks after the 5 and one at the end.
        QTest::newRow("RTTY drops % @ * _ and PSK-only signs") << rtty << "5% @ 3*4 _<>"
                                                               << "5  34 ";
        QTest::newRow("RTTY keeps # $ & ' ) :") << rtty << "#$&'):"
                                                << "#$&'):";
        QTest::newRow("CW drops # $ & ' ) : \" < >") << cw << "#$&'):\"<>x"
                                                     << "x";
        // The length 3 is given because a conversion without it would stop at the NUL and test
        // only "a".
        QTest::newRow("NUL is dropped everywhere") << psk << QString::fromLatin1("a\0b", 3) << "ab";
        // These rules do not depend on the mode, so each is repeated for the three of them; the
        // mode number in the row name keeps the names distinct.
        for (qint64 m : {cw, rtty, psk}) {
            const QByteArray n = QByteArray::number(m);
            QTest::newRow("semicolon becomes comma, mode " + n) << m << "a;b;"
                                                                << "a,b,";
            // Above 127 a character would be judged by its low 7 bits ("»" is 187 =
            // 128 + 59, the semicolon's): never sent.
            QTest::newRow("above 127 dropped, mode " + n) << m << QString::fromUtf8("é»\u00cdx\u2028") << "x";
            // Code 4 would end the transmission in the middle of the text.
            QTest::newRow("code 4 dropped, mode " + n) << m << "a\x04z"
                                                       << "az";
        }
    }
    void substitute() {
        QFETCH(qint64, mode);
        QFETCH(QString, in);
        // The table is filled here and not in a shared set-up, so a single row can be run by
        // itself.
        Terminal::InitializePermittedCharacters();
        QTEST(Terminal::SubstituteCharacters(in, mode), "out");
    }

    void permittedTable() {
        Terminal::InitializePermittedCharacters();
        // The index is the character code. The low bits say which modes let it pass: 1 for CW, 2
        // for RTTY, 4 for PSK. Line feed has 6 = 2 + 4 and is dropped in CW; "@" has 5 = 1 + 4 and
        // is dropped in RTTY. Return (0x10) and semicolon (0x20) have marks of their own because
        // they are replaced, not just passed or dropped.
        const auto& t = Terminal::m_abPermittedChars;
        QCOMPARE(t[0], quint8(0));
        QCOMPARE(t[13], quint8(0x10));
        QCOMPARE(t[59], quint8(0x20));
        QCOMPARE(t[10], quint8(6));
        QCOMPARE(t[27], quint8(4));
        QCOMPARE(t[64], quint8(5));
        QCOMPARE(t[127], quint8(7));
        QCOMPARE(t[128], quint8(0)); // never filled
    }

    void prosigns() {
        // Each sign becomes two letters, in order AA, AR, AS, BT, KN, SK, VE; the x shows that
        // other characters stay.
        QCOMPARE(Terminal::ReplaceProsigns(QStringLiteral("_+%=(*!x")), QStringLiteral("AAARASBTKNSKVEx"));
    }

    void bracketMacros_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("txOn");
        QTest::addColumn<bool>("txOff");
        QTest::newRow("none") << "CQ CQ"
                              << "CQ CQ" << false << false;
        QTest::newRow("txon in small letters") << "[txon]CQ"
                                               << "CQ" << true << false;
        QTest::newRow("txoff and crlf") << "73[CRLF][TXOFF]"
                                        << "73\r" << false << true;
        // A macro is replaced once per text; a second copy stays as literal text.
        QTest::newRow("only the first NL") << "A[NL][NL]"
                                           << "A\r[NL]" << false << false;
        QTest::newRow("only the first TXON") << "[TXON]A[TXON]"
                                             << "A[TXON]" << true << false;
    }
    void bracketMacros() {
        QFETCH(QString, in);
        // The flags are static and outlive a row, so both are cleared first: a flag found true
        // afterwards was raised by this row's text.
        Terminal::m_fTxOn = Terminal::m_fTxOff = false;
        QTEST(Terminal::ReplaceBracketMacros(in), "out");
        QTEST(Terminal::m_fTxOn, "txOn");
        QTEST(Terminal::m_fTxOff, "txOff");
    }

    void memoryTextByMode() {
        FakeTerminalHost host;
        host.memories[0][3] = QStringLiteral("cw");
        host.memories[1][3] = QStringLiteral("rtty");
        host.memories[2][3] = QStringLiteral("psk");
        // Mode 7 stands for a value outside 0 to 2; it falls to the PSK text.
        for (const auto& [mode, text] :
             {std::pair<qint64, const char*>{0, "cw"}, {1, "rtty"}, {2, "psk"}, {7, "psk"}}) {
            host.mode = mode;
            QCOMPARE(Terminal::GetMemoryText(3), QString::fromLatin1(text));
        }
        // Memories are counted from 0, so 16 is one past the last and must give an empty text.
        QVERIFY(Terminal::GetMemoryText(16).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTerminalRules)
#include "tst_terminalrules.moc"
