// The DSP load sequence: checks, load command, boot file, erase, program file, data
// table, end block, restart and the revision check.

#include "firmware/loaders/DSPLoader.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace DSPLoader {

namespace {
constexpr int RawChunk = 96;
constexpr int LoadCommandMs = 1000;
constexpr int EraseMs = 1000;
constexpr int RestartMs = 5500;
// Counted after the first query: at most 11 queries in all, with 10 pauses of 500 ms, or 5
// seconds, between them.
constexpr int RevisionRetries = 10;
constexpr int RevisionRetryMs = 500;
constexpr qint64 EndBlockPosition = 5000;
const QString kNoFile = RevisionedFilename::NoFile;

void processEventsOnce() {
    // Without an application object there is no event loop to serve, and the call does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

bool isHexName(const QString& name) {
    // Tests the last three letters without a dot, in any case: "a.hex" and "A.HEX" both count, and
    // so does "ahex".
    return name.endsWith(QLatin1String("hex"), Qt::CaseInsensitive);
}

QString pathOf(const QString& name) {
    // A plain join that adds no separator, so m_FolderPath must already end with one.
    return Globals::m_FolderPath + name;
}

// "Sending firmware file "x" to DSP1", to the status log and the activity log.
void announce(const QString& fileName, const QString& processor) {
    const QString line = QStringLiteral("Sending firmware file \"%1\" to %2").arg(fileName, processor);
    Globals::SetStatusText(line, false);
    LoaderLink::Log(line);
}

bool sendFile(const QString& name) {
    // Either loader returns true only after the whole file has gone out, and then has moved
    // m_dwProgressPosBase past it.
    return isHexName(name) ? LoadHexFile2(name) : LoadFile2(name);
}

// Checks and sizes one file of the load; a raw file must be readable.
bool prepare(const QString& name, const QString& processor) {
    if (isHexName(name))
        return PrepareHex(name, processor);
    QFile f(pathOf(name));
    // The empty name is tested first, because pathOf("") would be the folder itself.
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        Globals::SetStatusText(QStringLiteral("Firmware file %1 missing").arg(name), false);
        return false;
    }
    m_dwcbAllFiles += f.size();
    return true;
}
} // namespace

// Verifies the records before anything is sent and adds the file to the size estimate. On failure
// the estimate is left alone and the caller must not start the load.
bool PrepareHex(const QString& fileName, const QString& processorName) {
    LoaderLink::Log(QStringLiteral("Verifying file \"%1\"").arg(fileName));
    if (!MCULoader::Verify(pathOf(fileName))) {
        LoaderLink::Log(QStringLiteral("\"%1\" verification failed").arg(fileName));
        Globals::SetStatusText(
            QStringLiteral("Verification of %1 firmware file \"%2\" failed").arg(processorName, fileName),
            false);
        return false;
    }
    LoaderLink::Log(QStringLiteral("\"%1\" verification succeeded").arg(fileName));
    Globals::SetStatusText(QStringLiteral("%1 firmware file \"%2\" verified").arg(processorName, fileName),
                           true);
    const QFileInfo info(pathOf(fileName));
    if (!info.exists())
        return false;
    const qint64 length = info.size();
    m_dwcbAllFiles += length < 11 ? length : length - 1000;
    return true;
}

