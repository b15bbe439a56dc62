// The Firmware tab in the real main window: the folder scan and what the tab shows, the
// version check's messages, the comparison with the radio and its notice, the DSP2
// confirmation, the typed folder, the release notes, and whole server checks from the
// "Copy New Files from Zelmora" button against a real FTP server and the simulated radio.

#include "common/ServiceAccess.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"

#include "FtpFixture.h"
#include "PtyRadio.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
void touch(const QString& path, const QByteArray& content = FtpFixture::sampleHex(1)) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}
// Records every box; the new-firmware notice gets "View Release Notes" once, then "Close".
void answerNoticeOnce(Window1Fixture& fx) {
    UserDialogs::setHandler([&fx, shown = 0](const DialogRequest& r) mutable {
        fx.messages << r.message;
        if (r.form == "MessageWindow")
            return shown++ == 0 ? 0 : 1;
        return 0;
    });
}
const QStringList kFullFolder{
    "hmcu0460.hex", "tboot0102.hex",           "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex",
    "hfpf0120.hex", "Z6UtilityVersionInfo.txt"};
} // namespace

class TestFirmwareTab : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;

    QString makeFolder(Window1Fixture& fx, const QString& name, const QStringList& files) {
        const QString folder = fx.home.path() + "/" + name + "/";
        QDir().mkpath(folder);
        for (const QString& f : files)
            touch(folder + f,
                  f.endsWith(".txt") ? QByteArray("Linux_C = 1.18.6.28;\n") : FtpFixture::sampleHex(1));
        return folder;
    }
    static QString log(Window1Fixture& fx) { return fx.w->StatusField->toPlainText(); }
    void openRadio() {
        SerialPortService& port = SerialPortService::instance();
        port.SetBaudRate(38400);
        port.SetPort(radio->slavePath());
        QVERIFY(port.Open());
    }

