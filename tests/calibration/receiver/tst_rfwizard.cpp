// The RF gain wizard and the TCXO form as a user drives them, against the simulated radio:
// the page flows, full calibrations whose end state in the radio is checked, cancelling,
// a refused table write that keeps its page, Escape and the close box, the launch from the main window.

#include "RFWizardDriver.h"
#include "RxCalFixture.h"

#include "SimConfigFaults.h"
#include "app/Globals.h"
#include "calibration/receiver/RFWizard.h"
#include "calibration/receiver/TCXO.h"
#include "common/Await.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using RFWizardDriver::click;
using RFWizardDriver::nextTo;

class TstRFWizard : public QObject {
    Q_OBJECT
    RadioFixture f;

    // The radio's state once it has taken everything written to it.
    template <class F> auto radioState(F fn) {
        settle(f);
        return f.radio->withRadio(fn);
    }

    template <class F> void start(F setup) {
        QVERIFY(f.start(setup));
        RadioFixture::setMain(460);
        RxCalTiming::current() = fastTiming();
    }
    static void withSub(SimRadio& r, bool sub) {
        r.optionString = sub ? "OM-APXSR---------;" : "OM-APX-R---------;";
    }
    RadioSnapshot snapshot() {
        settle(f);
        return radioState([](SimRadio& r) { return RadioSnapshot::of(r); });
    }
    QByteArray bankHalf(int half) {
        settle(f);
        return radioState([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.eeprom[0x4D].data()) + 128 * half, 128);
        });
    }
    QByteArray dspTable(int which) {
        settle(f);
        return radioState([=](SimRadio& r) {
            return QByteArray(reinterpret_cast<const char*>(r.rxcal.dsp[which].table.data()), 128);
        });
    }
    static QStringList lines(QPlainTextEdit* t) {
        return t->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool txTest() {
        return radioState([](SimRadio& r) { return bool(r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest); });
    }
    // The run is in its wait for the DSP to compute the table.
    static bool computing(RFWizard& w) {
        return w.RFCalibrateMainText->toPlainText().contains(QLatin1String("Wait 8 seconds for DSP"));
    }

private slots:
    void cleanup() {
        f.stop();
        RxCalTiming::current() = RxCalTiming();
    }

    void newWindow() {
        RFWizard w;
        QCOMPARE(w.windowTitle(), QStringLiteral("RF Gain Calibration"));
        QCOMPARE(w.size(), QSize(519, 358));
        QCOMPARE(w.page(), 0);
        for (QPushButton* b : {w.BackButton, w.NextButton, w.CancelButton, w.HelpButton})
            QVERIFY(!b->isEnabled());
        QVERIFY(w.NextButton->isDefault());
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(w.RFComputeButton->isChecked());
        QVERIFY(w.RFCurrentButton->isHidden());
        QVERIFY(w.CalibrateMainButton->isEnabled() && w.CalibrateSubButton->isEnabled());
        QVERIFY(!w.CalibrateHighMainButton->isEnabled() && !w.CalibrateHighSubButton->isEnabled());
        QCOMPARE(w.MainCalText->text(),
                 QStringLiteral("Click \"Calibrate\" to begin RF Gain calibration\nDo not "
                                "change Z6 controls during calibration!"));
        QCOMPARE(w.engine.s_rgbFactoryDefault[0], quint8(32));
        QCOMPARE(w.engine.s_rgbFactoryDefault[127], quint8(56));
        QCOMPARE(w.engine.s_rgbFactoryDefault.size(), size_t(129));
    }

    void pageFlows_data() {
        QTest::addColumn<bool>("factory");
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QList<int>>("forward");
        QTest::addColumn<QList<int>>("back");
        QTest::newRow("compute, no sub")
            << false << false << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 13} << QList<int>{13, 7, 4, 3, 2, 1, 0};
        QTest::newRow("compute, sub")
            << false << true << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}
            << QList<int>{13, 12, 11, 10, 9, 8, 7, 4, 3, 2, 1, 0};
        QTest::newRow("factory, no sub")
            << true << false << QList<int>{0, 1, 4, 13} << QList<int>{13, 4, 1, 0};
        QTest::newRow("factory, sub")
            << true << true << QList<int>{0, 1, 4, 7, 10, 13} << QList<int>{13, 10, 7, 4, 1, 0};
    }
    void pageFlows() {
        QFETCH(bool, factory);
        QFETCH(bool, sub);
        QFETCH(QList<int>, forward);
        QFETCH(QList<int>, back);
        start([=](SimRadio& r) { withSub(r, sub); });
        RFWizard w;
        w.show();
        w.Event_Open();
        QCOMPARE(w.BulletsubRx->fill(), sub ? QColor(Qt::black) : QColor(170, 170, 170));
        QList<int> seen{w.page()};
        while (w.page() != 13 && seen.size() < 20) {
            if (w.page() == 1)
                (factory ? w.RFDefaultButton : w.RFComputeButton)->setChecked(true);
            click(w.NextButton);
            seen << w.page();
            QCOMPARE(w.BackButton->isEnabled(), true);
        }
        QCOMPARE(seen, forward);
        QCOMPARE(w.NextButton->text(), QStringLiteral("Finish"));
        seen = {w.page()};
        while (w.page() != 0 && seen.size() < 20) {
            click(w.BackButton);
            seen << w.page();
        }
        QCOMPARE(seen, back);
        QVERIFY(!w.BackButton->isEnabled());
        QCOMPARE(w.NextButton->text(), QStringLiteral("Next >"));
        // The compute path puts the radio into TX TEST; the factory path never does.
        QCOMPARE(radioState([](SimRadio& r) { return bool(r.rxcal.icon[0] & SimRadio::RxCal::IcTxTest); }),
                 !factory);
    }

    // Every step of a full calibration of both receivers at both levels, then Finish: the
    // radio holds the DSPs' tables, is in TX TEST (as the generator page says) and is
    // otherwise as it was; alike whether its "IC;" answer has five or eight flag bytes, with
    // bit 7 set or plain.
    void fullCalibration_data() {
        QTest::addColumn<int>("flagBytes");
        QTest::addColumn<bool>("plain");
        QTest::newRow("5 flag bytes, bit 7") << 5 << false;
        QTest::newRow("8 flag bytes, bit 7") << 8 << false;
        QTest::newRow("8 flag bytes, plain bits") << 8 << true;
    }
    void fullCalibration() {
        QFETCH(int, flagBytes);
        QFETCH(bool, plain);
        start([=](SimRadio& r) {
            awkwardRadio(r);
            withSub(r, true);
            r.rxcal.dsp[1].levelDbm = -75;
            r.rxcal.iconFlagBytes = flagBytes;
            r.rxcal.iconPlainBits = plain;
        });
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 2);
        QVERIFY(txTest());
        QVERIFY(w.StaticText9->text().startsWith(
            QStringLiteral("Your Z6 has been placed into TX TEST to protect the signal generator from "
                           "accidental transmission.")));
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        QCOMPARE(lines(w.RFCalibrateMainText).last(), QStringLiteral("Ready"));
        QVERIFY(lines(w.RFCalibrateMainText).contains(QStringLiteral("Received signal level is -73 dBm")));
        QVERIFY(w.ClickNextTextMain->isVisibleTo(&w) && w.ProgressWheel1->isHidden());
        QVERIFY(w.CalibrateHighMainButton->isEnabled());
        QCOMPARE(bankHalf(0), dspTable(0));
        nextTo(w, 6);
        click(w.CalibrateHighMainButton);
        QCOMPARE(lines(w.RFCalibrateHighMainText).last(), QStringLiteral("Ready"));
        QVERIFY(
            lines(w.RFCalibrateHighMainText).contains(QStringLiteral("Computing -33 dBm calibration data")));
        nextTo(w, 10);
        click(w.CalibrateSubButton);
        QCOMPARE(lines(w.RFCalibrateSubText).last(), QStringLiteral("Ready"));
        QVERIFY(lines(w.RFCalibrateSubText).contains(QStringLiteral("Received signal level is -75 dBm")));
        nextTo(w, 12);
        click(w.CalibrateHighSubButton);
        QCOMPARE(lines(w.RFCalibrateHighSubText).last(), QStringLiteral("Ready"));
        nextTo(w, 13);
        click(w.NextButton); // Finish
        QVERIFY(w.closing());
        QVERIFY(!Globals::m_RFGainCalActive);
        QCOMPARE(bankHalf(0), dspTable(0));
        QCOMPARE(bankHalf(1), dspTable(1));
        QVERIFY(bankHalf(0) != bankHalf(1));
        const RadioSnapshot after = snapshot();
        QVERIFY2(after == before, qPrintable(before.describe() + QStringLiteral("\n") + after.describe()));
        QVERIFY(txTest());
        QVERIFY2(f.dialogs.isEmpty(), qPrintable(f.dialogTexts().join('|')));
    }

    // Where the wizard could not confirm TX TEST it says so at once, before the generator is
    // connected, with what to do; the generator page never claims TX TEST then. Set right,
    // Back and Next check again and the page says TX TEST.
    void txTestNotConfirmedIsTold_data() {
        QTest::addColumn<bool>("damaged"); // else the radio does not take the switch
        QTest::addColumn<QString>("why");
        QTest::newRow("no readable answer")
            << true << "the Z6 gave no readable answer when the wizard checked TX TEST";
        QTest::newRow("switch not taken")
            << false << "the wizard switched TX TEST on, but the Z6 still shows TX NORM";
    }
    void txTestNotConfirmedIsTold() {
        QFETCH(bool, damaged);
        QFETCH(QString, why);
        auto fault = std::make_shared<bool>(true);
        start([=](SimRadio& r) {
            using C = SimRadio::RxCal;
            if (damaged)
                r.registerCommand("IC;", [fault](SimRadio& radio, const QByteArray&, SimOutput& out) {
                    const QByteArray reply = iconBody(radio);
                    out.send((*fault ? reply.mid(1) : reply) + ";"); // lost its leading "I"
                    return true;
                });
            else
                r.registerCommand("SWH18;", [fault](SimRadio& radio, const QByteArray&, SimOutput&) {
                    if (!*fault)
                        radio.rxcal.icon[0] ^= quint8(C::IcTxTest);
                    return true;
                });
        });
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 1);
        click(w.NextButton);
        QCOMPARE(w.page(), 2);
        QVERIFY(!txTest());
        QCOMPARE(f.dialogs.size(), 1);
        const QString told = f.dialogs[0].message;
        QCOMPARE(told,
                 QStringLiteral("RF Gain Calibration could not confirm that your Z6 is in TX TEST: ") + why +
                     QStringLiteral(". TX TEST protects the signal generator from accidental transmission. "
                                    "Set TX TEST on the Z6 before you go on, or click Back and then Next to "
                                    "check again."));
        QVERIFY(f.sink.lines.contains(told));
        QVERIFY(!w.StaticText9->text().contains(QStringLiteral("placed into TX TEST")));
        QVERIFY(w.StaticText9->text().startsWith(told));
        QVERIFY(w.StaticText9->text().endsWith(QStringLiteral("to your Z6's ANT1 connector")));
        QVERIFY2(w.StaticText9->heightForWidth(w.StaticText9->width()) <= w.StaticText9->height(),
                 "the text does not fit its label");
        // Nothing is pressed on a read that told nothing.
        QCOMPARE(f.radio->receivedBytes().contains("SWH18;"), !damaged);

        f.radio->withRadio([&](SimRadio&) { *fault = false; });
        f.dialogs.clear();
        click(w.BackButton);
        click(w.NextButton);
        QCOMPARE(w.page(), 2);
        QVERIFY(txTest());
        QVERIFY2(f.dialogs.isEmpty(), qPrintable(f.dialogTexts().join('|')));
        QVERIFY(w.StaticText9->text().startsWith(QStringLiteral("Your Z6 has been placed into TX TEST")));
        QCOMPARE(w.StaticText9->size(), QSize(469, 122));
    }

    void factoryRun() {
        start([](SimRadio& r) { withSub(r, false); });
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.Event_Open();
        nextTo(w, 1);
        w.RFDefaultButton->setChecked(true);
        click(w.NextButton);
        QCOMPARE(w.page(), 4);
        QVERIFY(w.MainCalText->text().startsWith(
            QStringLiteral("Click \"Calibrate\" to store factory default data")));
        click(w.CalibrateMainButton);
        QCOMPARE(lines(w.RFCalibrateMainText).last(), QStringLiteral("Ready"));
        QCOMPARE(bankHalf(0),
                 QByteArray(reinterpret_cast<const char*>(RFWizardEngine::FactoryDefault().data()), 128));
        nextTo(w, 13);
        click(w.NextButton);
        QVERIFY(w.closing());
        QVERIFY(snapshot() == before);
    }

    // Cancel during the compute wait: the message, the stopped state, then a second Cancel
    // restores and closes.
    void cancelDuringRun() {
        start([](SimRadio& r) { awkwardRadio(r); });
        RxCalTiming::current().computeWaitMs = computeWaitLasting(5000);
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 4);
        bool sawWheel = false;
        whenReady(
            &w, [&] { return computing(w); },
            [&] {
                sawWheel = w.ProgressWheel1->isVisibleTo(&w) && !w.NextButton->isEnabled();
                click(w.CancelButton);
            });
        QElapsedTimer t;
        t.start();
        click(w.CalibrateMainButton);
        QVERIFY(t.elapsed() < 4000);
        QVERIFY(sawWheel);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].message, QStringLiteral("The operation was canceled by the user."));
        QVERIFY(!w.closing());
        QVERIFY(!w.NextButton->isEnabled() && !w.CalibrateMainButton->isEnabled());
        QVERIFY(w.CancelButton->isEnabled());
        QVERIFY(bankHalf(0) == QByteArray(128, '\0'));
        click(w.CancelButton);
        QVERIFY(w.closing());
        QVERIFY2(snapshot() == before, qPrintable(before.describe() + "\n" + snapshot().describe()));
    }

    // A refused table write says what the radio holds and leaves the wizard on its page,
    // where Calibrate runs the step again; the restore comes with the wizard's end.
    void refusedWriteStaysOnItsPage() {
        start([](SimRadio& r) {
            awkwardRadio(r);
            refuseEepromBlock(r, 0x4D, 0x00);
        });
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.Event_Open();
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].message,
                 QStringLiteral(
                     "RF Gain Calibration Error!\n\nThe main receiver's gain table was not written: the "
                     "Z6 still holds its earlier table (EEPROM address 077.000 did not take its new "
                     "value). Press Calibrate to run this calibration step again."));
        QVERIFY(!w.closing());
        QCOMPARE(w.page(), 4);
        QVERIFY(w.CalibrateMainButton->isEnabled() && w.CancelButton->isEnabled());
        QVERIFY(!w.CalibrateHighMainButton->isEnabled());
        QCOMPARE(bankHalf(0), QByteArray(128, '\0'));
        click(w.CancelButton);
        QVERIFY(w.closing());
        QVERIFY2(snapshot() == before, qPrintable(before.describe() + "\n" + snapshot().describe()));
    }

    // A DSP that never answers: the failure goes into the page's log, no box, the run stops.
    void dspFailureIsLogged() {
        start([](SimRadio& r) { r.rxcal.dsp[0].silent = true; });
        RFWizard w;
        w.Event_Open();
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        QVERIFY(f.dialogs.isEmpty());
        QVERIFY(w.RFCalibrateMainText->toPlainText().contains(
            QStringLiteral("Z6 did not respond to DSP command !bc")));
        QVERIFY(!w.closing() && !w.NextButton->isEnabled() && w.CancelButton->isEnabled());
    }

    // A switch the radio's answers never let the wizard read: Next on the generator page stays
    // there and Calibrate measures nothing; the page and a message say which switch and what
    // to do, and once the radio answers again the same button goes on.
    void unreadSwitchIsTold_data() {
        QTest::addColumn<bool>("calibrate"); // else Next on the generator page
        QTest::newRow("Next") << false;
        QTest::newRow("Calibrate") << true;
    }
    void unreadSwitchIsTold() {
        QFETCH(bool, calibrate);
        auto cut = std::make_shared<bool>(false);
        start([=](SimRadio& r) {
            awkwardRadio(r);
            r.registerCommand("DS;", [cut](SimRadio& radio, const QByteArray&, SimOutput& out) {
                const QByteArray reply = displayBody(radio);
                out.send((*cut ? reply.left(11) : reply) + ";"); // a status byte lost
                return true;
            });
        });
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, calibrate ? 4 : 2);
        f.radio->withRadio([&](SimRadio&) { *cut = true; });
        f.radio->clearReceived();
        f.dialogs.clear();
        click(calibrate ? w.CalibrateMainButton : w.NextButton);
        const QString told = w.engine.UnreadText(calibrate);
        QVERIFY(told.startsWith(QStringLiteral("RF Gain Calibration could not read the antenna tuner")));
        QCOMPARE(f.dialogTexts(), QStringList{told});
        QVERIFY(f.sink.lines.contains(told));
        QVERIFY(!f.radio->receivedBytes().contains("!")); // no DSP command
        QVERIFY(!w.closing());
        QCOMPARE(w.page(), calibrate ? 4 : 2);
        if (calibrate) {
            QVERIFY(w.RFCalibrateMainText->toPlainText().contains(told));
            QVERIFY(w.CalibrateMainButton->isEnabled() && w.NextButton->isEnabled());
        } else {
            QVERIFY(w.StaticText9->text().startsWith(told));
            QVERIFY(w.StaticText9->text().endsWith(QStringLiteral("to your Z6's ANT1 connector")));
            QVERIFY2(w.StaticText9->heightForWidth(w.StaticText9->width()) <= w.StaticText9->height(),
                     "the text does not fit its label");
        }
        f.radio->withRadio([&](SimRadio&) { *cut = false; });
        f.dialogs.clear();
        if (calibrate) {
            click(w.CalibrateMainButton);
            QCOMPARE(lines(w.RFCalibrateMainText).last(), QStringLiteral("Ready"));
        } else {
            click(w.NextButton);
            QCOMPARE(w.page(), 3);
        }
        QVERIFY2(f.dialogs.isEmpty(), qPrintable(f.dialogTexts().join('|')));
    }

    // The radio work of a page change keeps all four buttons disabled while it waits.
    void buttonsOffDuringPageWork() {
        start([](SimRadio&) {});
        RFWizard w;
        w.Event_Open();
        nextTo(w, 2);
        QList<bool> states;
        QTimer::singleShot(0, &w, [&] {
            for (QPushButton* b : {w.BackButton, w.NextButton, w.CancelButton, w.HelpButton})
                states << b->isEnabled();
            w.CancelButton_Action(); // Escape or a queued click lands here too
            w.NextButton_Action();
        });
        click(w.NextButton);
        QCOMPARE(states, (QList<bool>{false, false, false, false}));
        QCOMPARE(w.page(), 3);
        QVERIFY(!w.closing());
        QVERIFY(w.BackButton->isEnabled() && w.NextButton->isEnabled() && w.CancelButton->isEnabled());
    }

    // Closed on its first page the wizard has changed only the command set ("Z61;" at the
    // opening): that is put back, and nothing else is sent to restore.
    void closeBeforeSetUpPutsBackTheCommandSet_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    void closeBeforeSetUpPutsBackTheCommandSet() {
        QFETCH(bool, escape);
        start([](SimRadio& r) { r.z6Mode = "0"; });
        RFWizard w;
        w.show();
        w.Event_Open();
        QCOMPARE(radioState([](SimRadio& r) { return r.z6Mode; }), QByteArray("1"));
        f.radio->clearReceived();
        if (escape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            click(w.CancelButton);
        QTRY_VERIFY(w.closing());
        QCOMPARE(radioState([](SimRadio& r) { return r.z6Mode; }), QByteArray("0"));
        QVERIFY(!f.radio->receivedBytes().contains("MD"));
        QVERIFY2(f.dialogs.isEmpty(), f.dialogs.isEmpty() ? "" : qPrintable(f.dialogs[0].message));
    }

    // Escape and the close box follow Cancel: idle before any set-up they close without a
    // restore; during a run they only ask the run to stop.
    void escapeAndCloseBox() {
        start([](SimRadio&) {});
        {
            RFWizard w;
            w.show();
            w.Event_Open();
            f.radio->clearReceived();
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(w.closing());
            QVERIFY(!f.radio->receivedBytes().contains("MD")); // nothing to restore
        }
        {
            RFWizard w;
            w.show();
            w.Event_Open();
            w.close();
            QVERIFY(w.isVisible()); // refused; Cancel runs once the event loop turns
            QTRY_VERIFY(w.closing());
        }
        RxCalTiming::current().computeWaitMs = computeWaitLasting(5000);
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 4);
        whenReady(
            &w, [&] { return computing(w); }, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
        click(w.CalibrateMainButton);
        QVERIFY(!w.closing());
        QCOMPARE(f.dialogs.size(), 1);
    }

    void logKeysAndMenu() {
        RFWizard w;
        w.show();
        w.engine.AppendText(QStringLiteral("first"));
        w.engine.AppendText(QString());
        w.engine.AppendText(QStringLiteral("third"));
        QCOMPARE(w.RFCalibrateMainText->toPlainText(), QStringLiteral("first\n\nthird\n"));
        w.engine.SetReceiver(1);
        w.engine.AppendText(QStringLiteral("sub line"));
        QCOMPARE(w.RFCalibrateSubText->toPlainText(), QStringLiteral("sub line\n"));
        QTest::keyClick(w.RFCalibrateMainText, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.RFCalibrateMainText, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first\n\nthird\n"));
        QVERIFY(w.RFCalibrateMainText->toPlainText().isEmpty());
    }

    void tcxoForm() {
        for (int round = 0; round < 2; ++round) {
            TCXO form;
            form.show();
            QCOMPARE(form.windowTitle(), QStringLiteral("Enter TCXO Calibration Data"));
            QCOMPARE(form.OscFreq->text(), QStringLiteral("49380000"));
            QCOMPARE(form.freqDelta.size(), 19);
            for (FreqDelta* d : form.freqDelta)
                QVERIFY(d->text().isEmpty());
            QVERIFY(!form.UseDataCheck->isChecked());
            // Typed entries are lost on OK; the next form starts from its layout.
            form.OscFreq->setText(QStringLiteral("abc"));
            form.freqDelta[9]->setText(QStringLiteral("1.5"));
            form.UseDataCheck->setChecked(true);
            QTest::mouseClick(form.ApplyButton, Qt::LeftButton);
            QVERIFY(form.isVisible());
            QCOMPARE(form.freqDelta[9]->text(), QStringLiteral("1.5"));
            QTest::mouseClick(round ? form.CancelButton : form.OKButton, Qt::LeftButton);
            QVERIFY(!form.isVisible());
        }
        TCXO form;
        form.show();
        form.activateWindow();
        form.OscFreq->setFocus();
        QTRY_VERIFY(form.OscFreq->hasFocus());
        QList<QWidget*> order;
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        QCOMPARE(order.at(0), static_cast<QWidget*>(form.UseDataCheck));
        for (int i = 0; i < 19; ++i)
            QCOMPARE(order.at(i + 1), static_cast<QWidget*>(form.freqDelta[i]));
        QCOMPARE(form.OKButton->focusPolicy(), Qt::NoFocus);
    }

    // The Calibration tab's button opens the wizard under the radio guard, placed by the
    // main window, buttons 25 high; the TCXO button opens the form.
    void launchFromMainWindow() {
        Window1Fixture main;
        start([](SimRadio&) {});
        QString shown;
        int buttonHeight = 0;
        bool busy = false;
        Window1::Testing.execDialog = [&](QDialog* d) {
            shown = d->objectName();
            if (auto* w = qobject_cast<RFWizard*>(d)) {
                buttonHeight = w->NextButton->height();
                busy = RadioGuard::Busy();
                click(w->CancelButton);
            } else {
                d->reject();
            }
        };
        f.letGo(); // the button takes the operation itself
        main.w->CalibrateRFButton_Action();
        QCOMPARE(shown, QStringLiteral("RFWizard"));
        QCOMPARE(buttonHeight, 25);
        QVERIFY(busy);
        QVERIFY(!RadioGuard::Busy());
        QVERIFY(main.w->TabPanel1->isEnabled());
        QVERIFY(RFWizard::current() == nullptr);
        QVERIFY(f.sink.lines.filter(QStringLiteral("not part of this build")).isEmpty());
        QVERIFY(main.w->EnterTCXOBUTTON->isHidden() && !main.w->EnterTCXOBUTTON->isEnabled());
        main.w->EnterTCXOBUTTON_Action();
        QCOMPARE(shown, QStringLiteral("TCXO"));
        QVERIFY(main.w->TabPanel1->isEnabled());
        Window1::Testing = {};
    }
};

QTEST_MAIN(TstRFWizard)
#include "tst_rfwizard.moc"
