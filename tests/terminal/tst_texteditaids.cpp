// The clipboard chords and the context menu of the text controls: which entries are
// enabled, what each chord and entry does in a field, an editable pane and the read-only
// receive pane, the typed length limit, and keys that pass or are swallowed.

#include "terminal/TextEditAids.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

namespace {
// Each test builds a real QLineEdit or QTextEdit, attaches the editing aids to it, drives it by
// key events, by a command or through the menu, and then compares the text, the selection or the
// clipboard. Table-driven tests store the kind of control as an int in their rows and cast it back
// when they build the widget. The clipboard is shared by the whole process, so a test that relies
// on its contents sets it first. The hook that answers the menu is shared too and is reset after
// every test function.
enum Kind { Field, FieldNeedsText, Pane, ReadOnlyPane };

// The widget has no parent and belongs to the caller; the tests hold it in a unique_ptr. The
// selection runs from start to start + length, with the caret at its end.
QWidget* make(Kind kind, const QString& text, int start, int length) {
    if (kind == Field || kind == FieldNeedsText) {
        auto* f = new QLineEdit;
        f->setText(text);
        TextEditAids::Options o;
        o.selectAllNeedsText = kind == FieldNeedsText;
        TextEditAids::Attach(f, o);
        f->setSelection(start, length);
        // A zero length selects nothing, so the caret is placed explicitly. Pasting at position 5
        // of "hello world" depends on this.
        if (length == 0)
            f->setCursorPosition(start);
        return f;
    }
    auto* p = new QTextEdit;
    p->setPlainText(text);
    TextEditAids::Options o;
    o.readOnly = kind == ReadOnlyPane;
    // The widget's own read-only flag and the option given to Attach are kept equal.
    p->setReadOnly(o.readOnly);
    TextEditAids::Attach(p, o);
    QTextCursor c = p->textCursor();
    c.setPosition(start);
    // KeepAnchor leaves the anchor at start while the caret moves, so 5 and 6 select " world" in
    // "hello world"; a length of 0 leaves a bare caret.
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection takes effect only once it is set back.
    p->setTextCursor(c);
    return p;
}

QString textOf(QWidget* w) {
    if (auto* f = qobject_cast<QLineEdit*>(w))
        return f->text();
    // The unchecked cast relies on make() building only these two widget types.
    return static_cast<QTextEdit*>(w)->toPlainText();
}

void setClipboard(const QString& text) {
    // A null string gives a clipboard with no formats at all, while an empty one that is not null
    // still goes through setText. The clipboard takes ownership of the mime data.
    if (text.isNull())
        QApplication::clipboard()->setMimeData(new QMimeData);
    else
        QApplication::clipboard()->setText(text);
}
} // namespace

class TestTextEditAids : public QObject {
    Q_OBJECT
private slots:
    // Runs even when a comparison fails and leaves the test early. The hook in menuEntries()
    // captures locals by reference and must not outlive them.
    void cleanup() { TextEditAids::ChooseHook = nullptr; }

