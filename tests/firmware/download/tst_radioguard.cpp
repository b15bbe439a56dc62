// One owner of the radio line at a time, through the real serial path against a slow
// simulated radio: every entry point of the main window, reached while another operation
// waits for the radio (link test, configuration save, firmware send, the 6-hour check's
// look at the radio), is refused with one status line and sends nothing, and the running
// operation ends as it would alone. Also the dispatcher under the automatic check, with
// the Terminal or Command Tester tab in front.

#include "common/RadioAtWork.h"
#include "common/ServiceAccess.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"

#include "calibration/receiver/RFWizard.h"
#include "calibration/receiver/RxCalFixture.h"
#include "calibration/transmitter/TxGainEngine.h"
#include "calibration/transmitter/WizardWindow1.h"
#include "clock/GetZ6Time.h"
#include "clock/SetTime.h"
#include "filters/FilterConfig.h"
#include "filters/FilterFixture.h"
#include "macros/CommandMacroWin1.h"
#include "memories/BannerWindow.h"
#include "memories/CWMemoryEdit.h"

#include "FtpFixture.h"
#include "PtyRadio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
const QString kRefusal = QStringLiteral("not started: the radio is busy with another operation.");

enum Op { LinkTest, ConfigSave, FirmwareSend, SixHourLook };

// The main window's entry points that would reach the radio or change the line.
enum Entry {
    TestComms,
    PortMenu,
    PortBox,
    PortRefresh,
    TerminalTab,
    TesterTab,
    SaveConfig,
    RestoreConfig,
    FilterEditor,
    RevisionCheck,
    DefaultFolder,
    SendFirmware,
    SendNewFirmware,
    CopyNewFiles,
    SixHourTimer,
    TesterSend,
    MacroButton,
    TerminalSend,
    EntryCount
};
const char* const kEntryNames[EntryCount] = {
    "Test Communications", "port menu",    "device-path box", "Refresh",  "Terminal tab",
    "Command Tester tab",  "Save",         "Restore",         "filters",  "revision check",
    "default folder",      "send",         "send new",        "copy new", "6-hour timer",
    "tester send",         "macro button", "terminal send"};
const char* const kOpNames[] = {"link test", "configuration save", "firmware send", "6-hour check's look"};

// The tool windows' transfers, each pressed in a window opened (and read) before.
enum Tool {
    MacroRead,
    MacroWrite,
    FilterApply,
    CwSave,
    BannerSave,
    ClockOk,
    ClockApply,
    RxWizardRun,
    TxWizardRun,
    ToolCount
};
const char* const kToolNames[ToolCount] = {"macro editor read",
                                           "macro editor write",
                                           "crystal filter Apply",
                                           "CW memory Save",
                                           "banner Save",
                                           "clock OK",
                                           "clock Apply",
                                           "RF gain calibration run",
                                           "transmitter gain calibration run"};
} // namespace

