#pragma once
// The program's copy of the radio's crystal-filter configuration, kept for the whole run:
// the filter and mode-map records of both receivers, the transmit filter of each mode and
// whether the sub receiver option is installed. A record obtained here is the cached object
// itself. Two ways fill it: byte by byte in the hidden command mode (below MCU revision
// 3.83) and with the EEPROM block commands (from 3.83, FilterBlocks). Part of RadioState.

#include "filters/XtalFilter.h"

#include <QByteArray>

#include <memory>

namespace RadioState {

// Entries hold no record until a read fills them (receiver 0..1, filter 0..4, mode 0..5;
// one spare row and column as the radio's own tables have).
inline std::shared_ptr<XtalFilter> m_aFilter[3][6];
inline std::shared_ptr<XtalFilterMap> m_aFilterMap[3][7];
inline quint8 m_abTxFilter[7] = {};
inline bool m_fZsr6OptionEnabled = false;

// The cached record itself; nullptr while no read has filled the entry.
XtalFilter* GetFilter(int receiver, int filter);
XtalFilterMap* GetFilterMap(int receiver, int mode);
quint8 GetTxFilter(int mode);
// True when every filter and map record of the receiver is present.
bool HasFilterRecords(int receiver);
// Forgets everything (tests; a new radio).
void ClearFilterCache();

// ---- Per-byte path (hidden command mode) --------------------------------------------------
// The five filters, then the six maps of one receiver in one stay in the hidden mode; the
// filter loop ends at the first failure, the map loop runs anyway. True when all succeeded.
bool ReadFilters(int receiver);
bool ReadFilter(int receiver, int filter);   // no mode change
bool ReadFilterMode(int receiver, int mode); // no mode change
// All six modes (FM without an exchange) in one stay in the hidden mode; true when all
// five byte reads succeeded.
bool ReadTxFilters();
bool ReadTxFilter(int mode, quint8& value); // no mode change
// Each enters the hidden mode, writes one byte of the cached record, leaves the mode. False
// (nothing sent) for an entry that holds no record.
bool WriteFilterBandwidth(int receiver, int filter);
bool WriteFilterFrequencyOffset(int receiver, int filter);
bool WriteFilterLossCompensation(int receiver, int filter);
bool WriteFilterMap(int receiver, int mode);
// Writes `filter` to the mode's transmit byte (FM: nothing, true); the cache is not changed.
bool WriteTxFilter(int mode, int filter);

// ---- Sub receiver option -------------------------------------------------------------------
// Reads page 0 offset 15 (hidden mode); the flag keeps its value when the read fails.
bool ReadZsr6OptionEnable();
bool IsZsr6OptionEnabled();

} // namespace RadioState

namespace FilterBlocks {
// Both receivers with one "ER" read of page 3 offsets 0 to 41. Only a reply that passes every
// check replaces the records (new records, m_bValid false); otherwise nothing changes.
bool ReadFilterBlock();
// The three transmit bytes, one "ER" read each (SSB, CW, AM). A valid byte is stored for the
// modes that share it; true only when all three were read.
bool ReadTxFilterBlocks();
// The 42 bytes of page 3 as the cache holds them; empty when a record is missing.
QByteArray BuildFilterBlock();
// The 42 bytes as they are, in the page-3 layout, into fresh records of both receivers.
void StoreFilterBlock(const QByteArray& block);
} // namespace FilterBlocks
