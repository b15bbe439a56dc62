#pragma once
// The radio's crystal-filter records: one filter slot of one receiver (bandwidth, offset,
// loss compensation) and one mode's set of enabled slots, with the conversions between
// their stored codes and Hz or dB, their limits, and their EEPROM addresses. The whole
// configuration lives in page 3, offsets 0 to 41 (FilterLayout below); the transmit
// filter of CW, SSB and AM has one byte each in page 0. The per-byte Read and Write
// operations use the hidden command mode's single-byte commands (PromIO): the caller
// enters and leaves the mode around them.

#include <QtGlobal>

namespace FilterLayout {
constexpr quint8 Page = 3;
constexpr quint8 BlockSize = 42;
constexpr int Receivers = 2;
constexpr int Filters = 5;
constexpr int Modes = 6;
// Page 0 bytes of the transmit filters (an index 0 to 4); FM has none and always uses
// filter 1.
constexpr quint8 TxPage = 0;
constexpr quint8 TxCwOffset = 0x26;
constexpr quint8 TxSsbOffset = 0x2D; // shared by LSB, USB and DATA
constexpr quint8 TxAmOffset = 0x5C;
// Page 0 offset 15, bit 0x08: the sub receiver option is installed.
constexpr quint8 OptionOffset = 15;
constexpr quint8 OptionSubReceiverBit = 0x08;

constexpr quint8 BandwidthOffset(int r, int k) {
    return quint8(5 * r + k);
}
constexpr quint8 FrequencyOffsetOffset(int r, int k) {
    return quint8(10 + 5 * r + k);
}
constexpr quint8 ModeMapOffset(int r, int m) {
    return quint8(20 + 6 * r + m);
}
constexpr quint8 LossCompensationOffset(int r, int k) {
    return quint8(32 + 5 * r + k);
}
// The page 0 byte of a mode's transmit filter; -1 for FM.
int TxFilterOffset(int mode);
} // namespace FilterLayout

class XtalFilter {
public:
    quint8 m_bBandwidth = 0;        // 50 Hz units; 255 is 13000 Hz; 0 an empty slot
    bool m_bValid = false;          // the last per-byte Read read all three bytes
    qint8 m_cFrequencyOffset = 0;   // 10 Hz units
    quint8 m_cLossCompensation = 0; // dB

    int GetBandwidth() const { return m_bBandwidth == 255 ? 13000 : m_bBandwidth * 50; }
    bool Read(int receiver, int filter);
    bool ReadBandwidth(int receiver, int filter);
    bool ReadFrequencyOffset(int receiver, int filter);
    bool ReadLossCompensation(int receiver, int filter);
    // Each setter refuses a value outside its limits and then leaves the record as it is.
    bool SetBandwidth(int hz);
    bool SetFrequencyOffset(int hz);
    static int GetFrequencyOffsetLowerLimit() { return -1280; }
    static int GetFrequencyOffsetUpperLimit() { return 250; }
    static int GetBandwidthLowerLimit() { return 0; }
    static int GetBandwidthUpperLimit() { return 13000; }
    static quint8 GetLossCompensationOffset(int r, int k) {
        return FilterLayout::LossCompensationOffset(r, k);
    }
    static quint8 GetBandwidthOffset(int r, int k) { return FilterLayout::BandwidthOffset(r, k); }
    static quint8 GetFrequencyOffsetOffset(int r, int k) { return FilterLayout::FrequencyOffsetOffset(r, k); }
    bool SetLossCompensation(int db);
    static int GetLossCompensationLowerLimit() { return 0; }
    static int GetLossCompensationUpperLimit() { return 8; }
    bool WriteBandwidth(int receiver, int filter) const;
    // Written, then read back and compared.
    bool WriteFrequencyOffset(int receiver, int filter) const;
    bool WriteLossCompensation(int receiver, int filter) const;
    static quint8 GetModeMapOffset(int r, int m) { return FilterLayout::ModeMapOffset(r, m); }
    int GetFrequencyOffset() const { return m_cFrequencyOffset * 10; }
    int GetLossCompensation() const { return m_cLossCompensation; }
};

class XtalFilterMap {
public:
    quint8 m_bMap = 0;     // bit k: filter k may be used; bits 5 to 7 are kept as they are
    bool m_bValid = false; // the last per-byte Read succeeded

    void Enable(int filter, bool enable);
    bool IsEnabled(int filter) const;
    bool Read(int receiver, int mode);
    // Sends only a map whose last per-byte read succeeded.
    bool Write(int receiver, int mode) const;
};
