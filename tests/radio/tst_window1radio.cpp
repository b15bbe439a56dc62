// The radio link in the main window, driven through its real controls against the
// simulated radio: the Port tab's layout and handlers, the link test, the identification's
// outcomes (labels, title, launch buttons, not-a-Z6), the V8 panadapter check and the
// receive dispatcher's gating.

#include "RadioFixture.h"
#include "SimConfigFaults.h"
#include "common/ServiceAccess.h"

#include "app/MyMsgBoxWin.h"
#include "app/Revisions.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSerialPort>
#include <QTemporaryDir>

#include <unistd.h>

// Drives the one Window1 instance through its buttons, fields and menus while a SimRadio with a
// chosen setup answers on a pseudo-terminal, and compares labels, title, message box, status lines
// and sent bytes with the expected ones. Window, Globals and SerialPortService live across tests,
// so init puts the shared state back before each test and data row, and cleanup closes the port
// before it stops the radio. Tests that go through a button let the window take the radio
// operation itself; those that call CheckZ6Revisions or detectV8 directly do so inside
// underOperation. Many tests first plant stale values, so that a reset or an untouched value can
// be told apart.
class TestWindow1Radio : public QObject {
    Q_OBJECT
    Window1* w = nullptr;
    // Messages arrive by separate ways: f.sink.lines collects the status lines and f.dialogs the
    // requests made through UserDialogs, while the MyMsgBoxWin text appears in neither and is read
    // with msgBoxText().
    RadioFixture f;

    // The order MCU, DSP1, DSP2, DVR, FPF matters: tests compare the whole list, and
    // labels().first() is taken to be the MCU revision.
    QStringList labels() const {
        return {w->MCUinstalledText->text(), w->DSP1installedText->text(), w->DSP2installedText->text(),
                w->DVRinstalledText->text(), w->FPFinstalledText->text()};
    }
    // init disables these buttons before each test, so one found enabled later was enabled by the
    // test or by the window. The link test's revision rule concerns only the last one,
    // CalibrateButton.
    QList<QPushButton*> launchButtons() const {
        return {w->SaveConfigButton,     w->RestoreConfigButton, w->EditFiltersButton, w->EditBannerButton,
                w->EditCWMemoriesButton, w->SetTimeButton,       w->CalibrateRFButton, w->CalibrateButton};
    }
    // True only when every button has the given state. With a mixed set both
    // allLaunchButtons(true) and allLaunchButtons(false) return false, so one is not the negation
    // of the other.
    bool allLaunchButtons(bool enabled) const {
        for (QPushButton* b : launchButtons())
            if (b->isEnabled() != enabled)
                return false;
        return true;
    }
    // Opens the radio through the typed device path, as a user reaches a pseudo-terminal.
    template <class F> bool startRadio(F setup) {
        // The simulator has to run first, because slavePath() below is the path of the terminal it
        // provides.
        if (!f.start(setup))
            return false;
        // On tab 0 the receive dispatcher leaves incoming bytes in the port, as dispatcherGating
        // shows, so replies stay there for the synchronous queries.
        Globals::m_TabPanel = 0;
        // The path must be in the field before the box is ticked: ticking with an empty field
        // leaves the port alone.
        w->PortField->setText(f.radio->slavePath());
        // A check box signals only a real change, so this relies on cleanup having unticked it
        // after the previous test.
        w->PortCheck->setChecked(true);
        return SerialPortService::instance().IsOpen();
    }
    bool startRadio() {
        return startRadio([](SimRadio&) {});
    }
    // A body that runs under its entry point's operation in the program (the start-up's
    // identification, the firmware send's panadapter check), called with one held.
    template <class F> static auto underOperation(F body) {
        // The guard is a named local, so it holds the operation until body() has returned and its
        // result has been taken; a temporary would give it up before the body ran.
        RadioGuard operation(QStringLiteral("Test"));
        return body();
    }
    // An empty string means that no message box exists, which notAZ6 uses to show that no revision
    // message came up.
    QString msgBoxText() const {
        return MyMsgBoxWin::exists() ? MyMsgBoxWin::instance()->MyMsgBoxText->text() : QString();
    }

private slots:
    void initTestCase() {
        f.holdOperation = false; // the window's entry points take the operation
        w = Window1::instance();
        w->EnlargeButtonsForLinux(w, false); // as the start-up does
        w->show();
        // The layout tests read isVisible() and mapped positions, which mean something only once
        // the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void init() {
        Globals::mstartup = false;
        Globals::m_AdvancedMode = false;
        Globals::m_TraceMode = false;
        Globals::m_isZ6 = false;
        Globals::m_FirmwareStatus = QStringLiteral("Unknown");
        // A folder below the temporary directory that no test here creates.
        Globals::m_TxGainFolderPath = QDir::tempPath() + QStringLiteral("/z6-no-summaries/");
        for (QPushButton* b : launchButtons())
            b->setEnabled(false);
        // dispatcherGating sets this for one row; left true, it would keep the tester page from
        // taking received bytes in later tests.
        w->mEditingMacros = false;
        // Removes the port list planted by the menu tests; their lambdas replace the names from
        // which RefreshPortButton fills the menu.
        Window1::Testing.portNames = nullptr;
    }
    void cleanup() {
        if (MyMsgBoxWin::exists())
            MyMsgBoxWin::instance()->close(); // deletes itself
        // Deferred deletions otherwise wait for the event loop. Running them here makes the closed
        // box disappear now, so the next test's msgBoxText() cannot read an old message.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Unticking closes the port while the simulator's terminal still exists, and makes the
        // next startRadio's tick a real change that runs the handler.
        w->PortCheck->setChecked(false);
        f.stop();
        Globals::m_TabPanel = 0;
    }

