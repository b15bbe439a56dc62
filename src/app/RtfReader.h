#pragma once
// A small reader for the rich text the program ships (the licence in the Help folder):
// paragraphs with their alignment, and bold, italic, underlined and sized runs. Font,
// colour, style-sheet and information tables, pictures, objects and every destination
// it does not know are skipped. Input that is not RTF at all is shown as plain text;
// broken RTF (truncated, unbalanced braces, stray bytes) gives whatever text it holds.
// Nothing in the input can make it read past its end or recurse without bound.

#include <QByteArray>
#include <QList>
#include <QString>

class QTextDocument;

struct RtfRun {
    QString text; // line breaks inside a paragraph are QChar::LineSeparator
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double pointSize = 0; // 0: the document's default size
};

struct RtfParagraph {
    enum Align { Left, Center, Right, Justify };
    Align align = Left;
    double spaceBefore = 0; // points
    double spaceAfter = 0;  // points
    QList<RtfRun> runs;
    QString plainText() const;
};

struct RtfContent {
    bool isRtf = false; // false: the input had no RTF signature and is kept as plain text
    QList<RtfParagraph> paragraphs;
    QString plainText() const; // paragraphs joined by '\n'
};

namespace RtfReader {
// Parses RTF bytes; never fails: non-RTF input becomes one paragraph per text line.
RtfContent parse(const QByteArray& data);
// Replaces doc's contents with the parsed text and its formatting.
void fill(QTextDocument* doc, const RtfContent& content);
// parse() then fill().
void load(QTextDocument* doc, const QByteArray& data);
} // namespace RtfReader
