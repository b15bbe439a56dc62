// The start-up of the main window from end to end against the simulated radio: the
// help check, the first-run agreement, the remembered port, the tab shown, the
// messages and the preferences file afterwards.

#include "PtyRadio.h"
#include "Window1Fixture.h"
#include "radio/RadioGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

class TestWindow1Startup : public QObject {
    Q_OBJECT
    PtyRadio* radio = nullptr;

private slots:
    void initTestCase() {
        radio = new PtyRadio;
        QVERIFY2(radio->start(), qPrintable(radio->errorString()));
        qputenv("Z6_SIM_PORT", radio->slavePath().toLocal8Bit());
    }
    void cleanupTestCase() { delete radio; }
    void init() { radio->clearReceived(); }

    void scenarios_data() {
        QTest::addColumn<QByteArray>("prefs");     // the file before the start ("-": none)
        QTest::addColumn<bool>("licence");         // "License.rtf" in the Help folder
        QTest::addColumn<int>("agreement");        // -1 not asked for, 0 declined, 1 accepted
        QTest::addColumn<QStringList>("ports");    // the system's ports ("SIM": the simulated radio)
        QTest::addColumn<bool>("opened");          // the port is open after the start-up
        QTest::addColumn<QStringList>("messages"); // message boxes, in order
        QTest::addColumn<int>("tab");              // the tab shown
        QTest::addColumn<bool>("quit");            // the program was asked to quit

        const QString sim = SerialPortService::SimulatorPortName();
        const QByteArray known = "First\n1\nPortName\n" + sim.toUtf8() + "\nTab\n2\n";
        const QStringList noMessage;
        const QString noPorts = QStringLiteral("System has no serial ports!  No way to communicate with Z6!");

        QTest::newRow("first run, accepted")
            << QByteArray("-") << true << 1 << QStringList{sim} << false << noMessage << 0 << false;
        QTest::newRow("first run, declined")
            << QByteArray("-") << true << 0 << QStringList{sim} << false << noMessage << 0 << true;
        QTest::newRow("remembered port found")
            << known << true << -1 << QStringList{QStringLiteral("ttyS0"), sim} << true << noMessage << 2
            << false;
        QTest::newRow("name matched without regard to case")
            << QByteArray("First\n1\nPortName\nz6 SIMULATOR\nTab\n3\n") << true << -1 << QStringList{sim}
            << true << noMessage << 3 << false;
        QTest::newRow("remembered port not listed")
            << known << true << -1 << QStringList{QStringLiteral("ttyS0")} << false << noMessage << 0
            << false;
        QTest::newRow("no ports") << known << true << -1 << QStringList{} << false << QStringList{noPorts}
                                  << 0 << false;
        QTest::newRow("open fails") << QByteArray("First\n1\nPortName\nttyZ6missing\nTab\n2\n") << true << -1
                                    << QStringList{QStringLiteral("ttyZ6missing")} << false
                                    << QStringList{QStringLiteral(
                                           "Error opening serial port\n\n/dev/ttyZ6missing: no such device. "
                                           "Check that the radio's cable or USB serial "
                                           "adapter is plugged in, or choose another "
                                           "port on the \"Port\" tab.")}
                                    << 2 << false;
        QTest::newRow("modem is never opened")
            << QByteArray("First\n1\nPortName\nMODEM\nTab\n3\n") << true << -1
            << QStringList{QStringLiteral("modem")} << false << noMessage << 3 << false;
        QTest::newRow("typed path wins over the menu's port")
            << QByteArray("First\n1\nPortName\nttyZ6menu\nPortCheck\ntrue\nPortField\n" +
                          radio->slavePath().toUtf8() + "\nTab\n1\n")
            << true << -1 << QStringList{QStringLiteral("ttyZ6menu")} << true << noMessage << 1 << false;
        QTest::newRow("tab out of range counts as 0")
            << QByteArray("First\n1\nPortName\n" + sim.toUtf8() + "\nTab\n9\n") << true << -1
            << QStringList{sim} << true << noMessage << 0 << false;
    }

