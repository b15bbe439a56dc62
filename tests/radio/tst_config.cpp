// Configuration save and restore against the simulated radio on a pseudo-terminal: the
// round trip on both paths (single bytes below 3.83, blocks from 3.83), bad files, radio
// faults and file system faults. Every case checks what the user was told, the result,
// the radio's EEPROM afterwards and that the user's earlier file is as it was.

#include "RadioFixture.h"
#include "SimConfigFaults.h"
#include "common/ConfigImage.h"

#include "app/Progress.h"
#include "radio/ConfigFile.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using ConfigImage::configOf;
using ConfigImage::LastOffset;
using ConfigImage::Pages;
using ConfigImage::withCrc;

// Runs whole saves and restores against a simulated radio and compares its EEPROM, the file on
// disk, the status lines and the dialogs with what is expected. A test calls startRadio, which
// fills the radio and routes the file dialog and the progress window to members of the class; it
// then usually saves a good file, scrambles the radio, sets up a fault or edits the file, and
// restores. Faults go in after the good save, so that they meet just the operation under test.
// init and cleanup give each data row its own folder and take the handlers away again.
constexpr int Serial = 123;

// A different, fixed configuration with every value (0 and 255 among them).
void fillEeprom(SimRadio& r, quint32 seed) {
    // The fill comes first because it would overwrite the fixed cells. They make sure that both
    // ends of the value range occur; roundTrip looks for the write of 255 to address 0.0 by its
    // text.
    ConfigImage::fillPages(r, seed);
    r.eeprom[0][0] = 255;
    r.eeprom[1][200] = 255;
    r.eeprom[2][17] = 0;
    r.setSerialNumber(Serial);
}

// The lines of a file without its CRC line (ConfigImage::withCrc adds one of its own).
QList<QByteArray> bodyOf(const QByteArray& file) {
    // Splitting leaves an empty last entry after the final line end, and that goes together with
    // the CRC line. Line ends are stripped as well, so the result can be edited line by line and
    // handed to withCrc.
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray& l : lines)
        l.replace("\r", "");
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last().startsWith("CRC32")))
        lines.removeLast();
    return lines;
}

