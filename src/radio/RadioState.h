#pragma once
// How the radio is connected right now: the rate it answers at, whether its main
// firmware or its boot loader runs, the revisions of its processors and options, and its
// option string. Senses the rate and firmware status, reads every revision, switches the
// radio and the port to another rate, and offers the blocking query exchanges other
// parts use. Results go to Globals and to the result members below, read right after
// the call. Runs on the UI thread on the held operation's line.

#include <QString>
#include <QtGlobal>

namespace RadioState {

// Results of the last query, read by the caller right after the call.
inline QString strResult;           // cleaned reply of SendReadCommand
inline qint64 dwRevisionResult = 0; // revision in hundredths of SendReadRevisionCommand; 9999 when unreadable
inline QString strRevisionResult;   // its text, "99.99" when unreadable

// Senses again (one pass) and, in main firmware, reads every revision. True when a rate
// was found, the main firmware runs and the revisions were read.
bool Refresh(int ignored = 0);
// Sets the status "Unknown" (clearing the revisions and rate), then senses; true when the
// radio answered at one of the four rates.
bool SenseStatus(int passes);
// Probes 38400, 19200, 9600 and 4800 per pass; the rate found, 0 when none.
qint64 SenseBaudRate(int ignored, int passes);
// Writes ";;" at `rate` and waits up to 30 ticks for the first reply bytes.
bool TestBaudRate(int ignored, qint64 rate, bool& found);
// "Main" or "BootLoader" give true; anything else clears the revisions and the rate.
bool setStatus(const QString& status);
bool ReadFirmWareRevisions();
// Writes `command` (the input cleared first) and collects the reply for up to 2 s or
// until it holds minLength characters; strResult gets the value with the command letters
// and ";" removed. False only outside main firmware.
bool SendReadCommand(int minLength, const QString& command);
// A revision query ("RVM;", "RVD;", ...): the reply's "NN.NN" as exact hundredths.
bool SendReadRevisionCommand(int ignored, const QString& command);
// A DSP data-table query ("!0f000000;", "@0f000000;") with a 16-character reply.
bool SendReadDtblRevisionCommand(const QString& command, qint64& revision, QString& text);
// Writes `command` (input cleared first) and appends to `reply` until it has exactly
// expectedLength characters or 1 s passed.
bool SendCommandReadAvailableResponse(const QString& command, QString& reply, int expectedLength);
// Switches the radio ("BRn;") and then the port to `rate`; only in main firmware.
bool SetBaudRate(qint64 rate);

// The device test behind Window1::isZ6: in main firmware character 15 of the option
// string must be "-"; otherwise the boot loader must answer "I;" with "I;", "Z6A;" or
// "Z6B;". Stores the answer in Globals::m_isZ6.
bool IsZ6Device();

// ---- Helpers shared with the identification -------------------------------------------
bool IsMain();       // Globals::m_FirmwareStatus is "Main" (case ignored)
bool IsBootLoader(); // ... "BootLoader"
bool IsUnknown();    // ... neither
// The exact hundredths of a cleaned revision reply "NN.NN"; false for any other form.
bool ParseRevision(const QString& text, qint64& hundredths);
// The value part of a raw reply as SendReadCommand cleans it; empty when the reply does
// not begin with the command's letters (ignoring case).
QString CleanReply(const QString& raw, const QString& command);

} // namespace RadioState
