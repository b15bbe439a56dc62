// The transmitter gain calibration after a run that could not put everything back: a run
// again in the open wizard puts back what the run before left before it checks the radio
// against what a run needs; a wizard opened afresh, which knows nothing of an earlier run,
// says what may have left a setting so and how the owner sets it back. And the words a
// failed run ends with: the settings as the owner sets them, with their earlier values,
// and that the radio is in receive with its settings back when it is.

#include "TxCalFixture.h"

#include "calibration/transmitter/WizardWindow1.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <atomic>

namespace {

const QString Options = QStringLiteral("OM-APXSR---------;");

// The radio falls mute the moment it first says it transmits, and hears nothing more
// until `muted` is cleared: a run that fails while keyed, with a line that stays up.
SimRadio::RawReceiver muteOnceKeyed(std::shared_ptr<std::atomic<bool>> muted) {
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    return [=](SimRadio& r, quint8 byte, SimOutput& out) {
        *buffer += char(byte);
        if (byte != ';')
            return true;
        const QByteArray cmd = *buffer;
        buffer->clear();
        if (*muted)
            return true;
        r.dispatch(cmd, out);
        if (!*done && cmd == "TQ;" && r.txcal.tuning) {
            *done = true;
            *muted = true;
        }
        return true;
    };
}

} // namespace

