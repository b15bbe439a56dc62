// The transmit pane's paragraphs stay short however long the text the program puts in
// it: a recalled memory of one long paragraph kept the window busy for as long as it was
// shown (Qt works a paragraph out whole at each blink of the caret). The soft breaks that
// bound them read back as what they stand for, in what is sent and in what is copied,
// and the user's edits around them keep that.

#include "mainwindow/Window1Fixture.h"
#include "terminal/BoundedBlocks.h"
#include "terminal/TextEditAids.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using BoundedBlocks::Break;
using BoundedBlocks::MaxBlock;

namespace {

QString repeated(const QString& unit, qsizetype size) {
    QString s;
    while (s.size() < size)
        s += unit;
    s.truncate(size);
    return s;
}

// The pane's whole text as sent and copied, line ends as "\n".
QString readBack(const QTextDocument* doc) {
    return BoundedBlocks::Text(doc, 0, doc->characterCount() - 1)
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

int longestBlock(const QTextDocument* doc) {
    int longest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        longest = qMax(longest, b.length() - 1);
    return longest;
}

int breaksOf(const QTextDocument* doc, Break kind) {
    int n = 0;
    for (int i = 1; i < doc->blockCount(); ++i)
        n += BoundedBlocks::BreakBefore(doc, i) == kind;
    return n;
}

void insertAtEnd(QTextEdit& pane, const QString& text) {
    QTextCursor c(pane.document());
    c.movePosition(QTextCursor::End);
    BoundedBlocks::InsertText(c, text, QTextCharFormat());
    pane.setTextCursor(c);
}

} // namespace

class TestBoundedBlocks : public QObject {
    Q_OBJECT

private slots:
    // What was inserted reads back whole and paragraphs stay within the bound; a run
    // without blanks is broken inside only where no blank is near.
    void insertedTextReadsBackWhole_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("softNothing");
        const QString words = repeated(QStringLiteral("CQ CQ DE Z6TEST "), 50 * MaxBlock);
        QTest::newRow("words") << QString() << words << 0;
        QTest::newRow("one run without blanks")
            << QString() << QString(3 * MaxBlock + 7, QLatin1Char('X')) << 3;
        QTest::newRow("blanks only") << QString() << QString(3 * MaxBlock, QLatin1Char(' ')) << 0;
        QTest::newRow("exactly the bound") << QString() << QString(MaxBlock, QLatin1Char('X')) << 0;
        QTest::newRow("one over the bound, blank first")
            << QString() << QLatin1Char(' ') + QString(MaxBlock, QLatin1Char('X')) << 1;
        QTest::newRow("blank just past the bound")
            << QString() << QString(MaxBlock, QLatin1Char('X')) + QStringLiteral(" Y") << 0;
        QTest::newRow("lines of words and runs")
            << QString()
            << (words.left(2 * MaxBlock + 3) + QLatin1Char('\n') + QString(MaxBlock + 1, QLatin1Char('R')) +
                QStringLiteral("\n\n") + words.left(MaxBlock + 9))
            << 1;
        QTest::newRow("appended to a paragraph near the bound, a blank in reach")
            << QString(MaxBlock - 5, QLatin1Char('A')) << QStringLiteral("BC DEFGH") << 0;
        QTest::newRow("appended to a paragraph near the bound, no blank in reach")
            << QString(MaxBlock - 2, QLatin1Char('A')) << QStringLiteral("BCD EFG") << 1;
        QTest::newRow("appended to a paragraph over the bound")
            << QString(MaxBlock + 5, QLatin1Char('A')) << QStringLiteral("BCD") << 1;
        QTest::newRow("line ends at both ends")
            << QStringLiteral("x\n") << QStringLiteral("\n") + words + "\n"
            << 0;
    }
    void insertedTextReadsBackWhole() {
        QFETCH(QString, before);
        QFETCH(QString, text);
        QTextEdit pane;
        pane.setPlainText(before);
        const int longestBefore = longestBlock(pane.document());
        insertAtEnd(pane, text);
        QTextDocument* doc = pane.document();
        QCOMPARE(readBack(doc), before + text);
        QVERIFY2(longestBlock(doc) <= qMax(MaxBlock, longestBefore),
                 qPrintable(QString::number(longestBlock(doc))));
        QTEST(breaksOf(doc, Break::SoftNothing), "softNothing");
        // The line ends the text brought stay line ends.
        QCOMPARE(breaksOf(doc, Break::Hard), int((before + text).count(QLatin1Char('\n'))));
        QCOMPARE(pane.textCursor().position(), doc->characterCount() - 1);
    }

