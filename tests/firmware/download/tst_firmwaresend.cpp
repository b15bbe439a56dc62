// The two send buttons of the Firmware tab from end to end against the simulated radio:
// the identity and file checks that stop a run, the progress window's lines, the order of
// the parts, the switch to 38400 bit/s and back, and what the simulated radio holds after.

#include "app/Progress.h"
#include "app/ProgressWin.h"
#include "common/RadioAtWork.h"
#include "common/ServiceAccess.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "mainwindow/Window1Fixture.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include "FtpFixture.h"
#include "PtyRadio.h"
#include "common/IntelHex.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Records what the send writes to the progress window.
class RecordingProgress : public ProgressSink {
public:
    QStringList lines;
    QString title;
    int shows = 0, closes = 0;
    bool closeEnabled = false;
    qint64 max = 100, value = 0;
    void SetActivityLog(const QString& s) override { lines << s; }
    void SetMaximum(qint64 m) override { max = m; }
    void SetValue(qint64 v) override { value = v; }
    qint64 Maximum() const override { return max; }
    qint64 Value() const override { return value; }
    void SetTitle(const QString& t) override { title = t; }
    void SetCloseEnabled(bool e) override { closeEnabled = e; }
    bool CloseEnabled() const override { return closeEnabled; }
    void Show() override { ++shows; }
    void Close() override {
        ++closes;
        Progress::Closed(this);
    }
};

const QByteArray kEnd = Hex::eof();

// An MCU image of `blocks` 64-byte blocks from 0x800, as four 16-byte records each; its first
// word is 0, so the loader supplies the image checksum in the end block.
QByteArray mcuImage(int blocks, int records = -1) {
    QByteArray hex;
    const int n = records < 0 ? blocks * 4 : records;
    for (int i = 0; i < n; ++i) {
        QByteArray data(16, char(0x11 + i));
        if (i == 0)
            data[0] = data[1] = 0;
        hex += Hex::record(0, quint16(0x800 + 16 * i), data);
    }
    return hex + kEnd;
}

// An FPF image: data records, then the checksum record at 0xFF00 that makes every word of
// the image add up to 0.
QByteArray fpfImage() {
    QByteArray hex;
    quint16 sum = 0;
    for (int i = 0; i < 3; ++i) {
        const QByteArray data(16, char(0x21 + i));
        for (int j = 0; j < 16; j += 2)
            sum = quint16(sum + quint8(data[j]) * 256 + quint8(data[j + 1]));
        hex += Hex::record(0, quint16(16 * i), data);
    }
    QByteArray check(16, '\0');
    const quint16 w = quint16(0x10000 - sum);
    check[0] = char(w >> 8);
    check[1] = char(w & 0xFF);
    return hex + Hex::record(0, 0xFF00, check) + kEnd;
}

QByteArray smallImage(quint8 fill) {
    return Hex::record(0, 0, QByteArray(16, char(fill))) + kEnd;
}

