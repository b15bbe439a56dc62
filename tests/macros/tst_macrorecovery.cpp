// The command macro editor's "Write to Z6" after a line cut in the middle of the write, on
// both transports (blocks from MCU revision 3.83, single bytes in the hidden mode below
// it): the press that hit the cut says the line was lost, the macros stay in the editor,
// and once the line is back the same button in the same window writes them.

#include "common/LineCut.h"
#include "mainwindow/Window1Fixture.h"

#include "macros/CommandMacroWin1.h"

#include <QPushButton>
#include <QTest>

class TestMacroRecovery : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    RadioFixture f;

    // A macro's record: seven label characters and a 0, then the command text.
    QByteArray record(int i) {
        return f.radio->withRadio([i](SimRadio& r) {
            QByteArray b;
            for (int k = 0; k < 128; ++k)
                b.append(char(r.eeprom[117 + i / 2][128 * (i % 2) + k]));
            return b;
        });
    }

private slots:
    void init() {
        wfx = std::make_unique<Window1Fixture>();
        for (int i = 0; i < 32; ++i) {
            wfx->w->mCommandMacroButtonText << QStringLiteral("M%1").arg(i + 1);
            wfx->w->mCommandMacroCommandText << QString();
        }
        wfx->w->show();
        QVERIFY(QTest::qWaitForWindowExposed(wfx->w));
    }
    void cleanup() {
        if (CommandMacroWin1* e = CommandMacroWin1::instance()) {
            e->m_pCurrentState = e->m_finalstate;
            e->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.stop();
        wfx.reset();
    }

    // The press reads the radio's macros before it writes them: the cut falls inside the
    // first read or inside the first write, where the exchanges before it put them. Either
    // way the radio took nothing of the new macros in the press that hit the cut.
    void writeAgainAfterACut_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("heard");
        QTest::addColumn<int>("more");
        QTest::newRow("blocks, in the read") << qint64(460) << QByteArray("ER7500") << 4;
        QTest::newRow("blocks, in the write") << qint64(460) << QByteArray("EW7500") << 6;
        QTest::newRow("bytes, in the read") << qint64(382) << QByteArray("LDPR117.000") << 1;
        QTest::newRow("bytes, in the write") << qint64(382) << QByteArray("LDPW117.000") << 2;
    }
    void writeAgainAfterACut() {
        QFETCH(qint64, revision);
        QFETCH(QByteArray, heard);
        QFETCH(int, more);
        QVERIFY(f.start());
        RadioFixture::setMain(revision);
        LineCut cut;
        QVERIFY(cut.throughLink(f));
        QTest::mouseClick(wfx->w->EditMacrosButton, Qt::LeftButton);
        CommandMacroWin1* e = CommandMacroWin1::instance();
        QVERIFY(e);
        e->MacroField[9]->setText(QStringLiteral("TUNE"));
        e->MacroCommand[9]->setText(QStringLiteral("FA00007000000;"));
        const QByteArray before = record(9);

        LineCut::cutAfterHeard(*f.radio, heard, more);
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QVERIFY2(f.radio->isHungUp(), qPrintable(f.dialogTexts().join('|')));
        QTRY_VERIFY(e->IsIdle());
        // The words name the lost line and what the radio holds, not a refusal.
        QCOMPARE(f.dialogTexts().size(), 1);
        QVERIFY2(f.dialogTexts().first().contains(QStringLiteral("the line to the Z6 was lost")) &&
                     f.dialogTexts().first().contains(QStringLiteral("Press Write to Z6 to try again")),
                 qPrintable(f.dialogTexts().first()));
        QCOMPARE(e->MacroField[9]->text(), QStringLiteral("TUNE"));
        QCOMPARE(e->MacroCommand[9]->text(), QStringLiteral("FA00007000000;"));
        QVERIFY(e->StoreMacrosButton->isEnabled());
        QCOMPARE(record(9), before);

        QVERIFY(LineCut::back(*f.radio));
        f.dialogs.clear();
        QTest::mouseClick(e->StoreMacrosButton, Qt::LeftButton);
        QTRY_VERIFY(e->IsIdle());
        QVERIFY2(f.dialogTexts().isEmpty(), qPrintable(f.dialogTexts().join('|')));
        QVERIFY2(cut.reopened(f), qPrintable(f.sink.lines.join('|')));
        QVERIFY(record(9).startsWith("TUNE"));
        QCOMPARE(record(9).mid(8, 15), QByteArray("FA00007000000;\0", 15));
    }
};

QTEST_MAIN(TestMacroRecovery)
#include "tst_macrorecovery.moc"