// Sends one block per data record. The file is closed on each way out once it has opened, and
// m_dwProgressPosBase moves only at the end-of-file record, so until then the position is the base
// plus units.
bool LoadHexFile2(const QString& fileName) {
    if (!MCULoader::OpenHex(pathOf(fileName)))
        return false;
    ProgressSink& progress = Progress::Win();
    qint64 units = 0;
    for (;;) {
        if (!MCULoader::ReadNext()) {
            MCULoader::CloseHex();
            return false;
        }
        if (MCULoader::m_fIsEndOfFile) {
            m_dwProgressPosBase += units;
            MCULoader::CloseHex();
            return true;
        }
        // An empty record's header would read as the end block and restart the MCU.
        if (MCULoader::m_bcb == 0) {
            // A record without data still takes 11 characters in Intel HEX: the colon, two for the
            // count, four for the address, two for the type and two for the checksum. Counting
            // them keeps the bar in step with the file.
            units += 11;
            continue;
        }
        if (!SendBlockCheckResponse(MCULoader::m_abData.data(), MCULoader::m_bcb,
                                    m_dwProgressPosBase + units)) {
            MCULoader::CloseHex();
            return false;
        }
        // Each data byte is two hex characters, so a record of 16 bytes counts 11 + 32 = 43 units.
        // Line ends are not counted.
        units += 11 + 2 * MCULoader::m_bcb;
        // Painted by the event loop's pass while the next block is on the wire.
        progress.SetValue((m_dwProgressPosBase + units) / 256);
        progress.RefreshBar();
    }
}

