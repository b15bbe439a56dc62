#pragma once
// The data-mode terminal's shared state, as far as the main window carries it between
// runs (idle time-out, font style) and sets it when terminal mode starts. The terminal
// itself (pacing, echo matching, options) adds its members here.

#include <QString>
#include <QtGlobal>

namespace Terminal {
enum DataMode : qint64 { CW = 0, RTTY = 1, PSK = 2 };

// Milliseconds after which an idle transmission stops (preference "IdleTimeout").
inline quint32 m_dwIdleTimeout = 0;
// "Regular", "Bold", "Italic" or "Bold Italic" (preference "TermStyle").
inline QString m_termStyle;
// Terminal mode was entered with the radio in its main firmware.
inline bool m_fCommunicating = false;
// Consecutive received characters that did not match the expected echo.
inline int m_cchConsecutiveUnmatched = 0;
// Received text-buffer replies not processed yet (the receive dispatcher appends to it).
inline QString m_TBdata;
// Received text waiting to be shown by the echo matching.
inline QString m_strOutput;
} // namespace Terminal