private slots:
    void initTestCase() {
        radio = new PtyRadio;
        QVERIFY2(radio->start(), qPrintable(radio->errorString()));
    }
    void cleanupTestCase() { delete radio; }
    void init() {
        Window1::Testing.openFile = [](const QString&) { return true; }; // no viewer opens in a test
    }
    void cleanup() {
        Window1::Testing.chooseFolder = nullptr;
        Window1::Testing.openFile = nullptr;
        qunsetenv("Z6_FIRMWARE_SERVER");
        Globals::m_isZ6 = false;
    }

    void scanShowsTheNewestFiles() {
        Window1Fixture fx;
        QStringList files = kFullFolder;
        files.removeAll("haux0241.hex");
        files << "hdsp0245.hex"
              << "hmcu0452a.hex";
        // ":" is an ordinary character of a Linux folder name and is shown as it is.
        Globals::m_FolderPath = makeFolder(fx, "fw:1", files);
        fx.w->SendZ6Button->setEnabled(true);
        fx.w->Checklocalfiles();
        QCOMPARE(fx.w->FolderPath->text(), Globals::m_FolderPath);
        QCOMPARE(fx.w->MCUavailableText->text(), QString("04.60"));
        QCOMPARE(fx.w->DSP1availableText->text(), QString("02.45"));
        QCOMPARE(fx.w->DSP2availableText->text(), QString("missing"));
        QCOMPARE(fx.w->FPFavailableText->text(), QString("01.20"));
        QVERIFY(fx.w->MCUcheck->isEnabled() && fx.w->DSP1check->isEnabled() && fx.w->FPFcheck->isEnabled());
        QVERIFY(!fx.w->DSP2check->isEnabled() && !fx.w->DSP2check->isChecked());
        QCOMPARE(RevisionedFilename::m_mstrPath, QString("hmcu0460.hex"));
        QCOMPARE(RevisionedFilename::m_dstrPath, QString("hdsp0245.hex"));
        QCOMPARE(RevisionedFilename::m_astrPath, QString("-"));
        QCOMPARE(RevisionedFilename::m_uvstrPath, QString("Z6UtilityVersionInfo.txt"));
        QCOMPARE(fx.w->hMcuRevisionA, QString("0452"));
        QCOMPARE(fx.w->Dtbl2Revision, QString("0103"));
        QVERIFY(!fx.w->SendZ6Button->isEnabled()); // a DSP2 file is missing
        QVERIFY(fx.messages.isEmpty());
    }

    void invalidFolderFallsBackToTheDefault() {
        Window1Fixture fx;
        Globals::m_FolderPath = fx.home.path() + "/gone/";
        fx.w->Checklocalfiles();
        QCOMPARE(fx.messages,
                 QStringList({"The firmware folder path is invalid.  It will be set to the default."}));
        QCOMPARE(Globals::m_FolderPath, fx.home.path() + "/Zelmora/Z6_Firmware/");
        QVERIFY(QFileInfo(Globals::m_FolderPath).isDir());
        QCOMPARE(fx.w->MCUavailableText->text(), QString("missing"));
    }

    void versionCheckTellsOfNewerUtilities() {
        Window1Fixture fx;
        qputenv("Z6_DOWNLOAD_PAGE", "https://example.invalid/z6");
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        // Found whatever the case of its name, and read under the name it has.
        touch(Globals::m_FolderPath + "z6utilityversioninfo.txt",
              "Linux_M = 1.19.0.0;\r\nLinux_C = 1.19.0.1;\r\n");
        fx.w->Checklocalfiles();
        QCOMPARE(fx.messages.size(), 2);
        QVERIFY(fx.messages[0].startsWith("A newer revision of the Z6 Utility is required"));
        QVERIFY(fx.messages[0].endsWith(":\n\nhttps://example.invalid/z6"));
        QCOMPARE(fx.messages[1],
                 QString("A newer Z6 Utility revision is available.\n\nhttps://example.invalid/z6"));
        const QString text = log(fx);
        QVERIFY(text.contains("Please reinstall the Z6 Utility from Zelmora's web site\n"));
        QVERIFY(text.contains("A newer Z6 Utility revision is available.\n"));
        qunsetenv("Z6_DOWNLOAD_PAGE");
    }

    void comparisonAndNotice_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("startup");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("sendNew");
        QTest::newRow("newer, main") << "Main" << false << "04.50" << true << true;
        QTest::newRow("newer, during start-up") << "Main" << true << "04.50" << false << true;
        QTest::newRow("equal") << "Main" << false << "04.60" << false << false;
        QTest::newRow("newer, radio silent") << "Unknown" << false << "04.50" << false << false;
        QTest::newRow("boot loader") << "BootLoader" << false << "04.60" << false << false;
    }
    void comparisonAndNotice() {
        QFETCH(QString, status);
        QFETCH(bool, startup);
        QFETCH(QString, installed);
        QFETCH(bool, notice);
        QFETCH(bool, sendNew);
        Window1Fixture fx;
        Globals::m_FolderPath = makeFolder(fx, "fw", kFullFolder);
        touch(Globals::m_FolderPath + "hfwnotes.rtf", "{\\rtf1 notes}");
        fx.w->Checklocalfiles();
        fx.w->MCUinstalledText->setText(installed);
        fx.w->FPFinstalledText->setText("01.20");
        fx.w->DSP1installedText->setText("02.41");
        fx.w->DSP2installedText->setText("02.41");
        Globals::m_strDtbl1Revision = "01.03";
        Globals::m_FirmwareStatus = status;
        Globals::m_isZ6 = true;
        Globals::mstartup = startup;
        QStringList opened;
        Window1::Testing.openFile = [&](const QString& p) {
            opened << p;
            return true;
        };
        answerNoticeOnce(fx);
        fx.w->CheckNewRevisions();
        Globals::mstartup = false;
        QCOMPARE(fx.messages.contains("New firmware is available for your Z6."), notice);
        QCOMPARE(opened.size(), notice ? 1 : 0); // the notice's first button opens the notes
        QCOMPARE(fx.w->SendZ6AllButton->isEnabled(), sendNew);
        QCOMPARE(log(fx).contains("New firmware is available for your Z6\n"), sendNew);
        QCOMPARE(fx.w->newMCUavailable, installed == "04.50" || status == "BootLoader");
        if (status == "BootLoader")
            QVERIFY(fx.w->SendZ6Button->isEnabled());
    }

    void dsp2NeedsConfirmation() {
        Window1Fixture fx;
        Globals::m_FolderPath = makeFolder(fx, "fw", kFullFolder);
        fx.w->Checklocalfiles();
        Globals::m_isZ6 = true;
        Globals::m_FirmwareStatus = "Main";
        fx.w->DSP2installedText->setText("N/A");
        int answer = 1;
        QStringList asked;
        UserDialogs::setHandler([&](const DialogRequest& r) {
            asked << r.message;
            return answer;
        });
        fx.w->DSP2check->setChecked(true);
        QCOMPARE(asked,
                 QStringList({"Check this box only if you have the ZSR6 sub receiver option installed"}));
        QVERIFY(!fx.w->DSP2check->isChecked());
        QVERIFY(!fx.w->SendZ6Button->isEnabled());
        answer = 0;
        fx.w->DSP2check->setChecked(true);
        QVERIFY(fx.w->DSP2check->isChecked());
        QVERIFY(fx.w->SendZ6Button->isEnabled());
        fx.w->DSP2check->setChecked(false); // the last ticked box
        QVERIFY(!fx.w->SendZ6Button->isEnabled());
    }

    void typedFolder() {
        Window1Fixture fx;
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        fx.w->Checklocalfiles();
        // An existing folder, typed without its last "/".
        const QString other = makeFolder(fx, "other", {"hdsp0300.hex"});
        fx.w->FolderPath->setText(other.chopped(1));
        QTest::keyClick(fx.w->FolderPath, Qt::Key_Return);
        QCOMPARE(Globals::m_FolderPath, other);
        QCOMPARE(fx.w->DSP1availableText->text(), QString("03.00"));
        // A new one, created level by level after "Yes", with doubled separators skipped.
        const QString typed = fx.home.path() + "/new//fw";
        fx.w->FolderPath->setText(typed);
        QTest::keyClick(fx.w->FolderPath, Qt::Key_Tab);
        QCOMPARE(fx.messages.last(),
                 QString("The folder path entered does not exist\nDo you want to create this folder?"));
        QCOMPARE(Globals::m_FolderPath, fx.home.path() + "/new/fw/");
        QVERIFY(QFileInfo(Globals::m_FolderPath).isDir());
        // Cancel: the stored folder comes back into the field.
        UserDialogs::setHandler([](const DialogRequest&) { return 1; });
        fx.w->FolderPath->setText(fx.home.path() + "/never");
        QTest::keyClick(fx.w->FolderPath, Qt::Key_Enter);
        QCOMPARE(fx.w->FolderPath->text(), fx.home.path() + "/new/fw/");
        QVERIFY(!QFileInfo::exists(fx.home.path() + "/never"));
    }

    void browseAndDefault() {
        Window1Fixture fx;
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        const QString chosen = makeFolder(fx, "chosen", {"hfpf0130.hex"});
        QString initial;
        Window1::Testing.chooseFolder = [&](const QString& start) {
            initial = start;
            return chosen;
        };
        QTest::mouseClick(fx.w->BrowseButton, Qt::LeftButton);
        QCOMPARE(initial, fx.home.path() + "/fw/");
        QCOMPARE(Globals::m_FolderPath, chosen);
        QCOMPARE(fx.w->FPFavailableText->text(), QString("01.30"));
        Window1::Testing.chooseFolder = [](const QString&) { return QString(); }; // cancelled
        QTest::mouseClick(fx.w->BrowseButton, Qt::LeftButton);
        QCOMPARE(Globals::m_FolderPath, chosen);
        QTest::mouseClick(fx.w->DefaultButton, Qt::LeftButton);
        QCOMPARE(Globals::m_FolderPath, fx.home.path() + "/Zelmora/Z6_Firmware/");
    }

    void releaseNotes() {
        Window1Fixture fx;
        Globals::m_FolderPath = makeFolder(fx, "fw with 'quotes' & $x", {});
        QStringList opened;
        Window1::Testing.openFile = [&](const QString& p) {
            opened << p;
            return true;
        };
        QVERIFY(!fx.w->ShowReleaseNotes());
        // Where the notes come from, for a user who has not fetched the firmware files yet.
        QCOMPARE(
            fx.messages,
            QStringList({"ERROR: File not found! (hfwnotes.rtf)\n\nThe release notes come with the firmware "
                         "files: \"Copy New Files from Zelmora\" on the Firmware tab fetches them."}));
        touch(Globals::m_FolderPath + "hfwnotes.rtf", "{\\rtf1 notes}");
        QVERIFY(fx.w->ShowReleaseNotes());
        QCOMPARE(opened, QStringList({Globals::m_FolderPath + "hfwnotes.rtf"})); // one argument, as it is
    }

    // ---- whole checks from the button ----
    void copyNewFilesFromTheServer() {
        Window1Fixture fx;
        openRadio();
        FtpFixture ftp;
        QVERIFY(ftp.start({{"hdsp0245.hex", FtpFixture::sampleHex(5)},
                           {"hdsp0241.hex", FtpFixture::sampleHex(4)},
                           {"Z6UtilityVersionInfo.txt", "Linux_C = 1.18.6.28;\n"},
                           {"hfwnotes.rtf", "{\\rtf1 notes}"}}));
        qputenv("Z6_FIRMWARE_SERVER", ftp.address().toUtf8());
        Globals::m_FolderPath = makeFolder(fx, "fw", kFullFolder);
        fx.w->Checklocalfiles();
        QCOMPARE(fx.w->DSP1availableText->text(), QString("02.41"));
        answerNoticeOnce(fx);
        QTest::mouseClick(fx.w->CopyNewFilesButton, Qt::LeftButton);
        const QString text = log(fx);
        QVERIFY2(text.contains("Copied 3 files from Zelmora.\n"), qPrintable(text));
        QVERIFY(text.contains("Connected to Zelmora server.\n"));
        QVERIFY(text.endsWith("Ready\n"));
        QVERIFY(QFileInfo(Globals::m_FolderPath + "hdsp0245.hex").isFile());
        QVERIFY(QFileInfo(Globals::m_FolderPath + "hfwnotes.rtf").isFile());
        QCOMPARE(fx.w->DSP1availableText->text(), QString("02.45"));
        QCOMPARE(fx.w->MCUinstalledText->text(), QString("04.60")); // what the simulated radio reports
        QCOMPARE(fx.w->DSP1installedText->text(), QString("02.41"));
        QVERIFY(fx.w->newDSP1available);
        QVERIFY(fx.w->SendZ6AllButton->isEnabled());
        QVERIFY(fx.w->CopyNewFilesButton->isEnabled());
        QVERIFY(!fx.w->m_FirmwareCheckRunning);
    }

    void serverDownChangesNothing() {
        Window1Fixture fx;
        qputenv("Z6_FIRMWARE_SERVER", QString("ftp://127.0.0.1:%1").arg(FtpFixture::freePort()).toUtf8());
        Globals::m_FolderPath = makeFolder(fx, "fw", kFullFolder);
        fx.w->Checklocalfiles();
        fx.w->SendZ6Button->setEnabled(true);
        fx.w->MCUinstalledText->setText("04.60");
        QTest::mouseClick(fx.w->CopyNewFilesButton, Qt::LeftButton);
        QVERIFY2(log(fx).contains("Unable to connect to Zelmora server. Error: 7\n"), qPrintable(log(fx)));
        QVERIFY(fx.w->CopyNewFilesButton->isEnabled());
        QVERIFY(fx.w->SendZ6Button->isEnabled()); // as before the check
        QCOMPARE(fx.w->MCUinstalledText->text(), QString("04.60"));
    }

    void stalledServerKeepsTheWindowAlive() {
        Window1Fixture fx;
        qputenv("Z6_CURL_CONNECT_TIMEOUT", "2");
        qputenv("Z6_CURL_LIST_TIMEOUT", "3");
        FtpFixture ftp;
        QVERIFY(ftp.startStall() > 0);
        qputenv("Z6_FIRMWARE_SERVER", ftp.stallAddress().toUtf8());
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        int ticks = 0;
        bool sendDisabledMeanwhile = true;
        QTimer alive;
        connect(&alive, &QTimer::timeout, [&] {
            ++ticks;
            sendDisabledMeanwhile &= !fx.w->SendZ6Button->isEnabled() && !fx.w->GetRevButton->isEnabled() &&
                                     !fx.w->DefaultButton->isEnabled();
        });
        fx.w->SendZ6Button->setEnabled(true);
        alive.start(100);
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(fx.w->CopyNewFilesButton, Qt::LeftButton);
        alive.stop();
        qunsetenv("Z6_CURL_CONNECT_TIMEOUT");
        qunsetenv("Z6_CURL_LIST_TIMEOUT");
        QVERIFY(t.elapsed() < 8000);
        QVERIFY(ticks >= 5);
        QVERIFY(sendDisabledMeanwhile);
        QVERIFY2(log(fx).contains("Unable to connect to Zelmora server. Error: 28\n"), qPrintable(log(fx)));
        QVERIFY(fx.w->GetRevButton->isEnabled() && fx.w->DefaultButton->isEnabled());
    }

    // The 6-hour check never lands inside other radio work; it runs once the work is over.
    void timerWaitsForRadioWork_data() {
        QTest::addColumn<QString>("work");
        for (const char* w : {"send or save", "tool window", "synchronous exchange", "server check"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void timerWaitsForRadioWork() {
        QFETCH(QString, work);
        Window1Fixture fx;
        openRadio();
        qputenv("Z6_FIRMWARE_SERVER", QString("ftp://127.0.0.1:%1").arg(FtpFixture::freePort()).toUtf8());
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        Globals::mstartup = true; // ticked as at start-up: armed, no check yet
        fx.w->AutoAlertCheck->setChecked(true);
        Globals::mstartup = false;
        bool ranDuringWork = true;
        auto fire = [&] {
            fx.w->Timer1_Action();
            ranDuringWork = log(fx).contains("Connecting to");
        };
        if (work == "send or save") {
            RadioGuard sending(QStringLiteral("Test work"));
            fire();
        } else if (work == "tool window") {
            fx.w->TabPanel1->setEnabled(false);
            fire();
            fx.w->TabPanel1->setEnabled(true);
        } else if (work == "synchronous exchange") {
            QTimer::singleShot(0, fire); // delivered while the exchange waits for its reply
            ServiceAccess::WaitForData(300);
        } else {
            fx.w->m_FirmwareCheckRunning = true;
            fire();
            fx.w->m_FirmwareCheckRunning = false;
        }
        QVERIFY(!ranDuringWork);
        QTRY_VERIFY_WITH_TIMEOUT(log(fx).contains("Connecting to"), 5000);
        fx.w->AutoAlertCheck->setChecked(false);
    }

    // A click that reaches the tab while another exchange waits for the radio starts nothing.
    void buttonsWaitForOtherRadioWork_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("line");
        QTest::newRow("Check Revisions Now") << "GetRevButton"
                                             << "Revision check";
        QTest::newRow("Default") << "DefaultButton"
                                 << "Default folder";
        QTest::newRow("Send All") << "SendZ6Button"
                                  << "Firmware send";
        QTest::newRow("Send All New") << "SendZ6AllButton"
                                      << "Firmware send";
        QTest::newRow("Copy New Files") << "CopyNewFilesButton"
                                        << "Firmware check";
    }
    void buttonsWaitForOtherRadioWork() {
        QFETCH(QString, button);
        QFETCH(QString, line);
        Window1Fixture fx;
        openRadio();
        qputenv("Z6_FIRMWARE_SERVER", QString("ftp://127.0.0.1:%1").arg(FtpFixture::freePort()).toUtf8());
        const QString folder = makeFolder(fx, "fw", kFullFolder);
        Globals::m_FolderPath = folder;
        auto* b = fx.w->findChild<QPushButton*>(button);
        QVERIFY(b);
        b->setEnabled(true);
        radio->clearReceived();
        QTimer::singleShot(0, [b] { QTest::mouseClick(b, Qt::LeftButton); });
        ServiceAccess::WaitForData(300);
        QVERIFY2(log(fx).contains(line + " not started: the radio is busy with another operation.\n"),
                 qPrintable(log(fx)));
        QVERIFY(!log(fx).contains("Connecting to"));
        QCOMPARE(radio->receivedBytes(), QByteArray());
        QCOMPARE(Globals::m_FolderPath, folder);
        QVERIFY(fx.w->TabPanel1->isEnabled());
    }

    void autoCheckArmsTheTimer() {
        Window1Fixture fx;
        qputenv("Z6_FIRMWARE_SERVER", QString("ftp://127.0.0.1:%1").arg(FtpFixture::freePort()).toUtf8());
        Globals::m_FolderPath = makeFolder(fx, "fw", {});
        Globals::mstartup = true; // at start-up ticking only arms the timer
        fx.w->AutoAlertCheck->setChecked(true);
        Globals::mstartup = false;
        QVERIFY(fx.w->Timer1->isActive());
        QVERIFY(!log(fx).contains("Connecting to"));
        fx.w->AutoAlertCheck->setChecked(false);
        QVERIFY(!fx.w->Timer1->isActive());
        fx.w->AutoAlertCheck->setChecked(true); // by the user: one check at once
        QVERIFY(log(fx).contains("Connecting to"));
        QVERIFY(fx.w->GetRevButton->isEnabled());
    }
};

QTEST_MAIN(TestFirmwareTab)
#include "tst_firmwaretab.moc"
