/*
 * Turns RTF or plain text bytes into paragraphs of formatted runs and writes them into a
 * QTextDocument. parse() looks for the RTF opening: with it, Parser walks the bytes once; without
 * it, the data is split into paragraphs at its line ends. The parser keeps a stack of states, so
 * formatting and destinations set inside braces end with them. Bytes from 0x80 up are gathered and
 * decoded together before the code page can change. All shown text passes through emitText(),
 * which drops what is hidden or skipped; fill() then replaces the document's contents.
 */
#include "app/RtfReader.h"

#include "app/HexDigit.h"
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <climits>
#include <memory>

QString RtfParagraph::plainText() const {
    QString s;
    for (const RtfRun& r : runs)
        s += r.text;
    return s;
}

QString RtfContent::plainText() const {
    QStringList lines;
    lines.reserve(paragraphs.size());
    for (const RtfParagraph& p : paragraphs)
        lines << p.plainText();
    // Joined, not terminated: three paragraphs give two line feeds, and an empty paragraph gives
    // an empty line. A \line inside a paragraph stays U+2028.
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Windows code page 1252, bytes 0x80 to 0x9F (the rest of it is Latin-1). Most RTF
// declares this page, so it is decoded here rather than relying on the ICU tables.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Font character sets (\fcharsetN) and the code pages their \'hh bytes are in.
int codePageForCharset(int charset, int documentPage) {
    // Charset 0 and charsets not listed use the page the document declares. For example,
    // \fcharset204 gives 1251, which decodeBytes() looks up as "windows-1251"; 10000 is the one
    // page it looks up as "macintosh".
    switch (charset) {
    case 0:
        return documentPage;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return documentPage;
    }
}

// A page of 0 or below, as an odd \ansicpg can give, is treated as 1252. There byte 0x93 takes
// table entry 0x13, U+201C, while 0xE9 is its own code point, U+00E9.
QString decodeBytes(const QByteArray& bytes, int codePage) {
    if (codePage == 1252 || codePage <= 0) {
        QString s;
        s.reserve(bytes.size());
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            s += (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
        }
        return s;
    }
    const QByteArray name = codePage == 10000 ? QByteArrayLiteral("macintosh")
                                              : QByteArrayLiteral("windows-") + QByteArray::number(codePage);
    QStringDecoder decoder(name.constData());
    // A page the decoder does not know falls back to 1252, so the text is still shown in some
    // form. The recursion is one level deep, since 1252 returns above.
    if (decoder.isValid())
        return decoder.decode(bytes);
    return decodeBytes(bytes, 1252);
}

// What happens to a group's text: Text shows it, Skip drops it along with its formatting words,
// and FontTable drops it but still reads font numbers and charsets.
enum class Dest { Text, Skip, FontTable };

// What a group inherits from the one around it and gives up at its closing brace. A field added
// here is scoped to groups without further work; a value that must outlast a closing brace belongs
// in Parser.
struct State {
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool hidden = false;
    // In points; 0 means no size was given, and fill() then sets none.
    double pointSize = 0;
    int ucSkip = 1; // characters that stand in for each \uN for readers without Unicode
    int codePage = 1252;
    RtfParagraph::Align align = RtfParagraph::Left;
    int spaceBefore = 0; // twips
    int spaceAfter = 0;
};

// Destinations whose contents are never shown: tables, document information,
// pictures and embedded objects, page furniture, numbering definitions.
bool isSkippedDestination(const QByteArray& w) {
    // A word that is not listed still opens a skipped group when \* stands before it; without the
    // star its group's text is shown. Only the instruction part of a field is listed, so the
    // result text of a field stays visible.
    static const char* const names[] = {"fonttbl",
                                        "colortbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "object",
                                        "objdata",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "listtable",
                                        "listoverridetable",
                                        "revtbl",
                                        "rsidtbl",
                                        "generator",
                                        "xmlnstbl",
                                        "filetbl",
                                        "themedata",
                                        "colorschememapping",
                                        "datastore",
                                        "latentstyles",
                                        "pgdsctbl",
                                        "userprops",
                                        "nonshppict",
                                        "fldinst",
                                        "pntxta",
                                        "pntxtb",
                                        "template",
                                        "docvar",
                                        "bkmkstart",
                                        "bkmkend",
                                        "annotation",
                                        "atnid",
                                        "atnauthor",
                                        "xe",
                                        "tc",
                                        "txe",
                                        "field_instruction",
                                        "private",
                                        "mmathPr",
                                        "shpinst"};
    for (const char* n : names)
        if (w == n)
            return true;
    return false;
}

// Reads the document in one pass. It holds a reference to the caller's bytes, which must outlive
// it, and run() serves one call per object, as the position and the collected state are not reset.
class Parser {
public:
    Parser(const QByteArray& data, qsizetype start) : m_data(data), m_pos(start) {}

    RtfContent run() {
        RtfContent out;
        out.isRtf = true;
        m_out = &out;
        const qsizetype n = m_data.size();
        while (m_pos < n) {
            const char c = m_data.at(m_pos);
            if (c == '{') {
                ++m_pos;
                flushBytes();
                m_pendingSkip = 0;
                pushGroup();
            } else if (c == '}') {
                ++m_pos;
                flushBytes();
                m_pendingSkip = 0;
                popGroup();
                if (m_stack.isEmpty())
                    break; // the document's closing brace: what follows is not part of it
            } else if (c == '\\') {
                ++m_pos;
                controlWord();
            } else if (c == '\r' || c == '\n' || c == '\0') {
                // Line breaks in the source are layout, not text. They leave m_bytes alone, so a
                // two-byte character whose \'hh codes stand on two lines is still decoded whole.
                ++m_pos;
            } else {
                ++m_pos;
                if (consumeSkip())
                    continue;
                // High bytes wait so that a character made of two of them reaches the decoder in
                // one piece. ASCII is emitted one character at a time, and emitText() joins it
                // into runs.
                if (static_cast<unsigned char>(c) >= 0x80) {
                    m_bytes.append(c);
                } else {
                    flushBytes();
                    emitText(QString(QLatin1Char(c)));
                }
            }
        }
        flushBytes();
        // Text after the last \par still makes a paragraph, while a document that ends in \par
        // gets no extra empty one. Input that breaks off before its closing brace ends here as
        // well.
        if (!m_para.runs.isEmpty())
            out.paragraphs << m_para;
        m_out = nullptr;
        return out;
    }

private:
    static constexpr int kMaxDepth = 512;

    State& cur() { return m_stack.last(); }

    void pushGroup() {
        // Limits how far nested input can grow the stack. With 514 opening braces in a row
        // m_overflow reaches 2, and the first two closing braces only count it down, so the later
        // ones still meet their own states.
        if (m_stack.size() >= kMaxDepth) {
            ++m_overflow; // deeper groups share the innermost state
            return;
        }
        // The copy is what keeps groups nested in a skipped destination skipped too.
        m_stack.push_back(m_stack.isEmpty() ? State() : m_stack.last());
    }

    void popGroup() {
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.isEmpty())
            return;
        // Font entries are usually groups inside the table, such as {\f1\fcharset204 ...;}. The
        // font number is therefore forgotten when the table itself closes, not after each entry.
        const Dest leaving = cur().dest;
        m_stack.pop_back();
        if (leaving == Dest::FontTable && (m_stack.isEmpty() || cur().dest != Dest::FontTable))
            m_fontNumber = -1;
    }

    // A pending \uN fallback character is dropped instead of shown.
    bool consumeSkip() {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return true;
        }
        return false;
    }

    // Entered just past the backslash. It takes letters, an optional signed number and one space,
    // which ends the word and is not text: "\b1 x" gives the word b, the parameter 1 and then the
    // text "x".
    void controlWord() {
        const qsizetype n = m_data.size();
        if (m_pos >= n)
            return;
        const char c = m_data.at(m_pos);
        if (!isLetter(c)) {
            ++m_pos;
            controlSymbol(c);
            return;
        }
        QByteArray word;
        while (m_pos < n && isLetter(m_data.at(m_pos)) && word.size() < 32)
            word.append(m_data.at(m_pos++));
        while (m_pos < n && isLetter(m_data.at(m_pos)))
            ++m_pos; // an over-long word is cut, not read as text
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus sign belongs to the word only when a digit follows; otherwise it stays in the
        // input and is read as text.
        if (m_pos < n && m_data.at(m_pos) == '-' && m_pos + 1 < n && isDigit(m_data.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < n && isDigit(m_data.at(m_pos))) {
            hasParam = true;
            // Further digits are consumed but no longer added, so the value stays below 10^12 and
            // cannot overflow before it is clamped to the int range.
            if (param < 100000000000LL)
                param = param * 10 + (m_data.at(m_pos) - '0');
            ++m_pos;
        }
        if (m_pos < n && m_data.at(m_pos) == ' ')
            ++m_pos;
        if (negative)
            param = -param;
        if (param > INT_MAX)
            param = INT_MAX;
        if (param < INT_MIN)
            param = INT_MIN;
        handleWord(word, hasParam, static_cast<int>(param));
    }

    void controlSymbol(char c) {
        // The waiting bytes are not flushed here, so under page 932 \'83\'41 is decoded as one
        // character. A single hex digit is accepted as the whole value.
        if (c == '\'') {
            const qsizetype n = m_data.size();
            int value = 0;
            int digits = 0;
            while (digits < 2 && m_pos < n && HexDigitValue(m_data.at(m_pos)) >= 0) {
                value = value * 16 + HexDigitValue(m_data.at(m_pos));
                ++m_pos;
                ++digits;
            }
            // The digit test comes first, so an escape without digits does not use up a pending
            // fallback.
            if (digits == 0 || consumeSkip())
                return;
            m_bytes.append(static_cast<char>(value));
            return;
        }
        flushBytes();
        // Handled before consumeSkip(), so a star does not count as a fallback character.
        if (c == '*') {
            m_starSeen = true; // the next word names a destination we may not know
            return;
        }
        if (consumeSkip())
            return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            emitText(QString(QLatin1Char(c)));
            break;
        case '~':
            emitText(QString(QChar(0x00A0)));
            break;
        case '_':
            emitText(QString(QChar(0x2011)));
            break;
        // A backslash before a line end acts as \par. With "\r\n" the carriage return ends the
        // paragraph and run() ignores the line feed, so there is one break, not two.
        case '\n':
        case '\r':
            endParagraph();
            break;
        case '\t':
            emitText(QStringLiteral("\t"));
            break;
        default:
            break; // \- optional hyphen, \| formula, \: index sub-entry: nothing shown
        }
    }

    void handleWord(const QByteArray& w, bool hasParam, int param) {
        // The star applies to this word alone, so it is taken and cleared before any early return.
        const bool star = m_starSeen;
        m_starSeen = false;
        if (m_stack.isEmpty())
            return;
        if (w != "bin")
            flushBytes();
        State& s = cur();
        // Must come before the test for skipped groups: picture data may contain braces and
        // backslashes, which would upset the group count if they were read as RTF. The length is
        // held between 0 and the bytes left, so m_pos stays within the data.
        if (w == "bin") {
            // Raw binary data of the given length follows; it is never text.
            flushBytes();
            const qsizetype left = m_data.size() - m_pos;
            m_pos += qBound(qsizetype(0), qsizetype(hasParam ? param : 0), left);
            return;
        }
        // No word turns a skipped group back into text; that ends with the closing brace, which
        // brings back the outer state.
        if (s.dest == Dest::Skip)
            return;
        // Must precede the list test, since "fonttbl" is listed there too and the charsets that \f
        // needs later would be lost.
        if (w == "fonttbl") {
            s.dest = Dest::FontTable;
            return;
        }
        if (star || isSkippedDestination(w)) {
            s.dest = Dest::Skip;
            return;
        }
        if (s.dest == Dest::FontTable) {
            // A charset goes to the font number read last, so \f has to come before \fcharset;
            // until then the number is -1 and the charset is ignored.
            if (w == "f")
                m_fontNumber = param;
            else if (w == "fcharset" && m_fontNumber >= 0)
                m_fontCharset.insert(m_fontNumber, param);
            return;
        }
        if (w == "u") {
            if (consumeSkip())
                return;
            int code = param;
            if (code < 0)
                code += 65536;
            if (code >= 0 && code <= 0xFFFF)
                emitText(QString(QChar(static_cast<char16_t>(code))));
            m_pendingSkip = s.ucSkip;
            return;
        }
        // A whole control word counts as one fallback character, so it is swallowed here without
        // taking effect.
        if (consumeSkip())
            return;
        if (w == "uc") {
            // The limit keeps a wild count from swallowing a long stretch of real text.
            s.ucSkip = qBound(0, param, 16);
        } else if (w == "ansicpg") {
            // Both are needed: the state's page serves text before any \f, and m_documentPage
            // outlasts the group and serves fonts of charset 0.
            m_documentPage = param;
            s.codePage = param;
        } else if (w == "mac") {
            m_documentPage = 10000;
            s.codePage = 10000;
        } else if (w == "f") {
            // A font number without an entry counts as charset 0 and so gets the document's page.
            // The font table has to be read before the text that uses it.
            s.codePage = codePageForCharset(m_fontCharset.value(param, 0), m_documentPage);
        } else if (w == "b") {
            // \b and \b1 switch bold on, \b0 switches it off; the toggles below follow the same
            // rule.
            s.bold = !hasParam || param != 0;
        } else if (w == "i") {
            s.italic = !hasParam || param != 0;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "uldashd" ||
                   w == "uldashdd" || w == "ulth" || w == "ulw" || w == "ulwave" || w == "ulhwave" ||
                   w == "ululdbwave" || w == "ulthd" || w == "ulthdash") {
            s.underline = !hasParam || param != 0;
        } else if (w == "ulnone") {
            s.underline = false;
        } else if (w == "v") {
            s.hidden = !hasParam || param != 0;
        } else if (w == "fs") {
            // The parameter is in half-points, so \fs24 gives 12.0. A missing, non-positive or too
            // large one clears the size.
            s.pointSize = (hasParam && param > 0 && param <= 3276) ? param / 2.0 : 0;
        } else if (w == "plain") {
            s.bold = s.italic = s.underline = s.hidden = false;
            s.pointSize = 0;
        } else if (w == "pard") {
            s.align = RtfParagraph::Left;
            s.spaceBefore = s.spaceAfter = 0;
        } else if (w == "sb") {
            s.spaceBefore = qBound(0, param, 31680); // at most 22 inches
        } else if (w == "sa") {
            s.spaceAfter = qBound(0, param, 31680);
        } else if (w == "ql") {
            s.align = RtfParagraph::Left;
        } else if (w == "qc") {
            s.align = RtfParagraph::Center;
        } else if (w == "qr") {
            s.align = RtfParagraph::Right;
        } else if (w == "qj") {
            s.align = RtfParagraph::Justify;
        } else if (w == "par" || w == "sect" || w == "page" || w == "row") {
            // Tables are flattened: a cell ends in a tab and a row ends a paragraph.
            endParagraph();
        } else if (w == "line") {
            emitText(QString(QChar::LineSeparator));
        } else if (w == "tab" || w == "cell" || w == "nestcell") {
            emitText(QStringLiteral("\t"));
        } else if (w == "emdash") {
            emitText(QString(QChar(0x2014)));
        } else if (w == "endash") {
            emitText(QString(QChar(0x2013)));
        } else if (w == "bullet") {
            emitText(QString(QChar(0x2022)));
        } else if (w == "lquote") {
            emitText(QString(QChar(0x2018)));
        } else if (w == "rquote") {
            emitText(QString(QChar(0x2019)));
        } else if (w == "ldblquote") {
            emitText(QString(QChar(0x201C)));
        } else if (w == "rdblquote") {
            emitText(QString(QChar(0x201D)));
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            emitText(QStringLiteral(" "));
        }
        // Every other word changes something this reader does not show.
    }

    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        // Decodes with the page in force now, which is why callers flush before they change the
        // state. Outside any group there is no state, and the document's page is used.
        emitText(decodeBytes(bytes, m_stack.isEmpty() ? m_documentPage : cur().codePage));
    }

    void emitText(const QString& text) {
        if (m_stack.isEmpty() || text.isEmpty())
            return;
        const State& s = cur();
        if (s.dest != Dest::Text || s.hidden)
            return;
        takeParagraphFormat(s);
        if (!m_para.runs.isEmpty()) {
            RtfRun& last = m_para.runs.last();
            // Text with unchanged formatting extends the last run. Without this, every ASCII
            // character would become a run of its own.
            if (last.bold == s.bold && last.italic == s.italic && last.underline == s.underline &&
                last.pointSize == s.pointSize) {
                last.text += text;
                return;
            }
        }
        RtfRun r;
        r.text = text;
        r.bold = s.bold;
        r.italic = s.italic;
        r.underline = s.underline;
        r.pointSize = s.pointSize;
        m_para.runs << r;
    }

    // A paragraph takes the paragraph format in force when its text is written.
    void takeParagraphFormat(const State& s) {
        // Called for each piece of shown text and again at the paragraph's end, so the last values
        // win. Twips are twentieths of a point: 240 becomes 12.0.
        m_para.align = s.align;
        m_para.spaceBefore = s.spaceBefore / 20.0;
        m_para.spaceAfter = s.spaceAfter / 20.0;
    }

    void endParagraph() {
        // Hidden text is not tested here, so a paragraph mark inside it still ends the paragraph.
        // A paragraph without runs is kept as a blank line.
        if (m_stack.isEmpty() || cur().dest != Dest::Text)
            return;
        takeParagraphFormat(cur());
        m_out->paragraphs << m_para;
        m_para = RtfParagraph();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    const QByteArray& m_data;
    qsizetype m_pos = 0;
    QList<State> m_stack;
    // Open groups beyond kMaxDepth, which have no state of their own on the stack.
    int m_overflow = 0;
    bool m_starSeen = false;
    int m_pendingSkip = 0;
    QByteArray m_bytes; // \'hh and 8-bit bytes waiting to be decoded together
    int m_documentPage = 1252;
    int m_fontNumber = -1;
    QHash<int, int> m_fontCharset;
    RtfParagraph m_para;
    RtfContent* m_out = nullptr;
};