    // ---- Layout ---------------------------------------------------------------------
    void portTabAsOpened() {
        QCOMPARE(w->TabPanel1->currentIndex(), 0);
        QVERIFY(w->PortCheck->isVisible());
        QVERIFY(w->PortField->isVisible());
        // Qt Test runs the slots in the order of their declaration. This one has to come before
        // any startRadio(), which overwrites the field with the simulator's path.
        QCOMPARE(w->PortField->text(), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(w->Layout.designRect(w->SerialPortMenu), QRect(89, 126, 142, 30));
        QCOMPARE(w->Layout.designRect(w->TestCommsButton), QRect(296, 174, 160, 25));
        // designRect gives the position kept by the layout, mapTo the real one on the content
        // area. At the opening size both must be (89, 126).
        QCOMPARE(w->SerialPortMenu->mapTo(w->Content, QPoint(0, 0)), QPoint(89, 126));
        QCOMPARE(w->StaticText18->text(), QStringLiteral("Choose Serial Port connected to Z6:"));
    }

    void firmwareTabAsCreated() {
        for (const QString& t : labels())
            QCOMPARE(t, QStringLiteral("??.??"));
        QVERIFY(!w->SendZ6Button->isEnabled());
        QVERIFY(!w->SendZ6AllButton->isEnabled());
        // isHidden() is asked instead of isVisible(), because a control on a tab that is not in
        // front is not visible even when nobody has hidden it.
        QVERIFY(w->DataTableCheck->isHidden());
        QVERIFY(w->DataTableCheck->isChecked());
        QCOMPARE(w->MCUavailableText->text(), QStringLiteral("missing"));
        QCOMPARE(w->GetRevButton->toolTip(), QStringLiteral("Check Revisions now"));
        QCOMPARE(w->Layout.designRect(w->MCUinstalledText), QRect(91, 247, 66, 20));
        QCOMPARE(w->Layout.designRect(w->SendZ6AllButton).topLeft(), QPoint(349, 308));
    }

    // Width and height grow together, by 200 and 100, so the expected points also tell which
    // direction a control follows: SendZ6Button goes from x 349 to 549 but keeps y 268.
    void growingMovesOnlyLockedControls() {
        const QSize before = w->size();
        w->resize(before + QSize(200, 100));
        // Window systems may apply a resize later, so the width is polled until the content area
        // has gained the same 200 pixels.
        QTRY_COMPARE(w->Content->width(), w->Layout.created().width() + 200);
        const QPoint origin(0, 0);
        // The layout follows the new size once its resize has been handled.
        QTRY_COMPARE(w->SendZ6Button->mapTo(w->Content, origin), QPoint(349 + 200, 268));
        QCOMPARE(w->TestCommsButton->mapTo(w->Content, origin), QPoint(296, 174));
        QCOMPARE(w->MCUinstalledText->mapTo(w->Content, origin), QPoint(91, 247));
        // This field is stretched and not moved: its width goes from 522 to 722.
        QCOMPARE(w->FolderPath->width(), 522 + 200);
        QCOMPARE(w->DataTableCheck->mapTo(w->Content, origin), QPoint(366, 242));
        // The window is shared, so the opening size is restored, and waited for, before the next
        // test.
        w->resize(before);
        QTRY_COMPARE(w->Content->width(), w->Layout.created().width());
    }

    // SendZ6Button depends on three things: the mode chooses its text, m_isZ6 must be true in
    // advanced mode, and there a part must also be ticked. SetAdvancedControls is called again
    // after each change so that the button reflects the current values.
    void advancedControls() {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_isZ6 = true;
        w->SetAdvancedControls(false);
        QVERIFY(w->MCUcheck->isHidden());
        QVERIFY(w->LoadDSP2Text->isHidden());
        QCOMPARE(w->SendZ6Button->text(), QStringLiteral("Send All Firmware To Z6"));
        QVERIFY(w->SendZ6Button->isEnabled());
        w->SetAdvancedControls(true);
        QVERIFY(!w->MCUcheck->isHidden());
        QCOMPARE(w->SendZ6Button->text(), QStringLiteral("Send Checked Items To Z6"));
        QVERIFY(!w->SendZ6Button->isEnabled()); // no part ticked
        w->FPFcheck->setChecked(true);
        w->SetAdvancedControls(true);
        QVERIFY(w->SendZ6Button->isEnabled());
        // FPFcheck is still ticked here, so the missing identification alone must be enough to
        // disable the button.
        Globals::m_isZ6 = false;
        w->SetAdvancedControls(true);
        QVERIFY(!w->SendZ6Button->isEnabled());
        // Puts the shared window back to no ticked part and the simple controls.
        w->FPFcheck->setChecked(false);
        w->SetAdvancedControls(false);
    }

    // ---- Link test ----------------------------------------------------------------------
    void linkTestMainFirmware_data() {
        QTest::addColumn<QByteArray>("mcu");
        QTest::addColumn<int>("serial");
        QTest::addColumn<bool>("calibrate");
        QTest::newRow("4.60") << QByteArray("4.60") << 12345 << true;
        // The two revisions lie on either side of the limit. As init disabled CalibrateButton,
        // false in the 2.44 row means that the link test did not touch it.
        QTest::newRow("2.45 enables the transmitter calibration") << QByteArray("2.45") << 123 << true;
        QTest::newRow("2.44 leaves it as it was") << QByteArray("2.44") << 123 << false;
    }
    void linkTestMainFirmware() {
        QFETCH(QByteArray, mcu);
        QFETCH(int, serial);
        QFETCH(bool, calibrate);
        QVERIFY(startRadio([&](SimRadio& r) {
            r.mcuRev = mcu;
            r.setSerialNumber(serial);
        }));
        w->TestCommsButton->click();
        // The expected text is formatted from the number the link test stored, so message, status
        // line and MCU label are all held to that one value.
        const QString rev = Revisions::Format(Globals::m_dwMcuRevision);
        // The box breaks the line after the first sentence, with a blank before the break; the
        // status line below has the same words with the blank only.
        QCOMPARE(msgBoxText(),
                 QStringLiteral("Z6 MCU revision ") + rev + QStringLiteral(". \nRS-232 speed 38400 bps."));
        QCOMPARE(f.sink.lines.last(),
                 QStringLiteral("Z6 MCU revision ") + rev + QStringLiteral(". RS-232 speed 38400 bps."));
        QCOMPARE(labels(), (QStringList{rev, "02.41", "02.41", "01.05", "01.20"}));
        // The serial number is padded with zeros to five digits, so 123 appears as 00123. The port
        // name is the typed path, because the box is ticked.
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelmora Z6 Utility v") + Globals::AppVersion() +
                                       QStringLiteral(" - S/N %1 on ").arg(serial, 5, 10, QLatin1Char('0')) +
                                       f.radio->slavePath() + QStringLiteral(" at 38400 bps"));
        QVERIFY(w->SaveConfigButton->isEnabled());
        QVERIFY(w->CalibrateRFButton->isEnabled());
        QCOMPARE(w->CalibrateButton->isEnabled(), calibrate);
        QVERIFY(w->SendZ6Button->isEnabled());
        QVERIFY(Globals::m_isZ6);
        QVERIFY(!Globals::mstartup);
    }

