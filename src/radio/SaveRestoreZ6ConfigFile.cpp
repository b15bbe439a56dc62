// The configuration save and restore: the radio's EEPROM pages 0 to 3 to a ".Z6Config"
// file and back. Both run synchronously on the UI thread inside their button's handler,
// drive the progress window through Progress, ask through UserDialogs and log through
// Globals::SetStatusText. The file format is ConfigFile's.

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "radio/ConfigFile.h"
#include "radio/EepromWriter.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace SaveRestoreZ6Config {

namespace {

using ConfigFile::Address;
using ConfigFile::Image;
using ConfigFile::MEMORYRANGE;

// Below revision 383 the configuration goes byte by byte in the hidden command mode.
bool singleBytePath() {
    return Globals::m_dwMcuRevision < Revisions::EepromBlocks;
}

RadioLine& port() {
    return RadioGuard::HeldLine();
}

bool isMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}

QString dec3(int v) {
    return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
}
QString hex8(quint32 v) {
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

void status(const QString& text, bool verboseOnly = false) {
    Globals::SetStatusText(text, verboseOnly);
}

// The bar's count, shown while the radio answers. A byte-by-byte pass moves the bar a
// thousand times, and each move costs the progress window more than the program's whole
// turn of the line: made at once, it would hold back the next command. So a step only
// notes the count, and a timer shows it from the event loop, which the exchanges' waits
// run while the radio answers (the window paints at most every 30 ms anyway). Everything
// else here that touches the window shows the count first.
constexpr int CountShownMs = 20;
qint64 g_countToShow = -1; // not shown yet; -1: none

void showCount() {
    if (g_countToShow < 0)
        return;
    ProgressSink& w = Progress::Win();
    w.SetValue(g_countToShow);
    g_countToShow = -1;
    w.RefreshBar();
    w.Refresh();
}

// Runs while counts come; stops at the first tick without one.
QTimer* countTimer() {
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(CountShownMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
            if (g_countToShow < 0)
                timer->stop();
            showCount();
        });
    }
    return timer;
}

void countLater(qint64 value) {
    g_countToShow = value;
    QTimer* timer = countTimer();
    if (!timer)
        showCount();
    else if (!timer->isActive())
        timer->start();
}

// The progress window, with the count shown.
ProgressSink& progress() {
    showCount();
    return Progress::Win();
}

// Lines of a failure go to both logs: the progress window closes at the end, the status
// log stays.
void failureLine(const QString& text) {
    if (Progress::IsOpen())
        progress().SetActivityLog(text);
    status(text);
}

void openProgress(const QString& title, const QString& firstLine) {
    ProgressSink& w = progress();
    w.SetActivityLog(firstLine);
    w.SetValue(0);
    w.PlaceBesideMainWindow();
    w.SetTitle(title);
    w.Show();
    w.Refresh();
}

void closeProgress() {
    if (Progress::IsOpen())
        progress().Close();
    g_countToShow = -1;
}

void startPhase(const QString& line, qint64 steps) {
    ProgressSink& w = progress();
    w.SetValue(0);
    w.SetActivityLog(line);
    w.RefreshLog();
    w.SetMaximum(steps);
    w.Refresh();
}

// No pass through the event loop here and no change of the window: the exchanges' waits
// run the event loop while the radio answers, and it shows the count (countLater); either
// between two exchanges would hold the next command back.
void advance(int steps) {
    countLater((g_countToShow >= 0 ? g_countToShow : Progress::Win().Value()) + steps);
}

// Blocks of at most 64 bytes covering every range: 16 for the configuration.
struct Block {
    quint8 bank;
    quint8 offset;
    quint8 count;
};
QVector<Block> configBlocks() {
    QVector<Block> blocks;
    for (const MEMORYRANGE& r : ConfigFile::Ranges())
        for (int o = r.first; o <= r.last; o += ConfigFile::BlockSize)
            blocks.push_back({r.bank, quint8(o), quint8(qMin(ConfigFile::BlockSize, r.last - o + 1))});
    return blocks;
}

QByteArray blockData(const Image& image, const Block& b) {
    QByteArray d(b.count, '\0');
    for (int i = 0; i < b.count; ++i)
        d[i] = char(image[b.bank][b.offset + i]);
    return d;
}