class TestRadioGuard : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyRadio> radio;
    std::unique_ptr<RadioAtWork> atWork; // the program's waits see the radio at work
    std::unique_ptr<FtpFixture> ftp;

    static QString log(Window1Fixture& fx) { return fx.w->StatusField->toPlainText(); }

    void startRadio(Window1Fixture& fx) {
        radio = std::make_unique<PtyRadio>();
        QVERIFY(radio->start());
        const QString path = radio->slavePath();
        Window1::Testing.portNames = [path] { return QStringList{path, QStringLiteral("ttyFAKE0")}; };
        Globals::mstartup = true;
        fx.w->RefreshPortButton_Action();
        fx.w->SerialPortMenu->setCurrentIndex(0);
        Globals::mstartup = false;
        fx.w->m_Port = 0;
        SerialPortService& port = SerialPortService::instance();
        port.SetPort(path);
        QVERIFY(port.Open());
        atWork = std::make_unique<RadioAtWork>(*radio);
        const QString folder = fx.home.path() + QStringLiteral("/fw/");
        QDir().mkpath(folder);
        Globals::m_FolderPath = folder;
        Globals::m_ConfigFolderPath = fx.home.path() + QStringLiteral("/");
        {
            // The identification runs under the start-up's operation; the test plays it.
            RadioGuard identification(QStringLiteral("Test identification"));
            QVERIFY(fx.w->CheckZ6Revisions());
        }
        fx.w->mCommandMacroCommandText = QStringList(32, QString());
        fx.w->mCommandMacroCommandText[0] = QStringLiteral("FA;");
    }

    // The firmware server the 6-hour check looks at: one for every case, since each finds
    // the same empty folder there.
    bool serveEmptyFirmwareFolder() {
        if (ftp)
            return true;
        ftp = std::make_unique<FtpFixture>();
        if (!ftp->start({}))
            ftp.reset();
        return bool(ftp);
    }

    // Runs `op`; `during` runs once, the first time the operation waits for the radio
    // after the radio has heard from it.
    void runOp(Window1Fixture& fx, Op op, const std::function<void()>& during) {
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 30; // a slow radio: the operation is caught in a wait
        radio->setFaults(slow);
        radio->clearReceived();
        bool fired = false;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!fired && SerialPortService::InWait() && !radio->receivedBytes().isEmpty()) {
                fired = true;
                during();
                // The rest of the operation runs against a prompt radio: its later waits
                // would only add the slow radio's time to every case.
                radio->setFaults({});
            }
        });
        poll.start();
        switch (op) {
        case LinkTest:
            fx.w->TestCommsButton->click();
            break;
        case ConfigSave:
            UserDialogs::setFileHandler(
                [&fx](const FileRequest&) { return fx.home.path() + QStringLiteral("/saved.Z6Config"); });
            fx.w->SaveConfigButton_Action();
            UserDialogs::setFileHandler(nullptr);
            break;
        case FirmwareSend:
            fx.w->SendZ6Button_Action(); // the folder is empty: it ends after the look at the radio
            break;
        case SixHourLook:
            QVERIFY(serveEmptyFirmwareFolder());
            qputenv("Z6_FIRMWARE_SERVER", ftp->address().toUtf8());
            fx.w->Timer1_Action();
            qunsetenv("Z6_FIRMWARE_SERVER");
            break;
        }
        poll.stop();
        radio->setFaults({});
        QVERIFY2(fired, "the operation never waited for the radio");
    }

    // The operation ended as it would have alone.
    void checkOpEnded(Window1Fixture& fx, Op op) {
        // A tool window left open (the clock's reader) may have a read of its own under way.
        QTRY_VERIFY_WITH_TIMEOUT(!RadioGuard::Busy(), 2000);
        QVERIFY(fx.w->TabPanel1->isEnabled());
        if (op == ConfigSave) {
            QVERIFY2(log(fx).contains(QStringLiteral("Configuration was saved")), qPrintable(log(fx)));
            QVERIFY(QFileInfo::exists(fx.home.path() + QStringLiteral("/saved.Z6Config")));
            return;
        }
        QCOMPARE(fx.w->MCUinstalledText->text(), QStringLiteral("04.60"));
        QCOMPARE(fx.w->DSP1installedText->text(), QStringLiteral("02.41"));
        QVERIFY(fx.w->SaveConfigButton->isEnabled());
        QVERIFY(!log(fx).contains(QStringLiteral("does not appear to be")));
        QVERIFY(!log(fx).contains(QStringLiteral("Z6 is not responding.")));
    }

    static void enter(Window1Fixture& fx, Entry e) {
        Window1* w = fx.w;
        switch (e) {
        case TestComms: // the handler itself: a click on a disabled tab panel reaches nothing
            w->TestCommsButton_Action();
            break;
        case PortMenu:
            w->SerialPortMenu->setCurrentIndex(1);
            break;
        case PortBox:
            w->PortField->setText(QStringLiteral("/dev/null"));
            w->PortCheck->setChecked(!w->PortCheck->isChecked());
            break;
        case PortRefresh:
            w->RefreshPortButton_Action();
            break;
        case TerminalTab:
            w->TabPanel1->setCurrentIndex(5);
            break;
        case TesterTab:
            w->TabPanel1->setCurrentIndex(4);
            break;
        case SaveConfig:
            w->SaveConfigButton_Action();
            break;
        case RestoreConfig:
            w->RestoreConfigButton_Action();
            break;
        case FilterEditor:
            w->EditFiltersButton_Action();
            break;
        case RevisionCheck:
            w->GetRevButton_Action();
            break;
        case DefaultFolder:
            w->DefaultButton_Action();
            break;
        case SendFirmware:
            w->SendZ6Button_Action();
            break;
        case SendNewFirmware:
            w->SendZ6AllButton_Action();
            break;
        case CopyNewFiles:
            w->CopyNewFilesButton_Action();
            break;
        case SixHourTimer:
            w->Timer1_Action();
            break;
        case TesterSend:
            w->TesterField->setText(QStringLiteral("FA"));
            w->TesterField_KeyDown(59);
            break;
        case MacroButton:
            w->ProcessCommandMacro(0);
            break;
        case TerminalSend: // a typed character's "KY", which takes the line for itself
            QVERIFY(!Terminal::SendKyCommand(QByteArrayLiteral("KY RY;")));
            break;
        case EntryCount:
            break;
        }
    }

    // Opens `tool`'s window on the radio, its opening read done and an edit made, and
    // gives the press of its transfer button. The window lives in `window` (the macro
    // editor is the one instance of its kind).
    std::function<void()> openTool(Window1Fixture& fx, Tool tool, std::unique_ptr<QWidget>& window) {
        radio->withRadio([](SimRadio& r) {
            FilterFixture::load(r);
            for (int i = 0; i < 8; ++i)
                r.eeprom[4 + i][250] = 204; // empty CW memories
        });
        switch (tool) {
        case MacroRead:
        case MacroWrite: {
            fx.w->mCommandMacroButtonText = QStringList(32, QStringLiteral("M"));
            fx.w->EditMacrosButton_Action();
            CommandMacroWin1* e = CommandMacroWin1::instance();
            if (!e)
                return nullptr;
            e->MacroCommand[3]->setText(QStringLiteral("FA00007000000;"));
            QPushButton* b = tool == MacroRead ? e->LoadMacrosButton : e->StoreMacrosButton;
            return [b] { b->click(); };
        }
        case FilterApply: {
            auto* w = new FilterConfig;
            window.reset(w);
            w->Event_Open();
            w->show();
            w->FLGain[0]->setText(QStringLiteral("3"));
            w->OnControlChange();
            if (!w->Apply->isEnabled())
                return nullptr;
            return [w] { w->Apply->click(); };
        }
        case CwSave: {
            auto* w = new CWMemoryEdit;
            window.reset(w);
            w->show();
            if (!QTest::qWaitFor([w] { return w->SaveButton->isEnabled(); }, 10000))
                return nullptr;
            w->Fields[0]->setText(QStringLiteral("CQ"));
            return [w] { w->SaveButton->click(); };
        }
        case BannerSave: {
            auto* w = new BannerWindow;
            window.reset(w);
            w->show();
            if (!QTest::qWaitFor([w] { return w->PushButton1->isEnabled(); }, 10000))
                return nullptr;
            w->EditField1->setText(QStringLiteral("K1ABC"));
            return [w] { w->PushButton1->click(); };
        }
        case ClockOk:
        case ClockApply: {
            auto* w = new SetTime;
            window.reset(w);
            w->show();
            if (!QTest::qWaitFor([w] { return w->OkButton->isEnabled() && !w->GetZ6TimeThread->isRunning(); },
                                 10000))
                return nullptr;
            w->Timer1->stop(); // no reading of its own meets the operation
            QPushButton* b = tool == ClockOk ? w->OkButton : w->ApplyButton;
            return [b] { b->click(); };
        }
        case RxWizardRun: {
            RxCalTiming::current() = fastTiming();
            auto* w = new RFWizard;
            window.reset(w);
            w->show();
            w->Event_Open();
            for (int i = 0; i < 14 && w->page() != 4; ++i) {
                if (!QTest::qWaitFor([w] { return w->NextButton->isEnabled(); }, 10000))
                    return nullptr;
                w->NextButton->click();
            }
            if (w->page() != 4 || !w->CalibrateMainButton->isEnabled())
                return nullptr;
            return [w] { w->CalibrateMainButton->click(); };
        }
        case TxWizardRun: {
            Globals::m_TxGainFolderPath = fx.home.path() + QLatin1Char('/');
            auto* w = new WizardWindow1(nullptr, {});
            window.reset(w);
            if (!w->Event_Open())
                return nullptr;
            w->show();
            w->NextButton->click();
            w->NextButton->click();
            if (!w->Calibrate5WattButton->isEnabled())
                return nullptr;
            return [w] { w->Calibrate5WattButton->click(); };
        }
        case ToolCount:
            break;
        }
        return nullptr;
    }

    // CTest runs the cases as several processes at once (Z6_TEST_PART "k/n", see
    // z6_add_test): each part runs every n-th case from the k-th on, so every case runs in
    // one part. Without it (run by hand) the executable runs every case.
    int m_case = 0;
    bool inThisPart(int index) const {
        const QStringList part = qEnvironmentVariable("Z6_TEST_PART").split(QLatin1Char('/'));
        bool kOk = false, nOk = false;
        const int k = part.value(0).toInt(&kOk);
        const int n = part.value(1).toInt(&nOk);
        if (part.size() != 2 || !kOk || !nOk || n < 1 || k < 1 || k > n)
            return true;
        return index % n == k - 1;
    }