// Sends the file as it stands in chunks of up to 96 bytes: 200 bytes go as 96, 96 and 8. An empty
// file sends nothing and counts as success.
bool LoadFile2(const QString& fileName) {
    QFile f(pathOf(fileName));
    if (fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return false;
    ProgressSink& progress = Progress::Win();
    LoaderDisplay& display = LoaderDisplay::Get();
    const qint64 length = f.size();
    quint8 buffer[RawChunk + 1] = {};
    qint64 position = 0;
    while (position < length) {
        const int n = int(qMin<qint64>(RawChunk, length - position));
        // A short read ends the load rather than sending old buffer contents as firmware.
        if (f.read(reinterpret_cast<char*>(buffer), n) != n)
            return false;
        if (!SendBlockCheckResponse(buffer, n, m_dwProgressPosBase + position))
            return false;
        RadioGuard::HeldLine().Flush();
        // Painted by the event loop's pass while the next block is on the wire.
        progress.SetValue((m_dwProgressPosBase + position) / 256);
        progress.RefreshBar();
        display.RefreshMainWindow();
        progress.Refresh();
        position += n;
    }
    m_dwProgressPosBase += length;
    return true;
}

bool EraseProgramMemory2(bool withTable, quint32 blockPosition) {
    // The erase order is a block of one data byte: 7 takes the table memory as well, 8 the program
    // memory only. It must match what is sent next, or a table would be erased and not replaced.
    const quint8 what = withTable ? 7 : 8;
    const bool ok = SendBlockCheckResponse(&what, 1, blockPosition);
    // The pause comes before the result is returned, so the caller's next block waits out the
    // erase time.
    LoaderLink::PauseMs(EraseMs);
    return ok;
}

// Takes its input from globals: m_strpath picks the DSP and program file, m_LoadDataTable asks for
// the table. The caller must hold the radio, as HeldLine() is used throughout. True means the
// files went out, the restart was acknowledged and the reported revision matches.
bool Load2() {
    LoaderDisplay& display = LoaderDisplay::Get();
    ProgressSink& progress = Progress::Win();
    // Both counters are shared with the file loaders and keep their values between calls, so a
    // DSP2 load after DSP1 would start with the old totals.
    m_dwProgressPosBase = 0;
    m_dwcbAllFiles = 0;

    const bool dsp1 =
        RevisionedFilename::m_strpath.compare(RevisionedFilename::m_dstrPath, Qt::CaseInsensitive) == 0;
    const QString processor = dsp1 ? QStringLiteral("DSP1") : QStringLiteral("DSP2");
    const LoaderDisplay::Part part = dsp1 ? LoaderDisplay::DSP1 : LoaderDisplay::DSP2;
    // References to the globals of the chosen DSP, so the new revision stored below is at once
    // visible to the send buttons' checks.
    QString& revisionText = dsp1 ? Globals::m_strDspRevision : Globals::m_strauxRevision;
    qint64& revisionNumber = dsp1 ? Globals::m_dwDspRevision : Globals::m_dwauxRevision;
    m_LoadCommand = dsp1 ? QStringLiteral("LDD") : QStringLiteral("LDA");
    display.SetInstalledText(part, QStringLiteral("Loading"));

    bool result = false;
    // Every return goes through here. It captures by reference, so result must be set before the
    // call. The installed text changes from "Loading" to the stored revision, which is still the
    // old one if the radio was not read again.
    const auto finish = [&]() {
        display.SetInstalledText(part, revisionText);
        if (result) {
            const QString line = processor + QStringLiteral(" firmware load is complete");
            Globals::SetStatusText(line, false);
            LoaderLink::Log(line);
            processEventsOnce();
        }
        MCULoader::CloseHex();
        return result;
    };

    if (Globals::m_dwMcuRevision < Revisions::DspLoads) {
        UserDialogs::MsgBox(QStringLiteral("MCU revision 01.32 or later is required."));
        return finish();
    }
    // The DSPs are reached through the running MCU; its boot loader would take the blocks
    // for its own.
    if (!RadioState::IsMain()) {
        const QString text =
            QStringLiteral("The Z6 must run its main firmware to load %1 firmware.").arg(processor);
        Globals::SetStatusText(text, false);
        UserDialogs::MsgBox(text);
        return finish();
    }
    // Completes the command: "LDD" becomes "LDD2;" or "LDD;", and "LDA" becomes "LDA2;" or "LDA;".
    // The blocks use the same text without the semicolon as their prefix, so this must come before
    // the first block.
    m_LoadCommand +=
        Globals::m_dwMcuRevision >= Revisions::NumberedDspLoad ? QStringLiteral("2;") : QStringLiteral(";");

    const QString bootFile = RevisionedFilename::m_tstrpath;
    const QString programFile = RevisionedFilename::m_strpath;
    const QString tableFile = RevisionedFilename::m_dtstrpath;
    // If the table is wanted but the folder has none, the load goes on without it, and the erase
    // then leaves the table memory alone.
    const bool withTable = Globals::m_LoadDataTable && !tableFile.isEmpty() && tableFile != kNoFile;

    // Every file is checked whole before the first byte goes out: a damaged file stops
    // the load before the DSP is erased, and a load that cannot start sends nothing.
    bool ready = prepare(bootFile, processor);
    // Matches the single step added to m_dwProgressPosBase after the erase.
    m_dwcbAllFiles += 1; // the erase step
    // The first file that fails its check ends the checking, so its message is the last one shown.
    ready = ready && prepare(programFile, processor);
    ready = ready && (!withTable || prepare(tableFile, processor));
    if (!ready)
        return finish();

    RadioLine& p = RadioGuard::HeldLine();
    p.Write(m_LoadCommand.toLatin1());
    LoaderLink::PauseMs(LoadCommandMs);
    p.Flush();

    QString failedFile;
    announce(bootFile, processor);
    // One bar step is 256 units, so an estimate of 100000 gives a maximum of 390.
    progress.SetMaximum(m_dwcbAllFiles / 256);
    progress.RefreshLog();
    // From here a failure only notes the file and skips the remaining steps. It does not return,
    // because the end block below still has to go out.
    if (!sendFile(bootFile)) {
        failedFile = bootFile;
    } else {
        Globals::SetStatusText(QStringLiteral("Erasing %1 %2")
                                   .arg(processor, withTable ? QStringLiteral("program and table memory")
                                                             : QStringLiteral("program memory")),
                               true);
        if (!EraseProgramMemory2(withTable, quint32(m_dwProgressPosBase))) {
            // The erase block has no file of its own, so its failure is reported under the boot
            // file's name.
            failedFile = bootFile;
        } else {
            ++m_dwProgressPosBase;
            announce(programFile, processor);
            if (!sendFile(programFile)) {
                failedFile = programFile;
            } else if (withTable) {
                announce(tableFile, processor);
                if (!sendFile(tableFile))
                    failedFile = tableFile;
            }
        }
    }

    // The end block restarts the MCU whatever went before, so the radio leaves the load.
    const QString waiting = QStringLiteral("Waiting for MCU reset to complete");
    Globals::SetStatusText(waiting, true);
    progress.SetMaximum(0);
    LoaderLink::Log(waiting);
    progress.Refresh();
    processEventsOnce();
    result = SendBlockCheckResponse(nullptr, 0, EndBlockPosition);
    // Waited out even without an acknowledgement, since the MCU may be restarting all the same.
    LoaderLink::PauseMs(RestartMs);
    if (!result)
        return finish();

    const QString verifying = QStringLiteral("Verifying %1 firmware load").arg(processor);
    LoaderLink::Log(verifying);
    processEventsOnce();
    Globals::SetStatusText(verifying, true);
    bool answered = RadioState::Refresh(10);
    if (answered) {
        const QString query = dsp1 ? QStringLiteral("RVD;") : QStringLiteral("RVA;");
        // The tail of the refresh's last reply may still be on its way at 38400 baud;
        // it must not lead the revision reply.
        RadioGuard::HeldLine().DrainUntilQuiet(20, 500);
        // Asked once directly, then again after each pause until the radio answers or the retries
        // run out.
        answered = RadioState::SendReadRevisionCommand(0, query);
        for (int i = 0; !answered && i < RevisionRetries; ++i) {
            LoaderLink::PauseMs(RevisionRetryMs);
            answered = RadioState::SendReadRevisionCommand(0, query);
        }
        if (answered) {
            revisionNumber = RadioState::dwRevisionResult;
            // The text becomes "N/A" for 99.99, while revisionNumber keeps the value as the radio
            // sent it.
            revisionText = RadioState::strRevisionResult == QLatin1String("99.99")
                               ? QStringLiteral("N/A")
                               : RadioState::strRevisionResult;
        }
    }

    // A file that did not go through whole leaves a DSP without its complete program,
    // whatever revision the radio then reports.
    if (!failedFile.isEmpty()) {
        // The acknowledged end block has set result to true, so it must be cleared here, or
        // finish() would report the load as complete.
        result = false;
        Globals::SetStatusText(QStringLiteral("%1 firmware load failed: \"%2\" was not sent completely")
                                   .arg(processor, failedFile),
                               false);
        LoaderLink::Log(QStringLiteral(" verification failed "));
        processEventsOnce();
        return finish();
    }
    if (!answered) {
        result = false;
        Globals::SetStatusText(processor + QStringLiteral(" verification failed"), false);
        LoaderLink::Log(QStringLiteral(" verification failed "));
        processEventsOnce();
        return finish();
    }
    const QString available = display.AvailableText(part);
    // Compared as text with the revision shown as available: "02.84" matches "02.84" but not
    // "2.84", and "N/A" does not match a numeric revision.
    if (revisionText.compare(available, Qt::CaseInsensitive) == 0) {
        result = true;
        Globals::SetStatusText(processor + QStringLiteral(" verification succeeded"), true);
        LoaderLink::Log(QStringLiteral(" verification succeeded "));
        processEventsOnce();
    } else {
        result = false;
        Globals::SetStatusText(processor + QStringLiteral(" verification failed"), false);
        display.Beep();
        // The box shows the radio's revision from the number, not the text, so a 99.99 answer is
        // not shown as "N/A" here.
        UserDialogs::MsgBox(
            QStringLiteral("Downloaded %1 revision \"%2\". Radio responded with revision \"%3\"")
                .arg(processor, available, Revisions::Format(revisionNumber)));
        LoaderLink::Log(QStringLiteral(" verification failed "));
        processEventsOnce();
    }
    return finish();
}

} // namespace DSPLoader
