// The RF gain wizard after a lost line, a mute radio and line noise, driven as a user drives
// it against the simulated radio. The wizard holds its launcher's operation for its whole
// life. A line cut in a set-up, a run or the table write and then back: Cancel or Finish
// puts every setting back over the line opened again. A line that stays away, or a radio
// that gives no valid answer: no switch is pressed on a missing or damaged reply, and the
// message before the close names every setting that is not as it was.

#include "RFWizardDriver.h"
#include "RxCalFixture.h"

#include "common/LineCut.h"

#include "calibration/receiver/RFWizard.h"
#include "calibration/receiver/RFWizardLayout.h"

#include <QLabel>
#include <QPushButton>

namespace {

using C = SimRadio::RxCal;

// The settings in which two states of the radio differ, as the wizard's report begins each
// of its entries ("\n- antenna (set to ANT1; it was ANT2)").
QStringList differences(const RadioSnapshot& a, const RadioSnapshot& b) {
    QStringList out;
    const char* rx[2] = {"main receiver ", "sub receiver "};
    for (int i = 0; i < 2; ++i) {
        const auto &x = a.rx[i], &y = b.rx[i];
        const QString r = QString::fromLatin1(rx[i]);
        if (x.mode != y.mode)
            out << r + "mode";
        if (x.squelch != y.squelch)
            out << r + "squelch";
        if (x.preamp != y.preamp)
            out << r + "preamplifier";
        if (x.attenuator != y.attenuator)
            out << r + "attenuator";
        if (x.filterWidth != y.filterWidth)
            out << r + "filter width";
        if (x.rfGain != y.rfGain)
            out << r + "RF gain";
    }
    if (a.link != b.link)
        out << "VFO link";
    if (a.antenna != b.antenna)
        out << "antenna (";
    auto icon = [&](int index, int bit, const char* name) {
        if ((a.icon[index] ^ b.icon[index]) & bit)
            out << QString::fromLatin1(name);
    };
    icon(0, C::IcBset, "BSET");
    icon(1, C::IcSubOn, "sub receiver (");
    icon(1, C::IcSubAntMain, "sub receiver on the main antenna");
    icon(4, C::IcSubNr, "sub receiver noise reduction");
    auto display = [&](int bit, const char* name) {
        if ((a.display ^ b.display) & bit)
            out << QString::fromLatin1(name);
    };
    display(C::DsNr, "main receiver noise reduction");
    display(C::DsNotch, "notch");
    display(C::DsAtu, "antenna tuner");
    display(C::DsRxAnt, "RX antenna");
    display(C::DsCwTune, "CW tune");
    if (a.autoInfo != b.autoInfo)
        out << "automatic information";
    if (a.z6Mode != b.z6Mode)
        out << "command set";
    return out;
}

const QString ReportStart = QStringLiteral("RF Gain Calibration could not put every setting of the Z6 back.");

} // namespace

using RFWizardDriver::click;
using RFWizardDriver::nextTo;

class TstRFWizardRecovery : public QObject {
    Q_OBJECT
    RadioFixture f;
    std::unique_ptr<LineCut> cut;

    RadioSnapshot snapshot() {
        settle(f);
        return f.radio->withRadio([](SimRadio& r) { return RadioSnapshot::of(r); });
    }
    QVector<QByteArray> switches() {
        settle(f);
        return f.radio->withRadio([](SimRadio& r) { return r.rxcal.switches; });
    }
    // A radio with the sub receiver option and every switch away from the wizard's aim, on a
    // line that can be cut and come back on the same path, held for the wizard as its
    // launcher holds it.
    void start() {
        QVERIFY(f.start([](SimRadio& r) {
            awkwardRadio(r);
            r.optionString = "OM-APXSR---------;";
        }));
        RadioFixture::setMain(460);
        RxCalTiming::current() = fastTiming();
        cut = std::make_unique<LineCut>();
        QVERIFY(cut->throughLink(f));
        QVERIFY(cut->holdFor(QStringLiteral("RF gain calibration")));
    }
    QString report() const {
        for (const DialogRequest& d : f.dialogs)
            if (d.message.startsWith(ReportStart))
                return d.message;
        return QString();
    }
    // Every setting that is not as it was is named in the message, which is also in the
    // page's log and in the status log; the wizard has closed.
    void everyDifferenceNamed(RFWizard& w, const RadioSnapshot& before) {
        QVERIFY(w.closing());
        const QStringList left = differences(before, snapshot());
        const QString text = report();
        if (left.isEmpty())
            return;
        QVERIFY2(!text.isEmpty(), qPrintable(left.join('|') + " / " + f.dialogTexts().join('|')));
        for (const QString& name : left)
            QVERIFY2(text.contains("\n- " + name), qPrintable(name + " not in: " + text));
        QVERIFY(f.sink.lines.contains(text.simplified()));
        bool logged = false;
        for (int area = 0; area < 4; ++area)
            logged |= w.logArea(area)->toPlainText().contains(text);
        QVERIFY(logged);
    }

private slots:
    void cleanup() {
        cut.reset();
        f.stop();
        RxCalTiming::current() = RxCalTiming();
    }

