// The crystal filter editor against the simulated radio: its controls and their positions,
// the opening on both paths, receiver switching, change tracking, the entry fields through
// real key and mouse events, Ok, Apply and Cancel with the radio's EEPROM compared after
// each, the failed reads and writes, Cancel, Escape and the close box during a write, and the
// launch from the Configuration tab.

#include "FilterFixture.h"

#include "SimConfigFaults.h"
#include "common/Await.h"
#include "filters/FilterConfig.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

using namespace FilterFixture;

// Each test opens the editor on a simulated radio, works its controls, and compares the window,
// the commands sent and the radio's EEPROM with the fixture. A click on Ok or Apply runs the whole
// write before it returns, with events still handled meanwhile. Whatever must happen during a
// write is therefore planted beforehand with whenReady, which stores its findings in local flags
// that are checked after the click. Message boxes are not shown but recorded in the fixture's list
// of dialogs.
class TestFilterConfig : public QObject {
    Q_OBJECT
    RadioFixture f;

    // The main texts of the recorded boxes, in the order they were asked for. The explanation
    // below a text is not included; tests that need it read the dialog request itself.
    QStringList messages() const {
        QStringList out;
        for (const DialogRequest& r : f.dialogs)
            out << r.message;
        return out;
    }

    // An editor opened on the fixture radio, shown as the launcher shows it.
    std::unique_ptr<FilterConfig> open(qint64 revision, bool subReceiver = true) {
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // window. A failed start comes back as null instead, and the callers check for it first.
        if (!start(f, revision, subReceiver))
            return nullptr;
        auto w = std::make_unique<FilterConfig>();
        // The opening reads the radio and fills the fields before the window is shown. A failed
        // read does not make this function return null; it shows in m_fInitialized.
        w->Event_Open();
        w->show();
        return w;
    }

    // Enters text as a user would. Selecting everything first makes the keys replace the old
    // value, and the move to another widget makes the field tidy and limit what was typed. Next
    // must therefore be a different widget that can take the focus.
    static void typeInto(QLineEdit* field, const QString& text, QWidget* next) {
        field->setFocus();
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClicks(field, text);
        next->setFocus(); // the field loses the focus
        QApplication::processEvents();
    }

private slots:
    // The pause is a static member, so setting it once here serves every editor window this suite
    // opens.
    void initTestCase() { FilterConfig::ArrowPauseMs = 0; }
    void cleanup() {
        f.stop();
        RadioState::ClearFilterCache();
    }

