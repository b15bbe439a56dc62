// The clipboard chords and the context menu of the text controls. One small event
// filter per control carries its options; the commands work on line edits and text
// edits alike through a thin view of their selection.

#include "terminal/TextEditAids.h"

#include "terminal/BoundedBlocks.h"
#include "terminal/TerminalKeys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextEdit>

namespace TextEditAids {
namespace {

// Gives a text control its clipboard chords, typing limit and context menu. Attach hangs one
// filter object on the control as a named child, and that child is where the options are kept.
// Chords and menu choices both end in Apply, which hands a paste on to Insert. These functions
// find the options again through the child's name, so they also work, with defaults, on a control
// that was never attached. Edits follow one order: compute the editable range, select it, then
// replace the selection through the view.
class Aid : public QObject {
public:
    Aid(QWidget* control, const Options& o) : QObject(control), options(o), m_control(control) {
        setObjectName(QStringLiteral("TextEditAids"));
    }
    Options options;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_control;
};

const Options& optionsOf(const QWidget* control) {
    static const Options none;
    // The class has no meta-object of its own, so the type alone would match any QObject child;
    // the object name picks out the right one. Only direct children count, so an aid attached to a
    // nested control is not mistaken for this one's.
    const Aid* aid =
        control ? control->findChild<Aid*>(QStringLiteral("TextEditAids"), Qt::FindDirectChildrenOnly)
                : nullptr;
    return aid ? aid->options : none;
}

// The selection and text of either kind of control.
struct View {
    QLineEdit* line = nullptr;
    QTextEdit* area = nullptr;

    explicit View(QWidget* w) : line(qobject_cast<QLineEdit*>(w)), area(qobject_cast<QTextEdit*>(w)) {}
    bool valid() const { return line || area; }