// ---- Save -----------------------------------------------------------------------------

QSaveFile* g_file = nullptr; // the file being saved

bool WriteLine(const QString& line) {
    CalcCrc32(line);
    const QByteArray bytes = line.toLatin1() + "\r\n";
    return g_file && g_file->write(bytes) == bytes.size();
}

bool SaveCreationTime() {
    m_ErrorText = QStringLiteral("Error saving creation time.");
    // The clock is read again: the dialog may have stood open for a while.
    for (const QString& l : ConfigFile::CreationLines(QDateTime::currentDateTime()))
        if (!WriteLine(l))
            return false;
    return true;
}

bool SaveZ6UtilVersionInfo() {
    m_ErrorText = QStringLiteral("Error writing Z6 Utility Version");
    return WriteLine(ConfigFile::VersionLine(Globals::AppVersion()));
}

bool SaveFirmwareRevisionInfo() {
    m_ErrorText = QStringLiteral("Error writing MCU Revision.");
    return WriteLine(ConfigFile::RevisionLine(Globals::m_strMcuRevision));
}

bool SaveZ6SerialNumber(bool haveSerial) {
    m_ErrorText = QStringLiteral("Error writing Serial Number.");
    return !haveSerial || WriteLine(ConfigFile::SerialNumberLine(Globals::m_SerialNumber));
}

// Below revision 383: single bytes in the hidden command mode, each read twice alike.
bool saveBytes() {
    EepromWriter::EnterHiddenMode();
    for (const MEMORYRANGE& r : ConfigFile::Ranges()) {
        for (int o = r.first; o <= r.last; ++o) {
            bValue = 255;
            QByteArray byte;
            const bool read = EepromWriter::Read(r.bank, quint8(o), 1, byte, EepromWriter::Transport::Bytes);
            if (read)
                bValue = quint8(byte.at(0));
            if (!read) {
                UserDialogs::MsgBox(QStringLiteral("*Unable to read EEPROM address ") + Address(r.bank, o));
                return false;
            }
            if (!WriteLine(ConfigFile::MemLine(r.bank, o, bValue)))
                return false;
            advance(1);
        }
    }
    return true;
}

bool saveBlocks() {
    for (const Block& b : configBlocks()) {
        QByteArray data;
        if (!EepromWriter::Read(b.bank, b.offset, b.count, data, EepromWriter::Transport::Blocks)) {
            UserDialogs::MsgBox(QStringLiteral("*Unable to read EEPROM address ") +
                                Address(b.bank, b.offset));
            return false;
        }
        for (int i = 0; i < b.count; ++i)
            if (!WriteLine(ConfigFile::MemLine(b.bank, b.offset + i, quint8(data[i]))))
                return false;
        advance(b.count);
    }
    return true;
}

bool SaveEEPROMData() {
    m_ErrorText = QStringLiteral("Error writing EEPROM Data.");
    progress().SetMaximum(GetMemoryByteCount());
    const bool ok = singleBytePath() ? saveBytes() : saveBlocks();
    return ok && WriteLine(ConfigFile::CrcLine(Globals::m_dwCrc32));
}

bool endsWithExtension(const QString& path) {
    return path.endsWith(QLatin1String(".Z6Config"), Qt::CaseInsensitive);
}

// The file under its final name, or empty when the user gave up.
QString chooseSaveFile(const QString& suggested) {
    FileRequest req;
    req.kind = FileRequest::Save;
    req.title = QStringLiteral("Save As");
    req.folder = Globals::m_ConfigFolderPath;
    req.suggestedName = suggested;
    QString path = UserDialogs::chooseFile(req);
    if (path.isEmpty())
        return QString();
    if (!endsWithExtension(path))
        path += QStringLiteral(".Z6Config");
    const QFileInfo fi(path);
    Globals::m_ConfigFolderPath = fi.absolutePath() + QLatin1Char('/');
    // Asked here, under the name that is really written: the dialog only saw the typed one.
    if (fi.exists()) {
        DialogRequest q;
        q.kind = DialogRequest::Question;
        q.message = QStringLiteral("A file named \"%1\" already exists.").arg(fi.fileName());
        q.explanation = QStringLiteral("Do you want to replace it?");
        q.buttons = {QStringLiteral("Cancel"), QStringLiteral("Replace")};
        if (UserDialogs::ask(q) != 1)
            return QString();
    }
    return fi.absoluteFilePath();
}

