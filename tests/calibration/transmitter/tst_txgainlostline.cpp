// The transmitter gain calibration over a line that is cut while the radio transmits, as a
// USB adapter pulled and plugged back: the key-up and every restore item find the line
// again once it is back, a line that stays away ends in one message that names what the
// radio may still be doing and which settings it holds, and a later run puts back the
// settings noted before the first. Through the engine and through the wizard window, each
// ending with the simulated radio's own state.

#include "TxCalFixture.h"
#include "common/LineCut.h"

#include "calibration/transmitter/TxGainSummary.h"
#include "calibration/transmitter/WizardWindow1.h"

#include <QFile>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

const QString MayStillTransmit = QStringLiteral(
    "The Z6 did not confirm that it stopped transmitting: it may still be transmitting. Switch it to receive "
    "on the radio.");

// The warning on screen the moment the key-up's tries are spent over a line that is away.
const QString KeyUpWarning =
    MayStillTransmit +
    QStringLiteral(" The serial line to the Z6 is down. The wizard goes on putting back the "
                   "Z6's settings and then names any it could not.");

// The message of a run whose key-up and restore met a line that stayed away: the settings
// named as the owner sets them, with their values before the run, and the serial command
// modes, which only a command sets, with the commands that put them back.
QString leftChangedText(const QString& names) {
    return MayStillTransmit +
           QStringLiteral(" These settings were not put back as they were before the calibration: ") + names +
           QStringLiteral(
               ", extended command set (was Z60), Z4 mode (was Z41), auto-information (was on, AI2). The "
               "serial line to the Z6 is still down: check the cable, then press Calibrate again "
               "while this wizard is open to put them back, or set them on the radio. The extended "
               "command set, Z4 mode and auto-information are modes of the radio's serial "
               "commands, not set on its panel: with this wizard closed, send \"Z60;Z41;AI2;\" "
               "from the Command Tester tab.");
}
// What a 5 W run leaves changed when the line is cut while it keys the radio on 1.9 MHz:
// everything it changed up to there, but not the RIT it only read.
const QString AllLeftChanged = leftChangedText(QStringLiteral(
    "antenna (was ANT2), antenna tuner (menu 023, was MP000), power (was PC100), VFO A frequency (was "
    "14.025 MHz), XIT (was XT1), tune power (menu 058, was MP010), tech mode (menu 072, was OFF), TX ALC "
    "(menu 078, was OFF)"));

// What the page, and a warning box still on screen, say once the radio confirms receive.
const QString KeyUpConfirmed =
    QStringLiteral("The Z6 has now confirmed that it stopped transmitting: it is in receive.");

const QString InReceiveAndBack =
    QStringLiteral("The Z6 is in receive, with its settings as they were before the calibration.");
const QString LineBack =
    QStringLiteral(" The serial line to the Z6 was lost during the calibration and works again.");

// Cuts the line as `command` reaches the radio for the first time after the radio said it
// transmits (the radio never hears it): the key-up's and the restore's commands; or, not
// `afterKeyed`, the first time at all. It keeps every byte and hands on whole commands.
SimRadio::RawReceiver cutOnceKeyed(const QByteArray& command, bool afterKeyed = true) {
    auto buffer = std::make_shared<QByteArray>();
    auto keyed = std::make_shared<bool>(!afterKeyed);
    auto done = std::make_shared<bool>(false);
    return [=](SimRadio& r, quint8 byte, SimOutput& out) {
        *buffer += char(byte);
        if (byte != ';')
            return true;
        const QByteArray cmd = *buffer;
        buffer->clear();
        if (*keyed && !*done && cmd == command) {
            *done = true;
            out.hangup();
            return true;
        }
        r.dispatch(cmd, out);
        *keyed = *keyed || (cmd == "TQ;" && r.txcal.tuning);
        return true;
    };
}

