// The crystal filter editor after a line cut in the middle of its write, on both paths
// (blocks from MCU revision 3.83, single bytes in the hidden mode below it): the editor
// holds its operation for its whole life, as its launcher runs it. The press that hit the
// cut stops and says the line was lost, the edits stay in the window, and once the line is
// back the same button in the same window writes them; an editor opened again after the
// cut reads the radio at once.

#include "FilterFixture.h"

#include "common/LineCut.h"
#include "filters/FilterConfig.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

using namespace FilterFixture;

class TestFilterRecovery : public QObject {
    Q_OBJECT
    RadioFixture f;

    QStringList messages() const { return f.dialogTexts(); }

    std::unique_ptr<FilterConfig> open() {
        auto w = std::make_unique<FilterConfig>();
        w->Event_Open();
        w->show();
        return w;
    }

    static QString lostText(const QString& button) {
        return RadioGuard::LineLostText(QStringLiteral("the write of the crystal filters"), button);
    }

private slots:
    void initTestCase() { FilterConfig::ArrowPauseMs = 0; }
    void cleanup() {
        f.stop();
        RadioState::ClearFilterCache();
    }

    // The cut falls inside the gain's "LDPW" or inside the filter block's "EW", wherever
    // the exchanges before it put them: the radio never took the new value.
    // `backAfterMs` >= 0: the line comes back while the press still runs, which must not
    // carry the half-done write on.
    void sameButtonAgainAfterACut_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("heard");
        QTest::addColumn<int>("more");
        QTest::addColumn<int>("backAfterMs");
        QTest::addColumn<bool>("viaOk");
        const QByteArray block("EW03002A"), gain("LDPW");
        QTest::newRow("blocks, Apply") << qint64(460) << block << 12 << -1 << false;
        QTest::newRow("bytes, Apply") << qint64(382) << gain << 2 << -1 << false;
        QTest::newRow("blocks, Ok") << qint64(460) << block << 12 << -1 << true;
        QTest::newRow("bytes, Ok") << qint64(382) << gain << 2 << -1 << true;
        QTest::newRow("blocks, back during the press") << qint64(460) << block << 12 << 10 << false;
        QTest::newRow("bytes, back during the press") << qint64(382) << gain << 2 << 10 << false;
    }
    void sameButtonAgainAfterACut() {
        QFETCH(qint64, revision);
        QFETCH(QByteArray, heard);
        QFETCH(int, more);
        QFETCH(int, backAfterMs);
        QFETCH(bool, viaOk);
        QVERIFY(start(f, revision));
        LineCut cut;
        QVERIFY(cut.throughLink(f));
        QVERIFY(cut.holdFor(QStringLiteral("Crystal filter editor")));
        auto w = open();
        QVERIFY(messages().isEmpty());
        w->FLGain[0]->setText(QStringLiteral("3"));
        w->OnControlChange();
        QVERIFY(w->Apply->isEnabled());
        f.radio->clearReceived();
        LineCut::cutAfterHeard(*f.radio, heard, more, backAfterMs);
        QPushButton* button = viaOk ? w->Ok : w->Apply;
        const QString caption = viaOk ? QStringLiteral("Ok") : QStringLiteral("Apply");
        button->click();

        QVERIFY(w->isVisible());
        QCOMPARE(messages(), QStringList{lostText(caption)});
        QVERIFY2(f.sink.lines.join('|').contains(QStringLiteral(": the serial line to the Z6 was lost.")),
                 qPrintable(f.sink.lines.join('|')));
        QCOMPARE(w->FLGain[0]->text(), QStringLiteral("3")); // the edit is still there
        QVERIFY2(w->Apply->isEnabled(), qPrintable(f.sink.lines.join('|')));
        QVERIFY(w->IsChangedControl());
        QCOMPARE(page3(*f.radio), fixtureBlock());
        if (backAfterMs >= 0) {
            QTRY_VERIFY(!f.radio->isHungUp());
            // Nothing of the press went on over the line that came back.
            const QByteArray got = f.radio->receivedBytes();
            QVERIFY(got.contains(heard));
            QCOMPARE(got.size(), got.indexOf(heard) + heard.size() + more);
        } else {
            QVERIFY(LineCut::back(*f.radio));
        }

        f.dialogs.clear();
        QElapsedTimer t;
        t.start();
        button->click();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('|')));
        QCOMPARE(int(eeprom(*f.radio, 3, 32)), 3);
        QVERIFY2(cut.reopened(f), qPrintable(f.sink.lines.join('|')));
        QVERIFY(f.sink.lines.contains(QStringLiteral("Crystal filter configuration written to the Z6.")));
        QCOMPARE(w->isVisible(), !viaOk);
        if (!viaOk)
            QCOMPARE(w->FLGain[0]->text(), QStringLiteral("3"));
    }

    // The editor closed after the failed press and opened again under a new operation: it
    // reads the radio at once (no command may hang in the hidden mode or in a wait of the
    // old line), shows what the radio holds and applies an edit.
    void editorOpenedAgainAfterACut_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QByteArray>("heard");
        QTest::addColumn<int>("more");
        QTest::newRow("blocks") << qint64(460) << QByteArray("EW03002A") << 12;
        QTest::newRow("bytes") << qint64(382) << QByteArray("LDPW") << 2;
    }
    void editorOpenedAgainAfterACut() {
        QFETCH(qint64, revision);
        QFETCH(QByteArray, heard);
        QFETCH(int, more);
        QVERIFY(start(f, revision));
        LineCut cut;
        QVERIFY(cut.throughLink(f));
        QVERIFY(cut.holdFor(QStringLiteral("Crystal filter editor")));
        {
            auto w = open();
            w->FLGain[0]->setText(QStringLiteral("3"));
            w->OnControlChange();
            LineCut::cutAfterHeard(*f.radio, heard, more);
            w->Apply->click();
            QCOMPARE(messages(), QStringList{lostText(QStringLiteral("Apply"))});
            w->PushButton1->click();
        }
        cut.release();
        QVERIFY(LineCut::back(*f.radio));
        RadioState::ClearFilterCache();
        f.dialogs.clear();
        f.radio->clearReceived();

        QVERIFY(cut.holdFor(QStringLiteral("Crystal filter editor")));
        QElapsedTimer t;
        t.start();
        auto w = open();
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('|')));
        QVERIFY(cut.reopened(f));
        QCOMPARE(w->FLGain[0]->text(), QStringLiteral("0"));
        w->FLGain[1]->setText(QStringLiteral("4"));
        w->OnControlChange();
        w->Apply->click();
        QVERIFY(messages().isEmpty());
        QCOMPARE(int(eeprom(*f.radio, 3, 33)), 4);
    }
};

QTEST_MAIN(TestFilterRecovery)
#include "tst_filterrecovery.moc"