bool saveToChosenFile(bool haveSerial) {
    const QString path = chooseSaveFile(
        TimeStampedFilename(QDateTime::currentDateTime(), haveSerial, Globals::m_SerialNumber));
    if (path.isEmpty())
        return false;

    // QSaveFile writes beside the target and renames only on commit, so a save that fails
    // anywhere leaves an earlier file whole and no partial one behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_ErrorText = QStringLiteral("Unable to create %1 (%2).")
                          .arg(QDir::toNativeSeparators(path), file.errorString());
        status(QStringLiteral("Configuration was not saved - ") + m_ErrorText);
        return false;
    }
    g_file = &file;
    status(QStringLiteral("Saving Z6 Configuration"));
    openProgress(QStringLiteral("Saving Z6 Configuration"), QStringLiteral("Saving Z6 Configuration"));

    bool ok = SaveCreationTime() && SaveZ6UtilVersionInfo() && SaveFirmwareRevisionInfo() &&
              SaveZ6SerialNumber(haveSerial) && SaveEEPROMData();
    g_file = nullptr;
    if (ok && !file.commit()) {
        m_ErrorText =
            QStringLiteral("Error writing %1 (%2).").arg(QDir::toNativeSeparators(path), file.errorString());
        ok = false;
    }
    if (!ok) {
        // A step that failed on the file, not on the radio, says what the file system said.
        if (file.error() != QFileDevice::NoError && !m_ErrorText.contains(file.errorString()))
            m_ErrorText +=
                QStringLiteral(" (%1: %2)").arg(QDir::toNativeSeparators(path), file.errorString());
        file.cancelWriting();
    }
    status(ok ? QStringLiteral("Configuration was saved")
              : QStringLiteral("Configuration was not saved - ") + m_ErrorText);
    closeProgress();
    return ok;
}

// ---- Restore --------------------------------------------------------------------------

// What the user sees for a file that must not be restored; false for those.
bool acceptContents(const ConfigFile::Contents& c) {
    using ConfigFile::Verdict;
    switch (c.verdict) {
    case Verdict::Valid:
        return true;
    case Verdict::CrcLineForm:
        UserDialogs::MsgBox(QStringLiteral("The configuration file is incomplete.\nCannot restore Z6 from an "
                                           "incomplete \nconfiguration file."));
        return false;
    case Verdict::CrcMismatch:
        // Both values as the CRC line writes them, so the user can compare them at a glance.
        UserDialogs::MsgBox(QStringLiteral("CRC compare failure, expected 0x") + hex8(c.fileCrc) +
                            QStringLiteral(", computed 0x") + hex8(c.computedCrc));
        UserDialogs::MsgBox(
            QStringLiteral("The configuration file has been modified since it\nwas written. Cannot "
                           "restore Z6 from a modified \nconfiguration file."));
        return false;
    case Verdict::NoCrcLine:
        UserDialogs::MsgBox(
            QStringLiteral("The configuration file is incomplete.\n\nCannot restore Z6 from an "
                           "incomplete configuration file."));
        return false;
    case Verdict::MemAfterCrc:
        UserDialogs::MsgBox(
            QStringLiteral("The configuration file has been modified since it was written.\n\n"
                           "Cannot  restore Z6 from a modified configuration file."));
        return false;
    case Verdict::Damaged:
        UserDialogs::MsgBox(
            QStringLiteral("The configuration file is damaged: %1.\n\nCannot restore Z6 from a "
                           "damaged configuration file.")
                .arg(c.detail));
        return false;
    }
    return false;
}