    void scenarios() {
        QFETCH(QByteArray, prefs);
        QFETCH(bool, licence);
        QFETCH(int, agreement);
        QFETCH(QStringList, ports);
        QFETCH(bool, opened);
        QFETCH(QStringList, messages);
        QFETCH(int, tab);
        QFETCH(bool, quit);

        Window1Fixture fx(licence);
        if (prefs != "-")
            fx.writePrefs(prefs);
        int asked = 0;
        Window1::Testing.runAgreement = [&] {
            ++asked;
            if (fx.w->isVisible())
                asked = 100; // the main window must be hidden behind the agreement
            if (agreement == 1)
                fx.w->m_Agree = true;
            return agreement == 1;
        };
        Window1::Testing.portNames = [ports] { return ports; };
        Window1* w = fx.w;
        w->show();
        w->Event_Open();

        QCOMPARE(asked, agreement < 0 ? 0 : 1);
        QCOMPARE(fx.quits.isEmpty(), !quit);
        QCOMPARE(fx.messages, messages);
        QCOMPARE(SerialPortService::instance().IsOpen(), opened);
        QVERIFY(!Globals::mstartup);
        if (quit) {
            // Nothing after the agreement ran: no folders, no port, no identification.
            QVERIFY(!QDir(fx.home.filePath(QStringLiteral("Zelmora"))).exists());
            const auto stored = fx.prefsMap();
            QVERIFY(!stored.contains(QStringLiteral("first")));
            QVERIFY(stored.contains(QStringLiteral("tab")));
            return;
        }
        QCOMPARE(w->TabPanel1->currentIndex(), tab);
        QCOMPARE(Globals::m_TabPanel, tab);
        QVERIFY(w->isVisible());
        if (opened)
            QVERIFY2(radio->waitForReceived("tt0;", 2000), radio->receivedBytes().constData());
        else
            QVERIFY(!radio->receivedBytes().contains("tt0;"));
        // The remembered row is selected in the port menu, or none.
        QCOMPARE(w->SerialPortMenu->currentIndex(), static_cast<int>(w->m_Port));

        for (const char* folder : {"Zelmora/Z6_Firmware", "Zelmora/Z6_Configuration", "Zelmora/Z6_Tx_Gain"})
            QVERIFY(QDir(fx.home.filePath(QString::fromLatin1(folder))).exists());
        QCOMPARE(Globals::m_TxGainFolderPath, fx.home.filePath(QStringLiteral("Zelmora/Z6_Tx_Gain/")));

        w->close();
        QVERIFY(!SerialPortService::instance().IsOpen());
        const auto stored = fx.prefsMap();
        QCOMPARE(stored.value(QStringLiteral("first")), QStringLiteral("1"));
        QCOMPARE(stored.value(QStringLiteral("tab")), QString::number(tab));
        QCOMPARE(stored.value(QStringLiteral("port")), QString::number(w->m_Port));
    }

    // The identification decides the comparison with the local files, never the tab.
    void identification_data() {
        QTest::addColumn<int>("radioState"); // 0 main firmware, 1 boot loader, 2 silent
        QTest::addColumn<QString>("statusLine");
        QTest::addColumn<bool>("compared");
        QTest::newRow("older than the local files") << 0 << "New firmware is available for your Z6" << true;
        QTest::newRow("boot loader") << 1 << "Z6 boot loader is waiting for MCU firmware load." << false;
        QTest::newRow("no answer") << 2 << "Z6 is not responding." << false;
    }

