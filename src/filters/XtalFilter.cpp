/*
 * Moves filter records between memory and the radio's EEPROM, one byte per PromIO call. The read
 * methods fill the stored codes, the setters convert Hz or dB into codes without contacting the
 * radio, and the write methods send the codes as they stand. A change therefore takes a setter
 * followed by the matching write.
 */
#include "filters/XtalFilter.h"

#include "app/Globals.h"
#include "radio/PromIO.h"

int FilterLayout::TxFilterOffset(int mode) {
    switch (mode) {
    case Globals::ModeFM:
        return -1;
    case Globals::ModeLSB:
    case Globals::ModeUSB:
    case Globals::ModeData:
        return TxSsbOffset;
    case Globals::ModeAM:
        return TxAmOffset;
    // A mode not listed above ends here, so an unknown number also yields the CW byte.
    default:
        return TxCwOffset;
    }
}

// After a failure in a later read the earlier fields may already hold new values, so the record is
// to be used only when this returns true.
bool XtalFilter::Read(int receiver, int filter) {
    // The first failure ends the sequence: a radio that stopped answering is not asked again.
    m_bValid = ReadBandwidth(receiver, filter) && ReadFrequencyOffset(receiver, filter) &&
               ReadLossCompensation(receiver, filter);
    return m_bValid;
}

bool XtalFilter::ReadBandwidth(int receiver, int filter) {
    return PromIO::ReadByte(FilterLayout::Page, GetBandwidthOffset(receiver, filter), m_bBandwidth);
}

bool XtalFilter::ReadFrequencyOffset(int receiver, int filter) {
    return PromIO::ReadSByte(FilterLayout::Page, GetFrequencyOffsetOffset(receiver, filter),
                             m_cFrequencyOffset);
}

// Receiver 1, filter 2 is at offset 32 + 5 + 2 = 39.
bool XtalFilter::ReadLossCompensation(int receiver, int filter) {
    return PromIO::ReadByte(FilterLayout::Page, GetLossCompensationOffset(receiver, filter),
                            m_cLossCompensation);
}

bool XtalFilter::SetBandwidth(int hz) {
    if (hz < GetBandwidthLowerLimit() || hz > GetBandwidthUpperLimit())
        return false;
    // Not rounded: 2725 Hz is code 54 (2700 Hz); 12750 to 13000 Hz are all code 255.
    m_bBandwidth = quint8(qMin(255, hz / 50));
    return true;
}

// The limits keep the code inside a signed byte: -1280 becomes -128, the lowest qint8, and 250
// becomes 25.
bool XtalFilter::SetFrequencyOffset(int hz) {
    if (hz < GetFrequencyOffsetLowerLimit() || hz > GetFrequencyOffsetUpperLimit())
        return false;
    m_cFrequencyOffset = qint8(hz / 10); // integer division truncates toward zero
    return true;
}

bool XtalFilter::SetLossCompensation(int db) {
    if (db < GetLossCompensationLowerLimit() || db > GetLossCompensationUpperLimit())
        return false;
    m_cLossCompensation = quint8(db);
    return true;
}

bool XtalFilter::WriteBandwidth(int receiver, int filter) const {
    return PromIO::Write(FilterLayout::Page, GetBandwidthOffset(receiver, filter), m_bBandwidth);
}

bool XtalFilter::WriteFrequencyOffset(int receiver, int filter) const {
    return PromIO::WriteS(FilterLayout::Page, GetFrequencyOffsetOffset(receiver, filter), m_cFrequencyOffset);
}

bool XtalFilter::WriteLossCompensation(int receiver, int filter) const {
    return PromIO::Write(FilterLayout::Page, GetLossCompensationOffset(receiver, filter),
                         m_cLossCompensation);
}

// Changes the one bit of this filter: enabling filter 2 in map 0x21 gives 0x25.
void XtalFilterMap::Enable(int filter, bool enable) {
    const quint8 mask = quint8(1u << filter);
    m_bMap = enable ? quint8(m_bMap | mask) : quint8(m_bMap & ~mask);
}

bool XtalFilterMap::IsEnabled(int filter) const {
    const quint8 mask = quint8(1u << filter);
    return (m_bMap & mask) == mask;
}

bool XtalFilterMap::Read(int receiver, int mode) {
    m_bValid = PromIO::ReadByte(FilterLayout::Page, FilterLayout::ModeMapOffset(receiver, mode), m_bMap);
    return m_bValid;
}

// An unread map still holds its initial 0 and would wipe the slots and upper bits stored in the
// radio, hence the check.
bool XtalFilterMap::Write(int receiver, int mode) const {
    if (!m_bValid)
        return false;
    return PromIO::Write(FilterLayout::Page, FilterLayout::ModeMapOffset(receiver, mode), m_bMap);
}
