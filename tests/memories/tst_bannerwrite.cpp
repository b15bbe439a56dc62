// The power-on banner's write against the simulated radio: a line cut at every point of a
// byte-path Save leaves the old banner whole until the write that completes the new one, a
// block kept behind damaged acknowledgements is written, and the editor's words say what
// the radio holds.

#include "radio/RadioFixture.h"

#include "memories/Banner.h"
#include "memories/BannerWindow.h"

#include "SimConfigFaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The banner the radio shows, decoded from its side.
QByteArray bannerIn(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) {
        QByteArray out;
        for (int i = 224; i < 247; ++i) {
            const quint8 b = r.eeprom[131][i];
            if (b == 0 || b == 255)
                break;
            out += char(b);
        }
        return out;
    });
}

void putBanner(SimRadio& r, const QByteArray& text) {
    for (int i = 224; i < 247; ++i)
        r.eeprom[131][i] = 0;
    for (int i = 0; i < text.size(); ++i)
        r.eeprom[131][224 + i] = quint8(text[i]);
}

} // namespace

class TestBannerWrite : public QObject {
    Q_OBJECT
    RadioFixture fx;

private slots:
    void init() { Globals::Reset(); }

    // "HELLO" becomes "HELLO THERE" byte by byte: offsets 230 to 234 (beyond the old end;
    // 235 already holds the 0), then 229 (the old end). The line is cut right after one of
    // them reached the radio.
    void cutLineKeepsTheOldBannerWhole_data() {
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QByteArray>("shown");
        for (int offset = 230; offset <= 234; ++offset)
            QTest::newRow(qPrintable(QStringLiteral("after %1").arg(offset)))
                << offset << QByteArray("HELLO");
        QTest::newRow("after the old end, the last") << 229 << QByteArray("HELLO THERE");
    }
    void cutLineKeepsTheOldBannerWhole() {
        QFETCH(int, cutAfter);
        QFETCH(QByteArray, shown);
        QVERIFY(fx.start([&](SimRadio& r) {
            putBanner(r, "HELLO");
            stopAnsweringAfter(r, "LDPW131." + QByteArray::number(cutAfter), true);
        }));
        RadioFixture::setMain(382);
        const EepromWriter::Result r = Banner::Write(QStringLiteral("HELLO THERE"));
        QCOMPARE(r.outcome, EepromWriter::Outcome::MayBePartial);
        QVERIFY(r.lineLost);
        QCOMPARE(bannerIn(*fx.radio), shown);
        QCOMPARE(
            Banner::FailureText(r),
            QStringLiteral("Unable to write to Z6: the banner may hold part of its new text (the line to "
                           "the Z6 was lost). Press Save to try again."));
    }

    // The editor's last word matches the radio: written and closed, kept earlier banner, or
    // part of the new text, on both transports.
    void editorWords_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("holds");
        QTest::addColumn<QString>("message"); // empty: the editor closed
        QTest::newRow("blocks: acknowledgement damaged, block kept")
            << qint64(460) << "damaged ack" << QByteArray("NEW ONE") << QString();
        QTest::newRow("blocks: refused")
            << qint64(460) << "refused" << QByteArray("OLD BANNER")
            << "Unable to write to Z6: the Z6 still holds its earlier banner (EEPROM address 131.224 did not "
               "take its new value). Press Save to try again.";
        QTest::newRow("blocks: line cut after the write")
            << qint64(460) << "cut" << QByteArray("NEW ONE")
            << "Unable to write to Z6: the banner may hold part of its new text (the line to the Z6 was "
               "lost). "
               "Press Save to try again.";
        QTest::newRow("bytes: a write lost on the line is sent again")
            << qint64(382) << "lost byte" << QByteArray("NEW ONE") << QString();
        QTest::newRow("bytes: line cut mid-write")
            << qint64(382) << "cut" << QByteArray("NEW BANNER") // new and old mixed
            << "Unable to write to Z6: the banner may hold part of its new text (the line to the Z6 was "
               "lost). "
               "Press Save to try again.";
    }
    void editorWords() {
        QFETCH(qint64, revision);
        QFETCH(QString, fault);
        QFETCH(QByteArray, holds);
        QFETCH(QString, message);
        const bool blocks = revision >= 383;
        QVERIFY(fx.start([&](SimRadio& r) {
            putBanner(r, "OLD BANNER");
            if (fault == QLatin1String("damaged ack"))
                damageEepromAck(r, 131, 224);
            else if (fault == QLatin1String("refused"))
                refuseEepromBlock(r, 131, 224);
            else if (fault == QLatin1String("cut"))
                stopAnsweringAfter(r, blocks ? "EW83E0" : "LDPW131.226", true);
            else if (fault == QLatin1String("lost byte"))
                loseByteOfCommand(r, "LDPW131.224");
        }));
        RadioFixture::setMain(revision);
        BannerWindow w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.EditField1->isVisible(), 5000);
        QCOMPARE(w.EditField1->text(), QStringLiteral("OLD BANNER"));
        fx.dialogs.clear();
        w.EditField1->selectAll();
        QTest::keyClicks(w.EditField1, QStringLiteral("new one"));
        QTest::mouseClick(w.PushButton1, Qt::LeftButton);
        if (!holds.isEmpty())
            QCOMPARE(bannerIn(*fx.radio), holds);
        if (message.isEmpty()) {
            QVERIFY(fx.dialogs.isEmpty());
            QVERIFY(!w.isVisible());
        } else {
            QVERIFY(w.isVisible());
            QCOMPARE(fx.dialogs.size(), 1);
            QCOMPARE(fx.dialogs[0].message, message);
        }
    }
};

QTEST_MAIN(TestBannerWrite)
#include "tst_bannerwrite.moc"