private slots:
    void init() {
        if (!inThisPart(m_case++))
            QSKIP("another part of the suite runs this case");
    }
    void cleanup() {
        atWork.reset();
        SerialPortService::instance().Close();
        radio.reset();
    }
    void cleanupTestCase() { ftp.reset(); }

    void entryPointRefusedDuringOperation_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("entry");
        for (int op : {LinkTest, ConfigSave, FirmwareSend, SixHourLook})
            for (int e = 0; e < EntryCount; ++e)
                QTest::addRow("%s during the %s", kEntryNames[e], kOpNames[op]) << op << e;
    }
    void entryPointRefusedDuringOperation() {
        QFETCH(int, op);
        QFETCH(int, entry);
        Window1Fixture fx;
        startRadio(fx);
        SerialPortService& port = SerialPortService::instance();
        const QString path = port.DevicePath();
        const bool boxWas = fx.w->PortCheck->isChecked();
        const int menuWas = fx.w->SerialPortMenu->currentIndex();
        const int rowsWere = fx.w->SerialPortMenu->count();
        qint64 written = -1;
        int refusals = -1;
        runOp(fx, Op(op), [&] {
            const qint64 before = port.BytesWritten();
            const int linesBefore = int(log(fx).count(kRefusal));
            enter(fx, Entry(entry));
            written = port.BytesWritten() - before;
            refusals = int(log(fx).count(kRefusal)) - linesBefore;
        });
        QCOMPARE(written, qint64(0));
        // A timer is refused quietly (it tries again later), and so is a terminal send (its
        // text stays to go out later); every other entry point says so once.
        QCOMPARE(refusals, entry == SixHourTimer || entry == TerminalSend ? 0 : 1);
        // Nothing the refused entry point would have changed has changed.
        QCOMPARE(fx.w->TabPanel1->currentIndex(), 0);
        QCOMPARE(Globals::m_TabPanel, 0);
        QCOMPARE(fx.w->PortCheck->isChecked(), boxWas);
        QCOMPARE(fx.w->SerialPortMenu->currentIndex(), menuWas);
        QCOMPARE(fx.w->SerialPortMenu->count(), rowsWere);
        QCOMPARE(port.DevicePath(), path);
        QVERIFY(port.IsOpen());
        checkOpEnded(fx, Op(op));
    }

    // A tool window's transfer pressed while another operation waits for the radio: one
    // status line, no byte on the line, the edit still in the window, and the operation
    // ends as it would alone.
    void toolTransferRefusedDuringOperation_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("tool");
        for (int op : {LinkTest, ConfigSave, FirmwareSend, SixHourLook})
            for (int t = 0; t < ToolCount; ++t)
                QTest::addRow("%s during the %s", kToolNames[t], kOpNames[op]) << op << t;
    }
    void toolTransferRefusedDuringOperation() {
        QFETCH(int, op);
        QFETCH(int, tool);
        Window1Fixture fx;
        startRadio(fx);
        SetTime::NowUtcHook = [] { return QDateTime(QDate(2024, 6, 15), QTime(10, 21, 30), Qt::UTC); };
        std::unique_ptr<QWidget> window;
        std::function<void()> press;
        {
            // The window opens and reads under its launcher's operation, over before the
            // other operation starts.
            RadioGuard opening(QStringLiteral("Tool launcher"));
            QVERIFY(opening);
            press = openTool(fx, Tool(tool), window);
        }
        QVERIFY(press);
        SerialPortService& port = SerialPortService::instance();
        qint64 written = -1;
        int refusals = -1;
        QStringList boxes;
        runOp(fx, Op(op), [&] {
            const qint64 before = port.BytesWritten();
            const int linesBefore = int(log(fx).count(kRefusal));
            const qsizetype boxesBefore = fx.messages.size();
            press();
            written = port.BytesWritten() - before;
            refusals = int(log(fx).count(kRefusal)) - linesBefore;
            boxes = fx.messages.mid(boxesBefore);
        });
        QCOMPARE(written, qint64(0));
        QCOMPARE(refusals, 1);
        QCOMPARE(boxes, QStringList()); // the refusal is the status line alone
        checkOpEnded(fx, Op(op));
        if (auto* w = qobject_cast<FilterConfig*>(window.get()))
            QVERIFY(w->Apply->isEnabled() && w->IsChangedControl());
        if (auto* w = qobject_cast<CWMemoryEdit*>(window.get()))
            QCOMPARE(w->Fields[0]->text(), QStringLiteral("CQ"));
        if (window)
            QVERIFY(window->isVisible());
        if (CommandMacroWin1* e = CommandMacroWin1::instance()) {
            QVERIFY(e->IsIdle());
            e->close();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetTime::NowUtcHook = nullptr;
        RxCalTiming::current() = RxCalTiming();
        RadioState::ClearFilterCache();
    }

    // The automatic check's closing look at the radio, with a tab in front whose page
    // takes what the radio sends: the look's replies are the look's.
    void automaticCheckWithReceivingTabInFront_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<qint64>("revision");
        QTest::newRow("Command Tester") << 4 << qint64(460);
        QTest::newRow("Terminal, text-buffer radio") << 5 << qint64(460);
    }
    void automaticCheckWithReceivingTabInFront() {
        QFETCH(int, tab);
        Window1Fixture fx;
        startRadio(fx);
        fx.w->TabPanel1->setCurrentIndex(tab);
        QCOMPARE(Globals::m_TabPanel, qint64(tab));
        fx.w->TesterTermField->clear();
        runOp(fx, SixHourLook, [] {});
        QCOMPARE(fx.w->MCUinstalledText->text(), QStringLiteral("04.60"));
        QVERIFY(!log(fx).contains(QStringLiteral("Z6 is not responding.")));
        QVERIFY(!fx.w->TesterTermField->toPlainText().contains(QStringLiteral(";;")));
        QVERIFY(fx.w->TesterTermField->toPlainText().isEmpty());
        QCOMPARE(fx.w->TabPanel1->currentIndex(), tab);
        fx.w->TabPanel1->setCurrentIndex(0);
    }

    // A tab change refused while a link test runs is undone; once the test is over the
    // same change goes through and the terminal starts.
    void refusedTabChangeCanBeMadeAfterwards() {
        Window1Fixture fx;
        startRadio(fx);
        runOp(fx, LinkTest, [&] { fx.w->TabPanel1->setCurrentIndex(5); });
        QCOMPARE(fx.w->TabPanel1->currentIndex(), 0);
        QVERIFY(!fx.w->m_TerminalActive);
        radio->clearReceived();
        fx.w->TabPanel1->setCurrentIndex(5);
        QVERIFY(fx.w->m_TerminalActive);
        QVERIFY(radio->waitForReceived("AI0;", 1000));
        fx.w->TabPanel1->setCurrentIndex(0);
    }

    // The 6-hour timer that met radio work runs once the work is over.
    void refusedTimerTriesAgain() {
        Window1Fixture fx;
        startRadio(fx);
        Globals::mstartup = true; // armed as at start-up, no check yet
        fx.w->AutoAlertCheck->setChecked(true);
        Globals::mstartup = false;
        QVERIFY(serveEmptyFirmwareFolder());
        qputenv("Z6_FIRMWARE_SERVER", ftp->address().toUtf8());
        runOp(fx, LinkTest, [&] { fx.w->Timer1_Action(); });
        QVERIFY(!log(fx).contains(QStringLiteral("Connecting to")));
        // It tries again 30 s later (at the tests' wait scale), on the line that is free by then.
        const int retryMs = RadioLine::ScaledMs(30000);
        QTRY_VERIFY_WITH_TIMEOUT(log(fx).contains(QStringLiteral("Connecting to")), retryMs + 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!RadioGuard::Busy(), 30000);
        qunsetenv("Z6_FIRMWARE_SERVER");
        fx.w->AutoAlertCheck->setChecked(false);
    }
};

QTEST_MAIN(TestRadioGuard)
#include "tst_radioguard.moc"