// The text for a file that cannot be opened differs from an empty file, so a comparison with the
// expected contents fails for a lost file too.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// True just when the file was opened and the write took every byte; an existing file is replaced.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes beyond `bytes` fail with EFBIG, as on a full disk.
struct FileSizeLimit {
    // The limit belongs to the whole process, so it has to be lifted before anything else writes a
    // file. The old values are kept for the destructor.
    rlimit old{};
    explicit FileSizeLimit(rlim_t bytes) {
        // By default the signal for passing the limit ends the process. Once it is ignored, the
        // write returns an error that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        // Just the soft limit is lowered. The hard limit stays as it was, since an ordinary
        // process could not raise it again afterwards.
        rlimit l{bytes, old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// A folder nothing can be created in; also for root, through the immutable flag.
struct ReadOnlyFolder {
    QString path;
    // Set when this object put the immutable flag on the folder, so the destructor does not clear
    // one it did not set.
    bool immutable = false;
    bool ok = false;
    explicit ReadOnlyFolder(const QString& p) : path(p) {
        // Taking away the write permission is enough for an ordinary user. Root passes over
        // permissions, so whether it worked is tried out and not assumed.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        ok = !canCreate();
        if (!ok) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                // The flag is added to those already read, because the call sets the complete set
                // of attributes. It can fail for lack of rights or on a file system without such
                // flags; ok then stays false and the test is skipped.
                flags |= FS_IMMUTABLE_FL;
                immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0)
                ::close(fd);
            ok = !canCreate();
        }
    }
    // Tries to create a file and removes it again, which answers for the current user and file
    // system where the permission bits alone would not.
    bool canCreate() const {
        QFile probe(path + QStringLiteral("/probe"));
        const bool created = probe.open(QIODevice::WriteOnly);
        if (created)
            probe.remove();
        return created;
    }
    ~ReadOnlyFolder() {
        // The flag has to go before the permissions are set, as an immutable folder refuses that
        // change. Until both are undone, the temporary folder could not be emptied.
        if (immutable) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0)
                ::close(fd);
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Turns hundredths into text: 382 gives 3.82, and 305 gives 3.05 thanks to the padding to two
// digits.
QString mcuText(int rev) {
    return QStringLiteral("%1.%2").arg(rev / 100).arg(rev % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

class TstConfig : public QObject {
    Q_OBJECT
    RadioFixture fx;
    // The factory hands out the address of this member, so a test may assign a new value to it but
    // must not let it go while the factory is set.
    RecordingProgress progress;
    QVector<FileRequest> fileRequests;
    QString chosenPath; // what the file dialog answers; empty = cancel
    std::unique_ptr<QTemporaryDir> dir;

    // A radio in its main firmware at `rev` holding a known configuration; auto-information
    // and command-set modes set to values the flows must put back.
    bool startRadio(int rev, std::function<void(SimRadio&)> extra = {}) {
        // The setup function sets the modes to 2 and 1, which differ from the defaults AI0 and
        // Z60. A flow that wrote back the defaults instead of the kept replies would therefore be
        // caught. The extra function runs last and can override any of this.
        const bool ok = fx.start([rev, extra](SimRadio& r) {
            r.mcuRev = mcuText(rev).toLatin1();
            fillEeprom(r, 1);
            r.autoInfo = "2";
            r.z6Mode = "1";
            if (extra)
                extra(r);
        });
        RadioFixture::setMain(rev);
        // The leading zero makes 03.82 of 3.82, the form roundTrip expects in the MCU Revision
        // line of the file.
        Globals::m_strMcuRevision = QStringLiteral("0") + mcuText(rev);
        Globals::m_AdvancedMode = false;
        Globals::m_ConfigFolderPath = dir->path() + QLatin1Char('/');
        // One test object serves all rows, so what an earlier row recorded has to be dropped here.
        progress = RecordingProgress();
        progress.forgetOnClose = true;
        Progress::SetFactory([this] {
            ++progress.opened;
            return &progress;
        });
        // The path is read when the dialog is asked for, not now, so a test can set chosenPath
        // after startRadio and change it between a save and a restore.
        UserDialogs::setFileHandler([this](const FileRequest& r) {
            fileRequests << r;
            return chosenPath;
        });
        fileRequests.clear();
        return ok;
    }

    QString path(const QString& name) const { return dir->filePath(name); }

    // Joins the message and the explanation of each dialog, so a test can look for a text without
    // knowing in which of the two, or in which dialog, it was shown.
    QString dialogText() const {
        QString all;
        for (const DialogRequest& d : fx.dialogs)
            all += d.message + QLatin1Char('|') + d.explanation + QLatin1Char('|');
        return all;
    }

    // The radio's modes are back and it is out of the hidden mode.
    void verifyModesBack() {
        // The last thing the radio hears is the kept modes going back; on the single-byte
        // path then the read that checks it has left the hidden mode (refused outside it).
        // A restore that restarted the MCU checked that before the restart, and the modes
        // go back once more after it, unchecked: nothing entered the hidden mode since.
        // The block path never enters that mode and sends no single-byte command at all.
        const bool bytes = Globals::m_dwMcuRevision < 383;
        // The bytes still on their way must have arrived before the end of the received text is
        // judged.
        QVERIFY(fx.settled());
        // The restart is recognised from the received text, so a test that restores has to clear
        // that text first if an earlier restart could be in it.
        const bool restarted = fx.radio->receivedBytes().contains("LDD20000;");
        const QByteArray last = !bytes      ? QByteArray("Z61;AI2;")
                                : restarted ? QByteArray("Z61;AI2;LDPR000.000;LDD20000;Z61;AI2;")
                                            : QByteArray("Z61;AI2;LDPR000.000;");
        // Single-byte reads and writes both begin with LDP, so this one search covers both.
        if (!bytes)
            QVERIFY(!fx.radio->receivedBytes().contains("LDP"));
        QVERIFY2(fx.radio->receivedBytes().endsWith(last), fx.radio->receivedBytes().right(40).constData());
        // A failed check in here leaves just the lambda, and one above leaves just this helper.
        // The test is marked as failed, but the caller carries on.
        fx.radio->withRadio([](SimRadio& r) {
            QCOMPARE(r.autoInfo, QByteArray("2"));
            QCOMPARE(r.z6Mode, QByteArray("1"));
            QVERIFY(!r.hiddenMode);
        });
    }

    int eepromWriteCount() {
        return fx.radio->withRadio([](SimRadio& r) { return int(r.eepromWrites.size()); });
    }

    // Saves the radio's configuration with the program to `name`.
    QByteArray saveGood(const QString& name) {
        // Gives back an empty array if the save fails, which callers check before they edit the
        // file. It also leaves chosenPath at this name.
        chosenPath = path(name);
        if (!SaveRestoreZ6Config::Save())
            return QByteArray();
        return readAll(path(name));
    }

    // Fills pages 0 to 3 of the radio with another configuration.
    void scrambleRadio() {
        fx.radio->withRadio([](SimRadio& r) {
            // The seed is fixed, so the same bytes come up in each run and a failure can be
            // repeated. Page 4 is left alone, which lets roundTrip check that a restore does not
            // touch it.
            QRandomGenerator g(99);
            for (int b = 0; b < 4; ++b)
                for (auto& cell : r.eeprom[b])
                    cell = quint8(g.bounded(256));
            // Emptied so that the list afterwards holds just the writes of the restore under test.
            r.eepromWrites.clear();
        });
    }

private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void acceptedFiles_data();
    void acceptedFiles();
    void badFiles_data();
    void badFiles();
    void restoreFaults_data();
    void restoreFaults();
    void saveNames_data();
    void saveNames();
    void saveFaults_data();
    void saveFaults();
    void notInMainFirmware();
    void restartAfterUnconfirmedLeave();
};

void TstConfig::init() {
    // Runs before each data row, so no file of an earlier row can be found or asked about.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Runs after failed and skipped rows too. The handlers and the progress pointers refer to this
// object and are taken away, so nothing can call back into it between tests. The folder goes last,
// together with the files in it.
void TstConfig::cleanup() {
    fx.stop();
    UserDialogs::setFileHandler(nullptr);
    Progress::SetFactory(nullptr);
    Progress::SetCurrent(nullptr);
    dir.reset();
}

void TstConfig::roundTrip_data() {
    QTest::addColumn<int>("rev");
    // 3.82 and 3.83 stand on either side of the change from single bytes to blocks, so a shifted
    // limit would show at once.
    QTest::newRow("single bytes, 3.82") << 382;
    QTest::newRow("blocks, 3.83") << 383;
    QTest::newRow("blocks, 4.60") << 460;
}

void TstConfig::roundTrip() {
    QFETCH(int, rev);
    QVERIFY(startRadio(rev));
    // Taken before the save, so the file and the restored radio are compared with what the radio
    // held and not with what the program read.
    const Pages original = configOf(*fx.radio);
    const auto page4 = fx.radio->withRadio([](SimRadio& r) { return r.eeprom[4]; });

    // A name typed without the extension gets it.
    chosenPath = path(QStringLiteral("mine"));
    QVERIFY(SaveRestoreZ6Config::Save());
    QCOMPARE(fileRequests.size(), 1);
    QCOMPARE(fileRequests[0].kind, FileRequest::Save);
    QCOMPARE(fileRequests[0].title, QStringLiteral("Save As"));
    QVERIFY(fileRequests[0].suggestedName.startsWith(QStringLiteral("SN00123.")));
    QVERIFY(fileRequests[0].suggestedName.endsWith(QStringLiteral(".Z6Config")));
    // The typed name without the extension must not be left behind as a second file.
    QVERIFY(!QFile::exists(path(QStringLiteral("mine"))));
    const QByteArray file = readAll(path(QStringLiteral("mine.Z6Config")));
    QCOMPARE(Globals::m_ConfigFolderPath, dir->path() + QLatin1Char('/'));
    QVERIFY(fx.sink.lines.contains(QStringLiteral("Saving Z6 Configuration")));
    QCOMPARE(fx.sink.lines.last(), QStringLiteral("Configuration was saved"));
    QCOMPARE(progress.title, QStringLiteral("Saving Z6 Configuration"));
    // One step for each address: 252 + 256 + 256 + 254 = 1018.
    QCOMPARE(progress.maxima.last(), 1018);
    QCOMPARE(progress.value, 1018);
    QCOMPARE(progress.closed, 1);
    QVERIFY(!progress.closeEverEnabled);
    QVERIFY(fx.dialogs.isEmpty());
    verifyModesBack();

    // The file, read here on its own terms.
    QVERIFY(file.endsWith("\r\n"));
    // Cutting off the last line end and splitting at the line feed leaves a carriage return on
    // each line but the last. The 1025 lines are 6 of heading, 1018 of memory and 1 for the CRC.
    const QList<QByteArray> lines = file.left(file.size() - 2).split('\n');
    QCOMPARE(lines.size(), 1025);
    for (const QByteArray& l : lines)
        QVERIFY(l.endsWith('\r') || &l == &lines.last());
    QVERIFY(lines[0].startsWith("*Z6 Configuration saved on "));
    QCOMPARE(lines[3], QByteArray("Z6 Utility Revision = ") + Globals::AppVersion().toLatin1() + '\r');
    QCOMPARE(lines[4], QByteArray("MCU Revision = 0") + mcuText(rev).toLatin1() + '\r');
    QCOMPARE(lines[5], QByteArray("Z6 Serial Number = 00123\r"));
    int n = 6;
    for (int b = 0; b < 4; ++b)
        for (int o = 0; o <= LastOffset[b]; ++o, ++n)
            QCOMPARE(lines[n], QStringLiteral("MEM %1.%2 = %3\r")
                                   .arg(b, 3, 10, QLatin1Char('0'))
                                   .arg(o, 3, 10, QLatin1Char('0'))
                                   .arg(original[b][o], 3, 10, QLatin1Char('0'))
                                   .toLatin1());
    // Builds the file again from its body and a freshly computed CRC; equal bytes prove the CRC
    // line, the line ends and that nothing follows.
    QCOMPARE(file, withCrc(bodyOf(file)));

    // Restore it into a radio that now holds something else.
    scrambleRadio();
    fx.sink.lines.clear();
    fx.radio->clearReceived();
    // Assigning keeps the member's address, so the factory stays valid, while the counters start
    // from zero for the restore.
    progress = RecordingProgress();
    chosenPath = path(QStringLiteral("mine.Z6Config"));
    QVERIFY(SaveRestoreZ6Config::Restore());
    QCOMPARE(fileRequests.last().kind, FileRequest::Open);
    QCOMPARE(fileRequests.last().title, QStringLiteral("Select Z6Config file"));
    QCOMPARE(configOf(*fx.radio), original);
    // Page 4 lies outside the configuration and has to come through the restore unchanged.
    QCOMPARE(fx.radio->withRadio([](SimRadio& r) { return r.eeprom[4]; }), page4);
    QVERIFY(fx.dialogs.isEmpty());
    QCOMPARE(fx.sink.lines.last(), QStringLiteral("Configuration was restored"));
    QVERIFY(fx.sink.lines.contains(QStringLiteral("Restoring configuration")));
    QCOMPARE(progress.title, QStringLiteral("Restoring Configuration"));
    QVERIFY(progress.log.contains(QStringLiteral("Resetting MCU")));
    QVERIFY(progress.maxima.contains(1018));
    QCOMPARE(progress.closed, 1);
    QVERIFY(fx.radio->receivedBytes().contains("LDD20000;"));
    verifyModesBack();
    QCOMPARE(readAll(path(QStringLiteral("mine.Z6Config"))), file);

    const QVector<QByteArray> writes = fx.radio->withRadio([](SimRadio& r) { return r.eepromWrites; });
    if (rev < 383) {
        // One write for each address. Leaving out 255 as if it meant an empty cell would lose the
        // bytes that fillEeprom sets to it.
        QCOMPARE(writes.size(), 1018); // 255 is written like any other value
        QVERIFY(writes.contains("LDPW000.000.255;"));
    } else {
        // Each of the four pages takes four blocks of up to 64 bytes, 16 in all. The first starts
        // at 0.0 with 40 hex = 64 bytes; the last starts at 3.192 (C0 hex) and holds 62 bytes (3E
        // hex), up to offset 253.
        QCOMPARE(writes.size(), 16);
        QVERIFY(writes.first().startsWith("EW000040"));
        QVERIFY(writes.last().startsWith("EW03C03E"));
        // Two digits for each of the 62 bytes and 11 characters around them: EW, three pairs of
        // digits, the checksum and the semicolon.
        QCOMPARE(writes.last().size(), 11 + 2 * 62);
    }
}

void TstConfig::acceptedFiles_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("advanced");
    QTest::newRow("LF line ends") << "lf" << false;
    QTest::newRow("no serial number line") << "no serial" << false;
    QTest::newRow("other serial number, advanced mode, Yes") << "other serial" << true;
}

void TstConfig::acceptedFiles() {
    QFETCH(QString, edit);
    QFETCH(bool, advanced);
    QVERIFY(startRadio(460));
    const Pages original = configOf(*fx.radio);
    QByteArray file = saveGood(QStringLiteral("good.Z6Config"));
    QVERIFY(!file.isEmpty());
    QList<QByteArray> body = bodyOf(file);
    if (edit == QLatin1String("lf")) {
        // The CRC line stays as it was saved, so this passes just if the CRC does not depend on
        // the kind of line end.
        file.replace("\r\n", "\n");
    } else {
        // Index 5 is the serial number line. The CRC is computed afresh after either edit, so that
        // the restore judges the serial number and does not stop at the CRC.
        if (edit == QLatin1String("no serial"))
            body.removeAt(5);
        else
            body[5] = "Z6 Serial Number = 00124";
        file = withCrc(body);
    }
    // The name ends in lower case, so the check of the extension must not depend on case.
    QVERIFY(writeAll(path(QStringLiteral("user.z6config")), file));

    scrambleRadio();
    fx.dialogs.clear();
    // Set after the good save and after startRadio, which turns the advanced mode off.
    Globals::m_AdvancedMode = advanced;
    // The answer is the index of the button, and the buttons are No and Yes in this order.
    fx.dialogAnswer = 1; // "Yes"
    chosenPath = path(QStringLiteral("user.z6config"));
    QVERIFY(SaveRestoreZ6Config::Restore());
    QCOMPARE(configOf(*fx.radio), original);
    if (advanced) {
        QCOMPARE(fx.dialogs.size(), 1);
        QCOMPARE(fx.dialogs[0].kind, DialogRequest::Caution);
        QCOMPARE(fx.dialogs[0].buttons, (QStringList{"No", "Yes"}));
        QVERIFY(fx.dialogs[0].message.startsWith(
            "The Serial Number within the restore file does not match the Serial Number of your Z6."));
    } else {
        QVERIFY(fx.dialogs.isEmpty());
    }
}

void TstConfig::badFiles_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("statusLine"); // "Configuration was not restored" expected
    const QString z = QStringLiteral("user.Z6Config");
    const QStringList incomplete{"The configuration file is incomplete."};
    // The rest of the expected text depends on the CRC values and is added in badFiles.
    QTest::newRow("wrong CRC")
        << "change value" << z << false
        << QStringList{"CRC compare failure, expected 0x",
                       "The configuration file has been modified since it\nwas written."}
        << true;
    QTest::newRow("other serial number") << "other serial" << z << false
                                         << QStringList{"The Serial Number within the restore file\ndoes not "
                                                        "match the Serial Number of your Z6.\n"
                                                        "Restore cannot continue."}
                                         << true;
    QTest::newRow("other serial number, advanced mode, No")
        << "other serial" << z << true
        << QStringList{"You really shouldn't restore this radio from this file."} << true;
    QTest::newRow("missing line")
        << "missing" << z << false
        << QStringList{"The configuration file is damaged: address 001.007 is missing."} << true;
    // The line for 1.7 is replaced by a second one for 1.6, so an address is given twice and
    // another is missing. The message has to name the duplicate.
    QTest::newRow("duplicate address") << "duplicate" << z << false
                                       << QStringList{"The configuration file is damaged: line 266 gives "
                                                      "address 001.006 again (first on line 265)."}
                                       << true;
    QTest::newRow("value out of range")
        << "256" << z << false
        << QStringList{"The configuration file is damaged: line 266 is not a valid MEM line."} << true;
    QTest::newRow("serial number not digits")
        << "serial letters" << z << false
        << QStringList{"The configuration file is damaged: line 6 does not give a serial number."} << true;
    QTest::newRow("truncated") << "truncate" << z << false << incomplete << true;
    QTest::newRow("CRC line of seven digits")
        << "crc7" << z << false
        << QStringList{"The configuration file is incomplete.\nCannot restore Z6 from an incomplete \n"}
        << true;
    QTest::newRow("MEM line after the CRC line")
        << "mem after" << z << false
        << QStringList{"The configuration file has been modified since it was written.\n\nCannot  restore"}
        << true;
    QTest::newRow("serial number after the CRC line")
        << "serial after" << z << false
        << QStringList{QStringLiteral("The configuration file is damaged: line 1025 follows the CRC line.")}
        << true;
    QTest::newRow("empty file") << "empty" << z << false << incomplete << true;
    QTest::newRow("binary garbage") << "garbage" << z << false << incomplete << true;
    // The contents are a good file; the name alone is refused, and this early end writes no status
    // line.
    QTest::newRow("not a Z6Config name")
        << "none" << QStringLiteral("user.txt") << false
        << QStringList{"This is not a valid Z6Config file!\nRestore canceled."} << false;
}

void TstConfig::badFiles() {
    QFETCH(QString, edit);
    QFETCH(QString, fileName);
    QFETCH(bool, advanced);
    QFETCH(QStringList, messages);
    QFETCH(bool, statusLine);
    QVERIFY(startRadio(460));
    QByteArray file = saveGood(QStringLiteral("good.Z6Config"));
    QVERIFY(!file.isEmpty());
    QList<QByteArray> body = bodyOf(file);
    // The value at this address is read from the saved file, 14 characters after the start of the
    // line, because the whole line must match for indexOf to find it. The check below ties the
    // index to the line numbers in the expected messages.
    const int line001007 =
        body.indexOf(QByteArray("MEM 001.007 = ") + file.mid(file.indexOf("MEM 001.007 = ") + 14, 3));
    QCOMPARE(line001007, 265);
    if (edit == QLatin1String("change value")) {
        QByteArray& l = body[line001007];
        // Index 16 is the last of the three digits. A 0 becomes 1 and any other digit becomes 0,
        // so the number changes but stays within 0 to 255, and the line remains a valid one that
        // just the CRC can object to.
        l[16] = l[16] == '0' ? '1' : '0';
        // Kept before the file is rebuilt, because the case needs both CRC lines: the old one goes
        // back into the file, the new one supplies the computed value for the message.
        QByteArray crcLine = file.mid(file.lastIndexOf("CRC32"));
        file = withCrc(body);
        // Both values in the form of the CRC line: what the file says and what it should say.
        messages << QStringLiteral("CRC compare failure, expected 0x%1, computed 0x%2")
                        .arg(QString::fromLatin1(crcLine.mid(10, 8)),
                             QString::fromLatin1(file.mid(file.lastIndexOf("CRC32") + 10, 8)));
        file = file.left(file.lastIndexOf("CRC32")) + crcLine; // the old CRC stays
    } else if (edit == QLatin1String("other serial")) {
        body[5] = "Z6 Serial Number = 00124";
        file = withCrc(body);
    } else if (edit == QLatin1String("missing")) {
        body.removeAt(line001007);
        file = withCrc(body);
    } else if (edit == QLatin1String("duplicate")) {
        // The CRC is right for the edited text, here and in the cases around it, so the damage has
        // to be found by reading the lines.
        body[line001007] = "MEM 001.006 = 000";
        file = withCrc(body);
    } else if (edit == QLatin1String("256")) {
        body[line001007] = "MEM 001.007 = 256";
        file = withCrc(body);
    } else if (edit == QLatin1String("serial letters")) {
        body[5] = "Z6 Serial Number = 0O123";
        file = withCrc(body);
    } else if (edit == QLatin1String("truncate")) {
        // Two thirds of the file end within the memory lines, so both the rest of them and the CRC
        // line are gone.
        file = file.left(file.size() * 2 / 3);
    } else if (edit == QLatin1String("crc7")) {
        // The third character from the end is the last digit of the CRC, just before the carriage
        // return and the line feed.
        file.remove(file.size() - 3, 1);
    } else if (edit == QLatin1String("mem after")) {
        file += "MEM 001.007 = 000\r\n";
    } else if (edit == QLatin1String("serial after")) {
        // Without the serial line before the CRC, a serial line after it must not bind the file.
        body.removeAt(5);
        // The CRC is computed before the line is added, so it does not cover the serial number
        // that follows it.
        file = withCrc(body) + "Z6 Serial Number = 00124\r\n";
    } else if (edit == QLatin1String("empty")) {
        file.clear();
    } else if (edit == QLatin1String("garbage")) {
        // The fixed seed makes the same garbage in each run.
        QRandomGenerator g(7);
        file = QByteArray(30000, '\0');
        for (char& c : file)
            c = char(g.bounded(256));
    }
    QVERIFY(writeAll(path(fileName), file));

    scrambleRadio();
    const Pages before = configOf(*fx.radio);
    fx.dialogs.clear();
    fx.sink.lines.clear();
    // The good save has talked to the radio as well; from here on the received text belongs to the
    // restore alone.
    fx.radio->clearReceived();
    Globals::m_AdvancedMode = advanced;
    fx.dialogAnswer = 0; // "No" where asked
    chosenPath = path(fileName);
    QVERIFY(!SaveRestoreZ6Config::Restore());

    const QString shown = dialogText();
    for (const QString& m : messages)
        QVERIFY2(shown.contains(m), qPrintable(shown));
    QCOMPARE(configOf(*fx.radio), before);
    // The comparison above would miss a write that stored the value already there; the count does
    // not.
    QCOMPARE(eepromWriteCount(), 0);
    // A refused file must not cost the user a restart of the radio.
    QVERIFY(!fx.radio->receivedBytes().contains("LDD"));
    QCOMPARE(readAll(path(fileName)), file);
    // Compared with the flag and not just required, because the refused file name must give no
    // such line.
    QCOMPARE(fx.sink.lines.contains(QStringLiteral("Configuration was not restored")), statusLine);
    QVERIFY(!fx.sink.lines.contains(QStringLiteral("Configuration was restored")));
    QVERIFY(!Progress::IsOpen());
    verifyModesBack();
}

void TstConfig::restoreFaults_data() {
    QTest::addColumn<int>("rev");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("eeprom"); // "unchanged", "restored", or "each block/byte old or new"
    // Four blocks of page 0 and the first of page 1 are written before the radio refuses 1.64, so
    // an unchanged EEPROM means that these five were put back.
    QTest::newRow("refused EW block")
        << 460 << "refuse 1.64" << false
        << "Unable to write EEPROM address 001.064.\n\nThe Z6's earlier configuration was written back."
        << "unchanged";
    QTest::newRow("EW block refused twice, then taken") << 460 << "refuse 1.64 twice" << true << ""
                                                        << "restored";
    // The radio kept the writes; only their acknowledgements came back damaged. The block's
    // read-back shows it taken, so the restore goes on: no failure the radio does not hold.
    QTest::newRow("EW acknowledgement damaged on all three sends")
        << 460 << "damaged ack 1.64 thrice" << true << ""
        << "restored";
    QTest::newRow("EW acknowledgement damaged on every send") << 460 << "damaged ack 1.64" << true << ""
                                                              << "restored";
    // The right checksum for this acknowledgement is BE hex, since 2 + 0 + 64 = 66 and 256 - 66 =
    // 190. The radio answers with BF.
    QTest::newRow("EW reply with a wrong checksum")
        << 460 << "bad ack 2.0" << false << "Unable to write EEPROM address 002.000."
        << "unchanged";
    // The acknowledgement is correct, so the loss can be found just by reading the block back.
    QTest::newRow("block acknowledged but not kept")
        << 460 << "lost block 3.128" << false << "EEPROM address 003.128 reads "
        << "unchanged";
    // The radio falls silent after the block at 1.64 (40 hex), so the message names the next one,
    // 1.128. With no answers the earlier blocks cannot be written back, which leaves a mixture.
    QTest::newRow("radio stops answering mid-restore")
        << 460 << "deaf after EW0140" << false
        << "Unable to write EEPROM address 001.128.\n\nThe Z6's configuration may now be incomplete"
        << "mixed";
    QTest::newRow("line cut mid-restore")
        << 460 << "cut after EW0140" << false << "Unable to write EEPROM address 001."
        << "mixed";
    QTest::newRow("lost byte on the byte path") << 382 << "drop rx byte" << true << ""
                                                << "restored";
    // On the byte path the bytes written before the failure stay in the radio, so the user must be
    // told that the configuration may be incomplete.
    QTest::newRow("byte that does not change")
        << 382 << "stuck 2.10" << false << "Could not change  EEPROM address 002.010 from "
        << "mixed";
    QTest::newRow("line cut, byte path")
        << 382 << "cut after LDPW001.000" << false
        << "Unable to read back EEPROM address 001.000\n\nThe Z6's configuration may now be incomplete"
        << "mixed";
    QTest::newRow("radio stops answering, byte path")
        << 382 << "deaf after LDPW001.000" << false << "Unable to read back EEPROM address 001.000"
        << "mixed";
}

void TstConfig::restoreFaults() {
    QFETCH(int, rev);
    QFETCH(QString, fault);
    QFETCH(bool, result);
    QFETCH(QString, message);
    QFETCH(QString, eeprom);
    QVERIFY(startRadio(rev));
    // Both states are taken from the simulated radio, one before the save and one after the
    // scrambling, because each fault is judged by which of the two a byte belongs to.
    const Pages wanted = configOf(*fx.radio);
    const QByteArray file = saveGood(QStringLiteral("user.Z6Config"));
    QVERIFY(!file.isEmpty());
    scrambleRadio();
    const Pages before = configOf(*fx.radio);
    // The stuck byte must differ from the file's for the fault to show.
    QVERIFY(before[2][10] != wanted[2][10]);

    // Set up after the good save, since most of these faults would spoil it as well.
    fx.radio->withRadio([&](SimRadio& r) {
        if (fault == QLatin1String("refuse 1.64"))
            refuseEepromBlock(r, 1, 64);
        else if (fault == QLatin1String("refuse 1.64 twice"))
            refuseEepromBlock(r, 1, 64, 2);
        else if (fault == QLatin1String("bad ack 2.0"))
            refuseEepromBlock(r, 2, 0, -1, "EW020040BF;");
        else if (fault == QLatin1String("lost block 3.128"))
            refuseEepromBlock(r, 3, 128, 1, "EW0380403D;"); // a proper acknowledgement, nothing written
        else if (fault == QLatin1String("deaf after EW0140"))
            stopAnsweringAfter(r, "EW0140");
        else if (fault == QLatin1String("cut after EW0140"))
            stopAnsweringAfter(r, "EW0140", true);
        else if (fault == QLatin1String("damaged ack 1.64 thrice"))
            damageEepromAck(r, 1, 64, 3);
        else if (fault == QLatin1String("damaged ack 1.64"))
            damageEepromAck(r, 1, 64);
        else if (fault == QLatin1String("cut after LDPW001.000"))
            stopAnsweringAfter(r, "LDPW001.000", true);
        else if (fault == QLatin1String("stuck 2.10"))
            stickEepromByte(r, 2, 10);
        else if (fault == QLatin1String("deaf after LDPW001.000"))
            stopAnsweringAfter(r, "LDPW001.000");
    });
    // This fault belongs to the serial line and not to the simulated radio, so it is set on the
    // pseudo-terminal and has no branch above.
    if (fault == QLatin1String("drop rx byte")) {
        PtyRadio::Faults f;
        f.dropRxByteN = 3000; // inside the byte writes
        fx.radio->setFaults(f);
    }
    fx.dialogs.clear();
    fx.sink.lines.clear();
    fx.radio->clearReceived();
    chosenPath = path(QStringLiteral("user.Z6Config"));
    QCOMPARE(SaveRestoreZ6Config::Restore(), result);

    const QString shown = dialogText();
    // A restore that succeeds after trying again must not trouble the user with a message.
    if (message.isEmpty())
        QVERIFY2(fx.dialogs.isEmpty(), qPrintable(shown));
    else
        QVERIFY2(shown.contains(message), qPrintable(shown));
    QCOMPARE(fx.sink.lines.last(), result ? QStringLiteral("Configuration was restored")
                                          : QStringLiteral("Configuration was not restored"));
    // The radio is restarted after a complete restore and not after a failed one.
    QCOMPARE(fx.radio->receivedBytes().contains("LDD20000;"), result);
    QCOMPARE(readAll(path(QStringLiteral("user.Z6Config"))), file);
    QVERIFY(!Progress::IsOpen());

    // A radio left with part of the file is never passed over in silence.
    const bool toldIncomplete = fx.sink.lines.contains(
        QStringLiteral("The Z6's configuration may now be incomplete: restore it again from a good file."));
    // Compared in both directions: the warning has to appear for a mixture and must not appear
    // when the earlier configuration was put back.
    QCOMPARE(toldIncomplete, eeprom == QLatin1String("mixed"));

    const Pages now = configOf(*fx.radio);
    if (eeprom == QLatin1String("unchanged")) {
        QCOMPARE(now, before);
    } else if (eeprom == QLatin1String("restored")) {
        QCOMPARE(now, wanted);
    } else {
        // Never a byte the file did not give, nor a block torn in two.
        const bool blocks = rev >= 383;
        bool changedSome = false;
        for (int b = 0; b < 4; ++b) {
            for (int o = 0; o <= LastOffset[b]; ++o) {
                QVERIFY(now[b][o] == before[b][o] || now[b][o] == wanted[b][o]);
                changedSome |= now[b][o] != before[b][o];
                // A changed byte commits its whole block of 64. For offset 200 on page 3 the block
                // starts at 200 - 8 = 192 and would end at 255, but the last address of the page,
                // 253, cuts it short.
                if (blocks && now[b][o] != before[b][o])
                    for (int i = o - o % 64; i <= qMin(o - o % 64 + 63, LastOffset[b]); ++i)
                        QCOMPARE(now[b][i], wanted[b][i]);
            }
        }
        // Together these two rule out that the fault came before the first change or after the
        // last one, in which case the row would not have tested a mixture.
        QVERIFY(changedSome);
        QVERIFY(now != wanted);
    }
    // A radio that has stopped answering or whose line is cut cannot show that its modes came
    // back.
    if (!fx.radio->isHungUp() && !fault.startsWith(QLatin1String("deaf")))
        verifyModesBack();
}

void TstConfig::saveNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "mine"
                                  << "mine.Z6Config";
    // The extension is recognised whatever its case and the typed spelling is kept, so no second
    // one is added.
    QTest::newRow("extension in another case") << "mine.z6CONFIG"
                                               << "mine.z6CONFIG";
    QTest::newRow("another extension") << "mine.txt"
                                       << "mine.txt.Z6Config";
}

// The extension is added before the overwrite question, so it is asked for the file that
// is really written.
void TstConfig::saveNames() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QVERIFY(startRadio(460));
    // The file stands under the name with the extension, so a question asked for the typed name
    // would not find it and no dialog would appear.
    QVERIFY(writeAll(path(written), "*old\r\n"));
    fx.dialogAnswer = 1; // "Replace"
    chosenPath = path(typed);
    QVERIFY(SaveRestoreZ6Config::Save());
    QCOMPARE(fx.dialogs.size(), 1);
    QCOMPARE(fx.dialogs[0].message, QStringLiteral("A file named \"%1\" already exists.").arg(written));
    // Hidden files are listed too, so a temporary file left beside the saved one would be noticed.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    // Reading the file back as valid proves that the old contents were really replaced.
    QCOMPARE(ConfigFile::Parse(readAll(path(written))).verdict, ConfigFile::Verdict::Valid);
}

void TstConfig::saveFaults_data() {
    QTest::addColumn<int>("rev");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");  // how the final status line begins; empty: none
    QTest::addColumn<QString>("message"); // a message box that must be shown; empty: none
    QTest::newRow("ER block refused") << 460 << "refuse read 1.64"
                                      << "Configuration was not saved - Error writing EEPROM Data."
                                      << "*Unable to read EEPROM address 001.064";
    QTest::newRow("radio stops answering, byte path")
        << 382 << "deaf after LDPR001.000"
        << "Configuration was not saved - Error writing EEPROM Data."
        << "*Unable to read EEPROM address 001.000";
    QTest::newRow("disk full") << 460 << "disk full"
                               << "Configuration was not saved - Error writing "
                               << "";
    QTest::newRow("read-only folder") << 460 << "read-only"
                                      << "Configuration was not saved - Unable to create "
                                      << "";
    // Keeping the old file and cancelling are the user's own choices, so neither gives a status
    // line about the outcome.
    QTest::newRow("earlier file not replaced") << 460 << "keep"
                                               << ""
                                               << "A file named \"user.Z6Config\"";
    QTest::newRow("dialog cancelled") << 460 << "cancel"
                                      << ""
                                      << "";
}

void TstConfig::saveFaults() {
    QFETCH(int, rev);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, message);
    QVERIFY(startRadio(rev));
    // Each way of failing must leave these bytes as they are, so the old file may be replaced just
    // after everything else has worked.
    const QByteArray earlier("*the user's earlier configuration\r\n");
    QVERIFY(writeAll(path(QStringLiteral("user.Z6Config")), earlier));
    fx.radio->withRadio([&](SimRadio& r) {
        if (fault == QLatin1String("refuse read 1.64"))
            refuseEepromRead(r, 1, 64);
        else if (fault == QLatin1String("deaf after LDPR001.000"))
            stopAnsweringAfter(r, "LDPR001.000");
    });
    fx.dialogAnswer = fault == QLatin1String("keep") ? 0 : 1; // "Replace" unless told otherwise
    chosenPath = fault == QLatin1String("cancel") ? QString() : path(QStringLiteral("user.Z6Config"));