    // A text document counts its closing paragraph separator too: "abc" counts 4 and an empty
    // document 1, hence the minus one.
    int length() const {
        return line ? static_cast<int>(line->text().size()) : area->document()->characterCount() - 1;
    }
    int selectionStart() const {
        // QLineEdit reports -1 as the start when nothing is selected, so the caret stands in as an
        // empty selection.
        if (line)
            return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        return area->textCursor().selectionStart();
    }
    int selectionLength() const {
        if (line)
            return line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
        const QTextCursor c = area->textCursor();
        return c.selectionEnd() - c.selectionStart();
    }
    QString selectedText() const {
        if (line)
            return line->selectedText();
        return BoundedBlocks::Text(area->document(), selectionStart(), selectionLength())
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    bool readOnly(const Options& o) const {
        return o.readOnly || (line ? line->isReadOnly() : area->isReadOnly());
    }

    // The text area's anchor goes to the start and its caret to the end of the range. The cursor
    // is a copy, so nothing shows until it is set back.
    void select(int start, int count) {
        if (line) {
            line->setSelection(start, count);
            // An empty range leaves nothing selected, and the insertion that follows goes in at
            // the caret, so the caret must be moved there.
            if (count == 0)
                line->setCursorPosition(start);
            return;
        }
        QTextCursor c = area->textCursor();
        c.setPosition(start);
        c.setPosition(start + count, QTextCursor::KeepAnchor);
        area->setTextCursor(c);
    }
    // Replaces the selection by text (inserts at the caret when nothing is selected). A
    // text area's paragraphs stay bounded, whatever the length of the text.
    void replaceSelection(const QString& text) {
        if (line) {
            // QLineEdit deletes the selected text before inserting, so an empty text is a plain
            // deletion.
            line->insert(text);
            return;
        }
        QTextCursor c = area->textCursor();
        BoundedBlocks::InsertText(c, text);
        area->setTextCursor(c);
    }
    void selectAll() {
        if (line)
            line->selectAll();
        else
            area->selectAll();
    }
};

QString clipboardText() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText() ? m->text() : QString();
}

// The longest start of text of at most `room` code units that ends where a character does
// (never inside a surrogate pair, never between a letter and its marks).
QString wholeCharacters(const QString& text, int room) {
    if (text.size() <= room)
        return text;
    // Where characters end near the cut needs only the few code units before it and one after.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, QStringView(text).left(room + 1));
    finder.setPosition(room);
    // With "ab" followed by a surrogate pair and room 3, position 3 falls inside the pair; the
    // boundary before it is 2, so "ab" is kept. A first character that does not fit leaves an
    // empty text.
    const qsizetype at = finder.isAtBoundary() ? room : finder.toPreviousBoundary();
    return text.left(qMax<qsizetype>(0, at));
}

bool clipboardHasText() {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText();
}

bool Aid::eventFilter(QObject* watched, QEvent* event) {
    // Tested before the watched object is compared, because a text area's menu event comes from
    // its viewport. Returning true keeps Qt's own menu from opening.
    if (event->type() == QEvent::ContextMenu) {
        auto* e = static_cast<QContextMenuEvent*>(event);
        ShowMenu(m_control, e->globalPos());
        return true;
    }
    if (watched != m_control || event->type() != QEvent::KeyPress)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (options.chords && (e->modifiers() & Qt::ControlModifier)) {
        Command c;
        // A letter key's name is one character long; names such as "F1" are longer and cannot be a
        // chord.
        const QString key = QKeySequence(e->key()).toString();
        if (key.size() == 1 && ChordCommand(key.at(0), c))
            Apply(m_control, c);
        return true; // every other key typed with Control is swallowed
    }
    // A typed character that would take a field beyond its limit is refused.
    if (options.maxLength > 0 && !e->text().isEmpty() && e->text().at(0).isPrint()) {
        View v(m_control);
        // Typing replaces the selection, so that part does not count. With limit 10 and 10
        // characters held, one more is refused, but with 3 of them selected the result is 8 and it
        // passes.
        if (v.length() - v.selectionLength() + e->text().size() > options.maxLength) {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

} // namespace

void Attach(QLineEdit* field, const Options& options) {
    // The control is the parent and so deletes the aid with itself; nobody else has to keep the
    // pointer.
    auto* aid = new Aid(field, options);
    field->setContextMenuPolicy(Qt::DefaultContextMenu);
    field->installEventFilter(aid);
}

void Attach(QTextEdit* pane, const Options& options) {
    auto* aid = new Aid(pane, options);
    pane->installEventFilter(aid);
    // The context menu event reaches a scroll area through its viewport.
    pane->viewport()->installEventFilter(aid);
}

// When it returns false the command is left unset, so callers may read it only after true.
bool ChordCommand(QChar letter, Command& command) {
    switch (letter.toUpper().unicode()) {
    case 'A':
        command = Command::SelectAll;
        return true;
    case 'C':
        command = Command::Copy;
        return true;
    case 'X':
        command = Command::Cut;
        return true;
    case 'V':
        command = Command::Paste;
        return true;
    default:
        return false;
    }
}

void Apply(QWidget* control, Command command) {
    View v(control);
    if (!v.valid())
        return;
    const Options& o = optionsOf(control);
    const bool readOnly = v.readOnly(o);
    // Asked anew for every command, since the prefix may have moved since the control was
    // attached.
    const int prefix = o.protectedPrefix ? o.protectedPrefix() : 0;
    // The part of the selection an edit may change.
    auto editable = [&] {
        return TerminalKeys::KeepOutOfPrefix(v.selectionStart(), v.selectionLength(), v.length(), prefix);
    };
    switch (command) {
    case Command::SelectAll:
        v.selectAll();
        return;
    case Command::Copy:
        if (v.selectionLength() > 0)
            QApplication::clipboard()->setText(v.selectedText());
        return;
    case Command::Cut: {
        if (v.selectionLength() <= 0)
            return;
        // Copying comes before the read-only test, so Cut on a read-only control still fills the
        // clipboard. The whole selection is copied, even where only a part of it may then be
        // removed.
        QApplication::clipboard()->setText(v.selectedText());
        if (readOnly)
            return;
        const TerminalKeys::Range r = editable();
        if (r.length > 0) {
            v.select(r.start, r.length);
            v.replaceSelection(QString());
        }
        return;
    }
    case Command::Delete: {
        if (readOnly || v.selectionLength() <= 0)
            return;
        const TerminalKeys::Range r = editable();
        if (r.length > 0) {
            v.select(r.start, r.length);
            v.replaceSelection(QString());
        }
        return;
    }
    case Command::Paste:
        // Insert makes the read-only, prefix and length checks itself.
        Insert(control, clipboardText());
        return;
    }
}

void Insert(QWidget* control, QString text) {
    View v(control);
    if (!v.valid())
        return;
    const Options& o = optionsOf(control);
    if (v.readOnly(o))
        return;
    const int prefix = o.protectedPrefix ? o.protectedPrefix() : 0;
    const TerminalKeys::Range r =
        TerminalKeys::KeepOutOfPrefix(v.selectionStart(), v.selectionLength(), v.length(), prefix);
    if (o.maxLength > 0) {
        // What the range gives up is room again: limit 10, 8 characters held and 3 replaced leave
        // 10 - (8 - 3) = 5. A text already over the limit gives 0, not a negative count.
        const int room = qMax(0, o.maxLength - (v.length() - r.length));
        text = wholeCharacters(text, room);
    }
    // Done after the cut to length, which stays valid because this never lengthens the text.
    // "a\r\nb" becomes "a b".
    if (v.line) // a single-line field takes one line
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    v.select(r.start, r.length);
    v.replaceSelection(text);
}

Enables MenuEnables(const QWidget* control, bool hasText) {
    // The view takes a non-const widget; only its reading methods are used here.
    View v(const_cast<QWidget*>(control));
    Enables e;
    if (!v.valid())
        return e;
    const Options& o = optionsOf(control);
    const bool readOnly = v.readOnly(o);
    const bool selection = v.selectionLength() > 0;
    // Cut stays enabled on a read-only control because it still copies there.
    e.cut = e.copy = selection;
    e.del = selection && !readOnly;
    e.paste = hasText && !readOnly;
    e.selectAll = !o.selectAllNeedsText || v.length() > 0;
    return e;
}

void ShowMenu(QWidget* control, const QPoint& globalPos) {
    control->setFocus(Qt::MouseFocusReason);
    const Enables en = MenuEnables(control, clipboardHasText());
    QMenu menu(control);
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    menu.addSeparator();
    QAction* all = menu.addAction(QStringLiteral("Select All"));
    cut->setEnabled(en.cut);
    copy->setEnabled(en.copy);
    paste->setEnabled(en.paste);
    del->setEnabled(en.del);
    all->setEnabled(en.selectAll);
    // exec() runs its own event loop until the menu closes, so the control may have changed by
    // then; Apply reads selection and options afresh.
    QAction* chosen = ChooseHook ? ChooseHook(menu) : menu.exec(globalPos);
    // Null means the menu was dismissed. The hook could also return a disabled entry, which must
    // do nothing.
    if (!chosen || !chosen->isEnabled())
        return;
    if (chosen == cut)
        Apply(control, Command::Cut);
    else if (chosen == copy)
        Apply(control, Command::Copy);
    else if (chosen == paste)
        Apply(control, Command::Paste);
    else if (chosen == del)
        Apply(control, Command::Delete);
    else if (chosen == all)
        Apply(control, Command::SelectAll);
}

} // namespace TextEditAids