class TstTxGainRunAgain : public QObject {
    Q_OBJECT
private slots:
    // A 1 mW run that fails while keyed leaves the transverter output on XVTR OUT (menu
    // 051 at TEST). Calibrate again in the open wizard puts it back before the run checks
    // it, so that run goes ahead, and ends with menu 051 as before the first run and every
    // other setting put back.
    void milliwattAgainAfterAMute() {
        RadioFixture f;
        QTemporaryDir folder;
        // Waits short enough for the mute's time-outs, long enough that a loaded machine's
        // answers still come within them.
        const double scale = 0.1;
        SerialPortService::SetAnswerMarginForTests(0); // the simulated radio answers at once
        RadioFixture::setMain();
        Globals::m_TxGainFolderPath = folder.path() + QLatin1Char('/');
        Globals::m_ANT = 1;
        auto muted = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(f.start([&](SimRadio& r) {
            r.optionString = Options.toLatin1();
            r.autoInfo = "2";
            r.setInterceptor("mute", muteOnceKeyed(muted));
        }));
        const RadioSettings before = f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); });
        QCOMPARE(before.transverter, 0); // "nor"
        WizardWindow1 w;
        {
            RealWaits real; // the option read waits what a loaded machine may take to answer
            QVERIFY(w.Event_Open());
        }
        SerialPortService::SetWaitScaleForTests(scale);
        w.show();
        for (int i = 0; i < 5; ++i)
            QTest::mouseClick(w.NextButton, Qt::LeftButton);
        QCOMPARE(w.Wizardpanel->currentIndex(), 7);

        QTest::mouseClick(w.CalibrateMilliwattButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.engine.Running(), 60000);
        QVERIFY(w.engine.Failed());
        QVERIFY(*muted);
        QCOMPARE(f.radio->withRadio([](SimRadio& r) { return r.txcal.transverter; }), 1); // TEST
        QVERIFY(w.engine.NotPutBack().count(TxGainEngine::Transverter));
        QVERIFY2(f.dialogTexts().join('|').contains(QStringLiteral("transverter output (menu 051, was nor)")),
                 qPrintable(f.dialogTexts().join('|')));

        QCOMPARE(f.dialogs.size(), 2); // the warning while the run went on, and its last message
        QVERIFY(!f.dialogs[0].waits);
        const int warning = f.dialogs[0].notice;

        *muted = false;
        f.dialogs.clear();
        w.CalibrateMilliwattText->clear();
        QVERIFY(w.CalibrateMilliwattButton->isEnabled());
        QTest::mouseClick(w.CalibrateMilliwattButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.engine.Running(), 60000);
        const QString page = w.CalibrateMilliwattText->toPlainText();
        QVERIFY2(!w.engine.Failed(), qPrintable(page));
        QVERIFY(!page.contains(QStringLiteral("Calibration requires that Z6 Config:ZTV6 be 'nor'")));
        QVERIFY(page.contains(QStringLiteral("1 milliwatt calibration succeeded.")));
        QCOMPARE(page.count(QStringLiteral("Calibrating at ")), 11);
        COMPARE_SETTINGS(f.radio->withRadio([](SimRadio& r) { return RadioSettings::of(r); }), before);
        QVERIFY(w.engine.NotPutBack().empty());
        // No new box: the first run's warning, still up, says the radio is in receive.
        QCOMPARE(f.dialogTexts(),
                 QStringList{"The Z6 has now confirmed that it stopped transmitting: it is in receive."});
        QCOMPARE(f.dialogs[0].notice, warning);
        w.engine.m_strTxGainSummary.clear(); // no file for the close
    }

    // A wizard opened afresh cannot know that an earlier calibration left menu 051 so: it
    // refuses as before, says what may have left it, and how the owner sets it back; it
    // changes nothing it was not asked to, and says the radio is as it found it (the
    // auto-information it switched off for the run is back).
    void transverterNotNormal_data() {
        QTest::addColumn<int>("transverter");
        QTest::addColumn<QString>("advice");
        QTest::newRow("TEST, as a run left it")
            << 1
            << "Menu 051 (transverter output) is at TEST: an earlier calibration that could not finish may "
               "have left it so. Set menu 051 to \"nor\" on the radio, then press Calibrate again.";
        QTest::newRow("OFF")
            << 2
            << "Set menu 051 (transverter output) to \"nor\" on the radio, then press Calibrate "
               "again.";
    }
    void transverterNotNormal() {
        QFETCH(int, transverter);
        QFETCH(QString, advice);
        TxCalFixture t;
        t.scale = 0.1; // every reply in time on a loaded machine: only the check fails the run
        QVERIFY(t.start([&](SimRadio& r) { r.txcal.transverter = transverter; }, Options.toLatin1()));
        QVERIFY(t.run(TxGain::Milliwatt));
        QVERIFY(t.engine->Failed());
        const int refusal =
            int(t.log.page.indexOf(QStringLiteral("Calibration requires that Z6 Config:ZTV6 be 'nor'")));
        QVERIFY2(refusal > 0, qPrintable(t.log.page.join('\n')));
        QCOMPARE(t.log.page.value(refusal + 1), advice);
        QCOMPARE(t.log.page.value(refusal + 2),
                 QStringLiteral("The Z6 is in receive, with its settings as this run found them."));
        QVERIFY(!t.log.summary.contains(advice)); // the refusal is the page's, as before
        QVERIFY(!t.commands().contains(QStringLiteral("SWH16;")));
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // A 1 mW run that fails while keyed and puts nothing back (the radio falls mute) leaves
    // menu 051 at TEST and the other settings as a calibration sets them. A run refused after
    // it says that it changed none of the Z6's settings, not that they are as they were before
    // the calibration: in a wizard opened again, which sees only menu 051 at TEST, once its
    // transverter check refuses; in the same wizard, refused at its start (the radio in TX
    // TEST), naming what the first run left.
    void refusalAfterAFailedMilliwattRun_data() {
        QTest::addColumn<bool>("openedAgain");
        QTest::addColumn<QStringList>("ending");
        QTest::newRow("wizard opened again")
            << true
            << QStringList{"Calibration requires that Z6 Config:ZTV6 be 'nor'",
                           "Menu 051 (transverter output) is at TEST: an earlier calibration that could not "
                           "finish may have left it so. Set menu 051 to \"nor\" on the radio, then press "
                           "Calibrate again.",
                           "The Z6 is in receive; this run changed none of the Z6's settings.",
                           "1 milliwatt calibration failed."};
        QTest::newRow("same wizard, radio in TX TEST")
            << false
            << QStringList{
                   "Z6 must be in  \"TX NORM\" for Tx Gain Calibration",
                   "This run changed none of the Z6's settings. The last run did not put back "
                   "transverter output (menu 051, was nor), VFO A frequency (was 14.025 MHz), XIT (was "
                   "XT1), tune power (menu 058, was MP010), tech mode (menu 072, was OFF), TX ALC (menu "
                   "078, was OFF), extended command set (was Z60), Z4 mode (was Z41), auto-information "
                   "(was on, AI2); a run that starts while this wizard is open puts them back as they were "
                   "before it.",
                   "1 milliwatt calibration failed."};
    }
    void refusalAfterAFailedMilliwattRun() {
        QFETCH(bool, openedAgain);
        QFETCH(QStringList, ending);
        TxCalFixture t;
        t.scale = 0.1; // every reply in time on a loaded machine: only the mute fails the first run
        auto muted = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(t.start([&](SimRadio& r) { r.setInterceptor("mute", muteOnceKeyed(muted)); },
                        Options.toLatin1()));
        QVERIFY(t.run(TxGain::Milliwatt));
        QVERIFY(t.engine->Failed());
        QVERIFY(*muted);
        RadioSettings left = t.now();
        QCOMPARE(left.transverter, 1); // TEST
        QVERIFY(left.tuning);

        *muted = false;
        if (openedAgain) {
            t.engine = std::make_unique<TxGainEngine>(&t.log);
            t.engine->m_strOptions = Options;
            // Its key-up is the one thing it changes: the display shows the VFO again.
            left.tuning = false;
            left.vfoDisplay = t.f.radio->withRadio([](SimRadio& r) { return r.txcal.idleVfoDisplay; });
        } else {
            t.f.radio->withRadio([](SimRadio& r) { r.rxcal.icon[0] |= SimRadio::RxCal::IcTxTest; });
        }
        t.log = {};
        t.f.radio->clearReceived();
        QVERIFY(t.run(TxGain::Milliwatt));
        QVERIFY(t.engine->Failed());
        QStringList page = t.log.page;
        if (page.last().startsWith(QStringLiteral("Elapsed time: ")))
            page.removeLast();
        QCOMPARE(page.mid(page.size() - ending.size()), ending);
        if (openedAgain) {
            QCOMPARE(t.log.summary, ending.mid(2)); // the check's lines are the page's alone
        } else {
            // Nothing but the TX TEST question.
            const QStringList c = t.commands();
            QVERIFY2(!c.isEmpty() && c.count("IC;") == c.size(), qPrintable(c.join(' ')));
        }
        COMPARE_SETTINGS(t.now(), left);
    }

    // A failed run whose key-up and restore the radio confirmed says so before its
    // failure line; a run that failed before it changed or keyed anything says nothing
    // more than its failure.
    void failureEndsWithWhatTheRadioHolds_data() {
        QTest::addColumn<QByteArray>("unheard");
        QTest::addColumn<int>("times");
        QTest::addColumn<QStringList>("ending");
        QTest::newRow("no power reading while keyed")
            << QByteArray("DB;") << 6
            << QStringList{"SamplePower: Unexpected response '' to 'DB;'.",
                           "The Z6 is in receive, with its settings as they were before the calibration.",
                           "5 watt calibration failed."};
        QTest::newRow("first read unanswered")
            << QByteArray("AI;") << 31
            << QStringList{"GetAutoInfo: Unexpected response '' to 'AI;'.", "5 watt calibration failed."};
    }
    void failureEndsWithWhatTheRadioHolds() {
        QFETCH(QByteArray, unheard);
        QFETCH(int, times);
        QFETCH(QStringList, ending);
        TxCalFixture t;
        t.scale = 0.1; // every reply in time on a loaded machine: only the deaf command fails
        QVERIFY(t.start([&](SimRadio& r) { r.setInterceptor("deaf", deafTo(unheard, times)); }));
        QVERIFY(t.run(TxGain::Watts5));
        QCOMPARE(t.log.page.mid(t.log.page.size() - 1 - ending.size(), ending.size()), ending);
        QCOMPARE(t.log.summary.mid(t.log.summary.size() - ending.size()), ending);
        QVERIFY(t.engine->NotPutBackText().isEmpty());
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // The settings in the owner's words with the value the run noted before it changed
    // them, from the radio's reply as it came: in words where what the answer means is
    // known, otherwise as the radio answered it; a reply that does not give the value names
    // the setting alone.
    void settingWithValue_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("text");
        using E = TxGainEngine;
        QTest::newRow("antenna 1") << int(E::Antenna) << "AN1;"
                                   << "antenna (was ANT1)";
        QTest::newRow("antenna 2") << int(E::Antenna) << "AN2;"
                                   << "antenna (was ANT2)";
        QTest::newRow("power 5 W") << int(E::Power) << "PC005;"
                                   << "power (was 5 W)";
        QTest::newRow("power 50 W") << int(E::Power) << "PC050;"
                                    << "power (was 50 W)";
        // "PC100;" is also the 1 mW calibration's power: not read as watts.
        QTest::newRow("power of unknown meaning") << int(E::Power) << "PC100;"
                                                  << "power (was PC100)";
        QTest::newRow("frequency, kHz") << int(E::Frequency) << "FA00014025000;"
                                        << "VFO A frequency (was 14.025 MHz)";
        QTest::newRow("frequency, Hz") << int(E::Frequency) << "FA00007150550;"
                                       << "VFO A frequency (was 7.15055 MHz)";
        QTest::newRow("XIT") << int(E::Xit) << "XT0;"
                             << "XIT (was XT0)";
        QTest::newRow("RIT") << int(E::Rit) << "RT1;"
                             << "RIT (was RT1)";
        QTest::newRow("tuner menu") << int(E::Tuner) << "MP000;"
                                    << "antenna tuner (menu 023, was MP000)";
        QTest::newRow("tune power menu") << int(E::TunePower) << "MP025;"
                                         << "tune power (menu 058, was MP025)";
        QTest::newRow("tech mode display") << int(E::TechMode) << "DS@@@@@OFF"
                                           << "tech mode (menu 072, was OFF)";
        QTest::newRow("TX ALC display on") << int(E::TxAlc) << "DS@@@@@ON"
                                           << "TX ALC (menu 078, was ON)";
        QTest::newRow("display with a lit decimal point")
            << int(E::TxAlc) << QString::fromLatin1("DS@@@@@1\xb5@") << "TX ALC (menu 078)";
        QTest::newRow("transverter") << int(E::Transverter) << QString()
                                     << "transverter output (menu 051, was nor)";
        QTest::newRow("extended command set on") << int(E::Z6Mode) << "Z61;"
                                                 << "extended command set (was on)";
        QTest::newRow("extended command set, other") << int(E::Z6Mode) << "Z60;"
                                                     << "extended command set (was Z60)";
        QTest::newRow("Z4 mode") << int(E::Z4Mode) << "Z41;"
                                 << "Z4 mode (was Z41)";
        QTest::newRow("auto-information off") << int(E::AutoInfo) << "AI0;"
                                              << "auto-information (was off)";
        QTest::newRow("auto-information, other") << int(E::AutoInfo) << "AI2;"
                                                 << "auto-information (was on, AI2)";
        QTest::newRow("reply without a value") << int(E::Xit) << "XT;"
                                               << "XIT";
        QTest::newRow("damaged reply") << int(E::Power) << "PC1x0;"
                                       << "power";
        QTest::newRow("damaged menu reply") << int(E::Tuner) << "MP0A0;"
                                            << "antenna tuner (menu 023)";
        QTest::newRow("cut reply") << int(E::Z4Mode) << "Z41"
                                   << "Z4 mode";
    }
    void settingWithValue() {
        QFETCH(int, setting);
        QFETCH(QString, kept);
        QTEST(TxGainEngine::SettingWithValue(TxGainEngine::Setting(setting), kept), "text");
    }
};

QTEST_MAIN(TstTxGainRunAgain)
#include "tst_txgainrunagain.moc"