    bool ok = true;
    if (fault == QLatin1String("disk full")) {
        // The memory lines alone need 1018 times 19 = 19342 bytes, so a limit of 4096 stops the
        // writing part way. The block ends the limit again before the checks below.
        FileSizeLimit limit(4096);
        ok = SaveRestoreZ6Config::Save();
    } else if (fault == QLatin1String("read-only")) {
        // The folder becomes writable again at the end of this block, also when the row is
        // skipped, so cleanup can remove it.
        ReadOnlyFolder ro(dir->path());
        if (!ro.ok)
            QSKIP("no way to make a folder read-only here");
        ok = SaveRestoreZ6Config::Save();
    } else {
        ok = SaveRestoreZ6Config::Save();
    }
    QVERIFY(!ok);
    QCOMPARE(readAll(path(QStringLiteral("user.Z6Config"))), earlier);
    // The folder may hold nothing else, hidden files included: an aborted save has to clear away
    // whatever it had begun to write.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user.Z6Config"});
    if (status.isEmpty()) {
        // Just the lines about the outcome are forbidden; others may have been written before the
        // user was asked.
        for (const QString& l : fx.sink.lines)
            QVERIFY2(!l.startsWith(QLatin1String("Configuration was")), qPrintable(l));
    } else {
        QVERIFY2(fx.sink.lines.last().startsWith(status), qPrintable(fx.sink.lines.last()));
        QVERIFY(fx.sink.lines.last().size() > QStringLiteral("Configuration was not saved - ").size());
    }
    const QString shown = dialogText();
    if (!message.isEmpty())
        QVERIFY2(shown.contains(message), qPrintable(shown));
    QVERIFY(!Progress::IsOpen());
    // The faults of the file system leave the radio able to answer, so its modes must be back even
    // though the save failed.
    if (!fault.startsWith(QLatin1String("deaf")))
        verifyModesBack();
}