    // An MCU query that gets no answer, or one that is not its own, shows as "N/A" in the
    // message, the status line and the label; the other parts keep their revisions.
    void linkTestMcuUnreadable_data() {
        QTest::addColumn<QByteArray>("unknownReply");
        QTest::newRow("no answer") << QByteArray();
        QTest::newRow("the radio's refusal") << QByteArray("?;");
    }
    void linkTestMcuUnreadable() {
        QFETCH(QByteArray, unknownReply);
        QVERIFY(startRadio([&](SimRadio& r) {
            // Only the MCU query loses its handler, so the radio is still recognised and the other
            // four revisions are read. unknownReply then decides between silence and a refusal.
            r.unregisterCommand("RVM");
            r.unknownReply = unknownReply;
        }));
        w->TestCommsButton->click();
        QCOMPARE(msgBoxText(), QStringLiteral("Z6 MCU revision N/A. \nRS-232 speed 38400 bps."));
        QCOMPARE(f.sink.lines.last(), QStringLiteral("Z6 MCU revision N/A. RS-232 speed 38400 bps."));
        QCOMPARE(labels(), (QStringList{"N/A", "02.41", "02.41", "01.05", "01.20"}));
    }

    void linkTestSilentRadio() {
        QVERIFY(startRadio());
        // Visible values and enabled buttons are planted first; without them the checks below
        // could not tell a reset from controls that had never been set.
        w->SetInstalledLabels("1", "2", "3", "4", "5");
        for (QPushButton* b : launchButtons())
            b->setEnabled(true);
        // Silence begins only after the port is open, so this tests a radio that does not answer
        // and not a port that fails to open.
        PtyRadio::Faults faults;
        faults.silent = true;
        f.radio->setFaults(faults);
        w->TestCommsButton->click();
        QCOMPARE(msgBoxText(), QStringLiteral("Z6 is not responding."));
        QVERIFY(f.sink.lines.isEmpty()); // no status line
        QCOMPARE(labels(), QStringList(5, QStringLiteral("--")));
        QVERIFY(allLaunchButtons(false));
        QCOMPARE(w->windowTitle(), QStringLiteral("Zelmora Z6 Utility Revision ") + Globals::AppVersion());
    }