    // The line cut in each kind of step and back before the wizard is closed: the close's
    // restore runs over the line opened again and the radio holds every setting it had.
    void cutThenBack_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("finish"); // else Cancel
        QTest::newRow("main set-up, Cancel") << "main set-up" << false;
        QTest::newRow("sub set-up, Cancel") << "sub set-up" << false;
        QTest::newRow("low-level run, Cancel") << "low run" << false;
        QTest::newRow("high-level run, Cancel") << "high run" << false;
        QTest::newRow("table write, Finish") << "table write" << true;
    }
    void cutThenBack() {
        QFETCH(QString, where);
        QFETCH(bool, finish);
        start();
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        const int page = where == "main set-up" ? 2 : where == "sub set-up" ? 8 : where == "high run" ? 6 : 4;
        if (where == "high run") {
            // The high level needs the low level's table first; the cut comes in its run.
            nextTo(w, 4);
            click(w.CalibrateMainButton);
        }
        nextTo(w, page);
        if (where.endsWith("set-up")) {
            // Cut once settings of the set-up have reached the radio: the main receiver's in
            // the read-back of its antenna ("AN1;" then "AN;"), the sub receiver's in the
            // middle of its squelch setting ("SQ$;" then "SQ$000;").
            if (where == "main set-up")
                LineCut::cutAfterHeard(*f.radio, "AN1;", 2);
            else
                LineCut::cutAfterHeard(*f.radio, "SQ$;", 3);
            click(w.NextButton);
            QCOMPARE(w.page(), page); // the page's work did not reach the radio: Next again
            QCOMPARE(f.dialogTexts(),
                     QStringList{RadioGuard::LineLostText(QStringLiteral("the set-up for the next page"),
                                                          QStringLiteral("Next"))});
        } else if (where == "table write") {
            // Inside the first block of the main receiver's table ("EW" to bank 4D, offset 0),
            // after the table's read: wherever the run before it put that block.
            LineCut::cutAfterHeard(*f.radio, "EW4D00", 2);
            click(w.CalibrateMainButton);
            QCOMPARE(f.dialogs.size(), 1);
            QVERIFY2(f.dialogs[0].message.startsWith("RF Gain Calibration Error!"),
                     qPrintable(f.dialogTexts().join('|')));
        } else {
            // Inside the DSP exchanges: the low run's second measurement command before its
            // ";", the high run's read of the DSP's table in the middle of the command.
            if (where == "high run")
                LineCut::cutAfterHeard(*f.radio, "!bb", 100);
            else
                LineCut::cutAfterHeard(*f.radio, "!b801");
            click(where == "high run" ? w.CalibrateHighMainButton : w.CalibrateMainButton);
            QPlainTextEdit* log = where == "high run" ? w.RFCalibrateHighMainText : w.RFCalibrateMainText;
            QVERIFY2(
                log->toPlainText().contains("The serial line to the Z6 was lost during the calibration run."),
                qPrintable(log->toPlainText()));
        }
        QVERIFY(f.radio->isHungUp());
        QVERIFY(LineCut::back(*f.radio));
        f.dialogs.clear();
        if (finish) {
            nextTo(w, 13);
            click(w.NextButton);
        } else {
            click(w.CancelButton);
        }
        QVERIFY(w.closing());
        QVERIFY2(cut->reopened(f), qPrintable(f.sink.lines.join('|')));
        const RadioSnapshot after = snapshot();
        QVERIFY2(after == before, qPrintable(before.describe() + "\n" + after.describe()));
        QVERIFY2(f.dialogs.isEmpty(), qPrintable(f.dialogTexts().join('|')));
    }

    // A line that stays away, cut before Cancel or inside the restore at Finish: every
    // restore item tries the line once, the status log says once that it cannot be opened,
    // and the message names what the radio may still hold as the wizard set it.
    void cutStays_data() {
        QTest::addColumn<bool>("inRestore");
        // The place in the restore: the line is cut once the radio has heard `heard` and
        // `more` bytes after it.
        QTest::addColumn<QByteArray>("heard");
        QTest::addColumn<int>("more");
        QTest::newRow("before Cancel") << false << QByteArray() << 0;
        // In the sub receiver's attenuator, the restore's second setting.
        QTest::newRow("in the restore at Finish, early") << true << QByteArray("RA$") << 0;
        // In the check of the VFO link put back, near the restore's end.
        QTest::newRow("in the restore at Finish, late") << true << QByteArray("LN1;") << 2;
    }
    void cutStays() {
        QFETCH(bool, inRestore);
        QFETCH(QByteArray, heard);
        QFETCH(int, more);
        start();
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        if (inRestore) {
            nextTo(w, 13);
            LineCut::cutAfterHeard(*f.radio, heard, more);
            click(w.NextButton);
        } else {
            f.radio->hangup();
            QTRY_VERIFY(f.radio->isHungUp());
            click(w.CancelButton);
        }
        QVERIFY(f.radio->isHungUp());
        everyDifferenceNamed(w, before);
        QVERIFY(!report().isEmpty());
        QVERIFY(
            report().contains("The serial line to the Z6 was lost while the wizard put the settings back, "
                              "and it is still down: check the cable."));
        QCOMPARE(f.sink.lines.filter("cannot be opened again").size(), 1);
    }

    // A radio that stops answering, or answers with damaged replies, in the sub receiver's
    // set-up or in the restore: no switch is pressed on such a reply, a set-up setting read
    // without a clean answer is never "restored" from a later read of the wizard's own value,
    // and the message names what is unknown or may not be back.
    void muteAndNoise_data() {
        QTest::addColumn<bool>("inRestore"); // else in the sub receiver's set-up
        QTest::addColumn<int>("kind");       // 0 no replies, 1 first byte damaged
        QTest::newRow("set-up, mute") << false << 0;
        QTest::newRow("set-up, noise") << false << 1;
        QTest::newRow("restore, mute") << true << 0;
        QTest::newRow("restore, noise") << true << 1;
    }
    void muteAndNoise() {
        QFETCH(bool, inRestore);
        QFETCH(int, kind);
        start();
        const RadioSnapshot before = snapshot();
        PtyRadio::Faults faults;
        if (kind == 0) {
            faults.dropReplyN = 0;
            faults.dropReplyCount = 100000;
        } else {
            faults.corruptReplyN = 0;
            faults.corruptReplyCount = 100000;
            faults.corruptReplyOffset = 0;
            faults.corruptMask = 0x55;
        }
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 8);
        if (!inRestore) {
            const int pressed = switches().size();
            f.radio->setFaults(faults);
            click(w.NextButton);
            QCOMPARE(switches().size(), pressed);
            f.radio->setFaults({});
            // The set-up stopped at the first switch it could not read: the wizard stays, and
            // the page and a message say which and what to do.
            QCOMPARE(w.page(), 8);
            QVERIFY2(!f.dialogs.isEmpty() && f.dialogs.last().message.startsWith(
                                                 "RF Gain Calibration could not read BSET from the Z6"),
                     qPrintable(f.dialogTexts().join('|')));
            QVERIFY(w.StaticText54->text().startsWith(f.dialogs.last().message));
            // Only the settings' reads go unanswered: the set-up goes on and records them as
            // unknown.
            auto muted = std::make_shared<bool>(true);
            f.radio->withRadio([&](SimRadio& r) {
                for (const char* read : {"MD$;", "SQ$;", "FW$;", "RG$;"})
                    r.registerCommand(read,
                                      [muted](SimRadio&, const QByteArray&, SimOutput&) { return *muted; });
            });
            click(w.NextButton);
            f.radio->withRadio([&](SimRadio&) { *muted = false; });
            QCOMPARE(w.page(), 9);
            QCOMPARE(w.StaticText54->text(), RFWizardLayout::SubGeneratorText);
            nextTo(w, 10);
            click(w.CalibrateSubButton); // its set-up reads the values the wizard set
            QVERIFY(w.RFCalibrateSubText->toPlainText().endsWith("Ready\n"));
            f.radio->clearReceived();
            click(w.CancelButton);
            // Nothing is "put back" from a read of the wizard's own values.
            const QByteArray sent = f.radio->receivedBytes();
            for (const char* wizards : {"MD$3;", "SQ$000;", "FW$0010;", "RG$250;"})
                QVERIFY2(!sent.contains(wizards), wizards);
            for (const char* name :
                 {"sub receiver mode (set to CW)", "sub receiver squelch (set to open)",
                  "sub receiver filter width (set to 100 Hz)", "sub receiver RF gain (set to maximum)"})
                QVERIFY2(report().contains(name), qPrintable(report()));
            QVERIFY(report().contains("their earlier values are unknown"));
        } else {
            click(w.NextButton);
            nextTo(w, 10);
            click(w.CalibrateSubButton);
            const int pressed = switches().size();
            f.radio->setFaults(faults);
            click(w.CancelButton);
            QCOMPARE(switches().size(), pressed);
            QVERIFY(report().contains("may still hold these settings as the wizard set them"));
        }
        everyDifferenceNamed(w, before);
        QVERIFY(!report().isEmpty());
    }

    // Status reads whose newest answer is damaged after a good older one, in the sub
    // receiver's set-up or in the restore: the older answer decides nothing, so no switch is
    // pressed on them. After such a set-up the run's own set-up and the restore put
    // everything back; in the restore the message names the switches not confirmed.
    void damagedNewestAnswer_data() {
        QTest::addColumn<bool>("inRestore");
        QTest::newRow("set-up") << false;
        QTest::newRow("restore") << true;
    }
    void damagedNewestAnswer() {
        QFETCH(bool, inRestore);
        auto damaged = std::make_shared<bool>(false);
        start();
        f.radio->withRadio([&](SimRadio& r) { damagedNewestStatus(r, damaged); });
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 8);
        const int pressed = switches().size();
        if (!inRestore) {
            f.radio->withRadio([&](SimRadio&) { *damaged = true; });
            click(w.NextButton);
            QCOMPARE(w.page(), 8); // stopped at the first switch, told
            QVERIFY(f.dialogTexts().join('|').contains("could not read BSET"));
            QCOMPARE(switches().size(), pressed);
            f.radio->withRadio([&](SimRadio&) { *damaged = false; });
            nextTo(w, 10);
            click(w.CalibrateSubButton);
            QVERIFY(w.RFCalibrateSubText->toPlainText().endsWith("Ready\n"));
            click(w.CancelButton);
            QVERIFY(w.closing());
            QVERIFY2(snapshot() == before, qPrintable(before.describe() + "\n" + snapshot().describe()));
            QVERIFY2(report().isEmpty(), qPrintable(report()));
        } else {
            click(w.NextButton);
            nextTo(w, 10);
            click(w.CalibrateSubButton);
            const int set = switches().size();
            QVERIFY(set > pressed);
            f.radio->withRadio([&](SimRadio&) { *damaged = true; });
            click(w.CancelButton);
            QCOMPARE(switches().size(), set);
            QVERIFY(report().contains("may still hold these settings as the wizard set them"));
            everyDifferenceNamed(w, before);
            QVERIFY(!report().isEmpty());
        }
    }

    // A restore item cut with the line back before the restore ends (at once, or during
    // the tries that wait for it): the restore runs again over the line opened again and the
    // radio holds every setting it had; no message.
    void cutInRestoreThenBack_data() {
        // The place in the restore: the line is cut once the radio has heard `heard` and
        // `more` bytes after it.
        QTest::addColumn<QByteArray>("heard");
        QTest::addColumn<int>("more");
        QTest::addColumn<int>("backAfterMs");
        // In the sub receiver's attenuator, the restore's second setting.
        QTest::newRow("early, back at once") << QByteArray("RA$") << 0 << 0;
        // After the sub receiver's squelch is put back, before it is checked.
        QTest::newRow("in the middle, back at once") << QByteArray("SQ$") << 4 << 0;
        // In the status read that checks the switches after the last of them ("SWT25;").
        QTest::newRow("in the check of the switches, back at once") << QByteArray("SWT25;") << 2 << 0;
        // The command set put back ("Z60;") before its ";".
        QTest::newRow("in the command set's put-back, back at once") << QByteArray("Z60") << 0 << 0;
        QTest::newRow("in the middle, back a little later") << QByteArray("SQ$") << 4 << 150;
    }
    void cutInRestoreThenBack() {
        QFETCH(QByteArray, heard);
        QFETCH(int, more);
        QFETCH(int, backAfterMs);
        start();
        // A try that finds the line lost waits what a reply would have taken: long enough at
        // the tests' wait scale for a line that comes back after `backAfterMs`.
        RxCalTiming::current().replyTimeoutMs = 40000;
        const RadioSnapshot before = snapshot();
        RFWizard w;
        w.show();
        w.Event_Open();
        nextTo(w, 4);
        click(w.CalibrateMainButton);
        QVERIFY(w.RFCalibrateMainText->toPlainText().endsWith("Ready\n"));
        nextTo(w, 13);
        LineCut::cutAfterHeard(*f.radio, heard, more, backAfterMs);
        click(w.NextButton); // Finish
        QVERIFY(w.closing());
        QVERIFY(!f.radio->isHungUp());
        QVERIFY2(cut->reopened(f), qPrintable(f.sink.lines.join('|')));
        const RadioSnapshot after = snapshot();
        QVERIFY2(after == before, qPrintable(before.describe() + "\n" + after.describe()));
        QVERIFY2(f.dialogs.isEmpty(), qPrintable(f.dialogTexts().join('|')));
    }
};

QTEST_MAIN(TstRFWizardRecovery)
#include "tst_rfwizardrecovery.moc"
