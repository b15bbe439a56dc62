#include "terminal/BoundedBlocks.h"

#include <QList>
#include <QMetaObject>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace BoundedBlocks {
namespace {

// A paragraph's user state holds what the break after it stands for; every other state
// (-1, Qt's default) is a line end. Qt keeps a paragraph's state with its break: when
// a break is deleted, the joined paragraph has the state of the later one, whose break
// it ends with.
constexpr int StateSoftBlank = 0x5b01;
constexpr int StateSoftNothing = 0x5b02;

int stateOf(Break kind) {
    return kind == Break::SoftBlank ? StateSoftBlank : kind == Break::SoftNothing ? StateSoftNothing : -1;
}

// Where characters end is looked for among this many code units either side of a place:
// right but for a character of more marks than that, which is then cut, though never
// between the halves of a surrogate pair.
constexpr qsizetype Around = 32;

// A grapheme finder over the code units of `text` within Around of k, set at k; [from, to)
// gets the part it reads, on which its positions count.
QTextBoundaryFinder finderAt(QStringView text, qsizetype k, qsizetype& from, qsizetype& to) {
    from = qMax<qsizetype>(0, k - Around);
    to = qMin(text.size(), k + Around);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(from, to - from));
    finder.setPosition(k - from);
    return finder;
}

// Whether a break at k (0 < k < text.size()) keeps the characters either side whole.
bool boundaryAt(QStringView text, qsizetype k) {
    qsizetype from = 0, to = 0;
    return finderAt(text, k, from, to).isAtBoundary();
}

// Where a break at or before k, and not before floor, leaves every character whole: the
// last character boundary in [floor, k]; failing one, the first after k (the paragraph then
// holds the rest of that one character past the bound); failing both, k itself, moved off
// the middle of a surrogate pair. What comes before floor in `text` is read too, so a mark
// at floor is known to belong to the letter before it; text[0] is a paragraph's start.
qsizetype wholeCharacterCut(QStringView text, qsizetype floor, qsizetype k) {
    qsizetype from = 0, to = 0;
    QTextBoundaryFinder finder = finderAt(text, k, from, to);
    if (finder.isAtBoundary())
        return k;
    // The finder takes the ends of what it is given for boundaries: only the text's own are.
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous >= 0 && (previous > 0 || from == 0) && from + previous >= floor)
        return from + previous;
    finder.setPosition(k - from);
    const qsizetype next = finder.toNextBoundary();
    if (next >= 0 && (from + next < to || to == text.size()))
        return from + next;
    if (k > 0 && k < text.size() && text.at(k).isLowSurrogate() && text.at(k - 1).isHighSurrogate())
        return k - 1 >= floor ? k - 1 : k + 1;
    return k;
}

struct SoftBreak {
    qsizetype at; // in the text broken: the blank it replaces, or the character it goes before
    Break kind;
};

// The soft breaks that keep text[i, end), which follows `length` characters of its
// paragraph, in paragraphs of at most MaxBlock; `length` ends as the last one's. A blank
// in reach (the last, for the longest paragraph) becomes the break, unless a mark follows
// it (the blank is that mark's letter); only blanks from `blanksFrom` on are the text's to
// replace. Else the break goes where it leaves the characters whole, not before `floor`:
// where the text's first characters are marks of the letter before it, that may be before
// i. Each character is looked at at most twice: what lies after the blank found holds none.
template <class OnBreak>
void placeBreaks(QStringView text, qsizetype i, qsizetype end, qsizetype& length, qsizetype floor,
                 qsizetype blanksFrom, OnBreak&& onBreak) {
    while (length + (end - i) > MaxBlock) {
        const qsizetype room = qMax<qsizetype>(0, MaxBlock - length);
        const qsizetype lo = qMax(i, blanksFrom);
        qsizetype blank = text.mid(lo, qMax<qsizetype>(0, i + room + 1 - lo)).lastIndexOf(QLatin1Char(' '));
        while (blank >= 0 && lo + blank >= floor && lo + blank + 1 < text.size() &&
               !boundaryAt(text, lo + blank + 1))
            blank = text.mid(lo, blank).lastIndexOf(QLatin1Char(' '));
        if (blank >= 0 && lo + blank < floor) // an empty paragraph would show
            blank = -1;
        if (blank >= 0) {
            onBreak(SoftBreak{lo + blank, Break::SoftBlank});
            i = lo + blank + 1;
        } else {
            const qsizetype cut = wholeCharacterCut(text, floor, i + room);
            if (cut >= end) // the rest is the end of one character
                break;
            onBreak(SoftBreak{cut, Break::SoftNothing});
            i = cut;
        }
        length = 0;
        floor = i + 1;
    }
    length += end - i;
}

