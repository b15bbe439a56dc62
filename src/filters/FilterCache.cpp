/*
 * Moves the crystal-filter settings between the radio's EEPROM and the shared cache arrays. The
 * per-byte functions use the records' own Read and Write calls and PromIO, with a HiddenMode
 * object held around a receiver's reads or a single write; the block functions use EepromBlocks
 * and convert between raw bytes and records by the FilterLayout offsets. A read has to come before
 * a record write or BuildFilterBlock, since both take their bytes from the cache and give up when
 * a record is missing.
 */
#include "filters/FilterCache.h"

#include "app/Globals.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/SaveRestoreZ6Config.h"

namespace RadioState {

namespace {
// Hidden command mode for one scope: left on every way out.
struct HiddenMode {
    // Must be held as a named local: an unnamed temporary would leave the mode again before the
    // next statement. In "return write(...)" the call finishes before the destructor runs, so the
    // exchange is still inside the mode.
    HiddenMode() { SaveRestoreZ6Config::EnterHiddenCommandMode(); }
    ~HiddenMode() { SaveRestoreZ6Config::LeaveHiddenCommandMode(); }
};
} // namespace

// The indices are not checked. The cache keeps ownership, and a later read or clear replaces the
// record, so fetch the pointer again afterwards.
XtalFilter* GetFilter(int receiver, int filter) {
    return m_aFilter[receiver][filter].get();
}

XtalFilterMap* GetFilterMap(int receiver, int mode) {
    return m_aFilterMap[receiver][mode].get();
}

// Unlike the records, these bytes have no "not read" state: 0 is also what an unread or cleared
// entry gives.
quint8 GetTxFilter(int mode) {
    return m_abTxFilter[mode];
}

// ApplyChanges relies on this before it dereferences the records. It tests presence only, not the
// values.
bool HasFilterRecords(int receiver) {
    for (int k = 0; k < FilterLayout::Filters; ++k)
        if (!m_aFilter[receiver][k])
            return false;
    for (int m = 0; m < FilterLayout::Modes; ++m)
        if (!m_aFilterMap[receiver][m])
            return false;
    return true;
}

void ClearFilterCache() {
    for (auto& row : m_aFilter)
        for (auto& e : row)
            e.reset();
    for (auto& row : m_aFilterMap)
        for (auto& e : row)
            e.reset();
    for (quint8& b : m_abTxFilter)
        b = 0;
    m_fZsr6OptionEnabled = false;
}

// Expects the caller to hold the hidden mode, as ReadFilters does once for the whole series.
bool ReadFilter(int receiver, int filter) {
    auto record = std::make_shared<XtalFilter>();
    m_aFilter[receiver][filter] = record;
    return record->Read(receiver, filter);
}

bool ReadFilterMode(int receiver, int mode) {
    auto record = std::make_shared<XtalFilterMap>();
    m_aFilterMap[receiver][mode] = record;
    return record->Read(receiver, mode);
}

bool ReadFilters(int receiver) {
    bool ok = true;
    const HiddenMode hidden;
    for (int k = 0; k < FilterLayout::Filters; ++k)
        if (!ReadFilter(receiver, k)) {
            ok = false;
            break;
        }
    for (int m = 0; m < FilterLayout::Modes; ++m)
        if (!ReadFilterMode(receiver, m)) {
            ok = false;
            break;
        }
    return ok;
}

bool ReadTxFilter(int mode, quint8& value) {
    const int offset = FilterLayout::TxFilterOffset(mode);
    if (offset < 0) {
        value = 0;
        return true;
    }
    return PromIO::ReadByte(FilterLayout::TxPage, offset, value);
}

bool ReadTxFilters() {
    bool ok = true;
    const HiddenMode hidden;
    for (int m = 0; m < FilterLayout::Modes; ++m) {
        // Starts from the cached value, so a failed read that leaves it untouched changes nothing
        // in the cache. A failure does not end the loop; the other modes are still read.
        quint8 value = m_abTxFilter[m];
        if (!ReadTxFilter(m, value))
            ok = false;
        m_abTxFilter[m] = value;
    }
    return ok;
}

namespace {
// Shared frame of the three filter writes. The record is checked before HiddenMode is built, so a
// missing one causes no mode change.
template <class F> bool writeFilter(int receiver, int filter, F write) {
    const XtalFilter* record = GetFilter(receiver, filter);
    if (!record)
        return false;
    const HiddenMode hidden;
    return write(*record);
}
} // namespace

bool WriteFilterBandwidth(int receiver, int filter) {
    return writeFilter(receiver, filter,
                       [&](const XtalFilter& f) { return f.WriteBandwidth(receiver, filter); });
}

bool WriteFilterFrequencyOffset(int receiver, int filter) {
    return writeFilter(receiver, filter,
                       [&](const XtalFilter& f) { return f.WriteFrequencyOffset(receiver, filter); });
}

bool WriteFilterLossCompensation(int receiver, int filter) {
    return writeFilter(receiver, filter,
                       [&](const XtalFilter& f) { return f.WriteLossCompensation(receiver, filter); });
}

bool WriteFilterMap(int receiver, int mode) {
    const XtalFilterMap* map = GetFilterMap(receiver, mode);
    if (!map)
        return false;
    const HiddenMode hidden;
    return map->Write(receiver, mode);
}

bool WriteTxFilter(int mode, int filter) {
    const HiddenMode hidden;
    const int offset = FilterLayout::TxFilterOffset(mode);
    if (offset < 0)
        return true;
    // Only the low byte is sent: 258 would go out as 2.
    return PromIO::Write(FilterLayout::TxPage, offset, quint8(filter & 0xff));
}

bool ReadZsr6OptionEnable() {
    return PromIO::ReadZsr6OptionEnable(m_fZsr6OptionEnabled);
}

bool IsZsr6OptionEnabled() {
    return m_fZsr6OptionEnabled;
}

} // namespace RadioState

