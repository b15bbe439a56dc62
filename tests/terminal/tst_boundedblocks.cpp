// The transmit pane's paragraphs stay short however text enters it: a recalled memory or
// a paste of one long paragraph kept the window busy for as long as it was shown (Qt
// works a paragraph out whole at each blink of the caret). The soft breaks that bound
// them never cut a character, read back as what they stand for, in what is sent and in
// what is copied, and the user's edits around them keep that.
//
// The sizes below are the bound's consequences written out (a paragraph holds at most
// 4000 characters), not derived from BoundedBlocks::MaxBlock: a bound set wrong fails
// them at once.

#include "mainwindow/Window1Fixture.h"
#include "terminal/BoundedBlocks.h"
#include "terminal/TextEditAids.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using BoundedBlocks::Break;
using BoundedBlocks::Removal;

namespace {

// The longest paragraph the pane may hold.
constexpr int Bound = 4000;

QString repeated(const QString& unit, qsizetype size) {
    QString s;
    while (s.size() < size)
        s += unit;
    s.truncate(size);
    return s;
}

const QString Words = QStringLiteral("CQ CQ DE Z6TEST "); // blanks at 2, 5, 8 and 15 of each 16
const QString Emoji = QStringLiteral("\U0001F4E1");       // a surrogate pair

// Each line end as `lineEnd`, as the pane reads them back.
QString withLineEnds(QString text, QChar lineEnd) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QLatin1Char('\n'), lineEnd);
}

// The pane's whole text as sent and copied, line ends as "\n".
QString readBack(const QTextDocument* doc) {
    return BoundedBlocks::Text(doc, 0, doc->characterCount() - 1)
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QList<int> paragraphs(const QTextDocument* doc) {
    QList<int> lengths;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        lengths << b.length() - 1;
    return lengths;
}

int longestBlock(const QTextDocument* doc) {
    int longest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longest = qMax(longest, b.length() - 1);
    return longest;
}

// One letter per break: L a line end, B a soft break for a blank, N one for nothing.
QString breaks(const QTextDocument* doc) {
    QString s;
    for (int i = 1; i < doc->blockCount(); ++i) {
        const Break kind = BoundedBlocks::BreakBefore(doc, i);
        s += kind == Break::Hard ? 'L' : kind == Break::SoftBlank ? 'B' : 'N';
    }
    return s;
}

// The soft breaks that fall inside a character: between the halves of a surrogate pair
// or before a combining mark.
int cutCharacters(const QTextDocument* doc) {
    int n = 0;
    for (int i = 1; i < doc->blockCount(); ++i) {
        const QString before = doc->findBlockByNumber(i - 1).text(), after = doc->findBlockByNumber(i).text();
        if (BoundedBlocks::BreakBefore(doc, i) != Break::SoftNothing || before.isEmpty() || after.isEmpty())
            continue;
        n += (before.back().isHighSurrogate() && after.front().isLowSurrogate()) || after.front().isMark();
    }
    return n;
}

void insertAtEnd(QTextEdit& pane, const QString& text) {
    QTextCursor c(pane.document());
    c.movePosition(QTextCursor::End);
    BoundedBlocks::InsertText(c, text, QTextCharFormat());
    pane.setTextCursor(c);
}

void caretAt(QTextEdit* pane, int position) {
    QTextCursor c = pane->textCursor();
    c.setPosition(position);
    pane->setTextCursor(c);
}

// A document layout that lays nothing out and counts the paragraphs it is asked to lay out
// (Qt asks for one wherever a cursor is set on it outside an edit).
class CountingLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    mutable int laidOut = 0;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override {
        ++laidOut;
        return {};
    }

protected:
    void documentChanged(int, int, int) override {}
};

// The ways text enters the transmit pane.
enum Route { ControlV, ShiftInsert, QtPaste, MenuPaste, Typed };