// The file's serial number against the radio's, read when the restore started.
bool acceptSerialNumber(const ConfigFile::Contents& c) {
    if (!c.hasSerial || c.serialNumber == Globals::m_SerialNumber)
        return true;
    if (!Globals::m_AdvancedMode) {
        UserDialogs::MsgBox(
            QStringLiteral("The Serial Number within the restore file\ndoes not match the Serial "
                           "Number of your Z6.\nRestore cannot continue."));
        return false;
    }
    DialogRequest q;
    q.kind = DialogRequest::Caution;
    q.message = QStringLiteral(
        "The Serial Number within the restore file does not match the Serial Number of your Z6.\n\n"
        "You really shouldn't restore this radio from this file. It very probably won't help.\n\n"
        "If you continue anyway, you will need to \nreconfigure your crystal filters, \nperform synthesizer "
        "calibration, \nperform optional wattmeter calibration, \nand perform Tx Gain calibration.\n\n");
    q.explanation = QStringLiteral("Press No to abandon restore\nPress Yes to continue anyway.");
    q.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    return UserDialogs::ask(q) == 1;
}

const QString& incompleteText() {
    static const QString text =
        QStringLiteral("The Z6's configuration may now be incomplete: restore it again from a good file.");
    return text;
}

// The configuration's bytes of `image` as runs for the EEPROM writer, one a block, with
// `before` as their old bytes when it was read.
QVector<EepromWriter::Change> configChanges(const Image& image, const Image* before) {
    QVector<EepromWriter::Change> changes;
    for (const Block& b : configBlocks())
        changes.push_back(
            {b.bank, b.offset, blockData(image, b), before ? blockData(*before, b) : QByteArray()});
    return changes;
}

// As the save's advance: the count is shown from the event loop that the exchanges' waits
// run, not between two exchanges.
EepromWriter::Options restoreOptions() {
    EepromWriter::Options o;
    o.progress = [](int done, int) { countLater(done); };
    return o;
}

// Set by a byte-path restore whose write pass wrote every byte and then saw the radio leave
// its hidden mode; the MCU restart follows, and nothing enters that mode again.
bool g_leftHiddenMode = false;

// Below revision 383: every byte written with "LDPW" and read back; a byte that cannot be
// read back, or does not read back as written after three writes, stops the restore. The
// bytes before it keep the file's values, and the user is told so.
bool restoreBytes(const Image& image) {
    EepromWriter::Options o = restoreOptions();
    o.transport = EepromWriter::Transport::Bytes;
    o.byteWriteMs = 0; // the read-back itself tells whether the byte was taken
    const EepromWriter::Result r = EepromWriter::Write(configChanges(image, nullptr), o);
    g_leftHiddenMode = r.ok() && r.hiddenModeLeft;
    if (r.ok())
        return true;
    const bool wroteSome = r.failedBank >= 0 && !(r.failedBank == ConfigFile::Ranges().front().bank &&
                                                  r.failedOffset == ConfigFile::Ranges().front().first);
    QString text;
    if (r.failedBank < 0)
        text = QStringLiteral("Unable to write to the Z6: ") + r.detail + QLatin1Char('.');
    else if (r.failedHolds < 0)
        text = QStringLiteral("Unable to read back EEPROM address ") + Address(r.failedBank, r.failedOffset);
    else
        text = QStringLiteral("Could not change  EEPROM address ") + Address(r.failedBank, r.failedOffset) +
               QStringLiteral(" from ") + dec3(r.failedHolds) + QStringLiteral(" to ") +
               dec3(image[r.failedBank][r.failedOffset]);
    failureLine(text);
    if (wroteSome)
        failureLine(incompleteText());
    // The box says it too: the log may never be looked at.
    UserDialogs::MsgBox(wroteSome ? text + QStringLiteral("\n\n") + incompleteText() : text);
    return false;
}

void reportBlockFailure(const QString& what, bool rolledBack) {
    failureLine(what);
    const QString after =
        rolledBack ? QStringLiteral("The Z6's earlier configuration was written back.") : incompleteText();
    failureLine(after);
    UserDialogs::MsgBox(what + QStringLiteral("\n\n") + after);
}

