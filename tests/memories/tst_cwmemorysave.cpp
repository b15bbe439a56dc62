// The CW memory editor's Save against what the radio holds: a page with no end byte reads
// as the Morse codec decodes it and does not stop a Save, only the memories the user
// changed are written (the others keep every byte, an erased end marker included), on
// both transports.

#include "mainwindow/Window1Fixture.h"
#include "radio/RadioFixture.h"

#include "memories/CWMemoryEdit.h"
#include "memories/Morse.h"
#include "radio/RadioGuard.h"

#include "SimConfigFaults.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Page = std::array<quint8, 256>;

// Memory page 4 + i as the radio holds it.
Page pageOf(PtyRadio& radio, int i) {
    return radio.withRadio([&](SimRadio& r) { return r.eeprom[4 + i]; });
}

} // namespace

class TestCWMemorySave : public QObject {
    Q_OBJECT
    std::unique_ptr<Window1Fixture> wfx;
    RadioFixture fx;
    std::unique_ptr<RadioGuard> guard;

private slots:
    void init() {
        wfx = std::make_unique<Window1Fixture>();
        wfx->w->initMorse();
        guard = std::make_unique<RadioGuard>(QStringLiteral("CW memory editor"));
    }
    void cleanup() {
        guard.reset();
        fx.stop();
        wfx.reset();
    }

    void untouchedMemoriesKeepTheirBytes_data() {
        QTest::addColumn<qint64>("revision");
        QTest::newRow("bytes") << qint64(382);
        QTest::newRow("blocks") << qint64(460);
    }
    // M1 is all zeros (no end byte), M2 holds "E" ended by an erased marker (255), the rest
    // are empty. Save without an edit writes nothing and closes; an edit of M3 writes M3
    // alone.
    void untouchedMemoriesKeepTheirBytes() {
        QFETCH(qint64, revision);
        QVERIFY(fx.start([](SimRadio& r) {
            r.eeprom[4].fill(0);
            r.eeprom[5].fill(0);
            r.eeprom[5][250] = 2; // "E"
            r.eeprom[5][249] = 255;
            for (int p = 6; p < 12; ++p)
                r.eeprom[p][250] = 204;
        }));
        RadioFixture::setMain(revision);
        Page before[8];
        for (int i = 0; i < 8; ++i)
            before[i] = pageOf(*fx.radio, i);

        for (const bool edit : {false, true}) {
            auto w = std::make_unique<CWMemoryEdit>();
            w->show();
            QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000);
            // What the codec decodes: 251 code-0 characters, each a space.
            QCOMPARE(w->Fields[0]->text(), Morse::MorseToCString(QByteArray(251, '\0'), 250));
            QCOMPARE(w->Fields[1]->text(), QStringLiteral("E"));
            if (edit)
                QTest::keyClicks(w->Fields[2], QStringLiteral("TEST"));
            fx.radio->clearReceived();
            fx.dialogs.clear();
            QTest::mouseClick(w->SaveButton, Qt::LeftButton);
            QVERIFY2(fx.dialogs.isEmpty(), fx.dialogs.isEmpty() ? "" : qPrintable(fx.dialogs[0].message));
            QVERIFY(!w->isVisible());
            const QByteArray sent = fx.radio->receivedBytes();
            QCOMPARE(sent.contains("EW") || sent.contains("LDPW"), edit);
            for (int i = 0; i < 8; ++i)
                if (i != 2)
                    QCOMPARE(pageOf(*fx.radio, i), before[i]);
        }
        const Page m3 = pageOf(*fx.radio, 2);
        QCOMPARE(m3[250], quint8(3)); // T
        QCOMPARE(m3[249], quint8(2)); // E
        QCOMPARE(m3[248], quint8(8)); // S
        QCOMPARE(m3[247], quint8(3)); // T
        QCOMPARE(m3[246], quint8(204));
    }

    // A Save the radio took whose way out of the hidden command mode it never confirms
    // (every exit loses a byte): the editor closes, but says the radio may still be in that
    // mode instead of closing as after a clean Save.
    void unconfirmedExitFromTheHiddenModeIsTold() {
        QVERIFY(fx.start([](SimRadio& r) { loseByteOfCommand(r, "Z60", 1000); }));
        RadioFixture::setMain(382);
        auto w = std::make_unique<CWMemoryEdit>();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->SaveButton->isEnabled(), 10000);
        w->Fields[2]->clear();
        QTest::keyClicks(w->Fields[2], QStringLiteral("TEST"));
        fx.dialogs.clear();
        QTest::mouseClick(w->SaveButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QCOMPARE(fx.dialogs.size(), 1);
        const QString text = fx.dialogs[0].message;
        QVERIFY2(text.startsWith(QStringLiteral("The Z6 now holds the new CW memory text.")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("did not confirm leaving its hidden command mode")),
                 qPrintable(text));
        QCOMPARE(pageOf(*fx.radio, 2)[250], quint8(3)); // T: the write itself was taken
        QVERIFY(fx.radio->withRadio([](SimRadio& r) { return r.hiddenMode; }));
    }
};

QTEST_MAIN(TestCWMemorySave)
#include "tst_cwmemorysave.moc"