namespace FilterBlocks {

using namespace RadioState;

// The block must hold all 42 bytes, as the offsets are read without a size check; ReadFilterBlock
// makes sure of that first.
void StoreFilterBlock(const QByteArray& block) {
    auto byte = [&](int i) { return quint8(block.at(i)); };
    for (int r = 0; r < FilterLayout::Receivers; ++r) {
        for (int k = 0; k < FilterLayout::Filters; ++k) {
            auto f = std::make_shared<XtalFilter>();
            f->m_bBandwidth = byte(FilterLayout::BandwidthOffset(r, k));
            // The offset is signed: byte 254 becomes -2, and BuildFilterBlock turns -2 back into
            // 254.
            f->m_cFrequencyOffset = qint8(byte(FilterLayout::FrequencyOffsetOffset(r, k)));
            f->m_cLossCompensation = byte(FilterLayout::LossCompensationOffset(r, k));
            m_aFilter[r][k] = f;
        }
        for (int m = 0; m < FilterLayout::Modes; ++m) {
            auto map = std::make_shared<XtalFilterMap>();
            map->m_bMap = byte(FilterLayout::ModeMapOffset(r, m));
            m_aFilterMap[r][m] = map;
        }
    }
}

bool ReadFilterBlock() {
    QByteArray block;
    if (!EepromBlocks::ReadBlock(FilterLayout::Page, 0, FilterLayout::BlockSize, block) ||
        block.size() != FilterLayout::BlockSize)
        return false;
    StoreFilterBlock(block);
    return true;
}

bool ReadTxFilterBlocks() {
    auto readOne = [](quint8 offset, quint8& value) {
        QByteArray data;
        if (!EepromBlocks::ReadBlock(FilterLayout::TxPage, offset, 1, data) || data.size() != 1)
            return false;
        value = quint8(data.at(0));
        return true;
    };
    bool ok = true;
    // Each byte is stored as soon as it is read, so a later failure does not undo the earlier
    // ones.
    quint8 v = 0;
    if (readOne(FilterLayout::TxSsbOffset, v))
        m_abTxFilter[Globals::ModeLSB] = m_abTxFilter[Globals::ModeUSB] = m_abTxFilter[Globals::ModeData] = v;
    else
        ok = false;
    if (readOne(FilterLayout::TxCwOffset, v))
        m_abTxFilter[Globals::ModeCW] = v;
    else
        ok = false;
    if (readOne(FilterLayout::TxAmOffset, v)) {
        m_abTxFilter[Globals::ModeAM] = v;
        // FM has no transmit byte of its own; 0 matches what ReadTxFilter gives for it.
        m_abTxFilter[Globals::ModeFM] = 0;
    } else
        ok = false;
    return ok;
}

// Two receivers of 5 x 3 filter bytes and 6 maps make 2 x 21 = 42. Both receivers' records are
// needed even when one is edited, because applyWrites sends the whole block and keeps this copy as
// the earlier values to put back.
QByteArray BuildFilterBlock() {
    QByteArray block(FilterLayout::BlockSize, '\0');
    for (int r = 0; r < FilterLayout::Receivers; ++r) {
        if (!HasFilterRecords(r))
            return QByteArray();
        for (int k = 0; k < FilterLayout::Filters; ++k) {
            const XtalFilter& f = *m_aFilter[r][k];
            block[FilterLayout::BandwidthOffset(r, k)] = char(f.m_bBandwidth);
            block[FilterLayout::FrequencyOffsetOffset(r, k)] = char(f.m_cFrequencyOffset);
            block[FilterLayout::LossCompensationOffset(r, k)] = char(f.m_cLossCompensation);
        }
        for (int m = 0; m < FilterLayout::Modes; ++m)
            block[FilterLayout::ModeMapOffset(r, m)] = char(m_aFilterMap[r][m]->m_bMap);
    }
    return block;
}

} // namespace FilterBlocks