// Breaks the paragraph again where it is longer than MaxBlock, its first `keep`
// characters as they are; its characters keep their formats. Returns how many positions
// the document grew by (a break for nothing adds one, a break for a blank takes its place).
int bound(QTextBlock block, int keep) {
    if (block.length() - 1 <= MaxBlock)
        return 0;
    const QString text = block.text();
    qsizetype length = qBound<qsizetype>(0, qsizetype(keep), text.size());
    QList<SoftBreak> soft;
    placeBreaks(text, length, text.size(), length, qMax<qsizetype>(length, 1), length,
                [&](const SoftBreak& b) { soft.append(b); });
    if (soft.isEmpty())
        return 0;
    const int start = block.position();
    const int after = block.userState();
    QTextCursor c(block);
    c.beginEditBlock();
    for (auto b = soft.crbegin(); b != soft.crend(); ++b) { // from the last, so positions hold
        c.setPosition(start + int(b->at));
        if (b->kind == Break::SoftBlank)
            c.deleteChar();
        c.insertBlock();
    }
    c.endEditBlock();
    // Qt leaves the state with the first part of a split paragraph.
    block = c.document()->findBlock(start);
    for (const SoftBreak& b : soft) {
        block.setUserState(stateOf(b.kind));
        block = block.next();
    }
    block.setUserState(after);
    return int(std::count_if(soft.cbegin(), soft.cend(),
                             [](const SoftBreak& b) { return b.kind == Break::SoftNothing; }));
}

// Every line end as "\n", as the pane holds them: Qt makes a paragraph of each of these.
QString withLineFeeds(const QString& text) {
    constexpr char16_t ends[] = {u'\r', u'\u2029', u'\ufdd0', u'\ufdd1'}; // the last two: frame marks
    bool any = false;
    for (const char16_t e : ends)
        any = any || text.contains(QChar(e));
    if (!any)
        return text;
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const char16_t e : ends)
        s.replace(QChar(e), QLatin1Char('\n'));
    return s;
}

// The document's characters [from, to) of one paragraph, read one by one: a cursor set
// there would have Qt lay the paragraph out.
QString characters(const QTextDocument* doc, int from, int to) {
    QString s;
    s.reserve(qMax(0, to - from));
    for (int p = from; p < to; ++p)
        s += doc->characterAt(p);
    return s;
}

const QString WatchName = QStringLiteral("BoundedBlocks::Guard");

// Watches a pane's changes and bounds the paragraphs they touched once the event loop
// runs again: changing the document while it tells of a change is not safe.
class Watch : public QObject {
public:
    Watch(QTextDocument* doc, std::function<int()> keptPrefix)
        : QObject(doc), m_doc(doc), m_keptPrefix(std::move(keptPrefix)), m_from(m_doc), m_to(m_doc) {
        setObjectName(WatchName);
        m_from.setKeepPositionOnInsert(true);
        connect(m_doc, &QTextDocument::contentsChange, this, &Watch::changed);
    }
    int keptPrefix() const { return m_keptPrefix ? m_keptPrefix() : 0; }

private:
    // Qt tells of a change with its layout of the text on hold: setting these cursors
    // here lays nothing out.
    void changed(int position, int, int added) {
        if (m_bounding)
            return;
        const int end = qMin(position + added, m_doc->characterCount() - 1);
        if (!m_pending) {
            m_pending = true;
            m_from.setPosition(qMin(position, end));
            m_to.setPosition(end);
            QMetaObject::invokeMethod(this, &Watch::boundTouched, Qt::QueuedConnection);
            return;
        }
        if (position < m_from.position())
            m_from.setPosition(position);
        if (end > m_to.position())
            m_to.setPosition(end);
    }
    void boundTouched() {
        m_pending = false;
        m_bounding = true;
        const int kept = keptPrefix();
        // The paragraphs are walked by position alone: a cursor moved onto a paragraph
        // outside an edit would have Qt lay it out (to know the cursor's x) and keep that
        // layout, some 35 bytes a character, for every paragraph looked at.
        for (int at = m_from.position(); at <= m_to.position();) {
            const QTextBlock b = m_doc->findBlock(at);
            if (!b.isValid())
                break;
            const int next = b.position() + b.length();
            at = next + bound(b, kept - b.position());
        }
        m_bounding = false;
    }