    // A cut line (the adapter pulled and plugged back, its device path the same): the next
    // operation opens the port again by itself, says that the line was lost, and works.
    void lostLineIsReopenedByTheNextOperation() {
        // The port is opened through a link in this directory, so that the radio can return under
        // the same path after the cut.
        QTemporaryDir dir;
        QVERIFY(f.start());
        const QString link = dir.filePath(QStringLiteral("ttyZ6"));
        QVERIFY(f.radio->setLinkPath(link));
        Globals::m_TabPanel = 0;
        w->PortField->setText(link);
        w->PortCheck->setChecked(true);
        QVERIFY(SerialPortService::instance().IsOpen());
        const QString identified = QStringLiteral("Z6 MCU revision 04.60. \nRS-232 speed 38400 bps.");
        w->TestCommsButton->click();
        QCOMPARE(msgBoxText(), identified);
        // The first box must be gone before the second click, otherwise the later comparison could
        // be met by the old text, which is the same.
        MyMsgBoxWin::instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        f.radio->hangup();
        // The loss is noticed while events are handled, so it is polled; clicking earlier could
        // run the link test on a line not yet known to be lost.
        QTRY_VERIFY(SerialPortService::instance().LineLost());
        QVERIFY(f.radio->comeBack());
        // Emptied so that first() below is the notice of the reopening and not a line from the
        // first link test.
        f.sink.lines.clear();
        w->TestCommsButton->click();
        QCOMPARE(msgBoxText(), identified);
        QVERIFY(!f.sink.lines.isEmpty());
        QVERIFY2(f.sink.lines.first().startsWith(QStringLiteral("The serial line to the Z6 was lost")) &&
                     f.sink.lines.first().endsWith(link + QStringLiteral(" was opened again.")),
                 qPrintable(f.sink.lines.join('|')));
        QVERIFY(!SerialPortService::instance().LineLost());
        QVERIFY(w->PortCheck->isChecked()); // nothing to re-tick
        QCOMPARE(labels().first(), QStringLiteral("04.60"));
    }

    // No port chosen: nothing was asked of a radio, and the box says what to do.
    void linkTestNoPortChosen() {
        QVERIFY(startRadio());
        w->SetInstalledLabels("1", "2", "3", "4", "5");
        // Only the service's port is emptied; the box stays ticked and the field keeps its path.
        SerialPortService::instance().SetPort(QString());
        // Forgets what was received so far, so that the empty buffer at the end proves the click
        // sent nothing.
        f.radio->clearReceived();
        w->TestCommsButton->click();
        QCOMPARE(msgBoxText(),
                 QStringLiteral("No serial port is chosen. Choose the Z6's port on the \"Port\" tab, "
                                "or tick the box there and type its device path."));
        QCOMPARE(f.sink.lines.last(), QStringLiteral("No serial port is chosen"));
        QCOMPARE(labels(), QStringList(5, QStringLiteral("--")));
        QVERIFY(f.radio->receivedBytes().isEmpty());
    }

