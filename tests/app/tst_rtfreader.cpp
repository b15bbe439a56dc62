// The RTF reader: formatting, escapes and skipped tables on small hand-made input,
// broken and non-RTF input, files a real word processor wrote, and the licence the
// program ships.

#include "app/RtfReader.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// One paragraph per '|'; a run is marked *bold*, /italic/, _underlined_; a
// paragraph that is not left-aligned starts with "C:", "R:" or "J:".
QString describe(const RtfContent& c) {
    // An empty paragraph adds an empty entry here, so it shows as two bars in a row ("a||b")
    // instead of vanishing from the comparison.
    QStringList paras;
    for (const RtfParagraph& p : c.paragraphs) {
        QString s;
        if (p.align == RtfParagraph::Center)
            s += QStringLiteral("C:");
        else if (p.align == RtfParagraph::Right)
            s += QStringLiteral("R:");
        else if (p.align == RtfParagraph::Justify)
            s += QStringLiteral("J:");
        for (const RtfRun& r : p.runs) {
            QString t = r.text;
            if (r.underline)
                t = QLatin1Char('_') + t + QLatin1Char('_');
            if (r.italic)
                t = QLatin1Char('/') + t + QLatin1Char('/');
            if (r.bold)
                t = QLatin1Char('*') + t + QLatin1Char('*');
            s += t;
        }
        paras << s;
    }
    return paras.join(QLatin1Char('|'));
}