    QTextDocument* m_doc;
    std::function<int()> m_keptPrefix;
    QTextCursor m_from, m_to; // what changed since the last look; they move with the text
    bool m_pending = false;
    bool m_bounding = false;
};

// The characters of a guarded pane that no break may go into (its sent prefix).
int keptPrefixOf(const QTextDocument* doc) {
    const auto* watch = doc->findChild<const QObject*>(WatchName, Qt::FindDirectChildrenOnly);
    return watch ? static_cast<const Watch*>(watch)->keptPrefix() : 0;
}

// Where the character that ends `before` (a paragraph's characters up to a place) starts
// in it; `atParagraphStart`: `before` begins where the paragraph does.
qsizetype characterStart(QStringView before, bool atParagraphStart) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, before);
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous > 0 || (previous == 0 && atParagraphStart))
        return previous;
    // A character of more marks than are looked at: its last code point.
    const qsizetype n = before.size();
    return n >= 2 && before.at(n - 1).isLowSurrogate() && before.at(n - 2).isHighSurrogate() ? n - 2 : n - 1;
}

// Where the character that starts `after` (a paragraph's characters from a place) ends in
// it; `atParagraphEnd`: `after` ends where the paragraph does.
qsizetype characterEnd(QStringView after, bool atParagraphEnd) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, after);
    const qsizetype next = finder.toNextBoundary();
    if ((next > 0 && next < after.size()) || (next == after.size() && atParagraphEnd))
        return next;
    return after.size() >= 2 && after.at(0).isHighSurrogate() && after.at(1).isLowSurrogate() ? 2 : 1;
}

} // namespace

Break BreakBefore(const QTextDocument* doc, int blockNumber) {
    const int state = doc->findBlockByNumber(blockNumber - 1).userState();
    return state == StateSoftBlank     ? Break::SoftBlank
           : state == StateSoftNothing ? Break::SoftNothing
                                       : Break::Hard;
}

void InsertText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
    // One change for Qt to lay out, and no cursor set below has it lay a paragraph out.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    QTextDocument* doc = cursor.document();
    const QTextBlock paragraph = cursor.block();
    // The paragraph the text joins already holds this much before it.
    const int held = cursor.position() - paragraph.position();
    // Where the first break may fall near the cursor, the paragraph's last characters come
    // first in `lines`: the text's first marks may belong to the last of them, and the break
    // must then go before that letter. Twice the reach of a boundary's look, so that reach
    // never takes the tail's start for the paragraph's.
    const int tail = held > MaxBlock - 2 * Around ? qMin(held, int(2 * Around)) : 0;
    const QString lines =
        tail > 0 ? characters(doc, cursor.position() - tail, cursor.position()) + withLineFeeds(text)
                 : withLineFeeds(text); // not a copy of a text of megabytes
    // Not into the sent prefix, nor so that the paragraph before would be empty.
    const qsizetype floor = qMax(paragraph.position() + 1, keptPrefixOf(doc)) - (cursor.position() - tail);
    qsizetype length = held;
    QString out;
    out.reserve(lines.size() + lines.size() / MaxBlock + 1);
    QList<Break> breaks;   // each paragraph separator in out, in order
    qsizetype before = -1; // a break among the paragraph's characters before the cursor
    qsizetype from = tail;
    for (qsizetype i = tail, first = qMax<qsizetype>(0, floor);;) {
        qsizetype lineEnd = lines.indexOf(QLatin1Char('\n'), i);
        if (lineEnd < 0)
            lineEnd = lines.size();
        placeBreaks(lines, i, lineEnd, length, first, tail, [&](const SoftBreak& b) {
            if (b.at < tail) { // only ever the first, before a letter and its marks
                before = b.at;
                return;
            }
            out += QStringView(lines).mid(from, b.at - from);
            out += QChar::ParagraphSeparator;
            breaks.append(b.kind);
            from = b.kind == Break::SoftBlank ? b.at + 1 : b.at;
        });
        out += QStringView(lines).mid(from, lineEnd - from);
        if (lineEnd == lines.size())
            break;
        out += QChar::ParagraphSeparator;
        breaks.append(Break::Hard);
        length = 0;
        i = from = lineEnd + 1;
        first = i + 1;
    }

    if (before >= 0) {
        // The letter goes into the next paragraph with its marks; this break stands for
        // nothing, and the paragraph after it keeps what the old break stood for.
        QTextCursor split(cursor);
        split.setPosition(cursor.position() - int(tail - before));
        split.insertBlock();
        QTextBlock part = split.block().previous();
        split.block().setUserState(part.userState());
        part.setUserState(StateSoftNothing);
    }
    const int start = cursor.position();
    const int after = cursor.block().userState();
    cursor.insertText(out, format);
    // Qt leaves the state with the first part of the paragraph split and gives each new
    // one none: each part but the last now ends at a break of the text.
    QTextBlock block = doc->findBlock(start);
    for (const Break kind : std::as_const(breaks)) {
        block.setUserState(stateOf(kind));
        block = block.next();
    }
    block.setUserState(after);
    // What followed the cursor in its paragraph now follows the text's last line; a break
    // put in right at the cursor leaves it before the break, at the end of the text.
    QTextCursor end = cursor;
    end.setKeepPositionOnInsert(true);
    bound(block, start + int(out.size()) - block.position() - int(lines.size() - from));
    cursor.setPosition(end.position());
    cursor.endEditBlock();
}

