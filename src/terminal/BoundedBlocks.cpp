#include "terminal/BoundedBlocks.h"

#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace BoundedBlocks {
namespace {

// A paragraph's user state holds what its leading break stands for; every other state
// (-1, Qt's default) is a line end.
constexpr int StateSoftBlank = 0x5b01;
constexpr int StateSoftNothing = 0x5b02;

struct SoftBreak {
    qsizetype at; // in the inserted text
    Break kind;
};

} // namespace

Break BreakBefore(const QTextDocument* doc, int blockNumber) {
    const int state = doc->findBlockByNumber(blockNumber).userState();
    return state == StateSoftBlank     ? Break::SoftBlank
           : state == StateSoftNothing ? Break::SoftNothing
                                       : Break::Hard;
}

void InsertText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
    cursor.removeSelectedText();
    // The paragraph the text joins already holds this much before it.
    qsizetype blockLength = cursor.position() - cursor.block().position();
    QString out;
    out.reserve(text.size() + text.size() / MaxBlock + 1);
    QList<SoftBreak> soft;
    auto softBreak = [&](Break kind) {
        soft.append({out.size(), kind});
        out += QChar::ParagraphSeparator;
        blockLength = 0;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), i);
        if (lineEnd < 0)
            lineEnd = text.size();
        while (blockLength + (lineEnd - i) > MaxBlock) {
            // Characters i .. i + room still fit: a blank among them (the last, for the
            // longest paragraph) becomes the break. Each character is looked at at most
            // twice: what lies after the blank found holds none.
            const qsizetype room = qMax<qsizetype>(0, MaxBlock - blockLength);
            qsizetype blank = QStringView(text).mid(i, room + 1).lastIndexOf(QLatin1Char(' '));
            if (blank == 0 && blockLength == 0) // an empty paragraph would show
                blank = -1;
            if (blank >= 0) {
                blank += i;
                out += QStringView(text).mid(i, blank - i);
                softBreak(Break::SoftBlank);
                i = blank + 1;
            } else {
                out += QStringView(text).mid(i, room);
                softBreak(Break::SoftNothing);
                i += room;
            }
        }
        out += QStringView(text).mid(i, lineEnd - i);
        blockLength += lineEnd - i;
        i = lineEnd;
        if (i < text.size()) {
            out += QChar::ParagraphSeparator;
            blockLength = 0;
            ++i;
        }
    }

    const int start = cursor.position();
    QTextBlock block = cursor.block();
    cursor.insertText(out, format);
    // Each paragraph begun here says what its break stands for (a new one takes no state
    // from the paragraph it was split from, but that is Qt's to keep).
    qsizetype next = 0;
    for (block = block.next(); block.isValid() && block.position() <= cursor.position();
         block = block.next()) {
        const qsizetype at = block.position() - 1 - start;
        while (next < soft.size() && soft.at(next).at < at)
            ++next;
        const bool isSoft = next < soft.size() && soft.at(next).at == at;
        block.setUserState(!isSoft                                  ? -1
                           : soft.at(next).kind == Break::SoftBlank ? StateSoftBlank
                                                                    : StateSoftNothing);
    }
}

QString Text(const QTextDocument* doc, int position, int count) {
    QTextCursor c(const_cast<QTextDocument*>(doc));
    c.setPosition(position);
    c.setPosition(position + count, QTextCursor::KeepAnchor);
    const QString selected = c.selectedText();
    QString out;
    out.reserve(selected.size());
    qsizetype from = 0;
    // The break before each paragraph that begins inside the range.
    for (QTextBlock b = doc->findBlock(position).next(); b.isValid() && b.position() <= position + count;
         b = b.next()) {
        const int state = b.userState();
        if (state != StateSoftBlank && state != StateSoftNothing)
            continue;
        const qsizetype at = b.position() - 1 - position;
        out += QStringView(selected).mid(from, at - from);
        if (state == StateSoftBlank)
            out += QLatin1Char(' ');
        from = at + 1;
    }
    out += QStringView(selected).mid(from);
    return out;
}

} // namespace BoundedBlocks