    void menuEnables_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("clipboard");
        // Order does not matter and a missing letter means the entry must be disabled. The dash in
        // "P-A" matches no letter.
        QTest::addColumn<QString>("enabled"); // letters of cut, copy, paste, delete, select all
        QTest::newRow("field, nothing selected, clipboard") << int(Field) << "abc" << 0 << true << "P-A";
        QTest::newRow("field, selection, no clipboard") << int(Field) << "abc" << 2 << false << "CXDA";
        // Select All is off here because the field is empty and asks for text; the next row has
        // the same empty text without that option and keeps it on.
        QTest::newRow("empty label field") << int(FieldNeedsText) << "" << 0 << true << "P";
        QTest::newRow("empty text field") << int(Field) << "" << 0 << false << "A";
        QTest::newRow("empty pane") << int(Pane) << "" << 0 << false << "A";
        QTest::newRow("pane, selection") << int(Pane) << "abc" << 1 << true << "CXPDA";
        // The receive pane: Cut copies; Paste and Delete would change it and are off.
        QTest::newRow("read-only pane, selection") << int(ReadOnlyPane) << "abc" << 1 << true << "CXA";
    }
    void menuEnables() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, selected);
        QFETCH(bool, clipboard);
        QFETCH(QString, enabled);
        std::unique_ptr<QWidget> w(make(Kind(kind), text, 0, selected));
        // The clipboard state is passed in as a flag, so these rows do not depend on the real
        // clipboard.
        const TextEditAids::Enables e = TextEditAids::MenuEnables(w.get(), clipboard);
        QCOMPARE(e.cut, enabled.contains(QLatin1Char('X')));
        QCOMPARE(e.copy, enabled.contains(QLatin1Char('C')));
        QCOMPARE(e.paste, enabled.contains(QLatin1Char('P')));
        QCOMPARE(e.del, enabled.contains(QLatin1Char('D')));
        QCOMPARE(e.selectAll, enabled.contains(QLatin1Char('A')));
    }

    void chords_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");      // afterwards; before: "hello world"
        QTest::addColumn<QString>("clipboard"); // afterwards; before: "XY"
        for (Kind k : {Field, Pane}) {
            const QByteArray n = k == Field ? "field: " : "pane: ";
            QTest::newRow(n + "copy") << int(k) << int(Qt::Key_C) << 0 << 5 << "hello world"
                                      << "hello";
            QTest::newRow(n + "copy nothing selected") << int(k) << int(Qt::Key_C) << 3 << 0 << "hello world"
                                                       << "XY";
            // Six characters from position 5 are " world": they move to the clipboard and "hello"
            // stays.
            QTest::newRow(n + "cut") << int(k) << int(Qt::Key_X) << 5 << 6 << "hello"
                                     << " world";
            QTest::newRow(n + "paste at the caret") << int(k) << int(Qt::Key_V) << 5 << 0 << "helloXY world"
                                                    << "XY";
            QTest::newRow(n + "paste over a selection") << int(k) << int(Qt::Key_V) << 0 << 5 << "XY world"
                                                        << "XY";
            QTest::newRow(n + "other key swallowed") << int(k) << int(Qt::Key_Z) << 0 << 5 << "hello world"
                                                     << "XY";
        }
        QTest::newRow("receive pane: cut only copies")
            << int(ReadOnlyPane) << int(Qt::Key_X) << 0 << 5 << "hello world"
            << "hello";
        QTest::newRow("receive pane: paste changes nothing")
            << int(ReadOnlyPane) << int(Qt::Key_V) << 0 << 5 << "hello world"
            << "XY";
    }
    void chords() {
        QFETCH(int, kind);
        QFETCH(int, key);
        QFETCH(int, start);
        QFETCH(int, length);
        // Set anew for every row, since the copy and cut rows replace it.
        setClipboard(QStringLiteral("XY"));
        std::unique_ptr<QWidget> w(make(Kind(kind), QStringLiteral("hello world"), start, length));
        w->show();
        // Paste is sent with Ctrl+Shift, the other keys with Ctrl alone.
        QTest::keyClick(w.get(), Qt::Key(key),
                        Qt::ControlModifier | (key == Qt::Key_V ? Qt::ShiftModifier : Qt::NoModifier));
        // QTEST reads the expected value from the named column of the current row, so text and
        // clipboard need no QFETCH.
        QTEST(textOf(w.get()), "text");
        QTEST(QApplication::clipboard()->text(), "clipboard");
    }

    void selectAllAndPlainKeys() {
        // Nothing is selected at first, so the selection checked below can only come from the
        // chord. The typed "z" then replaces all of it.
        std::unique_ptr<QWidget> f(make(Field, QStringLiteral("abc"), 1, 0));
        f->show();
        QTest::keyClick(f.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(static_cast<QLineEdit*>(f.get())->selectedText(), QStringLiteral("abc"));
        QTest::keyClicks(f.get(), QStringLiteral("z")); // without the modifier the field types
        QCOMPARE(textOf(f.get()), QStringLiteral("z"));
    }

    // The limit bounds what is typed and pasted, never what the program sets.
    void lengthLimit() {
        QLineEdit f;
        TextEditAids::Options o;
        o.maxLength = 5;
        TextEditAids::Attach(&f, o);
        // QLineEdit's own maxLength would cut this to five characters, so the limit has to act on
        // input instead.
        f.setText(QStringLiteral("1234567"));
        QCOMPARE(f.text(), QStringLiteral("1234567"));
        f.setText(QStringLiteral("123"));
        f.show();
        f.setCursorPosition(3);
        // Three characters leave room for two: "4" and "5" go in, the rest are dropped.
        QTest::keyClicks(&f, QStringLiteral("45678"));
        QCOMPARE(f.text(), QStringLiteral("12345"));
        // What the field holds after `clip` is pasted at the end of `start`.
        const auto pastedAfter = [&f](const QString& start, const QString& clip) {
            f.setText(start);
            f.setCursorPosition(int(start.size()));
            setClipboard(clip);
            TextEditAids::Apply(&f, TextEditAids::Command::Paste);
            return f.text();
        };
        QCOMPARE(pastedAfter(QStringLiteral("12"), QStringLiteral("abcdef")), QStringLiteral("12abc"));
        // A paste cut at the limit keeps its characters whole: no half of a surrogate pair,
        // no letter without its mark.
        QCOMPARE(pastedAfter(QStringLiteral("12"), QStringLiteral("ab\U0001F4E1c")), QStringLiteral("12ab"));
        // Lengths count UTF-16 units. Four are free, enough for "abce", but the accent would be a
        // fifth, so the "e" goes with it. In the paste before, three are free and the third would
        // be half of a pair, so only "ab" fits.
        QCOMPARE(pastedAfter(QStringLiteral("1"), QStringLiteral("abce\u0301")), QStringLiteral("1abc"));
    }

    // The memory editors' fields take a long pasted text whole, in one line: the text
    // areas' bounded paragraphs are no business of theirs.
    void longPasteIntoAField() {
        QLineEdit f;
        TextEditAids::Attach(&f);
        f.setText(QStringLiteral("<>"));
        // The caret sits between the brackets, so losing either end of the paste or the text
        // around it shows.
        f.setCursorPosition(1);
        // Many short lines, one line of 9000 characters and 6000 units of surrogate pairs. With
        // each line break as one space the field holds 24603 units, below QLineEdit's default
        // maximum of 32767.
        const QString lines = QStringLiteral("CQ CQ DE Z6TEST\r\n").repeated(600) + QString(9000, 'X') +
                              "\n" + QStringLiteral("\U0001F4E1").repeated(3000);
        setClipboard(lines);
        TextEditAids::Apply(&f, TextEditAids::Command::Paste);
        QString oneLine = lines;
        // "\r\n" is replaced before "\n", so that a pair becomes one space and leaves no stray
        // "\r".
        QCOMPARE(f.text(),
                 "<" + oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\n', ' ') + ">");
    }

    void menuEntries() {
        setClipboard(QStringLiteral("XY"));
        std::unique_ptr<QWidget> p(make(Pane, QStringLiteral("hello world"), 0, 5));
        p->show();
        QStringList captions;
        // The hook receives the built menu and the action it returns is carried out as the user's
        // choice. The separator counts as an action, so Select All has index 5.
        TextEditAids::ChooseHook = [&](QMenu& m) {
            for (QAction* a : m.actions())
                captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return m.actions().at(3); // "Delete"
        };
        TextEditAids::ShowMenu(p.get(), QPoint());
        QCOMPARE(captions, (QStringList{"Cut", "Copy", "Paste", "Delete", "-", "Select All"}));
        QCOMPARE(textOf(p.get()), QStringLiteral(" world"));
        // Dismissed: nothing changes but the focus.
        TextEditAids::ChooseHook = [](QMenu&) { return static_cast<QAction*>(nullptr); };
        TextEditAids::ShowMenu(p.get(), QPoint());
        QCOMPARE(textOf(p.get()), QStringLiteral(" world"));
        // Also shows that the earlier Delete removed "hello" without copying it.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("XY"));
    }
};

// The moc output is included here because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestTextEditAids)
#include "tst_texteditaids.moc"