void TstConfig::notInMainFirmware() {
    QVERIFY(startRadio(460));
    // Set after startRadio, which prepares a radio running its main firmware.
    Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
    chosenPath = path(QStringLiteral("x.Z6Config"));
    fx.radio->clearReceived();
    // Counted on the program's side of the line, so bytes that were sent but had not yet reached
    // the radio would be noticed too.
    const qint64 written = fx.port.BytesWritten();
    QVERIFY(!SaveRestoreZ6Config::Save());
    QVERIFY(!SaveRestoreZ6Config::Restore());
    QCOMPARE(fx.port.BytesWritten(), written);
    QVERIFY(fx.radio->receivedBytes().isEmpty());
    // The refusal comes before the file dialog; the user is not asked for a file that could not be
    // used.
    QVERIFY(fileRequests.isEmpty());
    QVERIFY(
        fx.sink.lines.contains(QStringLiteral("Configuration was not saved - The Z6 is not running its main "
                                              "firmware.")));
    QVERIFY(fx.sink.lines.contains(QStringLiteral("Configuration was not restored")));
    QVERIFY(!QFile::exists(path(QStringLiteral("x.Z6Config"))));
}

// A byte-path restore whose write pass never saw the radio leave its hidden mode (the radio
// refuses to have its command mode set) checks it again after the MCU restart, where a
// restore that saw it writes the kept modes back unchecked (verifyModesBack).
void TstConfig::restartAfterUnconfirmedLeave() {
    QVERIFY(startRadio(382));
    const Pages wanted = configOf(*fx.radio);
    QVERIFY(!saveGood(QStringLiteral("user.Z6Config")).isEmpty());
    scrambleRadio();
    // Put in place after the good save, which needs the radio to take Z61; to leave its hidden
    // mode.
    fx.radio->withRadio([](SimRadio& r) { refuseCommand(r, "Z61"); });
    fx.radio->clearReceived();
    chosenPath = path(QStringLiteral("user.Z6Config"));
    QVERIFY(SaveRestoreZ6Config::Restore());
    QCOMPARE(configOf(*fx.radio), wanted);
    const QByteArray tryToLeave = "Z61;AI2;LDPR000.000;";
    // Leaving is tried three times before the restart, each time followed by the read that would
    // confirm it. After the restart one more try with its read follows, where verifyModesBack
    // expects the modes alone.
    const QByteArray tail = tryToLeave + tryToLeave + tryToLeave + "LDD20000;" + tryToLeave;
    QVERIFY(fx.settled());
    QVERIFY2(fx.radio->receivedBytes().endsWith(tail), fx.radio->receivedBytes().right(120).constData());
    // The radio still refuses Z61; at this point, so it is the restart that brought it out of the
    // hidden mode.
    fx.radio->withRadio([](SimRadio& r) { QVERIFY(!r.hiddenMode); });
}

QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
