#pragma once
// The Terminal tab's exchanges as tool operations. The poll: one run from the written "TB;"
// to its reply (Done), its time-out or a lost line (Failed), or its drop when the tab is
// left (Cancelled; a cancel request drops it). The send: one run for each "KY" command
// written, the ones that waited for the poll's reply included.

class ToolOperation;

namespace TerminalOperations {
ToolOperation& Poll();
ToolOperation& Send();
} // namespace TerminalOperations