// The status log; the line comes back right after the program's first failed try to open
// it again (while `backOnFailedReopen`), so a retry that follows finds it.
struct LineStatus : RecordingSink {
    PtyRadio* radio = nullptr;
    bool backOnFailedReopen = false;
    void SetStatus() override {
        RecordingSink::SetStatus();
        if (backOnFailedReopen && lines.last().contains(QStringLiteral("cannot be opened again"))) {
            backOnFailedReopen = false;
            QVERIFY(LineCut::back(*radio));
        }
    }
    int count(const QString& part) const { return int(lines.filter(part).size()); }
};

// The page log, and the line back the moment the first step gives up over the cut (its
// tries spent): the items after it find the line.
struct BackAfterGiveUp : RecordingLog {
    PtyRadio* radio = nullptr;
    QStringList warnings, answered;
    void AppendText(const QString& text) override {
        RecordingLog::AppendText(text);
        if (radio && radio->isHungUp() && text.contains(QStringLiteral(": Unexpected response"))) {
            QVERIFY(LineCut::back(*radio));
            radio = nullptr;
        }
    }
    void Warn(const QString& text) override { warnings << text; }
    void WarningAnswered(const QString& text) override { answered << text; }
};

bool tuning(PtyRadio& radio) {
    return radio.withRadio([](SimRadio& r) { return r.txcal.tuning; });
}

// A transmitter gain engine on a radio reached through a link that survives a cut, under
// the wizard's operation.
struct CutFixture : TxCalFixture {
    LineCut cut;
    LineStatus status;
    // `cutAt`: the command at which cutOnceKeyed cuts; empty: a test cuts the line itself.
    bool startCut(const QByteArray& cutAt) {
        if (!start([&](SimRadio& r) {
                r.txcal.settleMs = 400; // keyed long enough to be cancelled there
                if (!cutAt.isEmpty())
                    r.setInterceptor("cut", cutOnceKeyed(cutAt));
            }))
            return false;
        if (!cut.throughLink(f) || !cut.holdFor(QStringLiteral("Transmitter gain calibration")))
            return false;
        status.radio = f.radio.get();
        Globals::setStatusSink(&status);
        return true;
    }
    // A run cancelled while the radio transmits on its first frequency.
    bool cancelWhenKeyed(int kind = TxGain::Watts5) {
        engine->StartCalibrate(kind, 1);
        if (!QTest::qWaitFor([&] { return tuning(*f.radio); }, 20000))
            return false;
        engine->StartCancel();
        return QTest::qWaitFor([&] { return !engine->Running(); }, 60000);
    }
};

// The wizard on such a radio, opened under its launcher's operation; its 5 W page shown.
struct WizardOnCut : CutFixture {
    QTemporaryDir folder;
    std::unique_ptr<WizardWindow1> w;
    bool open() {
        Globals::m_TxGainFolderPath = folder.path() + QLatin1Char('/');
        Globals::m_ANT = 1;
        if (!startCut(QByteArray()))
            return false;
        f.radio->withRadio([](SimRadio& r) { r.setSerialNumber(1234); });
        w = std::make_unique<WizardWindow1>();
        bool opened = false;
        {
            RealWaits real; // the option read waits what a loaded machine may take to answer
            opened = w->Event_Open();
        }
        SerialPortService::SetWaitScaleForTests(scale);
        if (!opened)
            return false;
        w->show();
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        QTest::mouseClick(w->NextButton, Qt::LeftButton);
        return w->Wizardpanel->currentIndex() == 4;
    }
    // Calibrate, and the line cut once the radio transmits.
    bool calibrateAndCut() {
        QTest::mouseClick(w->Calibrate5WattButton, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return tuning(*f.radio); }, 20000))
            return false;
        f.radio->hangup();
        return f.radio->isHungUp();
    }
    QString summaryPath() const { return folder.path() + QLatin1Char('/') + TxGainSummary::FileName(1234); }
};

} // namespace

