#include "filters/FilterApply.h"

#include "app/Revisions.h"
#include "filters/FilterCache.h"
#include "radio/EepromWriter.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QHash>
#include <QStringList>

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

// ---- The bytes to write ----------------------------------------------------------------

// One byte of the filter configuration: where it lives, what the radio held (the cache)
// and what the edits make of it.
struct Field {
    quint8 page, offset;
    quint8 before, after;
    QString name;
};

// Every byte of receiver r the editor can change, in the order the per-byte path writes
// them: filter by filter its bandwidth, offset and gain, then the mode maps, then (main
// receiver) the transmit bytes of AM, SSB and CW.
QVector<Field> fieldsOf(int r, const std::array<XtalFilter, 5>& filters,
                        const std::array<XtalFilterMap, 6>& maps, const quint8 tx[7], bool withTx) {
    QVector<Field> out;
    for (int k = 0; k < 5; ++k) {
        const XtalFilter& was = *GetFilter(r, k);
        const XtalFilter& now = filters[k];
        const QString n = QString::number(k + 1);
        out.push_back({FilterLayout::Page, FilterLayout::BandwidthOffset(r, k), was.m_bBandwidth,
                       now.m_bBandwidth, QStringLiteral("bandwidth of filter ") + n});
        out.push_back({FilterLayout::Page, FilterLayout::FrequencyOffsetOffset(r, k),
                       quint8(was.m_cFrequencyOffset), quint8(now.m_cFrequencyOffset),
                       QStringLiteral("offset of filter ") + n});
        out.push_back({FilterLayout::Page, FilterLayout::LossCompensationOffset(r, k),
                       was.m_cLossCompensation, now.m_cLossCompensation,
                       QStringLiteral("gain of filter ") + n});
    }
    static const char* const modeNames[] = {"CW", "LSB", "USB", "DATA", "AM", "FM"};
    for (int m = 0; m < 6; ++m)
        out.push_back({FilterLayout::Page, FilterLayout::ModeMapOffset(r, m), GetFilterMap(r, m)->m_bMap,
                       maps[m].m_bMap, QStringLiteral("%1 filter enables").arg(QLatin1String(modeNames[m]))});
    if (withTx) {
        const struct {
            int mode;
            const char* name;
        } rows[] = {{Globals::ModeAM, "Tx AM"}, {Globals::ModeLSB, "Tx SSB"}, {Globals::ModeCW, "Tx CW"}};
        for (const auto& row : rows)
            out.push_back({FilterLayout::TxPage, quint8(FilterLayout::TxFilterOffset(row.mode)),
                           m_abTxFilter[row.mode], tx[row.mode],
                           QStringLiteral("%1 filter").arg(QLatin1String(row.name))});
    }
    return out;
}

struct TxByte {
    quint8 offset;
    int mode;
};
constexpr TxByte TxBytes[] = {{FilterLayout::TxSsbOffset, Globals::ModeLSB},
                              {FilterLayout::TxCwOffset, Globals::ModeCW},
                              {FilterLayout::TxAmOffset, Globals::ModeAM}};

// The cache takes what the radio now holds: `held` gives a byte for every field (its
// value before, or the new one where the write was read back).
void storeHeld(int r, const QVector<Field>& fields, const QHash<int, quint8>& held) {
    auto value = [&](quint8 page, quint8 offset) { return held.value(page * 256 + offset); };
    for (int k = 0; k < 5; ++k) {
        XtalFilter& f = *GetFilter(r, k);
        f.m_bBandwidth = value(FilterLayout::Page, FilterLayout::BandwidthOffset(r, k));
        f.m_cFrequencyOffset = qint8(value(FilterLayout::Page, FilterLayout::FrequencyOffsetOffset(r, k)));
        f.m_cLossCompensation = value(FilterLayout::Page, FilterLayout::LossCompensationOffset(r, k));
    }
    for (int m = 0; m < 6; ++m)
        GetFilterMap(r, m)->m_bMap = value(FilterLayout::Page, FilterLayout::ModeMapOffset(r, m));
    for (const Field& f : fields) {
        if (f.page != FilterLayout::TxPage)
            continue;
        const quint8 v = value(f.page, f.offset);
        if (f.offset == FilterLayout::TxSsbOffset)
            m_abTxFilter[Globals::ModeLSB] = m_abTxFilter[Globals::ModeUSB] =
                m_abTxFilter[Globals::ModeData] = v;
        else if (f.offset == FilterLayout::TxCwOffset)
            m_abTxFilter[Globals::ModeCW] = v;
        else if (f.offset == FilterLayout::TxAmOffset)
            m_abTxFilter[Globals::ModeAM] = v;
    }
}

