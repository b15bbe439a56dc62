// The crystal filter editor's field texts and the filter records. Properties: any text
// reads as a number within the saturation bound; every value the editor shows reads back
// as itself to the hundredth it shows; a 42-byte filter block stored in the records is
// built back byte for byte; each record's codes, shown in their fields and read back from
// them, give the same codes where the limits allow them and leave the record unchanged
// where they do not; the arrow steps stay within the limits; the rule check never fails
// to answer.

#include "FuzzSupport.h"

#include "filters/FilterCache.h"
#include "filters/FilterRules.h"
#include "filters/FilterValues.h"

#include <cstring>

namespace {

using FilterValues::Row;

// |hz| to the hundredth of a kHz shown, half a hundredth away from zero, with its sign.
int shown(int hz) {
    const int tens = (qAbs(hz) + 5) / 10;
    return hz < 0 ? -tens * 10 : tens * 10;
}

int read32(const uint8_t* p) {
    qint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const QString text = QString::fromLatin1(data);

    // Whatever is typed.
    const int thousandths = FilterValues::ParseThousandths(text), whole = FilterValues::ParseWhole(text);
    FUZZ_CHECK(qAbs(qint64(thousandths)) <= 1000000000 && qAbs(qint64(whole)) <= 1000000000);
    FUZZ_CHECK(thousandths / 1000 == whole || qAbs(qint64(thousandths)) == 1000000000);
    for (const Row row : {Row::Bandwidth, Row::Offset, Row::Gain}) {
        const int v = FilterValues::Clamp(row, thousandths);
        FUZZ_CHECK(v >= FilterValues::Lower(row) && v <= FilterValues::Upper(row));
    }

    // Values shown and read back, within the widest range a field could hold.
    if (size >= 4) {
        const int hz = read32(bytes) % 100000000;
        FUZZ_CHECK(FilterValues::ParseThousandths(FilterValues::FormatBandwidth(hz)) == qAbs(shown(hz)));
        FUZZ_CHECK(FilterValues::ParseThousandths(FilterValues::FormatOffset(hz)) == shown(hz));
        FUZZ_CHECK(FilterValues::ParseWhole(FilterValues::FormatGain(hz)) == hz);
        // The arrow steps from a value of a radio code.
        const int codes[] = {hz % 255 * 50, (hz % 128) * 10, hz % 256};
        const Row rows[] = {Row::Bandwidth, Row::Offset, Row::Gain};
        for (int i = 0; i < 3; ++i) {
            const int v = FilterValues::Clamp(rows[i], codes[i]);
            for (const bool up : {false, true}) {
                int next = v;
                if (FilterValues::Step(rows[i], up, v, next)) {
                    FUZZ_CHECK(up ? next > v : next < v);
                    FUZZ_CHECK(next >= FilterValues::Lower(rows[i]) && next <= FilterValues::Upper(rows[i]));
                }
            }
        }
    }

    // The page-3 block as the radio holds it.
    if (size >= FilterLayout::BlockSize) {
        const QByteArray block = data.left(FilterLayout::BlockSize);
        RadioState::ClearFilterCache();
        FUZZ_CHECK(FilterBlocks::BuildFilterBlock().isEmpty());
        FilterBlocks::StoreFilterBlock(block);
        FUZZ_CHECK(FilterBlocks::BuildFilterBlock() == block);
        FilterView view;
        for (int r = 0; r < FilterLayout::Receivers; ++r) {
            FUZZ_CHECK(RadioState::HasFilterRecords(r));
            for (int k = 0; k < FilterLayout::Filters; ++k) {
                XtalFilter& f = *RadioState::GetFilter(r, k);
                const XtalFilter before = f;
                const int bandwidth =
                    FilterValues::ParseThousandths(FilterValues::FormatBandwidth(f.GetBandwidth()));
                const int offset =
                    FilterValues::ParseThousandths(FilterValues::FormatOffset(f.GetFrequencyOffset()));
                const int loss = FilterValues::ParseWhole(FilterValues::FormatGain(f.GetLossCompensation()));
                FUZZ_CHECK(bandwidth == f.GetBandwidth() && offset == f.GetFrequencyOffset() &&
                           loss == f.GetLossCompensation());
                FUZZ_CHECK(f.SetBandwidth(bandwidth) == (bandwidth <= XtalFilter::GetBandwidthUpperLimit()));
                const bool offsetTaken = f.SetFrequencyOffset(offset);
                FUZZ_CHECK(offsetTaken == (offset >= XtalFilter::GetFrequencyOffsetLowerLimit() &&
                                           offset <= XtalFilter::GetFrequencyOffsetUpperLimit()));
                const bool lossTaken = f.SetLossCompensation(loss);
                FUZZ_CHECK(lossTaken == (loss <= XtalFilter::GetLossCompensationUpperLimit()));
                FUZZ_CHECK(f.m_bBandwidth == before.m_bBandwidth);
                FUZZ_CHECK(f.m_cFrequencyOffset == before.m_cFrequencyOffset);
                FUZZ_CHECK(f.m_cLossCompensation == before.m_cLossCompensation);
                if (r == 0) {
                    view.bandwidth[k] = bandwidth;
                    view.offset[k] = offset;
                    view.loss[k] = loss;
                    for (int m = 0; m < FilterLayout::Modes; ++m)
                        view.enable[k][m] = RadioState::GetFilterMap(0, m)->IsEnabled(k);
                }
            }
            for (int m = 0; m < FilterLayout::Modes; ++m) {
                XtalFilterMap& map = *RadioState::GetFilterMap(r, m);
                const quint8 before = map.m_bMap;
                for (int k = 0; k < FilterLayout::Filters; ++k)
                    map.Enable(k, map.IsEnabled(k));
                FUZZ_CHECK(map.m_bMap == before);
            }
        }
        FUZZ_CHECK(FilterBlocks::BuildFilterBlock() == block);
        view.txCW = bytes[0] % 6;
        view.txSSB = bytes[1] % 6;
        view.txAM = bytes[2] % 6;
        const QString message = FilterRules::Check(view, 300 + bytes[3]);
        (void)message;
        RadioState::ClearFilterCache();
    }
    return 0;
}