void touch(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestFirmwareSend : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyRadio> radio;
    std::unique_ptr<RadioAtWork> atWork; // the program's waits see the radio at work
    RecordingProgress progress;

    void startRadio(int portBaud = 38400) {
        radio = std::make_unique<PtyRadio>();
        QVERIFY(radio->start());
        SerialPortService& port = SerialPortService::instance();
        port.SetBaudRate(portBaud);
        port.SetPort(radio->slavePath());
        QVERIFY(port.Open());
        atWork = std::make_unique<RadioAtWork>(*radio);
    }
    QString folderWith(Window1Fixture& fx, const QStringList& files) {
        const QString folder = fx.home.path() + "/fw/";
        QDir().mkpath(folder);
        for (const QString& f : files)
            touch(folder + f,
                  f.endsWith(".txt") ? QByteArray("Linux_C = 1.18.6.28;\n") : FtpFixture::sampleHex(1));
        return folder;
    }
    static QString log(Window1Fixture& fx) { return fx.w->StatusField->toPlainText(); }
    void prepare(Window1Fixture& fx, const QStringList& files) {
        Globals::m_FolderPath = folderWith(fx, files);
        fx.w->Checklocalfiles();
        {
            // The identification runs under the start-up's operation; the test plays it.
            RadioGuard identification(QStringLiteral("Test identification"));
            QVERIFY(fx.w->CheckZ6Revisions());
            Globals::mstartup = true; // the flags without the notice
            fx.w->CheckNewRevisions();
            Globals::mstartup = false;
        }
        progress = RecordingProgress();
        Progress::SetCurrent(nullptr);
        Progress::SetFactory([this] { return &progress; });
    }

    // A folder with every part newer than the simulated radio's (MCU 4.60, FPF 1.20, DSPs 2.41),
    // and the revisions the radio will report after each load.
    void prepareNewer(Window1Fixture& fx, const QByteArray& mcu = mcuImage(2)) {
        const QString folder = folderWith(fx, {"Z6UtilityVersionInfo.txt"});
        touch(folder + "hmcu0462.hex", mcu);
        touch(folder + "tboot0102.hex", smallImage(0x31));
        touch(folder + "hdsp0245.hex", smallImage(0x32));
        touch(folder + "haux0246.hex", smallImage(0x33));
        touch(folder + "dtbl0104.hex", smallImage(0x34));
        touch(folder + "hfpf0125.hex", fpfImage());
        radio->withRadio([](SimRadio& r) {
            r.loads.mcuNewRevision = "4.62";
            r.loads.dspNewRevision = "2.45";
            r.loads.auxNewRevision = "2.46";
            r.loads.fpfNewRevision = "1.25";
        });
        prepare(fx, {});
    }
    QVector<QByteArray> loadCommands() {
        return radio->withRadio([](SimRadio& r) { return r.loads.commands; });
    }

private slots:
    void cleanup() {
        Progress::SetCurrent(nullptr);
        Progress::SetFactory(nullptr);
        atWork.reset();
        SerialPortService::instance().Close();
        radio.reset();
    }

    void missingFileStopsBeforeTheRadioIsTouched() {
        Window1Fixture fx;
        startRadio();
        prepare(fx,
                {"hmcu0460.hex", "hdsp0241.hex", "dtbl0103.hex", "hfpf0120.hex", "Z6UtilityVersionInfo.txt"});
        radio->clearReceived();
        fx.messages.clear();
        fx.w->SendZ6Button_Action();
        QCOMPARE(
            fx.messages,
            QStringList(
                {"One or more required firmware files is missing.\n\nCopy new files from Zelmora server"}));
        const QString text = log(fx);
        QVERIFY(text.contains("One or more required firmware files is missing.\n"));
        QVERIFY(text.contains("Copy new files from Zelmora server\n"));
        QVERIFY(text.endsWith("Ready\n"));
        QVERIFY(!progress.lines.join("\n").contains("Starting"));
        QVERIFY(!radio->receivedBytes().contains("BR"));
        QVERIFY(fx.w->TabPanel1->isEnabled());
        QCOMPARE(RevisionedFilename::m_strpath, QString("hmcu0460.hex"));
    }

    // Refused with every file missing, Trace and Verbose on: the real window must not be made
    // (it would stand at the screen's corner, full, over the menu bar).
    void refusedSendLeavesNoWindow() {
        Window1Fixture fx;
        startRadio();
        prepare(fx, {});
        ProgressWin::Register();
        Globals::m_TraceMode = Globals::m_Verbose = true;
        fx.messages.clear();
        fx.w->SendZ6Button_Action();
        QCOMPARE(fx.messages,
                 QStringList({"One or more required firmware files is missing.\n\nCopy new files "
                              "from Zelmora server"}));
        QVERIFY(log(fx).endsWith("Ready\n"));
        QVERIFY(!Progress::IsOpen());
        QVERIFY(!ProgressWin::exists());
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible() || top->objectName() != QLatin1String("ProgressWin"),
                     "a progress window was left open");
    }

    void sendNewWithNothingNewer() {
        Window1Fixture fx;
        startRadio();
        prepare(fx, {"hmcu0460.hex", "tboot0102.hex", "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex",
                     "hfpf0120.hex", "Z6UtilityVersionInfo.txt"});
        QVERIFY(!fx.w->SendZ6AllButton->isEnabled());
        fx.w->SendZ6AllButton_Action();
        QCOMPARE(progress.title, QString("Loading Z6 Firmware"));
        QCOMPARE(progress.lines, QStringList({"Zelmora Z6 Utility for Linux Revision 1.18.6.28",
                                              "Z6 MCU revision 04.60.  RS232 speed 38400 bit/s."}));
        QCOMPARE(progress.closes, 1);
        QVERIFY(!Progress::IsOpen());
        QVERIFY(log(fx).endsWith("Ready\n"));
        QVERIFY(fx.w->TabPanel1->isEnabled());
        QVERIFY(!fx.w->SendZ6AllButton->isEnabled());
    }

    void sendNewStopsWhenTheRadioIsSilent() {
        Window1Fixture fx;
        startRadio();
        prepare(fx, {"hmcu0462.hex", "tboot0102.hex", "hdsp0241.hex", "haux0241.hex", "dtbl0103.hex",
                     "hfpf0120.hex", "Z6UtilityVersionInfo.txt"});
        QVERIFY(fx.w->SendZ6AllButton->isEnabled());
        PtyRadio::Faults silent;
        silent.silent = true;
        radio->setFaults(silent);
        fx.w->SendZ6AllButton_Action();
        QVERIFY(progress.lines.isEmpty()); // no progress window: the run ended at the identity check
        QVERIFY(log(fx).contains("Z6 is not responding."));
        QVERIFY(log(fx).endsWith("Ready\n"));
        QVERIFY(fx.w->SendZ6AllButton->isEnabled());
        QVERIFY(fx.w->TabPanel1->isEnabled());
    }

    // A close from the window system (Alt+F4, the task bar) on the progress window during
    // the MCU load is ignored: the loader goes on writing to that window, which must not be
    // deleted under it, and the load ends as it would have.
    void progressWindowIgnoresWindowSystemCloseDuringLoad() {
        Window1Fixture fx;
        startRadio();
        prepareNewer(fx, mcuImage(8));
        Progress::SetCurrent(nullptr);
        ProgressWin::Register();
        QPointer<ProgressWin> win;
        bool asked = false, stillThere = false;
        QTimer poll;
        poll.setInterval(2);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (asked || !ProgressWin::exists() || !SerialPortService::InWait() ||
                !radio->withRadio([](SimRadio& r) { return r.firmware == SimRadio::Firmware::BootLoader; }))
                return;
            asked = true;
            win = ProgressWin::instance();
            QVERIFY(win->windowHandle());
            QCloseEvent close; // what the window system's close delivers to the window
            QCoreApplication::sendEvent(win->windowHandle(), &close);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            stillThere = win && win->isVisible();
        });
        poll.start();
        fx.w->SendZ6Button_Action();
        poll.stop();
        QVERIFY(asked);
        QVERIFY(stillThere);
        QVERIFY2(log(fx).endsWith("Ready\n"), qPrintable(log(fx)));
        QCOMPARE(radio->withRadio([](SimRadio& r) { return r.mcuRev; }), QByteArray("4.62"));
        QCOMPARE(fx.w->MCUinstalledText->text(), QString("04.62"));
        // The send itself closes it at the end.
        QTRY_VERIFY(win.isNull());
    }

    // The user's 19200 bit/s: every part goes at 38400 and the rate comes back afterwards.
    void everyPartLoadedAndVerified() {
        Window1Fixture fx;
        startRadio(19200);
        radio->withRadio([](SimRadio& r) { r.baud = 19200; });
        prepareNewer(fx);
        QCOMPARE(Globals::m_dwBaudRate, qint64(19200));
        radio->clearReceived();
        fx.w->SendZ6Button_Action();
        const QString text = log(fx);
        QVERIFY2(text.endsWith("Ready\n"), qPrintable(text));
        QStringList starts;
        for (const QString& l : progress.lines)
            if (l.startsWith("Starting "))
                starts << l;
        QCOMPARE(starts, QStringList({"Starting MCU firmware load", "Starting FPF firmware load",
                                      "Starting DSP1 firmware load", "Starting DSP2 firmware load"}));
        QCOMPARE(progress.lines.at(1), QString("Z6 MCU revision 04.60.  RS232 speed 19200 bit/s."));
        // What the radio holds now.
        radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.mcuRev, QByteArray("4.62"));
            QCOMPARE(r.fpfRev, QByteArray("1.25"));
            QVERIFY(r.loads.fpfChecksumOk);
            QCOMPARE(r.dspRev, QByteArray("2.45"));
            QCOMPARE(r.auxRev, QByteArray("2.46"));
            QCOMPARE(r.loads.mcuFlash.size(), 2);
            QCOMPARE(r.baud, 19200);
            QVERIFY(r.firmware == SimRadio::Firmware::Main);
        });
        const QVector<QByteArray> commands = loadCommands();
        QCOMPARE(commands.size(), 3);
        QCOMPARE(commands.at(0).left(3), QByteArray("LDF"));
        QCOMPARE(commands.at(1).left(3), QByteArray("LDD"));
        QCOMPARE(commands.at(2).left(3), QByteArray("LDA"));
        const QByteArray rx = radio->receivedBytes();
        QVERIFY(rx.indexOf("BR3;") >= 0 && rx.indexOf("LDM;") > rx.indexOf("BR3;"));
        QVERIFY(rx.lastIndexOf("BR2;") > rx.lastIndexOf("LDA"));
        QCOMPARE(SerialPortService::instance().BaudRate(), 19200);
        QCOMPARE(Globals::m_dwBaudRate, qint64(19200));
        QCOMPARE(fx.w->MCUinstalledText->text(), QString("04.62"));
        QCOMPARE(fx.w->DSP2installedText->text(), QString("02.46"));
        QCOMPARE(progress.closes, 1);
        QVERIFY(fx.w->TabPanel1->isEnabled());
        QVERIFY(fx.w->SendZ6Button->isEnabled());
    }

    // An MCU image the loader refuses: nothing else is sent and the rate comes back.
    void failingMcuLoadStopsTheRest() {
        Window1Fixture fx;
        startRadio(19200);
        radio->withRadio([](SimRadio& r) { r.baud = 19200; });
        prepareNewer(fx, mcuImage(1, 3)); // the block at 0x800 lacks its fourth record
        fx.w->SendZ6Button_Action();
        QVERIFY2(log(fx).contains("MCU firmware load failed\n"), qPrintable(log(fx)));
        QVERIFY(log(fx).endsWith("Ready\n"));
        QVERIFY(!progress.lines.join("\n").contains("Starting FPF"));
        QVERIFY(loadCommands().isEmpty());
        radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.mcuRev, QByteArray("4.60"));
            QCOMPARE(r.baud, 19200);
        });
        QCOMPARE(SerialPortService::instance().BaudRate(), 19200);
        QVERIFY(fx.w->TabPanel1->isEnabled());
    }

    // The radio waits in its boot loader: the main send goes on without a rate switch and
    // brings the MCU back first.
    void bootLoaderCase() {
        Window1Fixture fx;
        startRadio();
        prepareNewer(fx);
        radio->withRadio([](SimRadio& r) {
            r.firmware = SimRadio::Firmware::BootLoader;
            r.dtbl1Rev = r.dtbl2Rev = "1.04"; // the folder's data table: only the programs are newer
        });
        {
            RadioGuard identification(QStringLiteral("Test identification"));
            QVERIFY(!fx.w->CheckZ6Revisions());
            fx.w->CheckNewRevisions();
        }
        QVERIFY(fx.w->newMCUavailable);
        QVERIFY(fx.w->SendZ6Button->isEnabled());
        radio->clearReceived();
        fx.w->SendZ6Button_Action();
        QVERIFY2(log(fx).endsWith("Ready\n"), qPrintable(log(fx)));
        radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.mcuRev, QByteArray("4.62"));
            QVERIFY(r.firmware == SimRadio::Firmware::Main);
            QCOMPARE(r.baud, 38400);
        });
        QVERIFY(!radio->receivedBytes().contains("BR"));
        QCOMPARE(loadCommands().size(), 3); // FPF, DSP1 and DSP2 once the MCU runs again
        QCOMPARE(fx.w->MCUinstalledText->text(), QString("04.62"));
        // Nothing is newer any more: the send-new button does not offer the parts again.
        QVERIFY(!fx.w->newMCUavailable && !fx.w->newFPFavailable && !fx.w->newDSP1available);
        QVERIFY(!fx.w->SendZ6AllButton->isEnabled());
    }

    // Below MCU 1.79 a folder needs no FPF file: outside advanced mode the FPF part is left out
    // and the DSPs still go.
    void noFpfFileBelow179SkipsTheFpfPart() {
        Window1Fixture fx;
        startRadio();
        const QString folder = folderWith(fx, {"Z6UtilityVersionInfo.txt"});
        touch(folder + "hmcu0178.hex", mcuImage(2));
        touch(folder + "tboot0102.hex", smallImage(0x31));
        touch(folder + "hdsp0241.hex", smallImage(0x32));
        touch(folder + "haux0241.hex", smallImage(0x33));
        touch(folder + "dtbl0103.hex", smallImage(0x34));
        radio->withRadio([](SimRadio& r) { r.loads.mcuNewRevision = "1.78"; });
        prepare(fx, {});
        fx.w->SendZ6Button_Action();
        const QString text = log(fx);
        QVERIFY2(text.contains("No FPF firmware file in the folder: FPF firmware not sent\n"),
                 qPrintable(text));
        QVERIFY(!text.contains("firmware load failed"));
        QVERIFY(text.endsWith("Ready\n"));
        const QVector<QByteArray> commands = loadCommands();
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(0).left(3), QByteArray("LDD"));
        QCOMPARE(commands.at(1).left(3), QByteArray("LDA"));
        radio->withRadio([](SimRadio& r) { QCOMPARE(r.mcuRev, QByteArray("1.78")); });
    }

    // Send-new loads only what is newer and compares again after the MCU.
    void sendNewLoadsOnlyNewerParts() {
        Window1Fixture fx;
        startRadio();
        const QString folder = folderWith(fx, {"Z6UtilityVersionInfo.txt"});
        touch(folder + "hmcu0460.hex", mcuImage(2));
        touch(folder + "tboot0102.hex", smallImage(0x31));
        touch(folder + "hdsp0245.hex", smallImage(0x32));
        touch(folder + "haux0241.hex", smallImage(0x33));
        touch(folder + "dtbl0103.hex", smallImage(0x34));
        touch(folder + "hfpf0120.hex", fpfImage());
        radio->withRadio([](SimRadio& r) { r.loads.dspNewRevision = "2.45"; });
        prepare(fx, {});
        QVERIFY(fx.w->newDSP1available && !fx.w->newMCUavailable && !fx.w->newDSP2available);
        fx.w->SendZ6AllButton_Action();
        QVERIFY2(log(fx).endsWith("Ready\n"), qPrintable(log(fx)));
        const QVector<QByteArray> commands = loadCommands();
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.at(0).left(3), QByteArray("LDD"));
        radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.dspRev, QByteArray("2.45"));
            QVERIFY(r.loads.mcuFlash.isEmpty());
        });
        QVERIFY(!fx.w->SendZ6AllButton->isEnabled()); // left disabled after a complete run
    }

    // Send-new with a newer MCU at the user's 19200 bit/s: after the MCU the radio is asked
    // again and the later parts are chosen against what it reports then.
    void sendNewComparesAgainAfterTheMcu() {
        Window1Fixture fx;
        startRadio(19200);
        radio->withRadio([](SimRadio& r) { r.baud = 19200; });
        const QString folder = folderWith(fx, {"Z6UtilityVersionInfo.txt"});
        touch(folder + "hmcu0462.hex", mcuImage(2));
        touch(folder + "tboot0102.hex", smallImage(0x31));
        touch(folder + "hdsp0245.hex", smallImage(0x32));
        touch(folder + "haux0241.hex", smallImage(0x33));
        touch(folder + "dtbl0103.hex", smallImage(0x34));
        touch(folder + "hfpf0120.hex", fpfImage());
        radio->withRadio([](SimRadio& r) {
            r.loads.mcuNewRevision = "4.62";
            r.loads.dspNewRevision = "2.45";
        });
        prepare(fx, {});
        QVERIFY(fx.w->newMCUavailable && fx.w->newDSP1available && !fx.w->newFPFavailable);
        fx.w->SendZ6AllButton_Action();
        QVERIFY2(log(fx).endsWith("Ready\n"), qPrintable(log(fx)));
        QVERIFY(!fx.w->newMCUavailable); // compared again against the new MCU firmware
        QVERIFY(!log(fx).contains("firmware load failed"));
        QStringList starts;
        for (const QString& l : progress.lines)
            if (l.startsWith("Starting "))
                starts << l;
        QCOMPARE(starts, QStringList({"Starting MCU firmware load", "Starting DSP1 firmware load"}));
        const QVector<QByteArray> commands = loadCommands();
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.at(0).left(3), QByteArray("LDD"));
        radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.mcuRev, QByteArray("4.62"));
            QCOMPARE(r.dspRev, QByteArray("2.45"));
            QCOMPARE(r.auxRev, QByteArray("2.41"));
            QCOMPARE(r.baud, 19200);
        });
        QCOMPARE(SerialPortService::instance().BaudRate(), 19200);
        QVERIFY(fx.w->TabPanel1->isEnabled());
    }
};

QTEST_MAIN(TestFirmwareSend)
#include "tst_firmwaresend.moc"