    // A range that starts or ends at a break, as the pacing takes six characters at a time.
    void rangesAcrossBreaksReadBackExactly() {
        QTextEdit pane;
        const QString text = repeated(QStringLiteral("RY RY 73 "), 3 * MaxBlock) + QLatin1Char('\n') +
                             QString(2 * MaxBlock + 1, QLatin1Char('N'));
        insertAtEnd(pane, text);
        QString joined;
        const int length = pane.document()->characterCount() - 1;
        for (int at = 0; at < length; at += 6)
            joined += BoundedBlocks::Text(pane.document(), at, qMin(6, length - at));
        QCOMPARE(joined.replace(QChar::ParagraphSeparator, QLatin1Char('\n')), text);
    }

    // Edits next to a soft blank change what is read as they change what is shown: Return
    // is a line end, a character typed at a paragraph's start follows the blank, and
    // Backspace there deletes the blank and joins the paragraphs.
    void editsAtABreak_data() {
        QTest::addColumn<int>("offset"); // from the start of the second paragraph
        QTest::addColumn<QString>("typed");
        QTest::newRow("Return inside a paragraph") << 2 << "\n";
        QTest::newRow("Return at a paragraph's start") << 0 << "\n";
        QTest::newRow("Return at a paragraph's end") << -1 << "\n";
        QTest::newRow("typed at a paragraph's start") << 0 << "Z";
        QTest::newRow("typed at a paragraph's end") << -1 << "Z";
        QTest::newRow("Backspace at a paragraph's start") << 0 << "\b";
        QTest::newRow("Backspace after a paragraph's first character") << 1 << "\b";
    }
    void editsAtABreak() {
        QFETCH(int, offset);
        QFETCH(QString, typed);
        QTextEdit pane;
        QString text = repeated(QStringLiteral("CQ DE Z6TEST "), 3 * MaxBlock);
        insertAtEnd(pane, text);
        QTextDocument* doc = pane.document();
        QCOMPARE(BoundedBlocks::BreakBefore(doc, 1), Break::SoftBlank);
        // A soft blank takes the place of its blank: positions are the text's.
        const int at = doc->findBlockByNumber(1).position() + offset;
        QTextCursor c(doc);
        c.setPosition(at);
        pane.setTextCursor(c);
        if (typed == "\n") {
            QTest::keyClick(&pane, Qt::Key_Return);
            text.insert(at, QLatin1Char('\n'));
        } else if (typed == "\b") {
            QTest::keyClick(&pane, Qt::Key_Backspace);
            text.remove(at - 1, 1);
        } else {
            QTest::keyClicks(&pane, typed);
            text.insert(at, typed);
        }
        QCOMPARE(readBack(doc), text);
    }

    // The recalled memory in the Terminal tab: its paragraphs bounded, and the pacing,
    // taking six characters at a time as it sends, takes exactly the memory's text; the
    // pane's copy and its selection for other programs give that text too.
    void recalledMemoryIsSentAndCopiedExactly() {
        Window1Fixture fx;
        Window1* w = fx.w;
        w->LoadTerminalMemories();
        w->m_DataMode = Terminal::RTTY;
        const QString memory = repeated(QStringLiteral("CQ CQ CQ DE Z6TEST "), 4 * MaxBlock) +
                               QLatin1Char('\r') + QString(MaxBlock + 10, QLatin1Char('Q')) +
                               QStringLiteral(" K");
        w->mRTTYmemoriesCommandText[0] = memory;
        w->MemButton_Action(0);
        QTextDocument* doc = w->InputText->document();
        QVERIFY2(longestBlock(doc) <= MaxBlock, qPrintable(QString::number(longestBlock(doc))));
        QVERIFY(doc->blockCount() > 4);

        w->InputText->selectAll();
        TextEditAids::Apply(w->InputText, TextEditAids::Command::Copy);
        QString expectedCopy = memory;
        QCOMPARE(QApplication::clipboard()->text(),
                 expectedCopy.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        QApplication::clipboard()->clear();
        w->InputText->copy(); // Qt's own copy, as for the selection other programs paste
        QCOMPARE(QApplication::clipboard()->text(), expectedCopy);

        QTextCursor end = w->InputText->textCursor();
        end.movePosition(QTextCursor::End);
        w->InputText->setTextCursor(end);
        QString taken;
        for (QString chunk; !(chunk = Terminal::ConsumeChars(Terminal::ChunkLimit)).isEmpty();)
            taken += chunk;
        QCOMPARE(taken, memory);
        QCOMPARE(Terminal::m_cpInputUnsent, doc->characterCount() - 1);
    }
};

QTEST_MAIN(TestBoundedBlocks)
#include "tst_boundedblocks.moc"
