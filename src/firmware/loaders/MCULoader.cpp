// The MCU load: the file checks, the handshake, the 68-byte blocks of four 16-byte
// records with the image checksum in the end block, and the check of the revision the
// radio reports after its restart.

#include "firmware/loaders/MCULoader.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "radio/RadioState.h"

#include <QFileInfo>

namespace MCULoader {

namespace {
// Loads a new main firmware image into the MCU and checks the outcome. Load refuses images that
// are too old and passes the newest MCU file to Load2, which does the rest. Both candidate files
// are checked before the radio is touched; the handshake then says which variant to send. Records
// come through the reader's module state, four to a block, and the first block is kept back, to be
// sent again last with the image checksum in its first word. From the handshake on, the order of
// steps is fixed, because each depends on state the one before it left.
constexpr quint32 AddressAdjust = 0x30;
// Goes in byte 66 of the end block, where a data block carries address bits 16 to 23. Those are 0
// or 1 for the range sent, so 2 cannot be mistaken for an address.
constexpr quint8 EndBlockFlag = 2;
constexpr int RestartMs = 5500; // the MCU restarts into its new main firmware
// In hundredths, as GetRevision returns it: 117 is revision 1.17. A name without a revision gives
// 0 and is refused as well.
constexpr qint64 OldestLoadable = 117;

const QString kAdvice =
    QStringLiteral("Verify file source and revision.Turn the Z6 off and back on, then re-try "
                   "the firmware load.");

// An empty name would leave just the folder's path, and a folder does not count as a file.
bool fileExists(const QString& name) {
    const QFileInfo info(Globals::m_FolderPath + name);
    return !name.isEmpty() && info.exists() && info.isFile();
}

void reportZeroChecksum() {
    LoaderDisplay::Get().Beep();
    UserDialogs::MsgBox(
        QStringLiteral("Checksum is zero -- alert Zelmora.\nNote: A checksum of zero is only valid "
                       "during\nfirmware development."));
    Globals::SetStatusText(QStringLiteral("MCU programming failed."), false);
}

// The two lines every failure after the handshake ends with.
void reportProgrammingFailed() {
    Globals::SetStatusText(QStringLiteral("MCU programming failed. Verify file source and revision."), false);
    Globals::SetStatusText(QStringLiteral("Turn the Z6 off and back on, then re-try the download."), false);
}

// The file check of one MCU file before anything reaches the radio.
bool checkFile(const QString& name) {
    const ShapeResult r = ValidateForLoad(name, Shape::Mcu);
    if (r == ShapeResult::ZeroChecksum)
        reportZeroChecksum();
    return r == ShapeResult::Fits;
}
} // namespace

// The revision is read from m_strpath but the file sent is m_mstrPath, so both must name the same
// MCU file before the call.
bool Load() {
    bool result = false;
    if (RevisionedFilename::GetRevision() < OldestLoadable) {
        LoaderDisplay::Get().Beep();
        const QString text = QStringLiteral("Unable to load MCU firmware Revisions earlier than 1.17.");
        Globals::SetStatusText(text, false);
        UserDialogs::MsgBox(text);
    } else {
        result = Load2(RevisionedFilename::m_mstrPath);
    }
    if (!result)
        UserDialogs::MsgBox(QStringLiteral("MCU programming failed.\n\n") + kAdvice);
    return result;
}

// Returns true once the end block is acknowledged and the radio answers after its restart, even
// when the revision it reports differs.
bool Load2(const QString& name) {
    LoaderDisplay& display = LoaderDisplay::Get();
    ProgressSink& progress = Progress::Win();
    // The counters are module state and outlive a load, so they start again here for the totals
    // finish reports.
    m_dwTotalBlockRetries = 0;
    m_dwHighestBlockRetries = 0;
    LoaderLink::Log(QStringLiteral("Preparing Z6 for MCU firmware download"));
    progress.SetMaximum(ProgressMaximum);
    progress.Refresh();

    // Every return of Load2 goes through here, so the file is closed and the "Loading" text
    // replaced whatever the outcome. The result is passed through unchanged.
    const auto finish = [&](bool result) {
        CloseHex();
        if (m_dwTotalBlockRetries > 0) {
            Globals::SetStatusText(
                QStringLiteral("Total number of block retries was %1").arg(m_dwTotalBlockRetries), true);
            Globals::SetStatusText(QStringLiteral("Greatest number of retries for any block was %1")
                                       .arg(m_dwHighestBlockRetries),
                                   true);
        }
        display.SetInstalledText(LoaderDisplay::MCU, Globals::m_strMcuRevision);
        display.RefreshMainWindow();
        return result;
    };

    if (!checkFile(name))
        return finish(false);
    const QString bName = RevisionedFilename::m_mbstrpath;
    const QString bRevision = display.McuFileRevisionB();
    // A "b" file older than the plain one does not take part; a boot loader that wants "b" is then
    // turned away in the handshake.
    const bool haveB =
        !bRevision.isEmpty() &&
        LoaderLink::LeadingValue(bRevision) >= LoaderLink::LeadingValue(display.McuFileRevision()) &&
        !bName.isEmpty() && bName != RevisionedFilename::NoFile;
    // The variant is known only after the handshake, so a "b" file that takes part must pass now,
    // even if it is not sent in the end.
    if (haveB && !checkFile(bName))
        return finish(false);
    if (!fileExists(name)) {
        Globals::SetStatusText(QStringLiteral("Firmware file %1 missing").arg(name), false);
        return finish(false);
    }
    if (haveB && !fileExists(bName)) {
        Globals::SetStatusText(QStringLiteral("Firmware file %1 missing").arg(bName), false);
        return finish(false);
    }

    if (!EnterDownloadMode(haveB))
        return finish(false);

    // EnterDownloadMode has just set the suffix, and it fails for "B" without haveB, so bName is a
    // checked file here.
    const QString sending = strLoadFileSuffix == QLatin1String("B") ? bName : name;
    if (!OpenHex(Globals::m_FolderPath + sending)) {
        Globals::SetStatusText(QStringLiteral("Firmware file %1 missing").arg(sending), false);
        reportProgrammingFailed();
        return finish(false);
    }
    display.SetInstalledText(LoaderDisplay::MCU, QStringLiteral("Loading"));
    const QString line = QStringLiteral("Sending firmware file \"%1\" to MCU").arg(sending);
    Globals::SetStatusText(line, false);
    LoaderLink::Log(line);
    progress.Refresh();

    QByteArray block(BlockLength, '\0');
    QByteArray endBlock(BlockLength, '\0');
    int fill = 0;
    quint16 blockPosition = 0;
    quint16 imageSum = 0;
    quint32 word = 0;
    bool done = false, failed = false;
    while (!done && !failed) {
        if (!ReadNext()) {
            failed = true;
            break;
        }
        if (m_fIsEndOfFile) {
            done = true;
            break;
        }
        const quint32 address = m_dwAddress;
        // A record from 0x20000 on (0x20000 >> 16 is 2) ends the image just as the end-of-file
        // record does.
        if (((address >> 16) & 0xFF) > 1) {
            done = true;
            break;
        }
        // Skipped records leave the block being filled as it is. Nothing here tests that the four
        // records gathered follow one another; that rests on the shape check in checkFile.
        if (m_bcb != 16 || address < FirstAddress || address >= EndAddress)
            continue;
        std::copy(m_abData.begin(), m_abData.begin() + 16, block.begin() + fill);
        fill += 16;
        if (fill < 64)
            continue;
        fill = 0;
        // The address at hand is the fourth record's: for records 0x800 to 0x830 it is 0x830, less
        // 0x30 gives 0x800. The two upper bytes are taken uncorrected, which holds while the four
        // records share one 256-byte page.
        block[64] = char(quint8((address & 0xFF) - AddressAdjust));
        block[65] = char(quint8(address >> 8));
        block[66] = char(quint8(address >> 16));
        const quint32 blockAddress = address - AddressAdjust;
        int first = 0;
        if (blockAddress == FirstAddress) {
            // A zero first word marks a checksum still to be filled in. The block then goes out
            // with 0xAA in its first byte, and the sum starts at the second word.
            word = quint8(block[0]) * 256u + quint8(block[1]);
            if (word == 0) {
                block[0] = char(0xAA);
                first = 2;
            }
        }
        // Words are summed high byte first, modulo 65536: 0xFFFF plus 0x0002 gives 0x0001.
        for (int j = first; j < 64; j += 2)
            imageSum = quint16(imageSum + quint8(block[j]) * 256 + quint8(block[j + 1]));
        // Copied once the address bytes are in place, so the end block repeats the first block's
        // data and low address bytes.
        if (blockAddress == FirstAddress)
            endBlock = block;
        // Covers bytes 0 to 66, so it must follow every change to the data and address.
        block[67] = char(ComputeBlockChecksum(block, 67));
        if (!WriteBlockToRadio(block, blockPosition, 'A')) {
            Globals::SetStatusText(QStringLiteral("MCU Block write failed at address: %1").arg(blockAddress),
                                   false);
            failed = true;
            break;
        }
        ++blockPosition;
        // Painted by the event loop's pass while the next block is on the wire.
        if (blockAddress % 256 == 0) {
            // One step per 256 bytes: the block at 0x800 sets 8, the one at 0x1000 sets 16,
            // towards the maximum of 509.
            progress.SetValue(blockAddress / 256);
            progress.RefreshBar();
            display.RefreshMainWindow();
            progress.Refresh();
        }
    }
    progress.SetMaximum(0);
    if (failed) {
        display.Beep();
        reportProgrammingFailed();
        return finish(false);
    }

    // An image that brings its own first word keeps it, and the sum is only shown.
    if (word != 0) {
        Globals::SetStatusText(QStringLiteral("Adding all the words of the MCU load image results in %1")
                                   .arg(QString::number(imageSum, 16).toUpper()),
                               true);
    } else if (imageSum == 0) {
        reportZeroChecksum();
        return finish(false);
    } else {
        // The word that brings the whole image's sum to zero: a sum of 0x1234 gives 0xEDCC, stored
        // as 0xED, 0xCC over the 0xAA placeholder.
        const quint16 w = quint16(65536 - imageSum);
        endBlock[0] = char(quint8(w >> 8));
        endBlock[1] = char(quint8(w & 0xFF));
    }
    endBlock[66] = char(EndBlockFlag);
    // Computed anew, since the flag and perhaps the first word differ from the first block as
    // sent.
    endBlock[67] = char(ComputeBlockChecksum(endBlock, 67));
    if (!WriteBlockToRadio(endBlock, blockPosition, 'B')) {
        Globals::SetStatusText(QStringLiteral("Z6 did not acknowledge end of download"), false);
        reportProgrammingFailed();
        UserDialogs::MsgBox(
            QStringLiteral("Z6 did not acknowledge end of download.  MCU programming failed. "
                           "Verify file source and revision.Turn the Z6 off and back on, then "
                           "re-try the download."));
        return finish(false);
    }
    ++blockPosition;

    LoaderLink::Log(QStringLiteral("Verifying MCU firmware load"));
    Globals::SetStatusText(QStringLiteral("Verifying MCU firmware load"), true);
    LoaderLink::PauseMs(RestartMs);
    if (!RadioState::Refresh(10)) {
        Globals::SetStatusText(QStringLiteral("Z6 is not responding"), false);
        display.Beep();
        UserDialogs::MsgBox(QStringLiteral("MCU firmware load failed"));
        return finish(false);
    }
    const QString label = display.AvailableText(LoaderDisplay::MCU);
    const QString radio = Revisions::Format(Globals::m_dwMcuRevision);
    // A mismatch is reported but still counts as a finished load, so Load does not add its own
    // failure message.
    if (label.compare(radio, Qt::CaseInsensitive) != 0) {
        Globals::SetStatusText(QStringLiteral("MCU verification failed"), false);
        display.Beep();
        UserDialogs::MsgBox(
            QStringLiteral("Downloaded MCU revision \"%1\". Radio responded with revision \"%2\"")
                .arg(label, radio));
        return finish(true);
    }
    const QString loaded =
        QStringLiteral("Loaded MCU firmware revision %1\nZ6 responded with revision %2").arg(label, radio);
    Globals::SetStatusText(loaded, false);
    LoaderLink::Log(loaded);
    LoaderLink::Log(QStringLiteral("MCU firmware load is complete"));
    progress.Refresh();
    Globals::SetStatusText(QStringLiteral("MCU firmware load is complete"), false);
    return finish(true);
}

} // namespace MCULoader
