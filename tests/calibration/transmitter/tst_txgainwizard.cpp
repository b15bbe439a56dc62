// The transmitter gain wizard window against the simulated radio: its opening, its pages
// by the radio's options, the antenna choice, closing during a run, the summary file, and
// the launch from the Calibration tab through a whole run.

#include "TxCalFixture.h"

#include "calibration/transmitter/TxGainSummary.h"
#include "calibration/transmitter/WizardWindow1.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

// Reads the colour from the label's palette, where pageFlow() expects black for a fitted option
// and grey for one that is absent.
QColor textColour(const QLabel* l) {
    return l->palette().color(QPalette::WindowText);
}

} // namespace

// Each test calls startRadio() first and then usually open(), works the window through clicks and
// keys, and checks widgets, Globals, the summary file or the radio's settings. startRadio() resets
// the Globals it lists, so a test that needs other values sets them after it and before the step
// that reads them.
class TstTxGainWizard : public QObject {
    Q_OBJECT
    RadioFixture f;
    // Shared by all the tests of the class, which is why init() removes the summary file before
    // each one.
    QTemporaryDir folder;
    // The radio's settings right after the start; the tests that run a calibration compare against
    // them at the end to see that everything was put back.
    RadioSettings before;

    // The default serial number is the one summaryPath() is built from. The result is returned
    // rather than checked here, because a QVERIFY in a helper would not end the calling test.
    bool startRadio(const QByteArray& options = "OM-APXSR---------;", int serial = 1234) {
        SerialPortService::SetWaitScaleForTests(0.02);
        SerialPortService::SetAnswerMarginForTests(0); // the simulated radio answers at once
        RadioFixture::setMain();
        Globals::m_TxGainFolderPath = folder.path() + QLatin1Char('/');
        // Starts at 0, so a file found under 01234 after launchAndRun() shows that the number came
        // from the radio.
        Globals::m_SerialNumber = 0;
        Globals::m_ANT = 1;
        Globals::m_TraceMode = false;
        if (!f.start([&](SimRadio& r) {
                r.optionString = options;
                r.setSerialNumber(serial);
            }))
            return false;
        before = f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); });
        return true;
    }
    // A wizard opened on the radio with its waits made short.
    std::unique_ptr<WizardWindow1> open(WizardWindow1::Hooks hooks = {}) {
        auto w = std::make_unique<WizardWindow1>(nullptr, hooks);
        // The inner block limits RealWaits to the opening. The short scale is set again after it
        // and before the result is looked at, so it holds on the failing path too.
        bool opened = false;
        {
            RealWaits real; // the option read waits what a loaded machine may take to answer
            opened = w->Event_Open();
        }
        SerialPortService::SetWaitScaleForTests(0.02);
        // A null pointer tells the caller that the opening failed; the callers check it before
        // they touch the window.
        if (!opened)
            return nullptr;
        w->show();
        return w;
    }
    // Uses the fixed number 1234 and not Globals, so a summary saved under another number is not
    // found here.
    QString summaryPath() const { return folder.path() + QLatin1Char('/') + TxGainSummary::FileName(1234); }

