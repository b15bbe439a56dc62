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

struct SoftBreak {
    qsizetype at; // in the text broken: the blank it replaces, or the character it goes before
    Break kind;
};

// The last place at or before k, and not before lo, where a break leaves every
// character whole. Grapheme boundaries are looked for in a few characters around k (lo
// is taken for one), which is right but for a character of more marks than that;
// failing one, a surrogate pair at least stays whole.
qsizetype wholeCharacterCut(QStringView text, qsizetype lo, qsizetype k) {
    constexpr qsizetype Around = 32;
    const qsizetype from = qMax(lo, k - Around);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               text.mid(from, qMin(text.size(), k + Around) - from));
    finder.setPosition(k - from);
    if (finder.isAtBoundary())
        return k;
    const qsizetype previous = finder.toPreviousBoundary();
    if (previous > 0 || from == lo)
        return from + qMax<qsizetype>(0, previous);
    if (text.at(k).isLowSurrogate() && text.at(k - 1).isHighSurrogate())
        return k - 1;
    return k;
}

// The soft breaks that keep text[i, end), which follows `length` characters of its
// paragraph, in paragraphs of at most MaxBlock; `length` ends as the last one's. A blank
// in reach (the last, for the longest paragraph) becomes the break. Each character is
// looked at at most twice: what lies after the blank found holds none.
template <class OnBreak>
void placeBreaks(QStringView text, qsizetype i, qsizetype end, qsizetype& length, OnBreak&& onBreak) {
    while (length + (end - i) > MaxBlock) {
        const qsizetype room = qMax<qsizetype>(0, MaxBlock - length);
        qsizetype blank = text.mid(i, room + 1).lastIndexOf(QLatin1Char(' '));
        if (blank == 0 && length == 0) // an empty paragraph would show
            blank = -1;
        if (blank >= 0) {
            onBreak(SoftBreak{i + blank, Break::SoftBlank});
            i += blank + 1;
        } else {
            qsizetype cut = wholeCharacterCut(text, i, i + room);
            if (cut == i && length == 0) // no place in reach: better a cut character than none
                cut = i + room;
            i = cut;
            onBreak(SoftBreak{i, Break::SoftNothing});
        }
        length = 0;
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
    placeBreaks(text, length, text.size(), length, [&](const SoftBreak& b) { soft.append(b); });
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

// Watches a pane's changes and bounds the paragraphs they touched once the event loop
// runs again: changing the document while it tells of a change is not safe.
class Watch : public QObject {
public:
    Watch(QTextDocument* doc, std::function<int()> keptPrefix)
        : QObject(doc), m_doc(doc), m_keptPrefix(std::move(keptPrefix)), m_from(m_doc), m_to(m_doc) {
        m_from.setKeepPositionOnInsert(true);
        connect(m_doc, &QTextDocument::contentsChange, this, &Watch::changed);
    }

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
        const int kept = m_keptPrefix ? m_keptPrefix() : 0;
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
    const QString lines = withLineFeeds(text);
    // The paragraph the text joins already holds this much before it.
    qsizetype length = cursor.position() - cursor.block().position();
    QString out;
    out.reserve(lines.size() + lines.size() / MaxBlock + 1);
    QList<Break> breaks; // each paragraph separator in out, in order
    qsizetype from = 0;
    for (qsizetype i = 0;;) {
        qsizetype lineEnd = lines.indexOf(QLatin1Char('\n'), i);
        if (lineEnd < 0)
            lineEnd = lines.size();
        placeBreaks(lines, i, lineEnd, length, [&](const SoftBreak& b) {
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
    }

    const int start = cursor.position();
    const int after = cursor.block().userState();
    cursor.insertText(out, format);
    // Qt leaves the state with the first part of the paragraph split and gives each new
    // one none: each part but the last now ends at a break of the text.
    QTextBlock block = cursor.document()->findBlock(start);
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

void Guard(QTextDocument* doc, std::function<int()> keptPrefix) {
    new Watch(doc, std::move(keptPrefix));
}

} // namespace BoundedBlocks