    void identification() {
        QFETCH(int, radioState);
        QFETCH(QString, statusLine);
        QFETCH(bool, compared);
        Window1Fixture fx;
        const QString sim = SerialPortService::SimulatorPortName();
        fx.writePrefs("First\n1\nPortName\n" + sim.toUtf8() + "\nTab\n3\n");
        Window1::Testing.portNames = [sim] { return QStringList{sim}; };
        // A local MCU file newer than the radio's 4.60.
        QVERIFY(QDir().mkpath(fx.home.filePath(QStringLiteral("Zelmora/Z6_Firmware"))));
        QFile hex(fx.home.filePath(QStringLiteral("Zelmora/Z6_Firmware/hmcu0470.hex")));
        QVERIFY(hex.open(QIODevice::WriteOnly));
        hex.close();
        radio->withRadio([radioState](SimRadio& r) {
            r.firmware = radioState == 1 ? SimRadio::Firmware::BootLoader : SimRadio::Firmware::Main;
            r.mcuRev = "4.60";
            return 0;
        });
        if (radioState == 2) {
            PtyRadio::Faults f;
            f.silent = true;
            radio->setFaults(f);
        }
        fx.w->show();
        fx.w->Event_Open();
        radio->setFaults(PtyRadio::Faults{});
        radio->withRadio([](SimRadio& r) {
            r.firmware = SimRadio::Firmware::Main;
            return 0;
        });

        const QString log = fx.w->StatusField->toPlainText();
        QVERIFY2(log.contains(statusLine), qPrintable(log));
        QCOMPARE(log.contains(QStringLiteral("New firmware is available for your Z6")), compared);
        QVERIFY(fx.messages.isEmpty()); // no message window during the start-up
        QCOMPARE(fx.w->TabPanel1->currentIndex(), 3);
        QCOMPARE(Globals::m_TabPanel, 3);
        QVERIFY(radio->receivedBytes().startsWith("tt0;"));
        QCOMPARE(fx.w->SaveConfigButton->isEnabled(), radioState == 0);
    }

    // While another operation holds the line (a timer armed by the preferences, say), the
    // start-up opens the port but sends nothing, not even the "tt0;" that leaves the
    // radio's test mode: every byte to the radio goes out under the guard.
    void startupSendsNothingWithoutTheGuard() {
        Window1Fixture fx;
        const QString sim = SerialPortService::SimulatorPortName();
        fx.writePrefs("First\n1\nPortName\n" + sim.toUtf8() + "\nTab\n2\n");
        Window1::Testing.portNames = [sim] { return QStringList{sim}; };
        auto elsewhere = std::make_unique<RadioGuard>(QStringLiteral("Another operation"));
        QVERIFY(elsewhere->held());
        const qint64 written = SerialPortService::instance().BytesWritten();
        fx.w->show();
        fx.w->Event_Open();
        // The start-up could have written, and what it left to the event loop has run.
        QVERIFY(SerialPortService::instance().IsOpen());
        QCoreApplication::processEvents();
        QCOMPARE(SerialPortService::instance().BytesWritten(), written);
        QCOMPARE(radio->receivedBytes(), QByteArray());
        elsewhere.reset();
        // The next operation reaches the radio as usual.
        fx.w->TestCommsButton_Action();
        QVERIFY(radio->waitForReceived("RVM;", 2000));
        QVERIFY(!radio->receivedBytes().contains("tt0;"));
    }

    // A remembered Terminal tab is entered as the user would: the radio goes into
    // terminal mode at once.
    void rememberedTerminalTab() {
        Window1Fixture fx;
        const QString sim = SerialPortService::SimulatorPortName();
        fx.writePrefs("First\n1\nPortName\n" + sim.toUtf8() + "\nTab\n5\n");
        Window1::Testing.portNames = [sim] { return QStringList{sim}; };
        fx.w->show();
        fx.w->Event_Open();
        QCOMPARE(fx.w->TabPanel1->currentIndex(), 5);
        QVERIFY(fx.w->m_TerminalActive);
        QVERIFY(fx.w->TerminalTBtimer->isActive()); // the radio's 4.60 polls its text buffer
        QVERIFY(radio->waitForReceived("AI0;", 2000));
        QVERIFY(radio->receivedBytes().indexOf("AI0;") > radio->receivedBytes().indexOf("tt0;"));
    }