void InsertText(QTextCursor& cursor, const QString& text) {
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    InsertText(cursor, text, format);
}

QString Text(const QTextDocument* doc, int position, int count) {
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(position);
    c.setPosition(position + count, QTextCursor::KeepAnchor);
    const QString selected = c.selectedText();
    QString out;
    out.reserve(selected.size());
    qsizetype from = 0;
    // The break after each paragraph that ends inside the range.
    for (QTextBlock b = doc->findBlock(position); b.isValid(); b = b.next()) {
        const qsizetype at = b.position() + b.length() - 1 - position;
        if (at >= count)
            break;
        const int state = b.userState();
        if (state != StateSoftBlank && state != StateSoftNothing)
            continue;
        out += QStringView(selected).mid(from, at - from);
        if (state == StateSoftBlank)
            out += QLatin1Char(' ');
        from = at + 1;
    }
    out += QStringView(selected).mid(from);
    return out;
}

Removal CharacterBefore(const QTextDocument* doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    if (position <= 0 || !block.isValid())
        return {qMax(0, position), 0};
    const int offset = position - block.position();
    if (offset == 0) {
        // The break before the paragraph: a line end or a blank is itself the character; a
        // break for nothing is not one, and the character before it goes instead.
        const QTextBlock previous = block.previous();
        if (previous.userState() != StateSoftNothing || previous.length() <= 1)
            return {position - 1, 1};
        const int end = position - 1;
        const int look = qMin(previous.length() - 1, int(Around));
        const qsizetype start =
            characterStart(characters(doc, end - look, end), look == previous.length() - 1);
        return {end - look + int(start), look - int(start)};
    }
    const int look = qMin(offset, int(Around));
    const qsizetype start = characterStart(characters(doc, position - look, position), look == offset);
    return {position - look + int(start), look - int(start)};
}

Removal CharacterAfter(const QTextDocument* doc, int position) {
    const QTextBlock block = doc->findBlock(position);
    if (!block.isValid() || position >= doc->characterCount() - 1)
        return {position, 0};
    const int left = block.position() + block.length() - 1 - position; // before the paragraph's break
    if (left == 0) {
        // The break after the paragraph, or the character after it when it stands for nothing.
        const QTextBlock next = block.next();
        if (block.userState() != StateSoftNothing || next.length() <= 1)
            return {position, 1};
        const int look = qMin(next.length() - 1, int(Around));
        const qsizetype end =
            characterEnd(characters(doc, position + 1, position + 1 + look), look == next.length() - 1);
        return {position + 1, int(end)};
    }
    const int look = qMin(left, int(Around));
    return {position, int(characterEnd(characters(doc, position, position + look), look == left))};
}

void Guard(QTextDocument* doc, std::function<int()> keptPrefix) {
    new Watch(doc, std::move(keptPrefix));
}

} // namespace BoundedBlocks