class TstTxGainLostLine : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Globals::setStatusSink(nullptr); }

    // The line is cut at one command of the key-up or the restore and comes back while that
    // item still has tries left: the radio ends in receive with every setting as before.
    void cutComesBack_data() {
        QTest::addColumn<QByteArray>("cutAt");
        QTest::newRow("key-up") << QByteArray("RX;");
        QTest::newRow("key-up's question") << QByteArray("TQ;");
        QTest::newRow("antenna") << QByteArray("AN2;");
        QTest::newRow("tuner menu") << QByteArray("MN023;");
        QTest::newRow("power") << QByteArray("PC100;");
        QTest::newRow("frequency") << QByteArray("FA00014025000;");
        QTest::newRow("tech mode menu") << QByteArray("MN072;");
        QTest::newRow("tech mode step") << QByteArray("DN;");
        QTest::newRow("auto-information, the last") << QByteArray("AI2;");
    }
    void cutComesBack() {
        QFETCH(QByteArray, cutAt);
        CutFixture t;
        QVERIFY(t.startCut(cutAt));
        t.status.backOnFailedReopen = true;
        QVERIFY(t.cancelWhenKeyed());
        QVERIFY2(!t.status.backOnFailedReopen, qPrintable("never cut: " + t.commands().join(' ')));
        QCOMPARE(t.status.count(QStringLiteral(" was opened again.")), 1);
        QVERIFY(!tuning(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
        QVERIFY2(t.engine->NotPutBackText().isEmpty(), qPrintable(t.engine->NotPutBackText()));
        QVERIFY(t.engine->NotPutBack().empty());
        QVERIFY(!t.log.summary.join('\n').contains(QStringLiteral("may still be transmitting")));
        QCOMPARE(t.log.summary.last(), QStringLiteral("5 watt calibration failed."));
    }

    // The line is cut at the key-up and comes back by itself, as late after the cut (in the
    // scale of the waits) as in a user's hands: the key-up's tries last long enough.
    void keyUpOutlastsACut() {
        CutFixture t;
        QVERIFY(t.startCut("RX;"));
        PtyRadio::Faults faults;
        faults.comeBackAfterMs = 3000 / 4;
        t.f.radio->setFaults(faults);
        t.engine->StartCalibrate(TxGain::Watts5, 1);
        QVERIFY(QTest::qWaitFor([&] { return tuning(*t.f.radio); }, 20000));
        SerialPortService::SetWaitScaleForTests(0.25);
        t.engine->StartCancel();
        QVERIFY(QTest::qWaitFor([&] { return !t.engine->Running(); }, 60000));
        QCOMPARE(t.status.count(QStringLiteral("cannot be opened again")), 1);
        QCOMPARE(t.status.count(QStringLiteral(" was opened again.")), 1);
        QVERIFY(!tuning(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
        QVERIFY2(t.engine->NotPutBackText().isEmpty(), qPrintable(t.engine->NotPutBackText()));
    }

    // The line is cut at one command of the key-up or the restore, stays away until that
    // item's tries are spent and comes back before the restore ends: the key-up is the
    // first thing the line carries again, the items after the cut find the line, and the
    // items that gave up over it are tried once more, so the radio ends in receive with
    // every setting as before, and the page says so.
    void cutOutlastsAnItem_data() {
        QTest::addColumn<QByteArray>("cutAt");
        QTest::addColumn<QString>("gaveUp");
        QTest::newRow("key-up") << QByteArray("RX;") << "StopTune";
        QTest::newRow("antenna, the first item") << QByteArray("AN2;") << "RestoreAntenna";
        QTest::newRow("power") << QByteArray("PC100;") << "RestorePower";
        QTest::newRow("frequency") << QByteArray("FA00014025000;") << "RestoreFrequency";
        QTest::newRow("tech mode menu") << QByteArray("MN072;") << "RestoreTechMode";
    }
    void cutOutlastsAnItem() {
        QFETCH(QByteArray, cutAt);
        QFETCH(QString, gaveUp);
        CutFixture t;
        QVERIFY(t.startCut(cutAt));
        BackAfterGiveUp log;
        log.radio = t.f.radio.get();
        t.engine = std::make_unique<TxGainEngine>(&log);
        t.engine->m_strOptions = QStringLiteral("OM-APXSR---------;");
        QVERIFY(t.cancelWhenKeyed());
        QVERIFY2(!log.radio, qPrintable("never cut: " + t.commands().join(' ')));
        QVERIFY2(log.page.filter(QRegularExpression('^' + gaveUp + ": Unexpected response")).size() == 1,
                 qPrintable(log.page.join('\n')));
        QVERIFY(!tuning(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
        QVERIFY2(t.engine->NotPutBackText().isEmpty(), qPrintable(t.engine->NotPutBackText()));
        QVERIFY(t.engine->NotPutBack().empty());
        QCOMPARE(log.summary.mid(log.summary.size() - 2),
                 (QStringList{InReceiveAndBack + LineBack, QStringLiteral("5 watt calibration failed.")}));
        if (gaveUp == QLatin1String("StopTune")) {
            QCOMPARE(log.warnings, QStringList{KeyUpWarning});
            QCOMPARE(log.answered, QStringList{KeyUpConfirmed});
            QVERIFY(log.page.contains(KeyUpConfirmed));
            // Nothing was put back on the radio while it may have transmitted: the line
            // back carries the key-up first.
            const QStringList c = t.commands();
            const int antenna = int(c.indexOf(QStringLiteral("AN2;"))); // the first item put back
            QVERIFY2(antenna >= 2, qPrintable(c.join(' ')));
            QCOMPARE(c.mid(antenna - 2, 2), (QStringList{"RX;", "TQ;"}));
        } else {
            QVERIFY(log.warnings.isEmpty());
            QVERIFY(log.answered.isEmpty());
        }
    }

    // A cut while the radio transmits, with the line back the moment the warning that it may
    // still transmit is on screen (the key-up's tries spent). The first thing the line
    // carries is the key-up; a radio that answers its question without confirming receive
    // gets the whole key-up again before any setting is put back. Once the radio confirms
    // receive, the warning box still on screen says so in its place; a radio that never
    // does keeps the warning up, and a box the owner closed stays closed.
    void warningTakenBack_data() {
        QTest::addColumn<int>("ignoredStops");
        QTest::addColumn<bool>("ownerCloses");
        QTest::addColumn<int>("keyUps");
        QTest::addColumn<QStringList>("onScreen");
        QTest::newRow("in receive at the first question") << 0 << false << 1 << QStringList{KeyUpConfirmed};
        QTest::newRow("still keyed at the first question") << 1 << false << 2 << QStringList{KeyUpConfirmed};
        QTest::newRow("never leaves transmit") << -1 << false << 1 + 11 << QStringList{KeyUpWarning};
        QTest::newRow("the owner closed the warning") << 0 << true << 1 << QStringList{};
    }
    void warningTakenBack() {
        QFETCH(int, ignoredStops);
        QFETCH(bool, ownerCloses);
        QFETCH(int, keyUps);
        QFETCH(QStringList, onScreen);
        WizardOnCut t;
        QVERIFY(t.open());
        QList<bool> tuningAtBox;
        UserDialogs::setHandler([&](const DialogRequest& r) {
            t.f.dialogs << r;
            tuningAtBox << tuning(*t.f.radio);
            if (!r.waits && t.f.radio->isHungUp()) {
                // The line back as the warning shows; what the radio hears from here is kept.
                t.f.radio->withRadio([&](SimRadio& radio) { radio.txcal.ignoredStops = ignoredStops; });
                t.f.radio->clearReceived();
                if (!LineCut::back(*t.f.radio))
                    qWarning("the line did not come back");
                if (ownerCloses)
                    UserDialogs::NoticeClosed(r.notice);
            }
            return 0;
        });
        QVERIFY(t.calibrateAndCut());
        QTRY_VERIFY_WITH_TIMEOUT(!t.w->engine.Running(), 60000);
        QVERIFY(!t.f.radio->isHungUp());
        QVERIFY(t.f.dialogs.size() >= 1);
        QCOMPARE(t.f.dialogs[0].message, KeyUpWarning);
        QVERIFY(!t.f.dialogs[0].waits);

        // The key-up and its question, as often as the radio made it try, then the first item
        // put back, the antenna: nothing else came before it.
        const QStringList c = t.commands();
        QStringList keyUp;
        for (int i = 0; i < keyUps; ++i)
            keyUp << QStringLiteral("RX;") << QStringLiteral("TQ;");
        if (ignoredStops < 0)
            keyUp << QStringLiteral("RX;"); // the one more of a key-up whose tries are spent
        QVERIFY2(c.mid(0, keyUp.size() + 1) == keyUp + QStringList{"AN2;"}, qPrintable(c.join(' ')));

        QCOMPARE(UserDialogs::NoticesOnScreen(), onScreen);
        if (ignoredStops >= 0) {
            QVERIFY(!tuning(*t.f.radio));
            COMPARE_SETTINGS(t.now(), t.before);
            QVERIFY(t.w->CalibrateSummaryText->toPlainText().endsWith(InReceiveAndBack + LineBack +
                                                                      "\n5 watt calibration failed.\n"));
            QCOMPARE(t.w->Calibrate5WattText->toPlainText().count(KeyUpConfirmed), 1);
            if (ownerCloses) {
                QCOMPARE(t.f.dialogs.size(), 1);
            } else {
                // The warning's own box says it, once the radio is in receive.
                QCOMPARE(t.f.dialogs.size(), 2);
                QCOMPARE(t.f.dialogs[1].notice, t.f.dialogs[0].notice);
                QCOMPARE(t.f.dialogs[1].message, KeyUpConfirmed);
                QCOMPARE(tuningAtBox, (QList<bool>{true, false}));
            }
        } else {
            QVERIFY(tuning(*t.f.radio));
            QCOMPARE(t.f.dialogs.size(), 2); // the run's last message, which waits for OK
            QVERIFY(t.f.dialogs[1].waits);
            QVERIFY(t.f.dialogs[1].message.startsWith(MayStillTransmit));
            QVERIFY(!t.w->Calibrate5WattText->toPlainText().contains(KeyUpConfirmed));
        }
    }

    // A cut before the run changed anything, that stays: the restore's items give up, but
    // none of them was changed, so the run ends saying the radio is in receive and this run
    // changed none of its settings, and that the line is still down.
    void cutStaysBeforeAnyChange() {
        CutFixture t;
        QVERIFY(t.startCut(QByteArray()));
        t.f.radio->withRadio([](SimRadio& r) {
            r.autoInfo = "0"; // already as the run needs it: not changed
            r.setInterceptor("cut", cutOnceKeyed("FA;", false));
        });
        t.before = t.now();
        QVERIFY(t.run(TxGain::Watts5));
        QVERIFY(t.f.radio->isHungUp());
        QVERIFY(t.log.page.contains(QStringLiteral("RestoreZ6: Unexpected response '' to 'Z6;'.")));
        QCOMPARE(t.log.summary.mid(t.log.summary.size() - 2),
                 (QStringList{"The Z6 is in receive; this run changed none of the Z6's settings. The serial "
                              "line to the Z6 is still down.",
                              QStringLiteral("5 watt calibration failed.")}));
        QVERIFY(t.engine->NotPutBack().empty());
        QVERIFY(LineCut::back(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
    }

    // A line that stays away: one message says the radio may still transmit and names every
    // setting the run changed; once the line is back the next run keys the radio up and
    // puts back the settings noted before the first run, not the values the first one left.
    // A next run that fails before its first frequency (its first read) still does, and the
    // transverter output a 1 mW run left on XVTR OUT goes back before the next run checks
    // it, so that run goes ahead.
    void cutStaysThenNextRun_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("nextFailsEarly");
        QTest::newRow("next run whole") << int(TxGain::Watts5) << AllLeftChanged << false;
        QTest::newRow("next run fails at its first read") << int(TxGain::Watts5) << AllLeftChanged << true;
        QTest::newRow("1 mW, next run passes the transverter check")
            << int(TxGain::Milliwatt)
            << leftChangedText(QStringLiteral(
                   "transverter output (menu 051, was nor), VFO A frequency (was 14.025 MHz), XIT (was XT1), "
                   "tune power (menu 058, was MP010), tech mode (menu 072, was OFF), TX ALC (menu 078, was "
                   "OFF)"))
            << false;
    }
    void cutStaysThenNextRun() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, nextFailsEarly);
        CutFixture t;
        QVERIFY(t.startCut("RX;"));
        QVERIFY(t.cancelWhenKeyed(kind));
        QCOMPARE(t.engine->NotPutBackText(), message);
        QCOMPARE(t.log.summary.filter(message).size(), 1);
        QVERIFY(t.log.summary.last().endsWith(QStringLiteral(" calibration failed.")));
        QVERIFY(t.log.page.contains(message));
        QCOMPARE(t.status.count(QStringLiteral("cannot be opened again")), 1); // once per loss
        QVERIFY(tuning(*t.f.radio));

        QVERIFY(LineCut::back(*t.f.radio));
        t.f.radio->withRadio([&](SimRadio& r) {
            r.removeInterceptor("cut");
            r.txcal.settleMs = 0;
            if (nextFailsEarly && kind == TxGain::Watts5)
                r.setInterceptor("deaf", deafTo("AI;", 31)); // its first read fails
        });
        t.log = {};
        QVERIFY(t.run(TxGain::Watts5, 1));
        QVERIFY2(t.log.page.value(3).startsWith(QStringLiteral("The last run did not put back ")),
                 qPrintable(t.log.page.join('\n')));
        QCOMPARE(t.engine->Failed(), nextFailsEarly);
        QVERIFY(!tuning(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
        QVERIFY2(t.engine->NotPutBackText().isEmpty(), qPrintable(t.engine->NotPutBackText()));
        QVERIFY(t.engine->NotPutBack().empty());
    }

    // Cancel, Escape or the close box while the line is cut and the radio transmits: the
    // run's key-up and restore find the line once it is back, and the window closes after.
    void wizardCloseOverACut_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void wizardCloseOverACut() {
        QFETCH(int, how);
        WizardOnCut t;
        QVERIFY(t.open());
        QVERIFY(t.calibrateAndCut());
        t.status.backOnFailedReopen = true;
        if (how == 0)
            QTest::mouseClick(t.w->CancelButton, Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(t.w.get(), Qt::Key_Escape);
        else
            t.w->close();
        QVERIFY(t.w->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!t.w->isVisible(), 60000);
        QVERIFY(!t.status.backOnFailedReopen);
        QVERIFY(!tuning(*t.f.radio));
        COMPARE_SETTINGS(t.now(), t.before);
        QVERIFY2(t.f.dialogs.isEmpty(), qPrintable(t.f.dialogTexts().join('|')));
        QCOMPARE(t.w->CalibrateSummaryText->toPlainText(),
                 InReceiveAndBack + LineBack + "\n5 watt calibration failed.\n");
    }

    // A cut while the radio transmits that outlasts the run. The moment the key-up's tries
    // are spent a box that does not hold the run says the radio may still transmit, while
    // the restore's items still have all their tries before them; at the end one message,
    // in a box and on both logs, says it again and names what is not put back. Once the
    // line is back, Calibrate again puts every setting back and ends in receive; a close
    // instead reads the serial number for the summary file over the line found again.
    void wizardCutStays_data() {
        QTest::addColumn<bool>("calibrateAgain");
        QTest::newRow("Calibrate again") << true;
        QTest::newRow("close") << false;
    }
    void wizardCutStays() {
        QFETCH(bool, calibrateAgain);
        WizardOnCut t;
        QVERIFY(t.open());
        t.w->engine.m_strTxGainSummary = QStringLiteral("01900 LP 26\n");
        // What the page showed, and whether the run still ran, as each box came.
        QStringList pageAtBox;
        QList<bool> runningAtBox;
        UserDialogs::setHandler([&](const DialogRequest& r) {
            t.f.dialogs << r;
            pageAtBox << t.w->Calibrate5WattText->toPlainText();
            runningAtBox << t.w->engine.Running();
            return 0;
        });
        QVERIFY(t.calibrateAndCut());
        QTRY_VERIFY_WITH_TIMEOUT(!t.w->engine.Running(), 60000);
        QCOMPARE(t.f.dialogTexts(), (QStringList{KeyUpWarning, AllLeftChanged}));
        QVERIFY(!t.f.dialogs[0].waits); // the run goes on behind it
        QVERIFY(t.f.dialogs[1].waits);
        QCOMPARE(runningAtBox, (QList<bool>{true, false})); // the warning came while the run went on
        QVERIFY(pageAtBox[0].endsWith(KeyUpWarning + '\n'));
        const QString page = t.w->Calibrate5WattText->toPlainText();
        const QStringList restoreFailures =
            page.split('\n').filter(QRegularExpression(QStringLiteral("^Restore\\w+: Unexpected response")));
        QCOMPARE(restoreFailures.size(), 12); // every setting the run noted, the RIT it only read too
        for (const QString& line : restoreFailures) {
            QVERIFY2(!pageAtBox[0].contains(line), qPrintable(line)); // not yet tried out at the warning
            QVERIFY(page.indexOf(line) > page.indexOf(KeyUpWarning));
        }
        QVERIFY(t.w->Calibrate5WattText->toPlainText().contains(AllLeftChanged +
                                                                "\n5 watt calibration failed.\n"));
        QVERIFY(t.w->CalibrateSummaryText->toPlainText().endsWith(AllLeftChanged +
                                                                  "\n5 watt calibration failed.\n"));
        QVERIFY(tuning(*t.f.radio));
        QVERIFY(t.w->Calibrate5WattButton->isEnabled());

        QVERIFY(LineCut::back(*t.f.radio));
        const int warning = t.f.dialogs[0].notice;
        t.f.dialogs.clear();
        if (calibrateAgain) {
            t.f.radio->withRadio([](SimRadio& r) { r.txcal.settleMs = 0; });
            QTest::mouseClick(t.w->Calibrate5WattButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!t.w->engine.Running(), 60000);
            QVERIFY(t.w->CalibrateSummaryText->toPlainText().endsWith("5 watt calibration succeeded.\n"));
            QVERIFY(!tuning(*t.f.radio));
            COMPARE_SETTINGS(t.now(), t.before);
            // No new box: the first run's warning, still up, says the radio is in receive.
            QCOMPARE(t.f.dialogTexts(), QStringList{KeyUpConfirmed});
            QCOMPARE(t.f.dialogs[0].notice, warning);
            QCOMPARE(UserDialogs::NoticesOnScreen(), QStringList{KeyUpConfirmed});
        } else {
            Globals::m_SerialNumber = 77; // read afresh from the radio as the window closes
            QTest::mouseClick(t.w->CancelButton, Qt::LeftButton);
            QVERIFY(!t.w->isVisible());
            QVERIFY(QFile::exists(t.summaryPath()));
            QVERIFY2(t.f.dialogs.isEmpty(), qPrintable(t.f.dialogTexts().join('|')));
            QCOMPARE(UserDialogs::NoticesOnScreen(), QStringList{KeyUpWarning}); // still true
        }
    }
};

QTEST_MAIN(TstTxGainLostLine)
#include "tst_txgainlostline.moc"
