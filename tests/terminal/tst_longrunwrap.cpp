// The panes' wrapping: a run of characters without a blank longer than 1000,
// however it was put together, makes the pane wrap anywhere (laying such a run out at
// word boundaries takes time growing with the square of its length); words keep wrapping
// at their blanks, and an emptied pane wraps at words again.

#include "terminal/LongRunWrap.h"

#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

class TestLongRunWrap : public QObject {
    Q_OBJECT

private slots:
    void mode_data() {
        QTest::addColumn<QStringList>("inserts"); // each appended at the end
        QTest::addColumn<bool>("anywhere");
        // The longest run that still wraps at words, written out rather than taken from
        // LongRunWrap::LongRun, so that a wrong limit fails these rows.
        const int n = 1000;
        QTest::newRow("words") << QStringList{QStringLiteral("CQ DE Z6TEST ").repeated(2000)} << false;
        QTest::newRow("run at the limit") << QStringList{QString(n, QLatin1Char('X'))} << false;
        QTest::newRow("run one longer") << QStringList{QString(n + 1, QLatin1Char('X'))} << true;
        QTest::newRow("run after words")
            << QStringList{QStringLiteral("CQ ") + QString(n + 1, QLatin1Char('X'))} << true;
        QTest::newRow("run joined from two inserts")
            << QStringList{QString(n / 2 + 1, QLatin1Char('X')), QString(n / 2 + 1, QLatin1Char('Y'))}
            << true;
        QTest::newRow("run typed a character at a time") << QStringList(n + 1, QStringLiteral("X")) << true;
        QTest::newRow("runs broken by line ends")
            << QStringList{(QString(n, QLatin1Char('X')) + QLatin1Char('\n')).repeated(5)} << false;
    }
    void mode() {
        QFETCH(QStringList, inserts);
        QTextEdit pane;
        LongRunWrap::Attach(&pane);
        for (const QString& text : inserts) {
            QTextCursor c(pane.document());
            c.movePosition(QTextCursor::End);
            c.insertText(text);
        }
        QTEST(pane.wordWrapMode() == QTextOption::WrapAnywhere, "anywhere");
        pane.clear();
        QCOMPARE(pane.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
};

QTEST_MAIN(TestLongRunWrap)
#include "tst_longrunwrap.moc"
