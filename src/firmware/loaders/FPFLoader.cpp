/*
 * Takes a firmware file from validation through erase and transfer to a comparison of revisions.
 * Load runs the whole sequence; LoadFile2 is its middle part and relies on an open HEX reader, the
 * finished erase wait and a flushed line. Each record sits in MCULoader's shared fields, which the
 * next ReadNext overwrites, so a block has to be settled before reading on. A failure at any step
 * before verification leaves through the common ending in Load, which closes the reader and
 * restores the label.
 */
#include "firmware/loaders/FPFLoader.h"

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/LoaderLink.h"
#include "firmware/loaders/MCULoader.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include <QCoreApplication>

namespace FPFLoader {

namespace {
constexpr int EraseMs = 4000;
// Records that start below this address are neither sent nor added to the image checksum.
constexpr quint32 LowestAddress = 0x40;
constexpr quint32 ChecksumAddress = 0xFF00;
// Bit 7 is free in the count field because a record holds at most 16 (0x10) bytes.
constexpr quint16 ChecksumFlag = 0x80;
constexpr int LargestRecord = 16;

// Without an application object, as in a plain test, there is no event loop to run.
void processEventsOnce() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
} // namespace

// The flag goes only into the count field of the header, while the real count decides how many
// bytes follow. A full record is announced as "LDF210", the checksum record as "LDF290" (0x10 |
// 0x80), each followed by the block's own sum and a semicolon. No flush is asked for here, since
// Load empties the line once before the first block. The number of attempts is dropped.
bool SendBlockCheckResponse(const quint8* data, quint16 count, quint16 flag, quint16 blockPosition) {
    quint32 attempts = 0;
    return DSPLoader::SendFramedBlock(QStringLiteral("LDF2"), data, count, quint16(count | flag),
                                      blockPosition, false, attempts);
}

// Sends records in file order until the checksum record is acknowledged or the end record is read.
// Any read, length or transfer failure stops it at once; the caller closes the reader.
bool LoadFile2() {
    ProgressSink& progress = Progress::Win();
    quint32 position = 0;
    quint16 sum = 0;
    for (;;) {
        if (!MCULoader::ReadNext())
            return false;
        // The reader itself accepts up to 255 data bytes, so the block limit is enforced here,
        // even for records that the address test would skip.
        if (MCULoader::m_bcb > LargestRecord)
            return false;
        if (MCULoader::m_fIsEndOfFile)
            return true;
        const quint32 address = MCULoader::m_dwAddress;
        if (address < LowestAddress)
            continue;
        const int count = MCULoader::m_bcb;
        // A reference, not a copy: the checksum is written into this buffer just before it is
        // sent.
        auto& data = MCULoader::m_abData;
        // Words high byte first; an odd last byte pairs with a zero.
        for (int i = 0; i < count; i += 2)
            sum = quint16(sum + data[i] * 256 + (i + 1 < count ? data[i + 1] : 0));
        bool ok = false;
        if (address == ChecksumAddress) {
            // The negated sum, modulo 65536, replaces the last two bytes, high byte first: a sum
            // of 0x1234 gives 0xEDCC, stored as 0xED and 0xCC, and a sum of 0 stays 0. This must
            // come before the send, because the frame's own sum is taken over the changed bytes.
            sum = quint16(65536 - sum);
            data[14] = quint8(sum >> 8);
            data[15] = quint8(sum & 0xFF);
            ok = SendBlockCheckResponse(data.data(), quint16(count), ChecksumFlag, quint16(position));
            if (ok)
                return true;
        } else {
            ok = SendBlockCheckResponse(data.data(), quint16(count), 0, quint16(position));
        }
        if (!ok) {
            // SendFramedBlock has already done its own repeats and resynchronisation, so there is
            // no retry here. The number shown is the running file position, not the record's
            // address.
            Globals::SetStatusText(
                QStringLiteral("Send FPF firmware failed at load address %1").arg(position), false);
            return false;
        }
        // Counts the characters of a HEX record: two per data byte plus 11 for colon, length,
        // address, type and checksum, so 43 for 16 bytes. Line ends and skipped records are not
        // counted.
        position += 2 * count + 11;
        // Painted by the event loop's pass while the next block is on the wire.
        progress.SetValue(position);
        progress.RefreshBar();
    }
}

bool Load() {
    LoaderDisplay& display = LoaderDisplay::Get();
    ProgressSink& progress = Progress::Win();
    const QString name = RevisionedFilename::m_strpath;
    LoaderLink::Log(QStringLiteral("Validating file \"%1\"").arg(RevisionedFilename::m_fstrpath));

    bool result = false;
    // Captures result by reference, so each exit reports its current value. It stays false until
    // LoadFile2 succeeds, which is why the early exits below show the message box.
    const auto finish = [&]() {
        MCULoader::CloseHex();
        display.SetInstalledText(LoaderDisplay::FPF, Globals::m_strFpfRevision);
        if (!result)
            UserDialogs::MsgBox(
                QStringLiteral("FPF programming failed.\n\nVerify file source and revision.Turn the Z6 "
                               "off and back on, then re-try the firmware load."));
        return result;
    };

    // "LDF2;" is a command of the main firmware; nothing is sent to a boot loader.
    if (!RadioState::IsMain()) {
        Globals::SetStatusText(QStringLiteral("The Z6 must run its main firmware to load FPF firmware."),
                               false);
        return finish();
    }
    if (MCULoader::ValidateForLoad(name, MCULoader::Shape::Fpf) != MCULoader::ShapeResult::Fits)
        return finish();
    // Validation reads through the same shared reader and leaves it closed, so the file is opened
    // again from its start.
    if (!MCULoader::OpenHex(Globals::m_FolderPath + name)) {
        Globals::SetStatusText(QStringLiteral("Firmware file %1 missing").arg(name), false);
        return finish();
    }
    // The maximum is the file size in bytes, the same scale as the position LoadFile2 reports.
    progress.SetMaximum(MCULoader::bs.data.size());
    display.SetInstalledText(LoaderDisplay::FPF, QStringLiteral("Loading"));
    RadioGuard::HeldLine().Write(QByteArrayLiteral("LDF2;"));
    Globals::SetStatusText(QStringLiteral("Erasing Flash Memory"), false);
    LoaderLink::Log(QStringLiteral("Erasing Flash Memory"));
    // No answer to the erase command is awaited; this fixed pause alone keeps the first block
    // back.
    LoaderLink::PauseMs(EraseMs);
    // The block exchange takes any "A" as its acknowledgement: one left over from before the
    // load would acknowledge the first block, and every later block the one before it.
    RadioGuard::HeldLine().Flush();
    Globals::SetStatusText(QStringLiteral("Sending firmware file \"%1\" to FPF").arg(name), false);
    LoaderLink::Log(QStringLiteral("Sending \"%1\" to FPF").arg(name));
    processEventsOnce();

    result = LoadFile2();
    MCULoader::CloseHex();
    if (!result)
        return finish();

    LoaderLink::Log(QStringLiteral("Verifying FPF firmware load"));
    Globals::SetStatusText(QStringLiteral("Verifying FPF firmware load"), true);
    // The revision is compared only after a successful refresh; otherwise the comparison could use
    // a value from before the load.
    if (!RadioState::Refresh(10)) {
        Globals::SetStatusText(QStringLiteral("Z6 is not responding"), false);
        display.Beep();
        UserDialogs::MsgBox(QStringLiteral("FPF firmware load failed"));
        // The label shows what the radio holds now, not "Loading"; this failure has had
        // its own message box.
        display.SetInstalledText(LoaderDisplay::FPF, Globals::m_strFpfRevision);
        return false;
    }
    const QString available = display.AvailableText(LoaderDisplay::FPF);
    const QString radio = Revisions::Format(Globals::m_dwFpfRevision);
    // Both sides are compared as text, so they must share one format; only case is ignored.
    if (available.compare(radio, Qt::CaseInsensitive) == 0) {
        Globals::SetStatusText(QStringLiteral("FPF verification succeeded"), true);
        LoaderLink::Log(QStringLiteral("FPF verification succeeded"));
        Globals::SetStatusText(QStringLiteral("FPF firmware load is complete"), false);
        LoaderLink::Log(QStringLiteral("FPF firmware load is complete"));
    } else {
        Globals::SetStatusText(QStringLiteral("FPF verification failed"), false);
        display.Beep();
        UserDialogs::MsgBox(QStringLiteral("Loaded FPF revision \"%1\". Radio responded with revision \"%2\"")
                                .arg(available, radio));
    }
    return finish();
}

} // namespace FPFLoader