// Writes the edits of one receiver through the EEPROM writer. Below 3.83 every changed byte
// goes alone (read back, the first failure ends the write, what went before stays); from
// 3.83 the 42-byte filter block and the three transmit bytes, put back whole when one fails.
// The cache then holds what the radio holds.
bool applyWrites(const FilterView& v, bool blockPath, bool& changed, EepromWriter::Result& result,
                 QString& failure) {
    const int r = v.receiver;
    QByteArray before;
    if (blockPath) {
        before = FilterBlocks::BuildFilterBlock();
        if (before.isEmpty()) {
            failure = QStringLiteral("the crystal filter configuration was not read");
            return false;
        }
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

    const QVector<Field> fields = fieldsOf(r, filters, maps, tx, v.isMain() || blockPath);
    QVector<EepromWriter::Change> changes;
    QStringList names; // of each change
    if (blockPath) {
        QByteArray block = before;
        for (const Field& f : fields)
            if (f.page == FilterLayout::Page)
                block[f.offset] = char(f.after);
        changes.push_back({FilterLayout::Page, 0, block, before});
        names << QStringLiteral("filter block");
        for (const TxByte& t : TxBytes) {
            changes.push_back({FilterLayout::TxPage, t.offset, QByteArray(1, char(tx[t.mode])),
                               QByteArray(1, char(m_abTxFilter[t.mode]))});
            names << QStringLiteral("transmit filter byte %1").arg(t.offset, 2, 16, QLatin1Char('0'));
        }
    } else {
        for (const Field& f : fields)
            if (f.before != f.after) {
                changes.push_back(
                    {f.page, f.offset, QByteArray(1, char(f.after)), QByteArray(1, char(f.before))});
                names << f.name;
            }
    }

    EepromWriter::Options o;
    o.transport = blockPath ? EepromWriter::Transport::Blocks : EepromWriter::Transport::Bytes;
    o.putBack = blockPath;
    result = EepromWriter::Write(changes, o);

    QHash<int, quint8> held;
    for (const Field& f : fields)
        held[f.page * 256 + f.offset] = f.before;
    if (!result.putBack)
        for (int c = 0; c < changes.size(); ++c)
            if (result.written.value(c))
                for (int i = 0; i < changes[c].bytes.size(); ++i)
                    held[changes[c].bank * 256 + changes[c].offset + i] = quint8(changes[c].bytes.at(i));
    storeHeld(r, fields, held);
    if (result.ok())
        return true;

    QString name;
    for (int c = 0; c < changes.size(); ++c)
        if (changes[c].bank == result.failedBank && result.failedOffset >= changes[c].offset &&
            result.failedOffset < changes[c].offset + changes[c].bytes.size())
            name = names[c];
    if (result.lineLost || result.cancelled || name.isEmpty())
        failure = EepromWriter::Reason(result);
    else if (result.silent)
        failure = QStringLiteral("the Z6 did not answer the write of the %1").arg(name);
    else
        failure = QStringLiteral("the Z6 did not take the %1").arg(name);
    // A put-back the radio refused leaves what it read back, which is what it held already.
    if (result.putBackRefused)
        failure += result.outcome == EepromWriter::Outcome::NotWritten
                       ? QStringLiteral("; it refused the write-back of the earlier values too, so it "
                                        "holds what it held")
                       : QStringLiteral("; it refused the write-back of the earlier values too");
    else if (result.putBack)
        failure += QStringLiteral("; the earlier values were written back");
    return false;
}

} // namespace

void ResetMcuAndWait() {
    if (RestartStarting)
        RestartStarting();
    RadioLine& port = RadioGuard::HeldLine();
    SaveRestoreZ6Config::ResetMcu();
    port.XmitWait();
    // The MCU restarts with the new configuration; what it says meanwhile is dropped.
    RadioGuard::HeldLine().ScaledPause(ResetWaitMs);
    port.Flush();
}

bool ApplyChanges(const FilterView& view, bool& changed, QString& failure, EepromWriter::Outcome* outcome) {
    changed = false;
    failure.clear();
    if (outcome)
        *outcome = EepromWriter::Outcome::NotWritten;
    const int r = view.receiver;
    if (!HasFilterRecords(r)) {
        failure = QStringLiteral("the crystal filter configuration was not read");
        return false;
    }
    const bool blockPath = Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
    EepromWriter::Result result;
    result.outcome = EepromWriter::Outcome::NotWritten;
    const RadioGuard::Step step;
    bool ok = applyWrites(view, blockPath, changed, result, failure);
    if (outcome)
        *outcome = ok ? EepromWriter::Outcome::Written : result.outcome;
    if (step.lineLost()) {
        // Neither the restart nor the sensing of the radio runs over a cut line: it would
        // only take the radio for silent. The next Apply writes what is still pending.
        failure = ok ? QStringLiteral("the Z6 was not restarted to take them up: the serial line to "
                                      "the Z6 was lost. Switch the Z6 off and on again so that it does")
                     : QStringLiteral("the serial line to the Z6 was lost");
        return false;
    }
    // The MCU takes up what its EEPROM now holds; one that holds its earlier values needs
    // no restart.
    if (!changed || result.outcome == EepromWriter::Outcome::NotWritten)
        return ok;
    ResetMcuAndWait();
    if (ok && !RadioState::Refresh(10)) {
        // The EEPROM holds the new values (each read back as written); whether the MCU took
        // them up is what the silence leaves open.
        failure = QStringLiteral("not confirmed after the restart: the Z6 did not answer after it "
                                 "restarted to take them up");
        ok = false;
    }
    return ok;
}

} // namespace FilterApply

namespace FilterApply {

QString FailureLine(const QString& failure, EepromWriter::Outcome outcome) {
    if (outcome == EepromWriter::Outcome::Written)
        return QStringLiteral("Crystal filters written and acknowledged (the Z6 read them back as "
                              "written), but ") +
               failure + QLatin1Char('.');
    if (outcome == EepromWriter::Outcome::MayBePartial)
        return QStringLiteral("Crystal filters may be only partly updated: ") + failure +
               QStringLiteral(
                   ". The Z6 may now hold part of the new filter values; press Apply to try again.");
    return QStringLiteral("Crystal filters not updated: ") + failure + QLatin1Char('.');
}

} // namespace FilterApply
