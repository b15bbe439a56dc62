// The RF gain table's write as the wizard's user meets it, on both transports: a line cut
// or a radio gone silent during the write says that the receiver's table may now be part
// new, part old, and leaves the wizard on its page; once the radio is back, Calibrate
// writes the whole table. A block the radio kept behind a damaged last acknowledgement is
// no error: the read-back decides.

#include "RFWizardDriver.h"
#include "RxCalFixture.h"

#include "SimConfigFaults.h"
#include "calibration/receiver/RFWizard.h"
#include "radio/SerialPortService.h"

#include <QPushButton>
#include <QTemporaryDir>

using RFWizardDriver::click;
using RFWizardDriver::nextTo;

class TstGainTableWrite : public QObject {
    Q_OBJECT
    RadioFixture f;

    QByteArray bankHalf(int half) {
        settle(f);
        return f.radio->withRadio([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.eeprom[0x4D].data()) + 128 * half, 128);
        });
    }
    QByteArray dspTable(int which) {
        settle(f);
        return f.radio->withRadio([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.rxcal.dsp[which].table.data()), 128);
        });
    }

private slots:
    void cleanup() {
        f.stop();
        RxCalTiming::current() = RxCalTiming();
    }

    void faults_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("said");
        // How the message begins (a silent radio's reason names what the writer saw).
        const QString part = QStringLiteral("RF Gain Calibration Error!\n\nThe main receiver's gain table in "
                                            "the Z6 may now be part new, part old (");
        for (qint64 revision : {qint64(460), qint64(382)}) {
            const char* t = revision >= 383 ? "blocks" : "bytes";
            QTest::addRow("%s: line cut", t) << revision << 0 << part + "the line to the Z6 was lost). ";
            QTest::addRow("%s: radio silent", t) << revision << 1 << part;
        }
        QTest::newRow("blocks: last acknowledgement damaged, block kept") << qint64(460) << 2 << QString();
    }
    void faults() {
        QFETCH(qint64, revision);
        QFETCH(int, fault);
        QFETCH(QString, said);
        const bool bytes = revision < 383;
        // The fault strikes once the first part of the table is in.
        const QByteArray after = bytes ? QByteArray("LDPW077.010") : QByteArray("EW4D00");
        QVERIFY(f.start([&](SimRadio& r) {
            r.optionString = "OM-APX-R---------;";
            if (fault == 0 || fault == 1)
                stopAnsweringAfter(r, after, fault == 0);
            if (fault == 2)
                damageEepromAck(r, 0x4D, 0x40, -1);
        }));
        RadioFixture::setMain(revision);
        RxCalTiming::current() = fastTiming();
        // A device path that survives the cut, as a USB adapter's does.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyZ6"));
        QVERIFY(f.radio->setLinkPath(link));
        SerialPortService& port = SerialPortService::instance();
        port.Close();
        port.SetPort(link);
        QVERIFY(port.Open());

        RFWizard w;
        w.Event_Open();
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        if (said.isEmpty()) {
            QVERIFY(f.dialogs.isEmpty());
            QCOMPARE(bankHalf(0), dspTable(0));
            QVERIFY(w.CalibrateHighMainButton->isEnabled());
            return;
        }
        QCOMPARE(f.dialogs.size(), 1);
        const QString message = f.dialogs[0].message;
        QVERIFY2(message.startsWith(said), qPrintable(message));
        QVERIFY2(message.contains("Press Calibrate to run this calibration step again."),
                 qPrintable(message));
        QVERIFY(!w.closing());
        QCOMPARE(w.page(), 4);
        QVERIFY(w.CalibrateMainButton->isEnabled() && w.CancelButton->isEnabled() &&
                w.NextButton->isEnabled());
        QVERIFY(!w.CalibrateHighMainButton->isEnabled());
        const QByteArray left = bankHalf(0);
        QVERIFY(left != dspTable(0));           // not whole
        QVERIFY(left != QByteArray(128, '\0')); // but begun: part new, part old

        // The radio answers again (and the line is back): Calibrate on the same page writes
        // the whole table.
        f.radio->withRadio([](SimRadio& r) { r.removeInterceptor("stop answering"); });
        if (fault == 0) {
            QVERIFY(f.radio->comeBack());
            port.Close();
            QVERIFY(port.Open());
        }
        f.dialogs.clear();
        click(w.CalibrateMainButton);
        QVERIFY2(f.dialogs.isEmpty(), f.dialogs.isEmpty() ? "" : qPrintable(f.dialogs[0].message));
        QCOMPARE(bankHalf(0), dspTable(0));
        QVERIFY(w.CalibrateHighMainButton->isEnabled());
    }
};

QTEST_MAIN(TstGainTableWrite)
#include "tst_gaintablewrite.moc"