    // A quit asked for before the event loop runs still ends the loop once it starts.
    void quitBeforeTheLoopTakesEffect() {
        Window1Fixture fx;
        Window1::Testing.quit = nullptr;
        fx.w->RequestQuit(3);
        QVERIFY(fx.w->m_closed); // the close handling ran first
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, [&loop] { loop.exit(99); });
        QCOMPARE(loop.exec(), 3);
    }

    void firstRunDefaults() {
        Window1Fixture fx;
        Window1::Testing.runAgreement = [&] { return fx.w->m_Agree = true; };
        Window1::Testing.portNames = [] { return QStringList{QStringLiteral("ttyS0")}; };
        fx.w->show();
        fx.w->Event_Open();
        QCOMPARE(Globals::m_FolderPath, fx.home.filePath(QStringLiteral("Zelmora/Z6_Firmware/")));
        QCOMPARE(Globals::m_ConfigFolderPath, fx.home.filePath(QStringLiteral("Zelmora/Z6_Configuration/")));
        QCOMPARE(Globals::m_PortField, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(fx.w->m_Port, -1);
        QCOMPARE(fx.w->mCommandMacroButtonText.size(), 32);
        QCOMPARE(fx.w->CommandMacroButton[31]->text(), QStringLiteral("Macro 32"));
        QCOMPARE(fx.w->MemButton[15]->text(), QStringLiteral("Macro 16"));
        QVERIFY(fx.w->CWButton->isChecked());
        QVERIFY(!fx.w->CWModeText->isHidden());
        QCOMPARE(Terminal::m_dwIdleTimeout, 3000u);
        QCOMPARE(Globals::m_ANT, 1);
        // The status log opens with the program's revision.
        QVERIFY(fx.w->StatusField->toPlainText().contains(
            QStringLiteral("Zelmora Z6 Utility for Linux Revision ") + Globals::AppVersion()));
        // Every push button of the window is 25 high, the hidden and the unshown too.
        for (QPushButton* b : fx.w->findChildren<QPushButton*>())
            QCOMPARE(b->height(), 25);
        fx.w->close();
        const auto pairs = fx.prefsPairs();
        // Every key of the close, "First" included, and the firmware boxes' own keys.
        QCOMPARE(pairs.size(), 21 + 160 + 5);
        QCOMPARE(pairs.first().first, QStringLiteral("PortCheck"));
    }

    void rememberedFoldersStay() {
        Window1Fixture fx;
        const QString fw = fx.home.filePath(QStringLiteral("fw:x"));
        QVERIFY(QDir().mkpath(fw));
        fx.writePrefs("First\n1\nFolderPath\n" + fw.toUtf8() + "\nConfigFolderPath\n/opt/cfg/\n");
        Window1::Testing.portNames = [] { return QStringList{QStringLiteral("ttyS0")}; };
        fx.w->Event_Open();
        QCOMPARE(Globals::m_FolderPath, fw + QLatin1Char('/'));
        QCOMPARE(Globals::m_ConfigFolderPath, QStringLiteral("/opt/cfg/"));
    }

    void missingLicenceStopsAndStoresNothing() {
        Window1Fixture fx(false);
        const QByteArray before = "First\n1\nTab\n4\nUnknownKey\nkept\n";
        fx.writePrefs(before);
        fx.w->show();
        fx.w->Event_Open();
        QVERIFY(fx.w->m_killing);
        QVERIFY(Globals::mstartup); // stays set until the program ends
        QCOMPARE(fx.w->windowTitle(), QStringLiteral("Zelmora Z6 Utility Revision ") + Globals::AppVersion());
        QVERIFY(fx.w->killTimer->isActive());
        QVERIFY(fx.w->killTimer->isSingleShot());
        QCOMPARE(fx.w->killTimer->interval(), 250);
        QTRY_COMPARE(fx.quits, QList<int>{0});
        QCOMPARE(fx.messages,
                 QStringList{QStringLiteral(
                     "ERROR: The HELP folder must be in the\nsame location as the Z6 Utility app.")});
        fx.w->close();
        QCOMPARE(fx.prefsBytes(), before);
    }
};

QTEST_MAIN(TestWindow1Startup)
#include "tst_window1startup.moc"