private slots:
    void init() { QFile::remove(summaryPath()); }
    // Qt Test calls this after a failed test too, so the next startRadio() does not meet a radio
    // still running.
    void cleanup() { f.stop(); }

    void opening() {
        QVERIFY(startRadio());
        // Has to follow startRadio(), which turns trace mode off, and come before the window
        // opens, which takes its debug mode from it.
        Globals::m_TraceMode = true;
        auto w = open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Transmitter Gain Calibration"));
        QCOMPARE(w->size(), QSize(519, 358));
        QCOMPARE(w->Wizardpanel->count(), 9);
        QCOMPARE(w->Wizardpanel->currentIndex(), 0);
        QVERIFY(w->NextButton->isDefault());
        QVERIFY(!w->BackButton->isEnabled());
        QVERIFY(w->debugtext->isHidden()); // hidden although trace mode starts debug mode
        QVERIFY(w->engine.m_debugmode);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            QCOMPARE(b->height(), 30);
        QCOMPARE(Globals::m_strOMCommandResponse, QStringLiteral("OM-APXSR---------;"));
        QCOMPARE(w->engine.c_apszCalibrationPowers.last(), QStringLiteral("PC100;"));
        QCOMPARE(w->ConnectText->text(),
                 QStringLiteral("Connect a 50-watt (or greater) dummy load to ANT1."));
        // Control+D switches debug mode and its label.
        QTest::keyClick(w.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(!w->engine.m_debugmode);
        QVERIFY(w->debugtext->isHidden());
        // Debug mode was on with its label hidden, so the first press only turned the mode off. It
        // takes this second press to bring the label up.
        QTest::keyClick(w.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(w->engine.m_debugmode);
        QVERIFY(!w->debugtext->isHidden());
        // The letter without Control must leave the mode alone.
        QTest::keyClick(w.get(), Qt::Key_D);
        QVERIFY(w->engine.m_debugmode);
    }

    void silentRadio() {
        QVERIFY(startRadio());
        PtyRadio::Faults faults;
        faults.silent = true;
        // Silenced only after startRadio(), which needs a working radio to succeed.
        f.radio->setFaults(faults);
        // Built directly and not through open(), which would return null on failure and give
        // nothing to check; the short waits stay in force as well.
        WizardWindow1 w;
        QVERIFY(!w.Event_Open());
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs.first().message, QStringLiteral("Z6 Not Responding! Fix problem and restart."));
    }

    // The option string decides the welcome list's colours, the wattage, the antenna
    // choice and which pages Next and Back pass through.
    void pageFlow_data() {
        QTest::addColumn<QByteArray>("options");
        // Page numbers in the order visited, both ends included. Pages 0, 3, 4 and 8 come in every
        // row; a mark at index 4 of the option string adds page 5, and one at index 5 adds pages 6
        // and 7. The backward list is the same path reversed.
        QTest::addColumn<QList<int>>("forward");
        QTest::addColumn<QList<int>>("backward");
        QTest::addColumn<QString>("connect");
        QTest::newRow("no options") << QByteArray("OM-------------;") << QList<int>{0, 3, 4, 8}
                                    << QList<int>{8, 4, 3, 0}
                                    << "Connect a 5-watt (or greater) dummy load to ANT1.";
        QTest::newRow("amplifier") << QByteArray("OM--P----------;") << QList<int>{0, 3, 4, 5, 8}
                                   << QList<int>{8, 5, 4, 3, 0}
                                   << "Connect a 50-watt (or greater) dummy load to ANT1.";
        QTest::newRow("transverter") << QByteArray("OM---X---------;") << QList<int>{0, 3, 4, 6, 7, 8}
                                     << QList<int>{8, 7, 6, 4, 3, 0}
                                     << "Connect a 5-watt (or greater) dummy load to ANT1.";
        QTest::newRow("all") << QByteArray("OM-APXSR---------;") << QList<int>{0, 3, 4, 5, 6, 7, 8}
                             << QList<int>{8, 7, 6, 5, 4, 3, 0}
                             << "Connect a 50-watt (or greater) dummy load to ANT2.";
        // This reply has marks at index 3 and 4 but is only 6 characters long. Below 9 characters
        // the marks do not count, so the result equals the row without options.
        QTest::newRow("short reply") << QByteArray("OM-AP;") << QList<int>{0, 3, 4, 8}
                                     << QList<int>{8, 4, 3, 0}
                                     << "Connect a 5-watt (or greater) dummy load to ANT1.";
    }
    void pageFlow() {
        QFETCH(QByteArray, options);
        QFETCH(QList<int>, forward);
        QFETCH(QList<int>, backward);
        QFETCH(QString, connect);
        QVERIFY(startRadio(options));
        // ANT2 is asked for in every row, so the rows without a tuner show the fallback to ANT1.
        Globals::m_ANT = 2;
        auto w = open();
        QVERIFY(w);
        // The length is tested first, which also keeps the index inside a short reply. For
        // "OM--P----------;" index 4 is 'P', so the amplifier counts as fitted, while 3 and 5 are
        // dashes.
        const bool amplifier = options.size() >= 9 && options[4] != '-';
        const bool transverter = options.size() >= 9 && options[5] != '-';
        const bool tuner = options.size() >= 9 && options[3] != '-';
        QCOMPARE(textColour(w->sText50Watt), amplifier ? QColor(Qt::black) : QColor(170, 170, 170));
        QCOMPARE(WizardWindow1::BulletColour(w->BulletXVTR),
                 transverter ? QColor(Qt::black) : QColor(170, 170, 170));
        QCOMPARE(textColour(w->sTextMilliwatt), transverter ? QColor(Qt::black) : QColor(170, 170, 170));
        QCOMPARE(w->ANTButton2->isEnabled(), tuner);
        QCOMPARE(w->ANTButton2->isChecked(), tuner); // without a tuner only ANT1
        QCOMPARE(w->ConnectText->text(), connect);
        // Starts with the page shown on opening, so the list can be compared whole with the
        // expected path.
        QList<int> pages{w->Wizardpanel->currentIndex()};
        while (w->Wizardpanel->currentIndex() != 8) {
            QTest::mouseClick(w->NextButton, Qt::LeftButton);
            pages << w->Wizardpanel->currentIndex();
        }
        QCOMPARE(pages, forward);
        QCOMPARE(w->NextButton->text(), QStringLiteral("Finish"));
        QCOMPARE(w->CalibrateSummaryText->toPlainText(), QStringLiteral("No calibration was attempted.\n"));
        pages = {8};
        while (w->Wizardpanel->currentIndex() != 0) {
            QTest::mouseClick(w->BackButton, Qt::LeftButton);
            pages << w->Wizardpanel->currentIndex();
        }
        QCOMPARE(pages, backward);
        QVERIFY(!w->BackButton->isEnabled());
        QCOMPARE(w->NextButton->text(), QStringLiteral("Next >"));
        // Arriving again adds nothing; finishing without a run writes no file.
        for (int i = 0; i < forward.size() - 1; ++i)
            QTest::mouseClick(w->NextButton, Qt::LeftButton);
        // With the path 0, 3, 4, 8 the three clicks above lead back to page 8. The text is
        // compared whole, so a second copy of the line would fail.
        QCOMPARE(w->CalibrateSummaryText->toPlainText(), QStringLiteral("No calibration was attempted.\n"));
        // On the last page this button is Finish, so the click closes the window instead of
        // turning a page.
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(!QFile::exists(summaryPath()));
    }

    void antennaChoice() {
        QVERIFY(startRadio());
        auto w = open();
        QVERIFY(w);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->ANTButton2, Qt::LeftButton);
        // After a click on an antenna button the text has no full stop; going Back to the first
        // page, checked below, brings it back with one.
        QCOMPARE(w->ConnectText->text(), QStringLiteral("Connect a 50-watt (or greater) dummy load to ANT2"));
        QCOMPARE(Globals::m_ANT, 2);
        QTest::mouseClick(w->ANTButton1, Qt::LeftButton);
        QCOMPARE(w->ConnectText->text(), QStringLiteral("Connect a 50-watt (or greater) dummy load to ANT1"));
        QCOMPARE(Globals::m_ANT, 1);
        QTest::mouseClick(w->BackButton, Qt::LeftButton);
        QCOMPARE(w->ConnectText->text(),
                 QStringLiteral("Connect a 50-watt (or greater) dummy load to ANT1."));
    }

    // Any close while a run goes on cancels it: the radio is put back, then the window
    // closes one close-timer period later.
    void closeDuringRun_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("close box") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("Cancel") << 2;
    }
    void closeDuringRun() {
        QFETCH(int, how);
        QVERIFY(startRadio());
        // A longer settling time, so that the run is still going when the close request arrives.
        f.radio->withRadio([](SimRadio& r) { r.txcal.settleMs = 300; });
        auto w = open();
        QVERIFY(w);
        // Two clicks lead from page 0 over page 3 to page 4, where the 5 watt run is started.
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->Calibrate5WattButton, Qt::LeftButton);
        QVERIFY(!w->NextButton->isEnabled() && !w->BackButton->isEnabled() && !w->HelpButton->isEnabled());
        QVERIFY(w->CancelButton->isEnabled());
        // Waits until the radio itself is tuning and not just until the click is handled, so that
        // the cancel has a changed radio state to undo.
        QTRY_VERIFY_WITH_TIMEOUT(f.radio->withRadio([](SimRadio& r) { return r.txcal.tuning; }), 20000);
        if (how == 0)
            w->close();
        else if (how == 1)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(w->CancelButton, Qt::LeftButton);
        // The request only starts the cancelling: the window must stay up while the run winds
        // down, whichever way the close was asked for.
        QVERIFY(w->isVisible());
        QVERIFY(w->Calibrate5WattText->toPlainText().contains("Cancelling..."));
        w->close(); // a second request changes nothing
        // The order matters: first the run ends, then the window is seen still open with its timer
        // active, and only then may it vanish.
        QTRY_VERIFY_WITH_TIMEOUT(!w->engine.Running(), 20000);
        QVERIFY(w->isVisible()); // the close timer's second
        QVERIFY(w->CloseTimer.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 3000);
        // A cancelled run is entered in the summary page as a failed one.
        QVERIFY(w->CalibrateSummaryText->toPlainText().endsWith("5 watt calibration failed.\n"));
        COMPARE_SETTINGS(f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); }), before);
    }

    void summaryFile() {
        QVERIFY(startRadio());
        int written = 0;
        // The first hook is left empty; the second counts the writes, so that a summary written
        // twice would show.
        auto w = open({nullptr, [&] { ++written; }});
        QVERIFY(w);
        // The text is put straight into the engine, which spares a run. Having text here is what
        // leads to a file: pageFlow() finishes without a run and finds none.
        w->engine.m_strTxGainSummary = QStringLiteral("01900 LP 26\n03750 LP 28\n");
        // 77 differs from the radio's 1234, so both the file's name and its second line show which
        // number was used.
        Globals::m_SerialNumber = 77; // read afresh from the radio as the window closes
        // The stamp in the file has whole seconds and may lie just before the moment of writing: a
        // close at 5.9 s is stamped 5 s. The margin allows for that.
        const QDateTime earliest = QDateTime::currentDateTime().addSecs(-1);
        w->close();
        QCOMPARE(written, 1);
        QFile file(summaryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended by a line feed
        QVERIFY(lines[0].startsWith("Z6 Tx Gain Calibration data written on "));
        // The fixed words before the date, with the blank after them, are 39 characters long, so
        // the rest of the line is the stamp alone.
        const QDateTime stamp =
            QDateTime::fromString(QString::fromLatin1(lines[0].mid(39)), "yyyy/MM/dd HH:mm:ss");
        QVERIFY(stamp.isValid() && stamp >= earliest.addSecs(-1) && stamp <= QDateTime::currentDateTime());
        QCOMPARE(lines[1], QByteArray("Z6 Serial Number 01234"));
        QCOMPARE(lines[2], QByteArray("01900 LP 26"));
        QCOMPARE(lines[3], QByteArray("03750 LP 28"));
        QCOMPARE(lines[4], QByteArray());
    }

    // The serial number is read again as the window closes; a radio that cannot answer
    // keeps the number known before instead of writing the file under 00000.
    void summaryKeepsKnownSerial() {
        QVERIFY(startRadio());
        auto w = open();
        QVERIFY(w);
        w->engine.m_strTxGainSummary = QStringLiteral("01900 LP 26\n");
        Globals::m_SerialNumber = 1234;
        // Set only after the window has opened, since opening needs the radio's answer. The number
        // known before is then the radio's own, so the file must appear under it.
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        w->close();
        QCOMPARE(Globals::m_SerialNumber, qint64(1234));
        QVERIFY(QFile::exists(summaryPath()));
        QVERIFY(!QFile::exists(folder.path() + "/" + TxGainSummary::FileName(0)));
    }

    void summaryWriteFails() {
        QVERIFY(startRadio());
        // A plain file stands where the folder should be, so nothing can be created below it.
        // Unlike a write-protected folder, this also holds when the test runs as root.
        QFile blocker(folder.path() + "/not-a-folder");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Replaces the folder startRadio() has set, so it must come after it.
        Globals::m_TxGainFolderPath = blocker.fileName() + "/";
        auto w = open();
        QVERIFY(w);
        w->engine.m_strTxGainSummary = QStringLiteral("01900 LP 26\n");
        w->close();
        QCOMPARE(f.dialogs.size(), 1);
        // Only the beginning is compared, up to the quoted path; the wording after it is left
        // open.
        QVERIFY2(
            f.dialogs.first().message.startsWith("The transmitter gain summary could not be written to \"" +
                                                 blocker.fileName() + "/Z6 Tx Gain SN 01234.txt\""),
            qPrintable(f.dialogs.first().message));
    }

    void txTestRefused() {
        QVERIFY(startRadio());
        // The bit is added with OR, so the other bits of that byte keep their state.
        f.radio->withRadio([](SimRadio& r) { r.rxcal.icon[0] |= SimRadio::RxCal::IcTxTest; });
        auto w = open();
        QVERIFY(w);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->Calibrate5WattButton, Qt::LeftButton);
        // Checked straight after the click without waiting: the refusal comes within the click
        // itself, and the buttons are free again for another try.
        QVERIFY(!w->engine.Running());
        QVERIFY(w->Calibrate5WattButton->isEnabled() && w->NextButton->isEnabled() &&
                w->HelpButton->isEnabled());
        QVERIFY(w->Calibrate5WattText->toPlainText().endsWith(
            "Z6 must be in  \"TX NORM\" for Tx Gain Calibration\n5 watt calibration failed.\n"));
    }

    // From the Calibration tab: the wizard opens under the radio guard, a 5 W run goes
    // through, Finish writes the summary and the summary button follows it.
    void launchAndRun() {
        // Without options page 4 is followed directly by page 8, so one run and one Next reach the
        // summary page.
        QVERIFY(startRadio("OM-------------;"));
        qputenv("Z6_PREFS_DIR", folder.path().toLocal8Bit());
        qputenv("HOME", folder.path().toLocal8Bit());
        Window1* main = Window1::instance();
        main->CalibrateButton->setEnabled(true);
        // Disabled by hand, so that finding it enabled at the end is the effect of the finished
        // run.
        main->TxGainSummaryButton->setEnabled(false);
        bool guarded = false, panelLocked = false;
        QString summaryPage;
        // Runs in place of the dialog, inside CalibrateButton_Action(), which is the one time when
        // the guard and the locked panel can be seen. A failing check in here leaves only this
        // function, so what it saw is kept in variables and checked after the action returns.
        Window1::Testing.execDialog = [&](QDialog* d) {
            auto* w = qobject_cast<WizardWindow1*>(d);
            QVERIFY(w);
            guarded = RadioGuard::Busy();
            panelLocked = !main->TabPanel1->isEnabled();
            w->show();
            QTest::mouseClick(w->NextButton, Qt::LeftButton);
            QTest::mouseClick(w->NextButton, Qt::LeftButton);
            QTest::mouseClick(w->Calibrate5WattButton, Qt::LeftButton);
            // The run needs the event loop, which this wait keeps going until the engine stops.
            QTRY_VERIFY_WITH_TIMEOUT(!w->engine.Running(), 60000);
            QTest::mouseClick(w->NextButton, Qt::LeftButton);
            summaryPage = w->CalibrateSummaryText->toPlainText();
            QTest::mouseClick(w->NextButton, Qt::LeftButton); // Finish
            QVERIFY(!w->isVisible());
        };
        f.letGo(); // the button takes the operation itself
        main->CalibrateButton_Action();
        // The hook refers to local variables of this test, so it is dropped as soon as the action
        // is over.
        Window1::Testing = {};
        QVERIFY(guarded);
        QVERIFY(panelLocked);
        QVERIFY(main->TabPanel1->isEnabled());
        QVERIFY(!RadioGuard::Busy());
        QCOMPARE(summaryPage, QStringLiteral("5 watt calibration succeeded.\n"));
        QVERIFY(main->TxGainSummaryButton->isEnabled());
        QFile file(summaryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Two heading lines, eleven result lines and the empty piece after the last line feed make
        // 14. The results therefore stand at index 2 to 12, and the checks below take the first
        // and the last.
        QCOMPARE(lines.size(), 2 + 11 + 1);
        QCOMPARE(lines[2], QByteArray("01900 LP 26"));
        QCOMPARE(lines[12], QByteArray("52000 LP 77"));
        COMPARE_SETTINGS(f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); }), before);
        delete main;
    }
};

QTEST_MAIN(TstTxGainWizard)
#include "tst_txgainwizard.moc"