    // Why a port does not open, for each reason the system gives.
    void openFailureReasons() {
        QVERIFY(startRadio());
        // In use: the simulator's terminal held by another opener.
        QSerialPort other(f.radio->slavePath());
        // The program has to let go of the terminal first, or the other opener could not take it.
        SerialPortService::instance().Close();
        // QSerialPort opens a port for exclusive use, so while this one is open the window's own
        // attempt is refused as busy.
        QVERIFY(other.open(QIODevice::ReadWrite));
        w->PortCheck->setChecked(true);
        w->PortField->setText(f.radio->slavePath());
        QFocusEvent out(QEvent::FocusOut);
        // Leaving the field is what opens a typed path. Sending the event directly avoids
        // depending on which widget or window really has the focus.
        QApplication::sendEvent(w->PortField, &out);
        QVERIFY(!SerialPortService::instance().IsOpen());
        // Both %1 marks are filled by the single arg() call: the path stands in the heading and
        // again before the reason.
        QCOMPARE(
            f.dialogs.last().message,
            QStringLiteral("Unable to open serial port %1\n\n%1: the port is busy: another program is using "
                           "it. Close that program, then try again.")
                .arg(f.radio->slavePath()));
        other.close();
        // No permission (not testable as root, who may open anything).
        if (::geteuid() != 0) {
            QTemporaryDir dir;
            const QString locked = dir.filePath(QStringLiteral("ttyLocked"));
            QFile file(locked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // An empty permission set takes away every access right from a plain file standing in
            // for the device. The directory can still remove it, since deleting depends on the
            // directory's rights.
            file.setPermissions(QFileDevice::Permissions());
            w->PortField->setText(locked);
            QApplication::sendEvent(w->PortField, &out);
            // Only the path and the reason are compared here, not the whole message.
            QVERIFY(f.dialogs.last().message.contains(
                locked +
                QStringLiteral(": permission denied. Your user may not use serial ports: add it to the "
                               "\"dialout\" group (sudo usermod -aG dialout $USER)")));
        }
    }

    void linkTestBootLoader() {
        QVERIFY(startRadio([](SimRadio& r) { r.firmware = SimRadio::Firmware::BootLoader; }));
        w->TestCommsButton->click();
        // Box and status line share one text without a line break. The wording differs from the
        // identification's, which says \"waiting\" instead of \"ready\".
        const QString line =
            QStringLiteral("Z6 boot loader is ready for MCU firmware load. RS-232 38400 bps.");
        QCOMPARE(msgBoxText(), line);
        QCOMPARE(f.sink.lines.last(), line);
        QCOMPARE(labels(), QStringList(5, QStringLiteral("--")));
        QVERIFY(allLaunchButtons(false));
    }

    void notAZ6_data() {
        QTest::addColumn<bool>("linkTest");
        QTest::newRow("link test") << true;
        QTest::newRow("identification") << false;
    }
    void notAZ6() {
        QFETCH(bool, linkTest);
        QVERIFY(startRadio([](SimRadio& r) { r.optionString = "OM-APXSR------X--;"; }));
        // Both send buttons are enabled beforehand, so that finding them disabled shows the
        // verdict did it.
        w->SendZ6Button->setEnabled(true);
        w->SendZ6AllButton->setEnabled(true);
        // Two ways to the same verdict: the button takes the operation itself, while
        // CheckZ6Revisions is called with one held and must return false.
        if (linkTest)
            w->TestCommsButton->click();
        else
            QVERIFY(!underOperation([this] { return w->CheckZ6Revisions(); }));
        // The verdict goes through UserDialogs and breaks its line after \"appear\", unlike the
        // status line. The labels read \"N/A\" for a device that answered wrongly, and \"--\"
        // where nothing usable answered.
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(f.dialogs[0].message,
                 QStringLiteral("Connected device does not appear\n to be a Zelmora Z6"));
        QCOMPARE(f.sink.lines.last(), QStringLiteral("Connected device does not appear to be a Zelmora Z6"));
        QCOMPARE(msgBoxText(), QString()); // no revision message
        QCOMPARE(labels(), QStringList(5, QStringLiteral("N/A")));
        QVERIFY(allLaunchButtons(false));
        QVERIFY(!w->SendZ6Button->isEnabled());
        QVERIFY(!w->SendZ6AllButton->isEnabled());
        QVERIFY(!Globals::m_isZ6);
    }

    void titleNamesTheMenuRowWithoutTypedPath() {
        // startRadio is not used, because it would tick the box. With the box clear the title must
        // take its name from the selected row, although the port in use is the simulator's.
        QVERIFY(f.start());
        Window1::Testing.portNames = [] { return QStringList{QStringLiteral("ttyFAKE0")}; };
        w->RefreshPortButton->click();
        Globals::mstartup = true; // select the row without reopening the port
        w->SerialPortMenu->setCurrentIndex(0);
        Globals::mstartup = false;
        QVERIFY(underOperation([this] { return w->CheckZ6Revisions(); }));
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" on ttyFAKE0 at 38400 bps")));
    }

    // ---- Identification ----------------------------------------------------------------
    void identificationOutcomes_data() {
        QTest::addColumn<int>("kind"); // 0 silent, 1 boot loader
        QTest::addColumn<bool>("startup");
        QTest::addColumn<QString>("line");
        QTest::newRow("silent") << 0 << false << "Z6 is not responding.";
        QTest::newRow("silent during start-up") << 0 << true << "Z6 is not responding.";
        // The rate probe is answered, then nothing more: no option string is no Z6 either.
        QTest::newRow("silent after the rate probe") << 2 << false << "Z6 is not responding.";
        QTest::newRow("silent after the rate probe, start-up") << 2 << true << "Z6 is not responding.";
        QTest::newRow("line cut after the rate probe, start-up") << 3 << true << "Z6 is not responding.";
        QTest::newRow("boot loader") << 1 << false << "Z6 boot loader is waiting for MCU firmware load.";
        QTest::newRow("boot loader during start-up")
            << 1 << true << "Z6 boot loader is waiting for MCU firmware load.";
    }
    void identificationOutcomes() {
        QFETCH(int, kind);
        QFETCH(bool, startup);
        QFETCH(QString, line);
        QVERIFY(startRadio([&](SimRadio& r) {
            if (kind == 1)
                r.firmware = SimRadio::Firmware::BootLoader;
            // Kinds 2 and 3 both stop answering after the same point; only kind 3 also asks for
            // the line to be cut.
            if (kind >= 2)
                stopAnsweringAfter(r, ";", kind == 3);
        }));
        if (kind == 0) {
            PtyRadio::Faults faults;
            faults.silent = true;
            f.radio->setFaults(faults);
        }
        // A complete earlier identification is planted: flag, labels and one launch button. What
        // survives of it is what this test is about.
        Globals::m_isZ6 = true; // an earlier identification
        w->SetInstalledLabels("04.60", "02.41", "02.41", "01.05", "01.20");
        w->SaveConfigButton->setEnabled(true);
        Globals::mstartup = startup;
        QVERIFY(!underOperation([this] { return w->CheckZ6Revisions(); }));
        // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once
        // and cleanup would then run with the start-up flag set.
        Globals::mstartup = false;
        QCOMPARE(f.sink.lines.last(), line);
        QCOMPARE(f.sink.lines.size(), 1);
        QVERIFY(!f.sink.lines.join('|').contains(QStringLiteral("does not appear")));
        // The boot loader row is left out, so the flag's value is not laid down for it.
        if (kind != 1)
            QVERIFY(Globals::m_isZ6); // not tested again when nothing answered
        // During start-up a failed identification leaves label and button alone; otherwise the
        // label becomes \"--\" and the button is disabled. That is why the button's state can be
        // compared with startup itself.
        QCOMPARE(labels().first(), startup ? QStringLiteral("04.60") : QStringLiteral("--"));
        QCOMPARE(w->SaveConfigButton->isEnabled(), startup);
        QVERIFY(f.dialogs.isEmpty());
    }

    // ---- Port choice ----------------------------------------------------------------------
    void menuChoices() {
        QVERIFY(startRadio());
        Window1::Testing.portNames = [] { return QStringList{QStringLiteral("does-not-exist-z6")}; };
        w->RefreshPortButton->click();
        QCOMPARE(w->SerialPortMenu->count(), 1);
        // With no row selected, choosing row 0 later is a real change of index and runs the
        // handler.
        QCOMPARE(w->SerialPortMenu->currentIndex(), -1); // nothing selected after a rebuild
        QVERIFY(SerialPortService::instance().IsOpen()); // and the open port keeps working
        // Removing the rows reports "no row": nothing is opened or closed.
        Globals::mstartup = true;
        // A row has to be selected before clear(), since going from -1 to -1 would signal nothing.
        // The start-up flag keeps this selection from opening the port.
        w->SerialPortMenu->setCurrentIndex(0);
        Globals::mstartup = false;
        w->SerialPortMenu->clear();
        QVERIFY(SerialPortService::instance().IsOpen());
        w->RefreshPortButton->click();
        // A row that cannot be opened: the box is cleared, the choice remembered, a message.
        w->SerialPortMenu->setCurrentIndex(0);
        QVERIFY(!w->PortCheck->isChecked());
        QVERIFY(!Globals::m_PortCheck);
        // m_Port holds the row number as qint64, and QCOMPARE needs both sides to have the same
        // type.
        QCOMPARE(w->m_Port, qint64(0));
        QCOMPARE(w->m_PortName, QStringLiteral("does-not-exist-z6"));
        QVERIFY(!SerialPortService::instance().IsOpen());
        QCOMPARE(f.dialogs.size(), 1);
        QCOMPARE(
            f.dialogs[0].message,
            QStringLiteral("Unable to open serial port does-not-exist-z6\n\n/dev/does-not-exist-z6: no such "
                           "device. Check that the radio's cable or USB serial adapter is plugged in, or "
                           "choose another port on the \"Port\" tab."));
    }

    // The steps form a chain, each starting from the port, box and field as the one before left
    // them, so they cannot be reordered freely.
    void typedPath() {
        QVERIFY(startRadio());
        // Clearing the box closes the port.
        w->PortCheck->setChecked(false);
        QVERIFY(!Globals::m_PortCheck);
        QVERIFY(!SerialPortService::instance().IsOpen());
        // Ticking it with an empty field records it but leaves the port alone.
        SerialPortService::instance().SetPort(f.radio->slavePath());
        // Opened through the service, not the window, so that the check after the tick shows the
        // tick did not close it.
        QVERIFY(SerialPortService::instance().Open());
        w->PortField->clear();
        w->PortCheck->setChecked(true);
        QVERIFY(Globals::m_PortCheck);
        QVERIFY(SerialPortService::instance().IsOpen());
        // An emptied field left: the edit stays pending.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w->PortField, &out);
        // The flag marks an edit not yet acted on. It stays set when the field is left empty and
        // is cleared once leaving the field has used a path.
        QVERIFY(w->bPortFieldChange);
        QVERIFY(SerialPortService::instance().IsOpen());
        // Typing the path and leaving the field reopens on it.
        SerialPortService::instance().Close();
        w->PortField->setText(f.radio->slavePath());
        // The setting follows the text at once, but the port is opened only when the field is
        // left.
        QCOMPARE(Globals::m_PortField, f.radio->slavePath());
        QApplication::sendEvent(w->PortField, &out);
        QVERIFY(!w->bPortFieldChange);
        QVERIFY(SerialPortService::instance().IsOpen());
        QCOMPARE(SerialPortService::instance().DevicePath(), f.radio->slavePath());
        // A path that does not open.
        w->PortField->setText(QStringLiteral("/dev/does-not-exist-z6"));
        QApplication::sendEvent(w->PortField, &out);
        QVERIFY(!SerialPortService::instance().IsOpen());
        QVERIFY(f.dialogs.last().message.startsWith(QStringLiteral(
            "Unable to open serial port /dev/does-not-exist-z6\n\n/dev/does-not-exist-z6: no such "
            "device.")));
        // Editing while the box is clear closes the port when the field is left.
        w->PortField->setText(f.radio->slavePath());
        QApplication::sendEvent(w->PortField, &out);
        QVERIFY(SerialPortService::instance().IsOpen());
        w->PortCheck->setChecked(false);
        // Clearing the box has just closed the port, so it is opened again behind the window's
        // back; otherwise the final check would hold without the field doing anything.
        SerialPortService::instance().Open();
        w->PortField->setText(f.radio->slavePath() + QStringLiteral("x"));
        QApplication::sendEvent(w->PortField, &out);
        QVERIFY(!SerialPortService::instance().IsOpen());
    }

    // ---- V8 panadapter -------------------------------------------------------------------
    void panadapter_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("revision");
        QTest::addColumn<QList<int>>("answers"); // to the switch-off box: 0 Cancel, 1 Retry
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QByteArray>("tail"); // what the program wrote last
        // The revision is one that would be objected to, so this row also shows that it has no
        // effect while the V8 is absent.
        QTest::newRow("no V8") << false << QByteArray("00.36") << QList<int>{} << false << QByteArray("=;");
        QTest::newRow("V8 0.37 passes through")
            << true << QByteArray("00.37") << QList<int>{} << false << QByteArray("#RVM;#PT;");
        QTest::newRow("V8 1.02 passes through")
            << true << QByteArray("01.02") << QList<int>{} << false << QByteArray("#RVM;#PT;");
        QTest::newRow("V8 0.36, cancel")
            << true << QByteArray("00.36") << QList<int>{0} << true << QByteArray("#RVM;");
        // After the retry the V8 no longer answers, so the check ends with the same \"=;\" as in
        // the row without a V8.
        QTest::newRow("V8 0.36, retry after switching it off")
            << true << QByteArray("00.36") << QList<int>{1} << false << QByteArray("#RVM;=;");
        // A regular reply has 10 characters: \"#RVM\", five for the revision and \";\". With
        // \"0.36\" it has 9 and with \"000.36\" 11; neither is taken as an old revision, so no box
        // appears and the send is not blocked.
        QTest::newRow("9-character revision reply")
            << true << QByteArray("0.36") << QList<int>{} << false << QByteArray("#RVM;;");
        QTest::newRow("11-character revision reply")
            << true << QByteArray("000.36") << QList<int>{} << false << QByteArray("#RVM;;");
    }
    void panadapter() {
        QFETCH(bool, present);
        QFETCH(QByteArray, revision);
        QFETCH(QList<int>, answers);
        QFETCH(bool, blocked);
        QFETCH(QByteArray, tail);
        QVERIFY(startRadio([&](SimRadio& r) {
            r.v8.present = present;
            r.v8.revision = revision;
        }));
        PtyRadio* radio = f.radio.get();
        // This handler answers in place of the fixture's, so it has to record the requests in
        // f.dialogs itself.
        UserDialogs::setHandler([&](const DialogRequest& r) {
            f.dialogs << r;
            // Answers are used up in order and are indexes into the buttons Cancel and Retry. With
            // none left it cancels, so an unexpected extra question cannot retry for ever.
            const int a = answers.isEmpty() ? 0 : answers.takeFirst();
            if (a == 1) // the user switches the V8 off before retrying
                radio->withRadio([](SimRadio& s) { s.v8.present = false; });
            return a;
        });
        // Leaves only what detectV8 sends in the buffer that the tail is compared with.
        f.radio->clearReceived();
        QCOMPARE(underOperation([this] { return w->detectV8(); }), blocked);
        // Written bytes reach the simulator a little later, so they are awaited for up to a
        // second; the next line then checks that nothing followed them.
        QVERIFY(f.radio->waitForReceived(tail, 1000));
        QVERIFY(f.radio->receivedBytes().endsWith(tail));
        const bool asked = revision == "00.36" && present;
        QCOMPARE(f.dialogs.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.dialogs[0].message, QStringLiteral("V8 must be switched off to send Z6 firmware."));
            QCOMPARE(f.dialogs[0].buttons, (QStringList{"Cancel", "Retry"}));
        }
    }

    // ---- Receive dispatcher -----------------------------------------------------------
    void highAsciiToHex_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("printable reply") << QByteArray("FA00014250000;") << "FA00014250000;";
        QTest::newRow("CR LF") << QByteArray("OK;\r\n") << "OK;\\xD\\xA";
        // The length is given because the data begins with a zero byte, at which a plain C string
        // would end. Codes are written without padding, so 0 becomes \\x0 and not \\x00.
        QTest::newRow("0, 127, 255") << QByteArray("\x00\x7f\xff", 3) << "\\x0\\x7F\\xFF";
        QTest::newRow("blank and tilde") << QByteArray(" ~") << " ~";
        QTest::newRow("empty") << QByteArray() << "";
    }
    void highAsciiToHex() {
        QFETCH(QByteArray, in);
        // QTEST compares with the \"out\" column of the current row, so that column is not fetched
        // above.
        QTEST(Window1::HighAsciiToHex(in), "out");
    }

    void dispatcherGating_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("startup");
        QTest::addColumn<bool>("editingMacros");
        QTest::addColumn<bool>("read");
        QTest::newRow("Port tab") << 0 << false << false << false;
        QTest::newRow("Firmware tab") << 1 << false << false << false;
        QTest::newRow("Configuration tab") << 2 << false << false << false;
        QTest::newRow("Calibration tab") << 3 << false << false << false;
        QTest::newRow("tester") << 4 << false << false << true;
        QTest::newRow("tester, macro editor open") << 4 << false << true << false;
        QTest::newRow("tester during start-up") << 4 << true << false << false;
        QTest::newRow("terminal") << 5 << false << false << true;
        QTest::newRow("terminal during start-up") << 5 << true << false << false;
    }
    void dispatcherGating() {
        QFETCH(int, tab);
        QFETCH(bool, startup);
        QFETCH(bool, editingMacros);
        QFETCH(bool, read);
        QVERIFY(startRadio());
        // At 460 the terminal page parses complete replies; terminalRawPathBelow389 covers the
        // other path.
        Globals::m_dwMcuRevision = 460;
        Globals::m_TabPanel = tab;
        Globals::mstartup = startup;
        w->mEditingMacros = editingMacros;
        // Both destinations are emptied first, so that anything found in them came from the bytes
        // sent below.
        w->TesterTermField->clear();
        Terminal::m_TBdata.clear();
        // Seven bytes: one complete reply and a carriage return. The tester shows all of it, with
        // the return as \\xD; the terminal takes the part up to \";\" and keeps the return.
        f.radio->sendUnsolicited("TB000;\r");
        QVERIFY(f.radio->waitForSent("TB000;\r", 3000));
        // Taken by the page it belongs to, or left whole in the port.
        if (!read)
            QTRY_COMPARE(ServiceAccess::BytesAvailable(), qint64(7));
        else if (tab == 4)
            QTRY_COMPARE(w->TesterTermField->toPlainText(), QStringLiteral("TB000;\\xD"));
        else
            QTRY_COMPARE(Terminal::m_TBdata, QStringLiteral("\r"));
        // The flag has done its work once the bytes have settled, and is cleared before a failing
        // comparison can leave the function.
        Globals::mstartup = false;
        QCOMPARE(ServiceAccess::BytesAvailable() == 0, read);
        if (tab == 4)
            QCOMPARE(w->TesterTermField->toPlainText(), read ? QStringLiteral("TB000;\\xD") : QString());
        if (tab == 5) // the complete reply is parsed; the unfinished rest waits
            QCOMPARE(Terminal::m_TBdata, read ? QStringLiteral("\r") : QString());
        // What stayed is there for the next synchronous reader.
        if (!read)
            QCOMPARE(ServiceAccess::LookAhead(), QByteArray("TB000;\r"));
    }

    void terminalRawPathBelow389() {
        QVERIFY(startRadio());
        // 388 is the highest revision that still takes the raw path.
        Globals::m_dwMcuRevision = 388;
        Globals::m_TabPanel = 5;
        Terminal::m_TBdata.clear();
        w->OutputText->clear();
        // The text has no \";\", so the parsing path would hold it back as an unfinished reply.
        // Here it must appear at once and leave both terminal buffers empty.
        f.radio->sendUnsolicited("CQ ");
        QTRY_COMPARE(w->OutputText->toPlainText(), QStringLiteral("CQ "));
        QVERIFY(Terminal::m_TBdata.isEmpty());
        QVERIFY(Terminal::m_strOutput.isEmpty());
    }

    void testerReplyInBlack() {
        QVERIFY(startRadio());
        Globals::m_TabPanel = 4;
        w->TesterTermField->clear();
        f.radio->sendUnsolicited("FA;");
        QTRY_COMPARE(w->TesterTermField->toPlainText(), QStringLiteral("FA;"));
        // A new cursor on the document is used, not the widget's own. At the end of the text
        // charFormat() gives the format of the character before it, here the final \";\" of the
        // reply.
        QTextCursor c(w->TesterTermField->document());
        c.movePosition(QTextCursor::End);
        QCOMPARE(c.charFormat().foreground().color(), QColor(0, 0, 0));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWindow1Radio)
#include "tst_window1radio.moc"