// From revision 383: the radio's bytes are read first (so a failure can put them back),
// then the 16 blocks are written, each reply checked, and read back against the file. A
// block whose acknowledgement came damaged but which reads back as the file gives it was
// taken. On a failure every block sent, the failing one included, gets the radio's earlier
// bytes back, and is read back in its turn.
bool restoreBlocks(const Image& image) {
    const QVector<Block> blocks = configBlocks();
    Image before{};
    startPhase(QStringLiteral("Reading the Z6's configuration"), ConfigFile::ByteCount);
    for (const Block& b : blocks) {
        QByteArray data;
        if (!EepromWriter::Read(b.bank, b.offset, b.count, data, EepromWriter::Transport::Blocks)) {
            const QString text = QStringLiteral("Unable to read EEPROM address ") +
                                 Address(b.bank, b.offset) +
                                 QStringLiteral(". Nothing was written to the Z6.");
            failureLine(text);
            UserDialogs::MsgBox(text);
            return false;
        }
        for (int i = 0; i < b.count; ++i)
            before[b.bank][b.offset + i] = quint8(data[i]);
        advance(b.count);
    }

    startPhase(QStringLiteral("Writing configuration"), ConfigFile::ByteCount);
    EepromWriter::Options o = restoreOptions();
    o.transport = EepromWriter::Transport::Blocks;
    o.putBack = true;
    const EepromWriter::Result r = EepromWriter::Write(configChanges(image, &before), o);
    if (r.ok())
        return true;
    QString what;
    const int blockStart = r.failedOffset - r.failedOffset % ConfigFile::BlockSize;
    if (r.failedBank < 0)
        what = QStringLiteral("Unable to write to the Z6: ") + r.detail + QLatin1Char('.');
    else if (!r.failedAcknowledged)
        what = QStringLiteral("Unable to write EEPROM address ") + Address(r.failedBank, blockStart) +
               QLatin1Char('.');
    else if (r.failedHolds < 0)
        what = QStringLiteral("Unable to read back EEPROM address ") + Address(r.failedBank, blockStart) +
               QLatin1Char('.');
    else
        what = QStringLiteral("EEPROM address %1 reads %2 instead of %3.")
                   .arg(Address(r.failedBank, r.failedOffset), dec3(r.failedHolds),
                        dec3(image[r.failedBank][r.failedOffset]));
    reportBlockFailure(what, r.outcome == EepromWriter::Outcome::NotWritten);
    return false;
}

enum class Outcome { Cancelled, Failed, Restored };

Outcome restoreChosenFile() {
    FileRequest req;
    req.kind = FileRequest::Open;
    req.title = QStringLiteral("Select Z6Config file");
    req.folder = Globals::m_ConfigFolderPath;
    const QString path = UserDialogs::chooseFile(req);
    if (path.isEmpty())
        return Outcome::Cancelled;
    const QFileInfo fi(path);
    Globals::m_ConfigFolderPath = fi.absolutePath() + QLatin1Char('/');
    if (!fi.fileName().endsWith(QLatin1String("Z6Config"), Qt::CaseInsensitive)) {
        UserDialogs::MsgBox(QStringLiteral("This is not a valid Z6Config file!\nRestore canceled."));
        return Outcome::Cancelled;
    }

    // Read once: the checks and the writes both work from this one image of the file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        status(
            QStringLiteral("Unable to open %1 (%2).").arg(QDir::toNativeSeparators(path), f.errorString()));
        return Outcome::Failed;
    }
    const QByteArray text = f.read(ConfigFile::MaxFileSize + 1);
    const bool readError = f.error() != QFileDevice::NoError;
    f.close();
    if (readError) {
        status(
            QStringLiteral("Unable to read %1 (%2).").arg(QDir::toNativeSeparators(path), f.errorString()));
        return Outcome::Failed;
    }

    status(QStringLiteral("Verifying configuration file"), true);
    openProgress(QStringLiteral("Restoring Configuration"), QStringLiteral("Verifying configuration file"));
    ConfigFile::Contents contents;
    if (text.size() > ConfigFile::MaxFileSize) {
        contents.verdict = ConfigFile::Verdict::Damaged;
        contents.detail = QStringLiteral("it is far larger than a configuration file");
    } else {
        contents = ConfigFile::Parse(text);
    }
    if (!acceptContents(contents) || !acceptSerialNumber(contents))
        return Outcome::Failed;

    status(QStringLiteral("Restoring configuration"));
    bool ok = false;
    if (singleBytePath()) {
        startPhase(QStringLiteral("Restoring configuration"), GetMemoryByteCount());
        ok = restoreBytes(contents.image);
    } else {
        progress().SetActivityLog(QStringLiteral("Restoring configuration"));
        ok = restoreBlocks(contents.image);
    }
    if (!ok)
        return Outcome::Failed;

    ProgressSink& w = progress();
    w.SetMaximum(0);
    w.SetActivityLog(QStringLiteral("Resetting MCU"));
    w.Refresh();
    QCoreApplication::processEvents();
    ResetMcu();
    // The MCU restarts with the new configuration; what it says meanwhile is dropped.
    RadioGuard::HeldLine().ScaledPause(5500);
    port().Flush();
    return Outcome::Restored;
}

} // namespace

