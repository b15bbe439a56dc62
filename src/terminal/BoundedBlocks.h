#pragma once
// Paragraphs of bounded length in the transmit pane. Qt keeps none of its work on a
// paragraph's layout: each time it is asked where a position is (the caret's every blink)
// or paints a part of it, it breaks the whole paragraph into script runs and character
// classes again. A recalled memory or a pasted text of one long paragraph then keeps the
// window busy for as long as it is shown, a 10 MB one for most of each second, with
// stalls of seconds.
//
// Text that enters the pane is therefore broken into paragraphs of at most MaxBlock
// characters by soft breaks. A soft break shows as a line end and reads back as what it
// stands for: a blank it replaced (a line that ends at a blank looks the same as one
// wrapped there), or nothing where a run without blanks had to be broken. A break never
// falls inside a character: not between the halves of a surrogate pair, nor before a
// combining mark, also one that arrives after its letter: the break then goes before the
// letter, or, where the letter may not move (it was sent), after the mark, the paragraph
// holding the marks past the bound. Only a character of more marks than the 32 code units
// looked at is cut. A paragraph remembers what the break after it stands for (Qt keeps
// that with the paragraph whose break survives when two are joined); a break the user
// types is a line end, and deleting a soft break joins its paragraphs again.
//
// Nothing here sets a cursor on a paragraph outside an edit, nor asks for its layout:
// that would have Qt lay the paragraph out and keep what it worked out, about 35 bytes a
// character, for as long as the paragraph is not changed.

#include <QString>

#include <functional>

class QTextCharFormat;
class QTextCursor;
class QTextDocument;

namespace BoundedBlocks {
// Far longer than a line of the pane, and short enough that working out a paragraph
// costs nothing the idle window would show. Above the run length at which the pane
// wraps anywhere, so a long run broken here still switches the pane to that wrap.
constexpr int MaxBlock = 4000;

// What a paragraph's leading break stands for.
enum class Break { Hard, SoftBlank, SoftNothing };
Break BreakBefore(const QTextDocument* doc, int blockNumber);

// Inserts text at the cursor (replacing its selection) as QTextCursor::insertText does,
// with soft breaks where a paragraph would grow past MaxBlock; the cursor ends after it.
// Every line end ("\r\n", "\r", "\n", a paragraph separator) becomes one line end. In a
// guarded pane no break goes into its kept prefix.
void InsertText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format);
// The same in the format QTextCursor::insertText(text) would give it.
void InsertText(QTextCursor& cursor, const QString& text);

// The text of [position, position + count) as QTextCursor::selectedText gives it (line
// ends as QChar::ParagraphSeparator), with each soft break as what it stands for.
QString Text(const QTextDocument* doc, int position, int count);

// What one Backspace before `position`, or one Delete after it, removes: one whole
// character (a letter with its combining marks, a surrogate pair), where the caret's own
// movement would step over it. A line end or a break that stands for a blank is one
// character; a break that stands for nothing is none, and the character beyond it goes.
struct Removal {
    int start;
    int length;
};
Removal CharacterBefore(const QTextDocument* doc, int position);
Removal CharacterAfter(const QTextDocument* doc, int position);

// Keeps a pane's paragraphs bounded whatever else changes them (Qt's own keys joining
// two paragraphs, an input method's text): once the event loop runs again, a paragraph
// a change left longer than MaxBlock is broken again, never inside the first
// keptPrefix() characters (the sent prefix). InsertText keeps out of them too.
void Guard(QTextDocument* doc, std::function<int()> keptPrefix);
} // namespace BoundedBlocks