// Types text as a keyboard does: one key for each character (a surrogate pair is one),
// Return for each line end.
void type(QWidget* pane, const QString& text) {
    const QString lines = withLineEnds(text, QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) == QLatin1Char('\n')) {
            QTest::keyClick(pane, Qt::Key_Return);
            continue;
        }
        const qsizetype n = lines.at(i).isHighSurrogate() && i + 1 < lines.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, pane, Qt::Key_unknown, lines.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

// The Terminal tab's pane, empty and enabled, with nothing sent.
struct TerminalPane {
    Window1Fixture fx;
    Window1* w = fx.w;
    QTextEdit* pane = w->InputText;

    TerminalPane() {
        w->LoadTerminalMemories();
        w->m_DataMode = Terminal::RTTY;
        w->ClearButton_Action();
    }
    QTextDocument* doc() const { return pane->document(); }
    // What the pacing takes, six characters at a time as it sends, from the caret at the end;
    // `halves` counts the chunks that end inside a surrogate pair.
    QString taken(int* halves = nullptr) const {
        caretAt(pane, doc()->characterCount() - 1);
        QString all;
        for (QString chunk; !(chunk = Terminal::ConsumeChars(Terminal::ChunkLimit)).isEmpty();) {
            if (halves)
                *halves += chunk.back().isHighSurrogate();
            all += chunk;
        }
        return all;
    }
    // What Control+C puts on the clipboard with the whole pane selected.
    QString copied() const {
        QApplication::clipboard()->clear();
        pane->selectAll();
        TextEditAids::Apply(pane, TextEditAids::Command::Copy);
        return QApplication::clipboard()->text();
    }
};