// ---- Shared pieces ----------------------------------------------------------------------

void CalcCrc32(const QString& text) {
    Globals::m_dwCrc32 = ConfigFile::Crc32(Globals::m_dwCrc32, text.toLatin1());
}

int GetMemoryByteCount() {
    int n = 0;
    for (const MEMORYRANGE& r : ConfigFile::Ranges())
        n += r.last - r.first + 1;
    return n;
}

QString TimeStampedFilename(const QDateTime& now, bool withSerial, qint64 serialNumber) {
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (withSerial)
        return QStringLiteral("SN%1.").arg(serialNumber, 5, 10, QLatin1Char('0')) + stamp +
               QStringLiteral(".Z6Config");
    return stamp + QStringLiteral(".Z6Config");
}

QString CreateTimeStampedFilename() {
    const bool withSerial = isMain() && GetSerialNumber();
    return TimeStampedFilename(QDateTime::currentDateTime(), withSerial, Globals::m_SerialNumber);
}

// ---- The two flows ------------------------------------------------------------------------

namespace {
// The kept modes go back on every exit. Only the single-byte paths put the radio into its
// hidden mode, so only there is its leaving checked (a read that mode would answer); the
// block paths never enter it, and a check there would only add its quiet wait to each save.
// A byte-path restore whose write pass already saw the radio leave that mode, before the
// MCU restart, writes them back unchecked as well: a second check could only agree, after
// waiting out the same quiet time.
void putModesBack(bool check) {
    if (check) {
        EepromWriter::LeaveHiddenMode();
        return;
    }
    LeaveHiddenCommandMode();
    port().XmitWait();
}
} // namespace

bool Save() {
    Globals::m_dwCrc32 = 0;
    // Nothing goes to a boot loader: it would take the mode commands as garbage.
    if (!isMain()) {
        m_ErrorText = QStringLiteral("The Z6 is not running its main firmware.");
        status(QStringLiteral("Configuration was not saved - ") + m_ErrorText);
        return false;
    }
    m_strOriginalAutoInfo = SendCommandGetResponse(QStringLiteral("AI;"));
    m_strOriginalZ6 = SendCommandGetResponse(QStringLiteral("Z6;"));
    // Read before the modes change: below 383 the read itself writes the kept modes back.
    const bool haveSerial = GetSerialNumber();
    port().Write(QStringLiteral("AI0;"));
    port().Write(QStringLiteral("TT0;"));
    port().Flush();

    const bool ok = saveToChosenFile(haveSerial);
    putModesBack(singleBytePath());
    return ok;
}

bool Restore() {
    if (!isMain()) {
        status(QStringLiteral("Configuration was not restored"));
        return false;
    }
    m_strOriginalAutoInfo = SendCommandGetResponse(QStringLiteral("AI;"));
    m_strOriginalZ6 = SendCommandGetResponse(QStringLiteral("Z6;"));
    // The radio connected now, not the one identified at start-up, decides.
    const bool haveSerial = GetSerialNumber();
    port().Write(QStringLiteral("TT0;"));
    port().Write(QStringLiteral("AI0;"));
    port().Flush();

    g_leftHiddenMode = false;
    Outcome outcome = Outcome::Failed;
    if (haveSerial)
        outcome = restoreChosenFile();
    else
        status(QStringLiteral("The Z6 did not answer the serial number request."));
    putModesBack(singleBytePath() && !g_leftHiddenMode);
    closeProgress();
    if (outcome != Outcome::Cancelled)
        status(outcome == Outcome::Restored ? QStringLiteral("Configuration was restored")
                                            : QStringLiteral("Configuration was not restored"));
    return outcome == Outcome::Restored;
}

} // namespace SaveRestoreZ6Config
