#include "filters/FilterApply.h"

#include "app/Revisions.h"
#include "filters/FilterCache.h"
#include "radio/EepromBlocks.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreZ6Config.h"
#include "radio/SerialPortService.h"

#include <array>

namespace FilterApply {

namespace {

using namespace RadioState;

// The edits of one receiver applied to records (the cached ones or copies). False when a
// value lies outside a record's limits; `changed` tells whether a record now differs.
bool applyToRecords(const FilterView& v, std::array<XtalFilter, 5>& filters,
                    std::array<XtalFilterMap, 6>& maps, quint8 tx[7], bool& changed) {
    for (int k = 0; k < 5; ++k) {
        XtalFilter& f = filters[k];
        if (v.bandwidth[k] != f.GetBandwidth()) {
            if (!f.SetBandwidth(v.bandwidth[k]))
                return false;
            changed = true;
        }
        if (v.offset[k] != f.GetFrequencyOffset()) {
            if (!f.SetFrequencyOffset(v.offset[k]))
                return false;
            changed = true;
        }
        if (v.loss[k] != f.GetLossCompensation()) {
            if (!f.SetLossCompensation(v.loss[k]))
                return false;
            changed = true;
        }
    }
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 5; ++k)
            if (v.enable[k][m] != maps[m].IsEnabled(k)) {
                maps[m].Enable(k, v.enable[k][m]);
                changed = true;
            }
    if (v.isMain()) {
        const std::pair<int, int> rows[] = {
            {Globals::ModeAM, v.txAM}, {Globals::ModeLSB, v.txSSB}, {Globals::ModeCW, v.txCW}};
        for (const auto& [mode, selected] : rows)
            if (quint8(selected) != tx[mode]) {
                tx[mode] = quint8(selected);
                if (mode == Globals::ModeLSB)
                    tx[Globals::ModeUSB] = tx[Globals::ModeData] = quint8(selected);
                changed = true;
            }
    }
    return true;
}

// ---- Per-byte path ----------------------------------------------------------------------

// One field of a cached record: stored, written, and put back when the radio did not take it.
template <class Get, class Set, class Write>
bool applyField(XtalFilter& record, int shown, Get get, Set set, Write write, bool& changed, bool& written,
                QString& failure, const QString& what) {
    if (shown == get(record))
        return true;
    const XtalFilter before = record;
    if (!set(record, shown)) {
        failure = QStringLiteral("%1 is outside its limits").arg(what);
        return false;
    }
    changed = written = true;
    if (write())
        return true;
    record = before;
    failure = QStringLiteral("the Z6 did not take the new %1").arg(what);
    return false;
}

bool applyPerByte(const FilterView& v, bool& changed, bool& written, QString& failure) {
    const int r = v.receiver;
    for (int k = 0; k < 5; ++k) {
        XtalFilter& f = *GetFilter(r, k);
        const QString n = QString::number(k + 1);
        if (!applyField(
                f, v.bandwidth[k], [](const XtalFilter& x) { return x.GetBandwidth(); },
                [](XtalFilter& x, int hz) { return x.SetBandwidth(hz); },
                [&] { return WriteFilterBandwidth(r, k); }, changed, written, failure,
                QStringLiteral("bandwidth of filter ") + n))
            return false;
        if (!applyField(
                f, v.offset[k], [](const XtalFilter& x) { return x.GetFrequencyOffset(); },
                [](XtalFilter& x, int hz) { return x.SetFrequencyOffset(hz); },
                [&] { return WriteFilterFrequencyOffset(r, k); }, changed, written, failure,
                QStringLiteral("offset of filter ") + n))
            return false;
        if (!applyField(
                f, v.loss[k], [](const XtalFilter& x) { return x.GetLossCompensation(); },
                [](XtalFilter& x, int db) { return x.SetLossCompensation(db); },
                [&] { return WriteFilterLossCompensation(r, k); }, changed, written, failure,
                QStringLiteral("gain of filter ") + n))
            return false;
    }
    static const char* const modeNames[] = {"CW", "LSB", "USB", "DATA", "AM", "FM"};
    for (int m = 0; m < 6; ++m) {
        XtalFilterMap& map = *GetFilterMap(r, m);
        const quint8 before = map.m_bMap;
        for (int k = 0; k < 5; ++k)
            map.Enable(k, v.enable[k][m]);
        if (map.m_bMap == before)
            continue;
        changed = written = true;
        if (!WriteFilterMap(r, m)) {
            // The radio keeps its byte, so the cache does too and the edit stays pending.
            map.m_bMap = before;
            failure =
                QStringLiteral("the Z6 did not take the %1 filter enables").arg(QLatin1String(modeNames[m]));
            return false;
        }
    }
    if (!v.isMain())
        return true;
    const struct {
        int mode, selected;
        const char* name;
    } rows[] = {{Globals::ModeAM, v.txAM, "Tx AM"},
                {Globals::ModeLSB, v.txSSB, "Tx SSB"},
                {Globals::ModeCW, v.txCW, "Tx CW"}};
    for (const auto& row : rows) {
        if (quint8(row.selected) == GetTxFilter(row.mode))
            continue;
        changed = written = true;
        if (!WriteTxFilter(row.mode, row.selected)) {
            failure = QStringLiteral("the Z6 did not take the %1 filter").arg(QLatin1String(row.name));
            return false;
        }
        m_abTxFilter[row.mode] = quint8(row.selected);
        if (row.mode == Globals::ModeLSB)
            m_abTxFilter[Globals::ModeUSB] = m_abTxFilter[Globals::ModeData] = quint8(row.selected);
    }
    return true;
}

// ---- Block path -------------------------------------------------------------------------

struct TxByte {
    quint8 offset;
    int mode;
};
constexpr TxByte TxBytes[] = {{FilterLayout::TxSsbOffset, Globals::ModeLSB},
                              {FilterLayout::TxCwOffset, Globals::ModeCW},
                              {FilterLayout::TxAmOffset, Globals::ModeAM}};

bool applyBlocks(const FilterView& v, bool& changed, bool& written, QString& failure) {
    const int r = v.receiver;
    const QByteArray before = FilterBlocks::BuildFilterBlock();
    if (before.isEmpty()) {
        failure = QStringLiteral("the crystal filter configuration was not read");
        return false;
    }
    std::array<XtalFilter, 5> filters;
    std::array<XtalFilterMap, 6> maps;
    for (int k = 0; k < 5; ++k)
        filters[k] = *GetFilter(r, k);
    for (int m = 0; m < 6; ++m)
        maps[m] = *GetFilterMap(r, m);
    quint8 tx[7];
    std::copy(std::begin(m_abTxFilter), std::end(m_abTxFilter), tx);
    if (!applyToRecords(v, filters, maps, tx, changed)) {
        changed = false; // nothing of it was stored or sent
        failure = QStringLiteral("a value is outside its limits");
        return false;
    }
    if (!changed)
        return true;

    QByteArray block = before;
    for (int k = 0; k < 5; ++k) {
        block[FilterLayout::BandwidthOffset(r, k)] = char(filters[k].m_bBandwidth);
        block[FilterLayout::FrequencyOffsetOffset(r, k)] = char(filters[k].m_cFrequencyOffset);
        block[FilterLayout::LossCompensationOffset(r, k)] = char(filters[k].m_cLossCompensation);
    }
    for (int m = 0; m < 6; ++m)
        block[FilterLayout::ModeMapOffset(r, m)] = char(maps[m].m_bMap);

    // The four writes, each checked; what was written before a failure is put back.
    struct Write {
        quint8 page, offset;
        QByteArray data, old;
        QString name;
    };
    QVector<Write> writes{{FilterLayout::Page, 0, block, before, QStringLiteral("filter block")}};
    for (const TxByte& t : TxBytes)
        writes.push_back({FilterLayout::TxPage, t.offset, QByteArray(1, char(tx[t.mode])),
                          QByteArray(1, char(m_abTxFilter[t.mode])),
                          QStringLiteral("transmit filter byte %1").arg(t.offset, 2, 16, QLatin1Char('0'))});
    for (int i = 0; i < writes.size(); ++i) {
        const Write& w = writes[i];
        if (EepromBlocks::WriteBlock(w.page, w.offset, w.data)) {
            written = true;
            continue;
        }
        failure = QStringLiteral("the Z6 did not acknowledge the %1").arg(w.name);
        for (int j = 0; j < i; ++j)
            if (!EepromBlocks::WriteBlock(writes[j].page, writes[j].offset, writes[j].old))
                failure += QStringLiteral("; the earlier %1 could not be put back").arg(writes[j].name);
        return false;
    }

    // All four acknowledged: the copy becomes the cache (the cached objects keep their identity).
    for (int k = 0; k < 5; ++k) {
        const bool valid = GetFilter(r, k)->m_bValid;
        *GetFilter(r, k) = filters[k];
        GetFilter(r, k)->m_bValid = valid;
    }
    for (int m = 0; m < 6; ++m) {
        const bool valid = GetFilterMap(r, m)->m_bValid;
        *GetFilterMap(r, m) = maps[m];
        GetFilterMap(r, m)->m_bValid = valid;
    }
    std::copy(tx, tx + 7, m_abTxFilter);
    return true;
}

} // namespace

void ResetMcuAndWait() {
    if (RestartStarting)
        RestartStarting();
    SerialPortService& port = SerialPortService::instance();
    SaveRestoreZ6Config::ResetMcu();
    port.XmitWait();
    // The MCU restarts with the new configuration; what it says meanwhile is dropped.
    SerialPortService::Pause(Globals::ScaledMs(ResetWaitMs));
    port.Flush();
}

bool ApplyChanges(const FilterView& view, bool& changed, QString& failure) {
    changed = false;
    failure.clear();
    const int r = view.receiver;
    if (!HasFilterRecords(r)) {
        failure = QStringLiteral("the crystal filter configuration was not read");
        return false;
    }
    bool written = false;
    const bool blockPath = Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
    bool ok = blockPath ? applyBlocks(view, changed, written, failure)
                        : applyPerByte(view, changed, written, failure);
    if (!written)
        return ok;
    ResetMcuAndWait();
    if (ok && !RadioState::Refresh(10)) {
        failure = QStringLiteral("the Z6 did not answer after its restart");
        ok = false;
    }
    return ok;
}

} // namespace FilterApply