// Where the document's opening brace is, or -1 when data is not RTF.
qsizetype rtfStart(const QByteArray& data) {
    qsizetype i = 0;
    // A UTF-8 byte order mark, and white space after it, may stand before the opening brace.
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() &&
           (data.at(i) == ' ' || data.at(i) == '\t' || data.at(i) == '\r' || data.at(i) == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf" ? i : -1;
}

RtfContent plainContent(const QByteArray& data) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    // One invalid sequence is enough to decode the whole input again as 1252, so a lone byte 0xE9
    // becomes U+00E9 instead of a replacement character.
    if (utf8.hasError())
        text = decodeBytes(data, 1252);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Pairs are replaced first; the other way round, "a\r\nb" would gain an empty paragraph in the
    // middle.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.remove(QChar(0));
    RtfContent out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        RtfParagraph p;
        if (!line.isEmpty()) {
            RtfRun r;
            r.text = line;
            p.runs << r;
        }
        out.paragraphs << p;
    }
    // A final line end closes the last line and does not open another: "a\n" splits into "a" and
    // "", and the second is removed. Empty input keeps its one empty paragraph.
    if (text.endsWith(QLatin1Char('\n')))
        out.paragraphs.removeLast();
    return out;
}

Qt::Alignment toQt(RtfParagraph::Align a) {
    switch (a) {
    case RtfParagraph::Center:
        return Qt::AlignHCenter;
    case RtfParagraph::Right:
        return Qt::AlignRight;
    case RtfParagraph::Justify:
        return Qt::AlignJustify;
    case RtfParagraph::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

namespace RtfReader {

RtfContent parse(const QByteArray& data) {
    const qsizetype start = rtfStart(data);
    if (start < 0)
        return plainContent(data);
    return Parser(data, start).run();
}

void fill(QTextDocument* doc, const RtfContent& content) {
    if (!doc)
        return;
    doc->clear();
    QTextCursor cursor(doc);
    // Groups the insertions into one edit, so the document does not have to react to each of them
    // separately.
    cursor.beginEditBlock();
    bool first = true;
    for (const RtfParagraph& p : content.paragraphs) {
        QTextBlockFormat bf;
        bf.setAlignment(toQt(p.align));
        // Points to pixels at the 96 dpi the document lays out at.
        bf.setTopMargin(p.spaceBefore * 96.0 / 72.0);
        // For example, 12 points become 16 pixels.
        bf.setBottomMargin(p.spaceAfter * 96.0 / 72.0);
        // A cleared document still holds one empty block. The first paragraph takes it over, as
        // inserting a block there would leave a blank line at the top.
        if (first)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf);
        first = false;
        for (const RtfRun& r : p.runs) {
            QTextCharFormat cf;
            cf.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            cf.setFontItalic(r.italic);
            cf.setFontUnderline(r.underline);
            if (r.pointSize > 0)
                cf.setFontPointSize(r.pointSize);
            cursor.insertText(r.text, cf);
        }
    }
    cursor.endEditBlock();
}

void load(QTextDocument* doc, const QByteArray& data) {
    fill(doc, parse(data));
}

} // namespace RtfReader
