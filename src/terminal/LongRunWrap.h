#pragma once
// Line wrapping of the Terminal tab's panes that stays linear in the text's length.
// Breaking a line inside a word, Qt first looks for a word boundary up to the end of the
// word, and does so for every line of it: a run of many thousand characters without a
// blank (a memory text of noise, line noise received) then takes time growing with the
// square of its length to lay out, and a 10 MB one freezes the window for minutes. Such
// a run is broken anywhere in either mode, so once a pane holds one it wraps anywhere;
// once emptied it wraps at word boundaries again.

class QTextEdit;

namespace LongRunWrap {
// A run longer than this (characters without a blank or line end) switches the mode: far
// wider than any pane line, and far below where the layout's cost could be seen.
constexpr int LongRun = 1000;
// Watches the pane's changes; each costs time in proportion to the text it added.
void Attach(QTextEdit* pane);
} // namespace LongRunWrap