QAction* entry(QMenu& menu, const QString& caption) {
    for (QAction* a : menu.actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

} // namespace

class TestBoundedBlocks : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TextEditAids::ChooseHook = nullptr; }

    // Where the breaks fall, what each stands for, and that the text reads back whole.
    void insertedText_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lengths"); // of every paragraph after the insert
        QTest::addColumn<QString>("kinds");      // of every break after it

        // Blanks at 3999 and 7999 are the last in reach of each paragraph.
        QTest::newRow("words") << QString() << repeated(Words, 10000) << QList<int>{3999, 3999, 2000} << "BB";
        QTest::newRow("one run without blanks")
            << QString() << QString(12007, 'X') << QList<int>{4000, 4000, 4000, 7} << "NNN";
        QTest::newRow("blanks only") << QString() << QString(12000, ' ') << QList<int>{4000, 4000, 3998}
                                     << "BB";
        QTest::newRow("exactly the bound") << QString() << QString(4000, 'X') << QList<int>{4000} << "";
        QTest::newRow("one over the bound, blank first")
            << QString() << QLatin1Char(' ') + QString(4000, 'X') << QList<int>{4000, 1} << "N";
        QTest::newRow("blank just past the bound")
            << QString() << QString(4000, 'X') + QStringLiteral(" Y") << QList<int>{4000, 1} << "B";
        QTest::newRow("lines of words and runs")
            << QString()
            << (repeated(Words, 8003) + '\n' + QString(4001, 'R') + "\n\n" + repeated(Words, 4009))
            << QList<int>{3999, 3999, 3, 4000, 1, 0, 3999, 9} << "BBLNLLB";
        QTest::newRow("line ends of every kind")
            << QString() << QStringLiteral("CQ\r\nDE\rZ6\nK\u2029") + QString(4001, 'X')
            << QList<int>{2, 2, 2, 1, 4000, 1} << "LLLLN";
        // The pairs begin at odd places: the 4000th character is the first half of one.
        QTest::newRow("a run of emoji")
            << QString() << QLatin1Char('X') + Emoji.repeated(3000) << QList<int>{3999, 2002} << "N";
        QTest::newRow("a run of accented letters")
            << QString() << QLatin1Char('X') + QStringLiteral("e\u0301").repeated(3000)
            << QList<int>{3999, 2002} << "N";
        // No character ends near the bound: the cut falls inside it.
        QTest::newRow("one letter of many marks")
            << QString() << QLatin1Char('e') + QString(5000, QChar(0x0301)) << QList<int>{4000, 1001} << "N";
        QTest::newRow("appended to a paragraph near the bound, a blank in reach")
            << QString(3995, 'A') << QStringLiteral("BC DEFGH") << QList<int>{3997, 5} << "B";
        QTest::newRow("appended to a paragraph near the bound, no blank in reach")
            << QString(3998, 'A') << QStringLiteral("BCD EFG") << QList<int>{4000, 5} << "N";
        QTest::newRow("an emoji appended to a paragraph one short of the bound")
            << QString(3999, 'A') << Emoji << QList<int>{3999, 2} << "N";
        QTest::newRow("appended to a paragraph over the bound")
            << QString(4005, 'A') << QStringLiteral("BCD") << QList<int>{4005, 3} << "N";
        // A mark that comes after its letter, in a paragraph already at the bound: the
        // letter moves on with it.
        QTest::newRow("a mark appended to a full paragraph")
            << QString(4000, 'A') << QStringLiteral("\u0301") << QList<int>{3999, 2} << "N";
        QTest::newRow("marks and a letter appended to a full paragraph")
            << QString(4000, 'A') << QStringLiteral("\u0301\u0323B") << QList<int>{3999, 4} << "N";
        QTest::newRow("a mark appended to a paragraph over the bound")
            << QString(4005, 'A') << QStringLiteral("\u0301") << QList<int>{4004, 2} << "N";
        // A blank with a mark is that mark's letter: no break for it.
        QTest::newRow("the last blank in reach has a mark")
            << QString()
            << QString(3990, 'A') + QStringLiteral(" B") + QString(8, 'C') + QStringLiteral(" \u0301D")
            << QList<int>{3990, 12} << "B";
        QTest::newRow("line ends at both ends")
            << QStringLiteral("x\n") << QStringLiteral("\n") + repeated(Words, 10000) + "\n"
            << QList<int>{1, 0, 3999, 3999, 2000, 0} << "LLBBL";
    }
    void insertedText() {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QTextEdit pane;
        pane.setPlainText(before);
        insertAtEnd(pane, text);
        QTextDocument* doc = pane.document();
        QCOMPARE(readBack(doc), withLineEnds(before + text, QLatin1Char('\n')));
        QTEST(paragraphs(doc), "lengths");
        QTEST(breaks(doc), "kinds");
        QCOMPARE(pane.textCursor().position(), doc->characterCount() - 1);
    }

    // Text put into a paragraph, not at its end: what followed the caret follows the text,
    // in paragraphs as bounded, the text before the caret as it was.
    void insertedInsideAParagraph_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("lengths");
        QTest::addColumn<QString>("kinds");
        QTest::newRow("one character, a blank after it")
            << QStringLiteral("Z") << QList<int>{2001, 1999} << "B";
        QTest::newRow("a long run") << QString(6000, 'Z') << QList<int>{4000, 4000, 1999} << "NB";
        QTest::newRow("a line end") << QStringLiteral("\n") << QList<int>{2000, 2000} << "L";
    }
    void insertedInsideAParagraph() {
        QFETCH(QString, text);
        QTextEdit pane;
        // 2000 letters, a blank, 1999 letters: a paragraph at the bound.
        const QString line = QString(2000, 'A') + ' ' + QString(1999, 'B');
        insertAtEnd(pane, line);
        QTextCursor c(pane.document());
        c.setPosition(2000);
        BoundedBlocks::InsertText(c, text, QTextCharFormat());
        QString expected = line;
        QCOMPARE(readBack(pane.document()), expected.insert(2000, text));
        QTEST(paragraphs(pane.document()), "lengths");
        QTEST(breaks(pane.document()), "kinds");
        QCOMPARE(c.position(), 2000 + int(text.size()) + int(breaks(pane.document()).count('N')));
    }

    // A range that starts or ends at a break, as the pacing takes six characters at a time.
    void rangesAcrossBreaksReadBackExactly() {
        QTextEdit pane;
        const QString text = repeated(QStringLiteral("RY RY 73 "), 12000) + '\n' + QString(8001, 'N');
        insertAtEnd(pane, text);
        QString joined;
        const int length = pane.document()->characterCount() - 1;
        for (int at = 0; at < length; at += 6)
            joined += BoundedBlocks::Text(pane.document(), at, qMin(6, length - at));
        QCOMPARE(joined.replace(QChar::ParagraphSeparator, QLatin1Char('\n')), text);
    }

    // Every way text enters the Terminal tab's pane keeps its paragraphs bounded and its
    // characters whole, also after a paragraph the pane already holds in full; the pacing
    // takes exactly the text, never half a character in a chunk, and a copy gives it back.
    // Backspace then takes the last character whole: a surrogate pair, a letter with its
    // mark, as the caret steps over it.
    void textEntersThePane_data() {
        QTest::addColumn<int>("route");
        QTest::addColumn<QString>("before"); // recalled first
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("last"); // the character Backspace takes
        const struct {
            const char* name;
            QString before, text, last;
        } texts[] = {
            {"words", {}, repeated(Words, 9000), "E"},
            {"one run without blanks", {}, QString(9001, 'X'), "X"},
            {"a run of emoji", {}, QLatin1Char('X') + Emoji.repeated(4500), Emoji},
            {"CRLF lines",
             {},
             repeated(QStringLiteral("CQ CQ DE Z6TEST\r\n"), 3000) + QString(4100, 'Q') + "\r\nK",
             "K"},
            {"exactly the bound", {}, QString(4000, 'X'), "X"},
            {"one over the bound", {}, QString(4001, 'X'), "X"},
            {"a few letters and an emoji", {}, QStringLiteral("ab") + Emoji, Emoji},
            {"a letter with a combining accent", {}, QStringLiteral("cafe\u0301"), QStringLiteral("e\u0301")},
            {"a mark after a full paragraph", QString(4000, 'X'), QStringLiteral("\u0301"),
             QStringLiteral("X\u0301")},
            {"an emoji after a full paragraph", QString(4000, 'X'), Emoji, Emoji},
        };
        const struct {
            const char* name;
            Route route;
        } routes[] = {{"Control+V", ControlV},
                      {"Shift+Insert", ShiftInsert},
                      {"Qt's paste", QtPaste},
                      {"menu Paste", MenuPaste},
                      {"typed", Typed}};
        for (const auto& r : routes)
            for (const auto& t : texts)
                QTest::addRow("%s, %s", r.name, t.name) << int(r.route) << t.before << t.text << t.last;
    }
    void textEntersThePane() {
        QFETCH(int, route);
        QFETCH(QString, before);
        QFETCH(QString, text);
        QFETCH(QString, last);
        TerminalPane t;
        if (!before.isEmpty()) {
            t.w->mRTTYmemoriesCommandText[0] = before;
            t.w->MemButton_Action(0);
        }
        QApplication::clipboard()->setText(text);
        switch (Route(route)) {
        case ControlV:
            QTest::keyClick(t.pane, Qt::Key_V, Qt::ControlModifier);
            break;
        case ShiftInsert:
            QTest::keyClick(t.pane, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case QtPaste:
            t.pane->paste();
            break;
        case MenuPaste:
            TextEditAids::ChooseHook = [](QMenu& m) { return entry(m, QStringLiteral("Paste")); };
            TextEditAids::ShowMenu(t.pane, QPoint());
            break;
        case Typed:
            type(t.pane, text);
            break;
        }
        QVERIFY2(longestBlock(t.doc()) <= Bound, qPrintable(QString::number(longestBlock(t.doc()))));
        QCOMPARE(cutCharacters(t.doc()), 0);
        const QString whole = before + text;
        QCOMPARE(t.copied(), withLineEnds(whole, QLatin1Char('\n')));
        int halves = 0;
        QCOMPARE(t.taken(&halves), withLineEnds(whole, QLatin1Char('\r')));
        QCOMPARE(halves, 0);

        Terminal::m_cpInputUnsent = 0; // nothing sent after all: Backspace may take any of it
        QVERIFY(whole.endsWith(last));
        const QString left = whole.chopped(last.size());
        caretAt(t.pane, t.doc()->characterCount() - 1);
        QTest::keyClick(t.pane, Qt::Key_Backspace);
        QCOMPARE(t.copied(), withLineEnds(left, QLatin1Char('\n')));
        QCOMPARE(t.taken(&halves), withLineEnds(left, QLatin1Char('\r')));
        QCOMPARE(halves, 0);
    }

    // Edits next to a soft blank change what is read as they change what is shown: Return
    // is a line end, a character typed at a paragraph's start follows the blank, and
    // Backspace there deletes the blank and joins the paragraphs, which are then broken
    // again where they grew too long. The break before the first paragraph joined stays
    // what it was. A break for nothing is no character: Backspace after it or Delete
    // before it takes the character beyond it. Backspace and Delete take a character
    // whole, as the caret steps over it: a surrogate pair, a letter with its mark.
    void editsAtABreak_data() {
        QTest::addColumn<QString>("memory");
        QTest::addColumn<int>("paragraph"); // 1: after the line end, 2: after the first soft break
        QTest::addColumn<int>("offset");    // from its start (-1: the end of the one before)
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("gone"); // code units Backspace or Delete takes
        const QString words = QStringLiteral("73\n") + repeated(QStringLiteral("CQ DE Z6TEST "), 12000);
        const QString run = QStringLiteral("73\n") + QString(12000, 'X');
        const QString emoji = QStringLiteral("73\n") + Emoji.repeated(6000);
        const QString accents = QStringLiteral("73\n") + QStringLiteral("e\u0301").repeated(6000);
        QTest::newRow("Return inside a paragraph") << words << 2 << 2 << int(Qt::Key_Return) << "\n" << 0;
        QTest::newRow("Return at a paragraph's start") << words << 2 << 0 << int(Qt::Key_Return) << "\n" << 0;
        QTest::newRow("Return at a paragraph's end") << words << 2 << -1 << int(Qt::Key_Return) << "\n" << 0;
        QTest::newRow("typed at a paragraph's start") << words << 2 << 0 << int(Qt::Key_Z) << "Z" << 0;
        QTest::newRow("typed at a paragraph's end") << words << 2 << -1 << int(Qt::Key_Z) << "Z" << 0;
        QTest::newRow("Backspace after a paragraph's first character")
            << words << 2 << 1 << int(Qt::Key_Backspace) << "" << 1;
        QTest::newRow("Backspace at the start of the paragraph after the line end")
            << words << 1 << 0 << int(Qt::Key_Backspace) << "" << 1;
        // The paragraphs joined begin after a line end and after a soft blank.
        QTest::newRow("Backspace at a paragraph's start")
            << words << 2 << 0 << int(Qt::Key_Backspace) << "" << 1;
        QTest::newRow("Delete at a paragraph's end") << words << 2 << -1 << int(Qt::Key_Delete) << "" << 1;
        QTest::newRow("Backspace joining two paragraphs after soft blanks")
            << words << 3 << 0 << int(Qt::Key_Backspace) << "" << 1;
        QTest::newRow("Backspace after a break for nothing")
            << run << 2 << 0 << int(Qt::Key_Backspace) << "" << 1;
        QTest::newRow("Delete before a break for nothing")
            << run << 2 << -1 << int(Qt::Key_Delete) << "" << 1;
        QTest::newRow("Backspace after an emoji") << emoji << 2 << 2 << int(Qt::Key_Backspace) << "" << 2;
        QTest::newRow("Backspace after a break for nothing, an emoji before it")
            << emoji << 2 << 0 << int(Qt::Key_Backspace) << "" << 2;
        QTest::newRow("Delete before an emoji") << emoji << 2 << 0 << int(Qt::Key_Delete) << "" << 2;
        QTest::newRow("Delete before a break for nothing, an emoji after it")
            << emoji << 2 << -1 << int(Qt::Key_Delete) << "" << 2;
        QTest::newRow("Backspace after a letter with its mark")
            << accents << 2 << 2 << int(Qt::Key_Backspace) << "" << 2;
        QTest::newRow("Delete before a letter with its mark")
            << accents << 2 << 0 << int(Qt::Key_Delete) << "" << 2;
    }
    void editsAtABreak() {
        QFETCH(QString, memory);
        QFETCH(int, paragraph);
        QFETCH(int, offset);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(int, gone);
        TerminalPane t;
        QString text = memory;
        t.w->mRTTYmemoriesCommandText[0] = text;
        t.w->MemButton_Action(0);
        QVERIFY(
            breaks(t.doc()).startsWith(memory.contains(' ') ? QStringLiteral("LBB") : QStringLiteral("LNN")));
        const int at = t.doc()->findBlockByNumber(paragraph).position() + offset;
        // Where that is in the text: a soft blank takes the place of its blank, a break for
        // nothing is no character of it.
        const int index = int(BoundedBlocks::Text(t.doc(), 0, at).size());
        caretAt(t.pane, at);
        if (key == Qt::Key_Backspace) {
            text.remove(index - gone, gone);
            QTest::keyClick(t.pane, Qt::Key_Backspace);
        } else if (key == Qt::Key_Delete) {
            text.remove(index, gone);
            QTest::keyClick(t.pane, Qt::Key_Delete);
        } else {
            text.insert(index, typed);
            QTest::sendKeyEvent(QTest::Click, t.pane, Qt::Key(key), typed == "\n" ? QString() : typed,
                                Qt::NoModifier);
        }
        QCOMPARE(readBack(t.doc()), text);
        QTRY_VERIFY2(longestBlock(t.doc()) <= Bound, qPrintable(QString::number(longestBlock(t.doc()))));
        QCOMPARE(readBack(t.doc()), text);
        QCOMPARE(cutCharacters(t.doc()), 0);
        QCOMPARE(t.taken(), withLineEnds(text, QLatin1Char('\r')));
    }

    // The recalled memory in the Terminal tab: its paragraphs bounded, and the pacing,
    // taking six characters at a time as it sends, takes exactly the memory's text; the
    // pane's copy and its selection for other programs give that text too.
    void recalledMemoryIsSentAndCopiedExactly() {
        TerminalPane t;
        const QString memory = repeated(QStringLiteral("CQ CQ CQ DE Z6TEST "), 16000) + QLatin1Char('\r') +
                               QString(4010, 'Q') + QStringLiteral(" K");
        t.w->mRTTYmemoriesCommandText[0] = memory;
        t.w->MemButton_Action(0);
        QCOMPARE(paragraphs(t.doc()), (QList<int>{3998, 3999, 3998, 3999, 2, 4000, 12}));
        QCOMPARE(breaks(t.doc()), QStringLiteral("BBBBLN"));

        QCOMPARE(t.copied(), withLineEnds(memory, QLatin1Char('\n')));
        QApplication::clipboard()->clear();
        t.pane->copy(); // Qt's own copy, as for the selection other programs paste
        QCOMPARE(QApplication::clipboard()->text(), withLineEnds(memory, QLatin1Char('\n')));
        QCOMPARE(t.taken(), memory);
        QCOMPARE(Terminal::m_cpInputUnsent, t.doc()->characterCount() - 1);
    }

    // A paragraph that grows past the bound by other means (an input method's text, Qt's
    // own editing) is broken again once the event loop runs, never inside the sent prefix.
    // A mark that comes after its letter stays with it: the break goes before the letter,
    // or, where the letter was sent, after the mark, the paragraph holding it past the bound.
    void otherChangesAreBoundedOutsideTheSentPrefix_data() {
        QTest::addColumn<QString>("before"); // put in as Qt puts text in itself
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("added"); // at the end
        QTest::addColumn<bool>("typed");    // else put in as Qt puts text
        QTest::addColumn<QList<int>>("lengths");
        const QString mark = QStringLiteral("\u0301");
        QTest::newRow("a long paragraph, partly sent") << QString(4500, 'S') + QString(2500, 'U') << 4500
                                                       << QString() << false << QList<int>{4500, 2500};
        QTest::newRow("a mark after a full paragraph")
            << QString(4000, 'X') << 0 << mark << false << QList<int>{3999, 2};
        QTest::newRow("an emoji after a full paragraph")
            << QString(4000, 'X') << 0 << Emoji << false << QList<int>{4000, 2};
        QTest::newRow("a mark after a full paragraph that was sent")
            << QString(4000, 'X') << 4000 << mark << false << QList<int>{4001};
        QTest::newRow("a mark typed after a full paragraph that was sent")
            << QString(4000, 'X') << 4000 << mark << true << QList<int>{4001};
        QTest::newRow("a mark and a letter typed after a full paragraph that was sent")
            << QString(4000, 'X') << 4000 << mark + 'Y' << true << QList<int>{4001, 1};
        QTest::newRow("a mark after a paragraph sent but for its last letter")
            << QString(4000, 'X') << 3999 << mark << false << QList<int>{3999, 2};
    }
    void otherChangesAreBoundedOutsideTheSentPrefix() {
        QFETCH(QString, before);
        QFETCH(int, sent);
        QFETCH(QString, added);
        QFETCH(bool, typed);
        TerminalPane t;
        QTextCursor c(t.doc());
        c.insertText(before);
        Terminal::m_cpInputUnsent = sent;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the guard's look
        caretAt(t.pane, t.doc()->characterCount() - 1);
        if (typed) {
            type(t.pane, added);
        } else {
            c.movePosition(QTextCursor::End);
            c.insertText(added);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QTEST(paragraphs(t.doc()), "lengths");
        QCOMPARE(cutCharacters(t.doc()), 0);
        const QString text = before + added;
        QCOMPARE(readBack(t.doc()), text);
        QCOMPARE(t.taken(), text.mid(sent));
    }

    // The paragraphs are looked at without being laid out: Qt keeps what it works out for
    // a paragraph's layout, some 35 bytes a character, so a walk that laid out each one
    // held hundreds of megabytes for a text of ten. A document whose layout lays nothing
    // out counts what is asked of it.
    void paragraphsAreCheckedWithoutLayingThemOut() {
        QTextDocument doc;
        auto* layout = new CountingLayout(&doc);
        doc.setDocumentLayout(layout);
        BoundedBlocks::Guard(&doc, [] { return 0; });
        QTextCursor c(&doc);
        c.insertText(repeated(Words, 200 * Bound)); // as Qt puts text in itself: one paragraph
        layout->laidOut = 0; // Qt's own insert asks for the paragraph its cursor ends in
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCOMPARE(doc.blockCount(), 200);
        QVERIFY(longestBlock(&doc) <= Bound);
        // The cursor is still at the end: the breaks went in before it.
        BoundedBlocks::InsertText(c, repeated(Words, 200 * Bound) + Emoji + QStringLiteral("\u0301"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QVERIFY(doc.blockCount() >= 400);
        QVERIFY(longestBlock(&doc) <= Bound);
        // An emoji with a mark after it is one character.
        const Removal before = BoundedBlocks::CharacterBefore(&doc, doc.characterCount() - 1);
        QCOMPARE(before.start, doc.characterCount() - 1 - 3);
        QCOMPARE(before.length, 3);
        const int end = doc.findBlockByNumber(300).position() - 1; // before a soft blank
        QCOMPARE(BoundedBlocks::CharacterAfter(&doc, end).length, 1);
        QCOMPARE(layout->laidOut, 0);
    }
};

QTEST_MAIN(TestBoundedBlocks)
#include "tst_boundedblocks.moc"