// A file that cannot be opened and an empty file both come back as an empty array, so callers have
// to check isEmpty() or rely on a later check that fails on empty data.
QByteArray readFixture(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace

// Small inputs go through RtfReader::parse and are compared as the compact string from describe(),
// so one row checks text, run formatting, alignment and paragraph breaks together. The later tests
// look at the parsed fields directly, or at the QTextDocument that fill() and load() produce.
class TestRtfReader : public QObject {
    Q_OBJECT

private slots:
    void smallInput_data() {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");

        // Paragraphs and line breaks.
        QTest::newRow("paragraphs") << QByteArray("{\\rtf1 one\\par two}") << QStringLiteral("one|two");
        // Two \par in a row keep the blank paragraph between them, but the \par before the closing
        // brace ends "b" without opening another: the result is "a||b", not "a||b|".
        QTest::newRow("empty paragraph kept")
            << QByteArray("{\\rtf1 a\\par\\par b\\par}") << QStringLiteral("a||b");
        QTest::newRow("line breaks in source are not text")
            << QByteArray("{\\rtf1 a\r\nb\nc\\par}") << QStringLiteral("abc");
        // U+2028 is the character Qt uses for a line break inside a text block, so the two lines
        // still count as one paragraph.
        QTest::newRow("\\line stays in the paragraph")
            << QByteArray("{\\rtf1 a\\line b}") << QStringLiteral("a\u2028b");
        QTest::newRow("backslash-newline is a paragraph")
            << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a|b");

        // Character formatting and its scope.
        QTest::newRow("bold in a group") << QByteArray("{\\rtf1 a{\\b b}c}") << QStringLiteral("a*b*c");
        // The single space after a control word is its delimiter and not text, which is why no
        // blank appears before x or y.
        QTest::newRow("bold on and off") << QByteArray("{\\rtf1 \\b x\\b0 y}") << QStringLiteral("*x*y");
        QTest::newRow("italic and underline")
            << QByteArray("{\\rtf1 {\\i i}{\\ul u}{\\ul\\ulnone n}{\\uldb d}}")
            << QStringLiteral("/i/_u_n_d_");
        QTest::newRow("combined") << QByteArray("{\\rtf1 {\\b\\i\\ul all}}") << QStringLiteral("*/_all_/*");
        QTest::newRow("plain resets") << QByteArray("{\\rtf1 \\b\\i x\\plain y}") << QStringLiteral("*/x/*y");
        QTest::newRow("hidden text") << QByteArray("{\\rtf1 a{\\v secret}b}") << QStringLiteral("ab");

        // Paragraph alignment.
        QTest::newRow("alignment") << QByteArray(
                                          "{\\rtf1\\qc mid\\par\\pard left\\par\\qr right\\par\\qj both}")
                                   << QStringLiteral("C:mid|left|R:right|J:both");

        // Escapes.
        QTest::newRow("literal braces and backslash")
            << QByteArray("{\\rtf1 \\{x\\} \\\\}") << QStringLiteral("{x} \\");
        // Bytes 80, 93 and 94 are the euro sign and curly quotes in code page 1252 but control
        // characters in Latin-1, so this row tells the two decodings apart.
        QTest::newRow("cp1252 hex escapes")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94}")
            << QStringLiteral("caf\u00e9 \u20ac \u201cq\u201d");
        // The charset of the current font decides how hex escapes decode: under \f1 (charset 204,
        // Russian) CF and F0 become Cyrillic letters, and after switching back to \f0 the byte E9
        // is a Latin e-acute again.
        QTest::newRow("cyrillic font charset")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1 "
                          "\\'cf\\'f0\\f0 \\'e9}")
            << QStringLiteral("\u041f\u0440\u00e9");
        QTest::newRow("unicode with fallback")
            << QByteArray("{\\rtf1 \\u233?t\\u8364\\'80}") << QStringLiteral("\u00e9t\u20ac");
        // The parameter is a signed 16-bit number, so code units above 32767 are written as
        // negatives: -3971 + 65536 = 61565, which is U+F07D.
        QTest::newRow("negative unicode") << QByteArray("{\\rtf1 \\u-3971?}") << QStringLiteral("\uf07d");
        QTest::newRow("two fallback characters")
            << QByteArray("{\\rtf1\\uc2 \\u8364EUx}") << QStringLiteral("\u20acx");
        QTest::newRow("no fallback") << QByteArray("{\\rtf1\\uc0 \\u937 x}") << QStringLiteral("\u03a9x");
        QTest::newRow("surrogate pair")
            << QByteArray("{\\rtf1 \\uc0 \\u55357\\uc1 \\u56571\\'3f}") << QStringLiteral("\U0001F4FB");
        // Three fallback characters are announced but the group closes first. The pending skip
        // must end with the group, or x and y would be swallowed.
        QTest::newRow("fallback ends at group end")
            << QByteArray("{\\rtf1 {\\uc3 \\u937}xy}") << QStringLiteral("\u03a9xy");
        QTest::newRow("special characters")
            << QByteArray(
                   "{\\rtf1 a\\tab b\\~c\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
            << QStringLiteral("a\tb\u00a0c\u2014\u2013\u2022\u2018\u2019\u201c\u201d");

        // Tables and destinations that are not text.
        QTest::newRow("tables skipped")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}text}")
            << QStringLiteral("text");
        // \* marks a destination that a reader may ignore if it does not know it. The inner braces
        // have to be tracked while skipping, or " data" would leak into the text.
        QTest::newRow("unknown starred destination")
            << QByteArray("{\\rtf1 a{\\*\\unknownthing lots of {nested} data}b}") << QStringLiteral("ab");
        QTest::newRow("picture and header skipped")
            << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}{\\header H}{\\footer F}b}")
            << QStringLiteral("ab");
        // The four bytes after "\bin4 " are }}{{ and must be passed over by count. Read as braces
        // they would upset the nesting; skipped, the next } closes the picture and b is text
        // again.
        QTest::newRow("binary data skipped")
            << QByteArray("{\\rtf1 a{\\pict\\bin4 }}{{}b}") << QStringLiteral("ab");
        QTest::newRow("field shows its result")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt shown}}}")
            << QStringLiteral("shown");

        // Broken input: whatever text it holds, nothing more.
        QTest::newRow("truncated") << QByteArray("{\\rtf1 {\\b bold") << QStringLiteral("*bold*");
        QTest::newRow("text after the end") << QByteArray("{\\rtf1 a}}} trailing") << QStringLiteral("a");
        QTest::newRow("text after the closing brace") << QByteArray("{\\rtf1 a} more") << QStringLiteral("a");
        QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
        QTest::newRow("hex escape cut short") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
        QTest::newRow("huge parameters")
            << QByteArray("{\\rtf1 \\u99999999999999999?\\fs999999999999 x\\bin99999999999}")
            << QStringLiteral("x");
        QTest::newRow("over-long control word")
            << QByteArray("{\\rtf1 \\") + QByteArray(200, 'q') + QByteArray(" x}") << QStringLiteral("x");
    }
    // Broken rows must report isRtf as well: once the signature is there, damage further on does
    // not turn the input into plain text.
    void smallInput() {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        const RtfContent c = RtfReader::parse(rtf);
        QVERIFY(c.isRtf);
        QCOMPARE(describe(c), expected);
    }

    void notRtf_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        // Without the signature, each newline separates paragraphs and braces are ordinary
        // characters. The final newline does not add an empty paragraph.
        QTest::newRow("plain text") << QByteArray("first line\nsecond {line}\n")
                                    << QStringLiteral("first line|second {line}");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9\r\nz") << QStringLiteral("caf\u00e9|z");
        // A lone E9 is not valid UTF-8, so the bytes are read as Latin-1 instead, whereas C3 A9 in
        // the row above decodes as one character.
        QTest::newRow("latin-1 bytes") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("almost rtf") << QByteArray("{\\rtx1 a}") << QStringLiteral("{\\rtx1 a}");
    }
    void notRtf() {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        const RtfContent c = RtfReader::parse(data);
        QVERIFY(!c.isRtf);
        QCOMPARE(describe(c), expected);
    }

    void signatureAfterBomAndSpace() {
        const RtfContent c = RtfReader::parse(QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 {\\b x}}"));
        QVERIFY(c.isRtf);
        QCOMPARE(describe(c), QStringLiteral("*x*"));
    }

    void deepNestingAndGarbageDoNotCrash() {
        QByteArray deep("{\\rtf1 ");
        // A reader that called itself for each brace could exhaust the stack at this depth. The
        // word " after" sits in the outermost group, so it also shows that all 200000 levels were
        // closed correctly.
        deep += QByteArray(200000, '{') + QByteArray("\\b deep") + QByteArray(200000, '}') +
                QByteArray(" after}");
        QCOMPARE(RtfReader::parse(deep).plainText(), QStringLiteral("deep after"));

        // Random bytes behind a valid signature: the reader must end and stay in bounds.
        QRandomGenerator rng(20261221);
        // Odd rounds draw from these characters, which often form control words, escapes and
        // groups; even rounds use any byte value. The index bound is sizeof minus one, to leave
        // out the terminating null.
        const char alphabet[] = "{}\\'*ubinfs0123456789-abcdefpar \xe9\x80";
        for (int round = 0; round < 300; ++round) {
            QByteArray junk("{\\rtf1 ");
            const int len = 1 + int(rng.bounded(400));
            for (int i = 0; i < len; ++i)
                junk += round % 2 ? alphabet[rng.bounded(int(sizeof(alphabet) - 1))] : char(rng.bounded(256));
            const RtfContent c = RtfReader::parse(junk);
            // The parsed junk is also written into a document, so odd characters and formats have
            // to pass through fill() too.
            QTextDocument doc;
            RtfReader::fill(&doc, c);
            QVERIFY(c.isRtf);
        }
    }

    // LibreOffice wrote these from the .fodt files beside them.
    void wordProcessorFormatting() {
        const QByteArray data = readFixture(QStringLiteral(Z6_TEST_DATA "/lo-formatting.rtf"));
        QVERIFY(!data.isEmpty());
        const RtfContent c = RtfReader::parse(data);
        QVERIFY(c.isRtf);
        // The whole document is compared, so a stray empty paragraph or leaked header text fails
        // the test as surely as a wrong character.
        const QStringList expected = {
            QStringLiteral("C:Z6 Test Document"),
            QStringLiteral("Plain text, *bold words*, /italic words/ and _underlined words_."),
            QStringLiteral("Accents: caf\u00e9, na\u00efve, Z\u00fcrich, se\u00f1or; symbols: 5 \u20ac, "
                           "\u201cquoted\u201d, 10 \u00b0C."),
            QStringLiteral(
                "Greek: \u03a9\u03bc\u03ad\u03b3\u03b1; Cyrillic: \u041f\u0440\u0438\u0432\u0435\u0442; "
                "CJK: \u7121\u7dda; emoji: \U0001F4FB."),
            QStringLiteral("Braces {and} backslash \\ stay."),
            QStringLiteral("Last paragraph.")};
        QCOMPARE(describe(c), expected.join(QLatin1Char('|')));
        for (const RtfParagraph& p : c.paragraphs)
            for (const RtfRun& r : p.runs)
                QCOMPARE(r.pointSize, 12.0);
    }

    void wordProcessorStructure() {
        const QByteArray data = readFixture(QStringLiteral(Z6_TEST_DATA "/lo-structure.rtf"));
        QVERIFY(!data.isEmpty());
        const QString text = RtfReader::parse(data).plainText();
        // Substrings are enough here, because how table cells and list items are separated is not
        // fixed by this test. The strings go through fromUtf8 since the last one holds U+2028,
        // which is not ASCII.
        for (const char* shown :
             {"Radio settings", "See the web page for more.", "First item", "Second item", "Band", "Gain",
              "20 m", "42", "After the table.\u2028Second line of the same paragraph."})
            QVERIFY2(text.contains(QString::fromUtf8(shown)), shown);
        // Page furniture, field codes, footnotes and the document's tables are not text.
        for (const char* hidden :
             {"HEADER LINE", "FOOTER LINE", "FOOTNOTE TEXT", "HYPERLINK", "example.invalid", "Liberation",
              "Normal;", "LibreOffice", "Default Page Style"})
            QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
    }

    void shippedLicence() {
        const QByteArray data = readFixture(QStringLiteral(Z6_SOURCE_DIR "/help/License.rtf"));
        // A missing licence file gives empty data, which parses as not RTF, so the next check
        // catches it.
        const RtfContent c = RtfReader::parse(data);
        QVERIFY(c.isRtf);
        const QString text = c.plainText();
        QVERIFY(text.contains(QStringLiteral("MIT License")));
        QVERIFY(text.contains(QStringLiteral("Copyright \u00a9 2026 Z6 Utility developers")));
        QVERIFY(
            text.contains(QStringLiteral("THE SOFTWARE IS PROVIDED \u201cAS IS\u201d, WITHOUT WARRANTY")));
        // A backslash or an opening brace left in the text would mean that markup had been taken
        // for content.
        QVERIFY(!text.contains(QLatin1Char('\\')));
        QVERIFY(!text.contains(QLatin1Char('{')));
        QCOMPARE(c.paragraphs.first().align, RtfParagraph::Center);
        QVERIFY(c.paragraphs.at(2).spaceAfter > 0); // the paragraphs stand apart
        QVERIFY(c.paragraphs.first().runs.first().bold);
    }

    void paragraphSpacing() {
        // Spacing is given in twips, twenty to a point: \sb240 is 12 points and \sa120 is 6.
        // Paragraph b inherits the 6, \pard clears it for c, and the negative value on d counts as
        // 0.
        const RtfContent c =
            RtfReader::parse(QByteArray("{\\rtf1 \\sb240\\sa120 a\\par b\\par\\pard c\\par\\sa-5 d}"));
        QCOMPARE(c.paragraphs.size(), 4);
        QCOMPARE(c.paragraphs[0].spaceBefore, 12.0);
        QCOMPARE(c.paragraphs[0].spaceAfter, 6.0);
        QCOMPARE(c.paragraphs[1].spaceAfter, 6.0); // the paragraph format carries on until it is reset
        QCOMPARE(c.paragraphs[2].spaceAfter, 0.0);
        QCOMPARE(c.paragraphs[3].spaceAfter, 0.0); // nonsense values are dropped
        QTextDocument doc;
        RtfReader::fill(&doc, c);
        // Block margins are in pixels at 96 per inch, so 6 points become 6 * 96 / 72 = 8.
        QCOMPARE(doc.firstBlock().blockFormat().bottomMargin(), 8.0);
    }

    void fillsTheDocument() {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("old text"));
        // The document already holds text, so the exact comparisons below also prove that loading
        // replaces the content and does not append to it.
        RtfReader::load(&doc,
                        QByteArray("{\\rtf1\\qc {\\b Title}\\par\\pard a {\\i b} {\\ul c}{\\fs40 big}}"));
        QCOMPARE(doc.blockCount(), 2);
        QCOMPARE(doc.toPlainText(), QStringLiteral("Title\na b cbig"));
        const QTextBlock title = doc.firstBlock();
        // The mask leaves the horizontal part of the flags, so other alignment bits cannot upset
        // the comparison.
        QCOMPARE(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(title.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QList<QTextCharFormat> formats;
        QStringList texts;
        // Neighbouring text with the same format forms one fragment, so each entry marks a change
        // of format. The blank between b and c is a fragment of its own because it is neither
        // italic nor underlined.
        for (auto it = title.next().begin(); !it.atEnd(); ++it) {
            formats << it.fragment().charFormat();
            texts << it.fragment().text();
        }
        // The parentheses around the list keep the macro from taking its commas as argument
        // separators.
        QCOMPARE(texts, (QStringList{QStringLiteral("a "), QStringLiteral("b"), QStringLiteral(" "),
                                     QStringLiteral("c"), QStringLiteral("big")}));
        QVERIFY(formats[1].fontItalic());
        QVERIFY(formats[3].fontUnderline());
        // \fs counts half points, so \fs40 is 20 points.
        QCOMPARE(formats[4].fontPointSize(), 20.0);
        // The first fragment after the title must be plain, which shows that the bold of the
        // title's group did not carry over.
        QVERIFY(!formats[0].fontItalic() && !formats[0].fontUnderline());
        QCOMPARE(formats[0].fontWeight(), int(QFont::Normal));
    }
};

// The test class is defined in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