    // Checks the window as built, before any radio is read. The numbered positions are fixed: the
    // enable rows start at 38 and take six places each, a label and then five boxes, so the data
    // row is label 56 and boxes 57 to 61.
    void newWindowLayoutAndPositions() {
        FilterConfig w;
        QCOMPARE(w.controlCount(), 106);
        QCOMPARE(w.control(0), static_cast<QWidget*>(w.GroupBox1));
        QCOMPARE(w.control(57), static_cast<QWidget*>(w.FLdataEnable[0]));
        QCOMPARE(w.control(73), static_cast<QWidget*>(w.FLfmEnable[4]));
        QCOMPARE(w.control(80), static_cast<QWidget*>(w.FLtxCW[4]));
        QCOMPARE(w.control(94), static_cast<QWidget*>(w.FLtxFM));
        QCOMPARE(w.control(105), static_cast<QWidget*>(w.Apply));
        for (int p : {38, 44, 50, 56, 62, 68})
            QVERIFY(qobject_cast<QLabel*>(w.control(p)));
        QCOMPARE(w.windowTitle(), QStringLiteral("Zelmora Z6 Crystal Filter Configuration"));
        QCOMPARE(w.size(), QSize(559, 586));
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(w.FLBandwidth[k]->text(), QStringLiteral("0.00"));
            QCOMPARE(w.FLGain[k]->text(), QStringLiteral("0"));
            QVERIFY(!w.FLtxCW[k]->isChecked());
        }
        QVERIFY(!w.Apply->isEnabled());
        QVERIFY(!w.Main->isEnabled() && !w.SubRX->isEnabled());
        QCOMPARE(w.FLBandwidth[2]->toolTip(), QStringLiteral("Bandwidth in kHz. Enter 0 for no filter"));
        QCOMPARE(w.Ok->height(), 25);
        // Window coordinates, also inside the containers.
        QCOMPARE(w.FLtxSSB[3]->mapTo(&w, QPoint(0, 0)), QPoint(398, 416));
        QCOMPARE(w.FLamEnable[1]->mapTo(&w, QPoint(0, 0)), QPoint(212, 311));
        QCOMPARE(w.SubRX->mapTo(&w, QPoint(0, 0)), QPoint(82, 548));
        // A QDialog lets Return press an auto-default button. With the property off on all three
        // buttons, Return in an entry field cannot start a write or close the window.
        QVERIFY(!w.Ok->autoDefault() && !w.Apply->autoDefault() && !w.PushButton1->autoDefault());
    }

    // On the block path the opening loads both receivers at once. The later clicks on SubRX and
    // Main fill the window from the cache, which the list of four ER commands at the end proves.
    void blockPathOpensWithOneReadAndSwitchesFromTheCache() {
        auto w = open(383);
        QVERIFY(w);
        QVERIFY(w->m_fInitialized);
        QCOMPARE(w->FLBandwidth[0]->text(), QStringLiteral("13.00"));
        QCOMPARE(w->FLOffset[2]->text(), QStringLiteral("-0.25"));
        QCOMPARE(w->FLGain[4]->text(), QStringLiteral("4"));
        // The CW map is 0x1C, bits 2, 3 and 4, so the third box is checked and the first is not.
        QVERIFY(w->FLcwEnable[2]->isChecked() && !w->FLcwEnable[0]->isChecked());
        QVERIFY(w->FLtxCW[2]->isChecked() && w->FLtxSSB[2]->isChecked() && w->FLtxAM[1]->isChecked());
        QVERIFY(w->FLtxFM->isChecked());
        QVERIFY(!w->Apply->isEnabled());
        QVERIFY(w->ReceiverCanvas->isEnabled());
        QVERIFY(w->Main->isChecked());

        QTest::mouseClick(w->SubRX, Qt::LeftButton);
        QVERIFY(!w->IsMainReceiver());
        // Slot 3 of the sub receiver is empty and shows 0.00. The offset byte 0xF6 is -10 steps of
        // 10 Hz, shown as -0.10 kHz.
        QCOMPARE(w->FLBandwidth[2]->text(), QStringLiteral("0.00"));
        QCOMPARE(w->FLOffset[1]->text(), QStringLiteral("-0.10"));
        QVERIFY(!w->FLtxCW[0]->isVisible() && !w->TxLabels[3]->isVisible() && !w->FLtxFM->isVisible());
        QTest::mouseClick(w->Main, Qt::LeftButton);
        QVERIFY(w->FLtxCW[0]->isVisible() && w->TxLabels[0]->isVisible());
        const QStringList sent = commandsOf(*f.radio);
        QCOMPARE(sent.filter(QStringLiteral("ER")),
                 QStringList({"ER03002AD3;", "ER002D01D2;", "ER002601D9;", "ER005C01A3;"}));
        // Limited to page 3 on purpose of the check: the option flag on page 0 is still read with
        // LDPR on this path, so a search for any LDPR would find it.
        QVERIFY(sent.filter(QStringLiteral("LDPR003")).isEmpty());
    }

    // The boundary lies between 382 and 383. A revision of 0 takes the per-byte path and 9999
    // takes the block path.
    void pathByRevision_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("unread 0") << qint64(0) << false;
        QTest::newRow("3.82") << qint64(382) << false;
        QTest::newRow("3.83") << qint64(383) << true;
        QTest::newRow("unreadable 99.99") << qint64(9999) << true;
    }
    void pathByRevision() {
        QFETCH(qint64, revision);
        QFETCH(bool, blocks);
        // In the rows for 0 and 9999 the radio itself starts as 4.60. The row's revision is then
        // put in place with setMain, and the cache is emptied so that the second window has to
        // read again.
        auto w = open(revision == 0 || revision == 9999 ? 460 : revision);
        QVERIFY(w);
        RadioFixture::setMain(revision);
        RadioState::ClearFilterCache();
        f.radio->clearReceived();
        FilterConfig again;
        again.Event_Open();
        QVERIFY(again.m_fInitialized);
        const QStringList sent = commandsOf(*f.radio);
        QCOMPARE(sent.contains(QStringLiteral("ER03002AD3;")), blocks);
        QCOMPARE(sent.contains(QStringLiteral("LDPR003.000;")), !blocks);
    }

    // Without block reads only the receiver on display is loaded, so each switch goes to the
    // radio. The 21 bytes are 5 filters x 3 values + 6 maps.
    void perBytePathReadsOnEverySwitch() {
        auto w = open(382);
        QVERIFY(w);
        QVERIFY(w->m_fInitialized);
        QCOMPARE(w->FLBandwidth[1]->text(), QStringLiteral("6.00"));
        QVERIFY(commandsOf(*f.radio).filter(QStringLiteral("ER")).isEmpty());
        f.radio->clearReceived();
        QTest::mouseClick(w->SubRX, Qt::LeftButton);
        QCOMPARE(w->FLGain[1]->text(), QStringLiteral("6"));
        const QStringList reads = commandsOf(*f.radio).filter(QStringLiteral("LDPR"));
        QCOMPARE(reads.size(), 42); // 21 bytes, each read twice; no transmit bytes for the sub receiver
    }

    // The option byte is 0x05 instead of 0x0D here. Undoing an edit normally enables the receiver
    // choice again; without the option it must stay disabled through the edit and its undoing.
    void withoutTheOptionOnlyTheMainReceiver() {
        auto w = open(460, false);
        QVERIFY(w);
        QVERIFY(w->m_fInitialized);
        QVERIFY(!w->ReceiverCanvas->isEnabled());
        w->FLlsbEnable[0]->click();
        QVERIFY(w->Apply->isEnabled());
        QVERIFY(!w->ReceiverCanvas->isEnabled());
        w->FLlsbEnable[0]->click();
        QVERIFY(!w->ReceiverCanvas->isEnabled());
    }

    // Pending means that the controls differ from the cache, not that something was clicked.
    // Setting a control back to its cached value therefore clears Apply and allows switching
    // receivers again.
    void changeTracking() {
        auto w = open(460);
        QVERIFY(w);
        w->FLusbEnable[4]->click();
        QVERIFY(w->Apply->isEnabled());
        QVERIFY(!w->ReceiverCanvas->isEnabled()); // no switch with pending edits
        w->FLusbEnable[4]->click();
        QVERIFY(!w->Apply->isEnabled());
        QVERIFY(w->ReceiverCanvas->isEnabled());
        w->FLtxFM->click(); // tracks nothing
        QVERIFY(!w->Apply->isEnabled());
        w->FLtxAM[0]->click();
        QVERIFY(w->Apply->isEnabled());
        w->FLtxAM[1]->click();
        QVERIFY(!w->Apply->isEnabled());
        // Hidden transmit rows of the sub receiver are not compared.
        QTest::mouseClick(w->SubRX, Qt::LeftButton);
        // The row is hidden, so the button is set from code. That emits no clicked signal, and the
        // comparison is called by hand.
        w->FLtxCW[4]->setChecked(true);
        w->OnControlChange();
        QVERIFY(!w->Apply->isEnabled());
    }

    // An arrow step moves the bandwidth by 0.05 kHz, the offset by 0.01 and the gain by 1, and
    // typed text is limited when the field loses the focus.
    void arrowsAndFocusLoss() {
        auto w = open(460);
        QVERIFY(w);
        w->FLBandwidth[3]->setFocus();
        QApplication::processEvents();
        QTest::mouseClick(w->BandWidthArrows[3]->upButton, Qt::LeftButton);
        QCOMPARE(w->FLBandwidth[3]->text(), QStringLiteral("1.85"));
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(w->FLBandwidth[3])); // arrows take no focus
        QVERIFY(w->Apply->isEnabled());
        QTest::mouseClick(w->BandWidthArrows[3]->downButton, Qt::LeftButton);
        QVERIFY(!w->Apply->isEnabled());
        // The step below 13.00 is 12.70: the stored byte goes from 255, which means 13.00, to 254,
        // and 254 x 50 Hz is 12700.
        w->SetBandwidthPos(0, 13000);
        w->BandWidthArrows_Down(0);
        QCOMPARE(w->FLBandwidth[0]->text(), QStringLiteral("12.70"));
        w->OffsetArrows_Up(0);
        QCOMPARE(w->FLOffset[0]->text(), QStringLiteral("+0.01"));
        w->GainArrows_Up(4);
        QCOMPARE(w->FLGain[4]->text(), QStringLiteral("5"));

        // A value above the range falls to its upper limit: 0.3 becomes +0.25, and below a gain of
        // 9 becomes 8. The bandwidth 1.234 is cut to two decimals and not moved to a 50 Hz step;
        // that happens on writing.
        typeInto(w->FLOffset[3], QStringLiteral("0.3"), w->FLGain[0]);
        QCOMPARE(w->FLOffset[3]->text(), QStringLiteral("+0.25"));
        typeInto(w->FLBandwidth[4], QStringLiteral("1.234"), w->FLGain[0]);
        QCOMPARE(w->FLBandwidth[4]->text(), QStringLiteral("1.23"));
        typeInto(w->FLGain[2], QStringLiteral("9"), w->FLGain[0]);
        QCOMPARE(w->FLGain[2]->text(), QStringLiteral("8"));
    }

    void okWritesTheBlockAndCloses() {
        auto w = open(460);
        QVERIFY(w);
        // 2010 / 50 is 40.2, stored as 40, so the radio ends up with 2000 Hz.
        typeInto(w->FLBandwidth[3], QStringLiteral("2.01"), w->FLGain[0]); // 2010 Hz: code 40
        w->FLdataEnable[4]->click();
        w->FLtxSSB[1]->click();
        // The zero timer fires in the processEvents call below. SSB is then back at its cached
        // value, so this edit leaves no trace in the EEPROM.
        QTimer::singleShot(0, w.get(), [&] { w->FLtxSSB[2]->click(); }); // back to the cached value
        QApplication::processEvents();
        f.radio->clearReceived();
        w->Ok->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QByteArray expected = fixtureBlock();
        expected[3] = 40;
        // The data map 0x0C gains bit 4 for the fifth filter: 0x0C + 0x10 = 0x1C, in byte 20 + 3.
        expected[23] = 0x1C;
        QCOMPARE(page3(*f.radio), expected);
        QCOMPARE(int(eeprom(*f.radio, 0, 0x2D)), int(TxSsb));
        QCOMPARE(restarts(*f.radio), 1);
        QVERIFY(messages().isEmpty());
    }

    // The same Ok at revision 3.82 has to go out as single bytes: 2750 / 50 = 55 in byte 3 of page
    // 3 and 3 in the CW byte, with no EW command at all.
    void perBytePathOkWritesBytes() {
        auto w = open(382);
        QVERIFY(w);
        w->FLtxCW[3]->click();
        w->SetBandwidthPos(3, 2750);
        w->OnControlChange();
        w->FLtxCW[3]->setChecked(true);
        f.radio->clearReceived();
        w->Ok->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(int(eeprom(*f.radio, 3, 3)), 55);
        QCOMPARE(int(eeprom(*f.radio, 0, 0x26)), 3);
        QVERIFY(commandsOf(*f.radio).filter(QStringLiteral("EW")).isEmpty());
    }

    // Apply writes like Ok but leaves the window open, and its button is live again although
    // nothing is pending. A second click must then send no write.
    void applyKeepsTheWindowOpen() {
        auto w = open(460);
        QVERIFY(w);
        w->FLGain[0]->setText(QStringLiteral("3"));
        w->OnControlChange();
        QVERIFY(w->Apply->isEnabled());
        w->Apply->click();
        QVERIFY(w->isVisible());
        QCOMPARE(int(eeprom(*f.radio, 3, 32)), 3);
        QCOMPARE(w->FLGain[0]->text(), QStringLiteral("3"));
        QVERIFY(w->Apply->isEnabled()); // enabled again after a successful apply
        // The opening's read and the write's read-back; the window is refilled from the cache.
        QCOMPARE(commandsOf(*f.radio).filter(QStringLiteral("ER03")).size(), 2);
        f.radio->clearReceived();
        w->Apply->click(); // nothing pending: nothing sent
        QVERIFY(commandsOf(*f.radio).filter(QStringLiteral("EW")).isEmpty());
        // This is the Cancel button. It discards pending edits, but does not take back values that
        // an earlier Apply has written.
        w->PushButton1->click();
        QVERIFY(!w->isVisible());
        QCOMPARE(int(eeprom(*f.radio, 3, 32)), 3); // Cancel keeps what Apply wrote
    }

    // The write greys the window for the radio's restart (some six seconds): meanwhile the
    // window says what it waits for, with a busy cursor, and both go when it is done.
    void writeSaysWhatItWaitsFor_data() {
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("Apply") << false;
        QTest::newRow("OK") << true;
    }
    void writeSaysWhatItWaitsFor() {
        QFETCH(bool, viaOk);
        auto w = open(460);
        QVERIFY(w);
        w->FLGain[0]->setText(QStringLiteral("3"));
        w->OnControlChange();
        QStringList seen;
        // Filled in while the write runs and checked after the click has returned, when the busy
        // text is already gone.
        bool busyCursor = false, restarting = false;
        whenReady(
            w.get(),
            [&] {
                // The condition does two jobs: on each poll it collects a text not seen before,
                // and it turns true once the reset command has reached the radio. The first entry
                // is then the text shown while writing.
                if (w->BusyText->isVisible() && !seen.contains(w->BusyText->text()))
                    seen << w->BusyText->text();
                // The restart: the radio was told to reset.
                return f.radio->receivedBytes().contains("LDD20000;");
            },
            [&] {
                restarting = w->BusyText->isVisible() &&
                             w->BusyText->text() ==
                                 QLatin1String("Restarting the Z6 so the new filters take effect...");
                busyCursor = w->cursor().shape() == Qt::WaitCursor;
            });
        (viaOk ? w->Ok : w->Apply)->click();
        // Asking with value(0) gives an empty string when nothing was seen, so the comparison
        // fails in an orderly way instead of indexing an empty list.
        QCOMPARE(seen.value(0), QStringLiteral("Writing the new filters to the Z6..."));
        QVERIFY(restarting);
        QVERIFY(busyCursor);
        QCOMPARE(int(eeprom(*f.radio, 3, 32)), 3);
        QVERIFY(!w->BusyText->isVisible());
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(w->isVisible(), !viaOk);
    }

    // The configuration is checked before anything is sent. Filter 3 is the only 2.70 kHz filter
    // of the main receiver, so emptying it leaves Tx CW and Tx SSB without a suitable one. Two
    // boxes follow, the reason and the general failure, and the window stays open for a
    // correction.
    void refusedConfigurationSendsNothing() {
        auto w = open(460);
        QVERIFY(w);
        w->SetBandwidthPos(2, 0); // an empty slot that CW uses, and no 2.70 kHz filter for CW
        w->OnControlChange();
        f.radio->clearReceived();
        w->Ok->click();
        QVERIFY(w->isVisible());
        QCOMPARE(messages(), QStringList({"Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB",
                                          "There was a problem updating filters"}));
        QVERIFY(w->Ok->isEnabled());
        QVERIFY(f.radio->receivedBytes().isEmpty());
        QCOMPARE(page3(*f.radio), fixtureBlock());
    }

    // The AM byte is the last to be written, so the filter block, SSB and CW have already gone out
    // when it is refused. They have to be put back, and the cache keeps its earlier values, which
    // is why the edits still count as pending.
    void unacknowledgedWriteKeepsTheEditsPending_data() {
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("Ok") << true;
        QTest::newRow("Apply") << false;
    }
    void unacknowledgedWriteKeepsTheEditsPending() {
        QFETCH(bool, viaOk);
        auto w = open(460);
        QVERIFY(w);
        f.radio->withRadio([](SimRadio& r) { refuseEepromBlock(r, 0, 0x5C, 3, "EW?;"); });
        w->FLtxAM[0]->click();
        w->FLfmEnable[1]->click();
        (viaOk ? w->Ok : w->Apply)->click();
        QVERIFY(w->isVisible());
        QCOMPARE(messages(), QStringList{QStringLiteral("There was a problem updating filters")});
        QVERIFY(w->Apply->isEnabled()); // still pending
        QVERIFY(w->IsChangedControl());
        QCOMPARE(page3(*f.radio), fixtureBlock()); // put back
        QCOMPARE(int(eeprom(*f.radio, 0, 0x5C)), int(TxAm));
        QVERIFY(f.sink.lines.join(QLatin1Char('\n')).contains(QLatin1String("transmit filter byte 5c")));
    }

    // One row for each kind of read the opening makes, on both paths. After a failed read the
    // window has no base to compare with, so edits must not enable Apply, and Ok must close
    // without writing fields that never came from the radio.
    void failedReadsLeaveNothingToApply_data() {
        QTest::addColumn<qint64>("revision");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("offset");
        QTest::newRow("block read") << qint64(460) << 3 << 0;
        QTest::newRow("SSB byte read") << qint64(460) << 0 << 0x2D;
        QTest::newRow("CW byte read") << qint64(460) << 0 << 0x26;
        QTest::newRow("AM byte read") << qint64(460) << 0 << 0x5C;
        QTest::newRow("per-byte transmit read") << qint64(382) << 0 << 0x2D;
        QTest::newRow("per-byte filter read") << qint64(382) << 3 << 13;
        QTest::newRow("option flag") << qint64(460) << 0 << 15;
    }
    void failedReadsLeaveNothingToApply() {
        QFETCH(qint64, revision);
        QFETCH(int, page);
        QFETCH(int, offset);
        QVERIFY(start(f, revision));
        f.radio->withRadio([&](SimRadio& r) {
            // The option flag is read with LDPR at any of these revisions, so its row needs the
            // per-byte fault even at 4.60. The other rows at 4.60 refuse an ER block.
            if (revision >= 383 && !(page == 0 && offset == 15))
                refuseEepromRead(r, page, offset);
            else
                unreadableByte(r, page, offset);
        });
        FilterConfig w;
        w.Event_Open();
        w.show();
        QCOMPARE(messages(), QStringList{QStringLiteral("Unable to read Z6 crystal filter configuration")});
        QVERIFY(!w.m_fInitialized);
        // The field text differs with the point of failure: 0 when the option flag could not be
        // read, 0.00 when a later read failed.
        QCOMPARE(w.FLBandwidth[0]->text(),
                 page == 0 && offset == 15 ? QStringLiteral("0") : QStringLiteral("0.00"));
        w.FLcwEnable[0]->click();
        w.SetBandwidthPos(0, 2700);
        w.OnControlChange();
        QVERIFY(!w.Apply->isEnabled());
        f.radio->clearReceived();
        w.Ok->click();
        QVERIFY(!w.isVisible());
        QVERIFY(commandsOf(*f.radio).filter(QStringLiteral("EW")).isEmpty());
        QVERIFY(commandsOf(*f.radio).filter(QStringLiteral("LDPW")).isEmpty());
        QCOMPARE(page3(*f.radio), fixtureBlock());
    }

    // There are five buttons, for values 0 to 4, so a stored 7 matches none. With no button
    // checked the query returns 0, the same as for the first button, and the row counts as changed
    // without any edit.
    void transmitByteWithoutAButtonShowsNoSelection() {
        QVERIFY(start(f, 460));
        f.radio->withRadio([](SimRadio& r) { r.eeprom[0][0x26] = 7; });
        FilterConfig w;
        w.Event_Open();
        for (QRadioButton* b : w.FLtxCW)
            QVERIFY(!b->isChecked());
        QCOMPARE(w.GetCheckedRadioButton(FilterConfig::TxCwFirst), 0);
        QVERIFY(w.IsChangedTxCW()); // 0 shown against 7 held
    }

    // Cancel, Escape and the close box during an Apply's write are one close request: the
    // write goes on to its end (the radio is never left half-written), then the window closes,
    // and the radio holds what the write's outcome says.
    void closeDuringAWriteWaitsForIt_data() {
        // Seven rows: each way of closing with a write that succeeds and one that is refused, and
        // all three in a row, which must still lead to a single close and a single message.
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("refused");
        const QStringList each{QStringLiteral("Cancel"), QStringLiteral("Escape"),
                               QStringLiteral("close box")};
        for (const QString& r : each) {
            QTest::addRow("%s, written", qPrintable(r)) << QStringList{r} << false;
            QTest::addRow("%s, refused", qPrintable(r)) << QStringList{r} << true;
        }
        QTest::newRow("all three, written") << QStringList{"close box", "Escape", "Cancel"} << false;
    }
    void closeDuringAWriteWaitsForIt() {
        QFETCH(QStringList, requests);
        QFETCH(bool, refused);
        auto w = open(460);
        QVERIFY(w);
        if (refused)
            f.radio->withRadio([](SimRadio& r) { refuseEepromBlock(r, 3, 0, -1, "EW?;"); });
        w->FLGain[1]->setText(QStringLiteral("2"));
        w->OnControlChange();
        bool stillOpen = false, controlsOff = false, cancelLive = false;
        // Taken after the opening's traffic, so a higher total can only come from the write.
        // Together with busy() it places the close requests in the middle of the write.
        const qint64 before = f.radio->receivedTotal();
        // Under way: the radio has had the write's first bytes.
        whenReady(
            w.get(), [&] { return w->busy() && f.radio->receivedTotal() > before; },
            [&] {
                // During a write the editing controls are off but Cancel stays live, so that the
                // request can be made at all.
                controlsOff = !w->Ok->isEnabled() && !w->FLGain[0]->isEnabled() && w->busy();
                cancelLive = w->PushButton1->isEnabled();
                for (const QString& r : requests) {
                    if (r == QLatin1String("Cancel"))
                        QTest::mouseClick(w->PushButton1, Qt::LeftButton);
                    else if (r == QLatin1String("Escape"))
                        QTest::keyClick(w.get(), Qt::Key_Escape);
                    else
                        w->close();
                }
                // Read straight after the requests: they have been accepted, yet the window must
                // still be there.
                stillOpen = w->isVisible();
            });
        f.radio->withRadio([](SimRadio&) {});
        PtyRadio::Faults slow;
        // Delays each reply by 30 ms so that the write lasts long enough for the requests to
        // arrive during it. It is set after the opening, which therefore runs at full speed.
        slow.everyReplyDelayMs = 30;
        f.radio->setFaults(slow);
        w->Apply->click();
        QVERIFY(controlsOff);
        QVERIFY(cancelLive);
        QVERIFY(stillOpen);
        QTRY_VERIFY(!w->isVisible()); // the write ended, then the window closed
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QVERIFY(!w->busy());
        // Byte 33 is 32 + 1, the gain of the second main filter. It holds 2 after a completed
        // write and its earlier 1 after a refused one.
        QByteArray held = fixtureBlock();
        if (!refused)
            held[33] = 2;
        QCOMPARE(page3(*f.radio), held); // all of the write, or none of it
        const QString log = f.sink.lines.join(QLatin1Char('\n'));
        QCOMPARE(log.contains(QLatin1String("Crystal filter configuration written to the Z6.")), !refused);
        QCOMPARE(log.contains(QLatin1String("Crystal filters not updated")), refused);
        // Closing is not discarding: the owner is told what the write that went on did.
        const QString tooLate = QStringLiteral("Cancel came while the new crystal filters were being "
                                               "written, and a write under way is not stopped part way.");
        // One box, however many requests were made. On failure the text is the general one, and
        // the explanation gives the cause and ends with the note on the late Cancel. On success
        // that note is itself the message, and it is logged too.
        QCOMPARE(f.dialogs.size(), 1);
        const DialogRequest& told = f.dialogs.first();
        if (refused) {
            QCOMPARE(told.message, QStringLiteral("There was a problem updating filters"));
            QVERIFY2(told.explanation.startsWith(QLatin1String("Crystal filters not updated: ")) &&
                         told.explanation.contains(QLatin1String("so it holds what it held")) &&
                         told.explanation.endsWith(tooLate),
                     qPrintable(told.explanation));
        } else {
            const QString written = tooLate + QStringLiteral(" The Z6 now holds the new crystal filters.");
            QCOMPARE(told.message, written);
            QVERIFY(f.sink.lines.contains(written));
        }
    }

    // Cancel during Ok: the same words once the write has ended; the window then closes as
    // Ok closes it.
    void cancelDuringOkSaysWhatWasWritten() {
        // Differs from the Apply case in the result: Ok had already asked to close, so the dialog
        // ends as Accepted although Cancel was clicked during the write.
        auto w = open(460);
        QVERIFY(w);
        w->FLGain[1]->setText(QStringLiteral("2"));
        w->OnControlChange();
        const qint64 before = f.radio->receivedTotal();
        whenReady(
            w.get(), [&] { return w->busy() && f.radio->receivedTotal() > before; },
            [&] { QTest::mouseClick(w->PushButton1, Qt::LeftButton); });
        w->Ok->click();
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(int(eeprom(*f.radio, 3, 33)), 2);
        QCOMPARE(messages(),
                 QStringList{QStringLiteral("Cancel came while the new crystal filters were being "
                                            "written, and a write under way is not stopped part "
                                            "way. The Z6 now holds the new crystal filters.")});
    }

    // A write the radio took but whose restart it never answered is not told as "not
    // updated": the box says the values were written and read back, and not confirmed.
    void silentAfterTheRestartIsToldAsWritten_data() {
        // The radio takes every byte and the read-back agrees, then it falls silent at the reset.
        // This counts as a failure, so even Ok leaves the window open, but the explanation must
        // not say that the old values are still held.
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("Ok") << true;
        QTest::newRow("Apply") << false;
    }
    void silentAfterTheRestartIsToldAsWritten() {
        QFETCH(bool, viaOk);
        auto w = open(460);
        QVERIFY(w);
        f.radio->withRadio([](SimRadio& r) { stopAnsweringAfter(r, "LDD20000"); });
        w->FLGain[1]->setText(QStringLiteral("2"));
        w->OnControlChange();
        (viaOk ? w->Ok : w->Apply)->click();
        QVERIFY(w->isVisible());
        QCOMPARE(int(eeprom(*f.radio, 3, 33)), 2);
        QCOMPARE(restarts(*f.radio), 1);
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs.first().message, QStringLiteral("There was a problem updating filters"));
        const QString said = f.dialogs.first().explanation;
        QVERIFY2(said.startsWith(QLatin1String("Crystal filters written and acknowledged")) &&
                     said.contains(QLatin1String("not confirmed after the restart")),
                 qPrintable(said));
        QVERIFY(f.sink.lines.contains(said));
        // The values were taken into the cache after the read-back, in spite of the missing answer
        // to the restart.
        QVERIFY(!w->IsChangedControl()); // the cache holds what the radio read back
    }

    // Return does nothing because no button is auto-default. Escape goes the way of Cancel and
    // ends with Rejected.
    void escapeCancels() {
        auto w = open(460);
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_Return); // presses no button
        QVERIFY(w->isVisible());
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
    }

    // Goes through the main window's own button handler, which must take the radio operation, open
    // the editor with values already read, and release both the guard and the tab panel
    // afterwards.
    void launchFromTheConfigurationTab() {
        QVERIFY(start(f, 460));
        Window1Fixture wf;
        RadioFixture::setMain(460);
        SerialPortService::instance().SetPort(f.radio->slavePath());
        QVERIFY(SerialPortService::instance().Open());
        QString shown;
        bool guarded = false;
        // Called in place of running the dialog, so the test does not block on a modal window.
        // What the editor shows is copied out here, while it exists; a failed QVERIFY leaves just
        // this function, and the comparison of shown below then fails as well.
        Window1::Testing.execDialog = [&](QDialog* d) {
            auto* editor = qobject_cast<FilterConfig*>(d);
            QVERIFY(editor);
            shown = editor->FLBandwidth[2]->text();
            guarded = RadioGuard::Busy() && !wf.w->TabPanel1->isEnabled();
        };
        f.letGo(); // the button takes the operation itself
        wf.w->EditFiltersButton_Action();
        QCOMPARE(shown, QStringLiteral("2.70"));
        QVERIFY(guarded);
        QVERIFY(wf.w->TabPanel1->isEnabled());
        QVERIFY(!RadioGuard::Busy());
    }
};

// The suite creates widgets, so it needs a full QApplication, unlike the cache tests.
QTEST_MAIN(TestFilterConfig)
#include "tst_filterconfig.moc"
