// One owner of the radio line at a time, through the real serial path against a slow
// simulated radio: every entry point of the main window, reached while another operation
// waits for the radio (link test, configuration save, firmware send, the 6-hour check's
// look at the radio), is refused with one status line and sends nothing, and the running
// operation ends as it would alone. Also the dispatcher under the automatic check, with
// the Terminal or Command Tester tab in front.

#include "common/ServiceAccess.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"

#include "FtpFixture.h"
#include "PtyRadio.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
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
} // namespace

class TestRadioGuard : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyRadio> radio;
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

    // Runs `op`; `during` runs once, the first time the operation waits for the radio
    // after the radio has heard from it.
    void runOp(Window1Fixture& fx, Op op, const std::function<void()>& during) {
        PtyRadio::Faults slow;
        slow.everyReplyDelayMs = 30; // a slow radio: the operation waits for every reply
        radio->setFaults(slow);
        radio->clearReceived();
        bool fired = false;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (!fired && SerialPortService::InWait() && !radio->receivedBytes().isEmpty()) {
                fired = true;
                during();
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
            ftp = std::make_unique<FtpFixture>();
            QVERIFY(ftp->start({}));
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
        QVERIFY(!RadioGuard::Busy());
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

private slots:
    void cleanup() {
        SerialPortService::instance().Close();
        radio.reset();
        ftp.reset();
    }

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
        ftp = std::make_unique<FtpFixture>();
        QVERIFY(ftp->start({}));
        qputenv("Z6_FIRMWARE_SERVER", ftp->address().toUtf8());
        runOp(fx, LinkTest, [&] { fx.w->Timer1_Action(); });
        QVERIFY(!log(fx).contains(QStringLiteral("Connecting to")));
        QTRY_VERIFY_WITH_TIMEOUT(log(fx).contains(QStringLiteral("Connecting to")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!RadioGuard::Busy(), 5000);
        qunsetenv("Z6_FIRMWARE_SERVER");
        fx.w->AutoAlertCheck->setChecked(false);
    }
};

QTEST_MAIN(TestRadioGuard)
#include "tst_radioguard.moc"
