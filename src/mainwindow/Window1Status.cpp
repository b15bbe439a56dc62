/*
 * Builds and runs the activity log on tab page 1, a read-only text field that the program appends
 * to and the user can copy from or cut. SetStatus stamps the message held in Globals::m_StatusMsg,
 * appends it and scrolls, and a change of the text also brings the end into view.
 * CreateFirmwareStatusLog has to come first, since the other log methods use StatusField
 * unchecked. The event filter it installs feeds mouse presses and keys to the field's handlers,
 * and also lets a postponed window close go ahead when the tab panel's enabled state changes.
 */
#include "mainwindow/Window1.h"

#include "app/RepaintThrottle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>

namespace {
// Scrolls so that the log's line `line` (a message; a long one wraps) is the top one.
void scrollToLine(QTextEdit* field, int line) {
    // The line is clamped to the blocks that exist: with 3 blocks, SetStatus asks for 2 - 6 = -4
    // and gets block 0. The scroll bar limits the value in turn, so asking for the last line shows
    // the end of the log.
    QTextDocument* doc = field->document();
    const QTextBlock block = doc->findBlockByNumber(qBound(0, line, doc->blockCount() - 1));
    field->verticalScrollBar()->setValue(int(doc->documentLayout()->blockBoundingRect(block).top()));
}

// Blocks count from 0, and text ending in a newline has an empty last block: "a\nb\n" has 3
// blocks, so this gives 2.
int lineOfEnd(QTextEdit* field) {
    return field->document()->blockCount() - 1;
}
} // namespace

void Window1::CreateFirmwareStatusLog() {
    QWidget* page = TabPage[1];
    StaticText23 = new QLabel(QStringLiteral("Activity Log"), page);
    StaticText23->setObjectName(QStringLiteral("StaticText23"));
    WindowKit::SetPointSize(StaticText23, 12);
    StaticText23->setStyleSheet(QStringLiteral("color: #0046D7;"));
    FitTextToWidth(StaticText23, 82);
    Layout.place(StaticText23, 37, 351, 82, 20, "-");

    GroupBox1 = new QGroupBox(page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Layout.place(GroupBox1, 27, 366, 546, 145, "LTRB");

    StatusField = new QTextEdit(page);
    StatusField->setObjectName(QStringLiteral("StatusField"));
    // The text size of the program's other logs; a long line wraps at the field's edge.
    StatusField->setReadOnly(true);
    StatusField->setLineWrapMode(QTextEdit::WidgetWidth);
    StatusField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StatusField->setContextMenuPolicy(Qt::NoContextMenu); // ours is built on the mouse press
    StatusField->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout.place(StatusField, 35, 374, 528, 129, "LTRB");
    // Mouse presses arrive at the viewport but key presses at the field itself, so both need the
    // filter.
    StatusField->viewport()->installEventFilter(this);
    StatusField->installEventFilter(this);
    connect(StatusField, &QTextEdit::textChanged, this, &Window1::StatusField_TextChange);
}

void Window1::UpdateTimeStamp() {
    Globals::UpdateTimeStamp();
}

void Window1::SetStatus() {
    // The stamp must be renewed before the append below, which reads Globals::mTIMESTAMP.
    UpdateTimeStamp();
    // Painted through a throttle: a long radio operation can write many lines a second.
    RepaintThrottle::of(StatusField)->change([this] {
        // A separate cursor on the document appends without replacing what the user has selected,
        // and it can write although the field is read-only.
        QTextCursor c(StatusField->document());
        c.movePosition(QTextCursor::End);
        c.insertText(Globals::mTIMESTAMP + Globals::m_StatusMsg + QLatin1Char('\n'));
        // After 20 one-line messages the empty last block is number 20, so block 14 is asked for
        // as the top line, as far as the scroll bar's range allows.
        scrollToLine(StatusField, lineOfEnd(StatusField) - 6);
    });
}

void Window1::ShowLogEnd() {
    scrollToLine(StatusField, lineOfEnd(StatusField));
    update();
}

void Window1::StatusField_TextChange() {
    scrollToLine(StatusField, lineOfEnd(StatusField));
}

// Returning true for the right button keeps the press from the field, so the selection the menu
// acts on survives. Other buttons go on to normal text selection.
bool Window1::StatusField_MouseDown(const QPoint& pos, Qt::MouseButton button) {
    if (button != Qt::RightButton)
        return false;
    const bool hasSelection = StatusField->textCursor().hasSelection();
    QMenu menu(StatusField);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    for (QAction* a : {copy, cut, del})
        a->setEnabled(hasSelection);
    QAction* chosen = menu.exec(StatusField->viewport()->mapToGlobal(pos));
    // The cursor is fetched again because exec runs an event loop, during which the log can
    // change.
    QTextCursor c = StatusField->textCursor();
    if (chosen == copy) {
        // Qt separates the blocks of selectedText with U+2029, which other programs may not treat
        // as a line break.
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    } else if (chosen == cut) {
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        c.removeSelectedText();
    } else if (chosen == del) {
        c.removeSelectedText();
    }
    return true;
}

// Handles Ctrl+X on a selection. Should the same key press also reach Event_KeyDown, the selection
// is already gone and the clipboard is left as it is.
bool Window1::StatusField_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) {
    QTextCursor c = StatusField->textCursor();
    if (!(modifiers & Qt::ControlModifier) || !c.hasSelection())
        return false;
    const QString k = key.toLower();
    if (k == QLatin1String("x")) {
        // The read-only field does not cut by itself; copy and select-all it does.
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        c.removeSelectedText();
        StatusField->setTextCursor(c);
    }
    return false;
}

// EnabledChange is also sent when the tabs are switched off, but RunPendingClose then returns
// because RadioWorkRunning sees the disabled panel.
bool Window1::eventFilter(QObject* watched, QEvent* event) {
    // A close that came during radio work runs once the work has given the tabs back.
    if (watched == TabPanel1 && event->type() == QEvent::EnabledChange)
        RunPendingClose();
    if (StatusField && watched == StatusField->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        return StatusField_MouseDown(me->position().toPoint(), me->button());
    }
    if (StatusField && watched == StatusField && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        QString key = ke->text();
        // Ctrl+X carries the control character 24 as its text, which is below 32, so the name "X"
        // is taken from the key code. StatusField_KeyDown lowers the case.
        if (key.isEmpty() || key.at(0).unicode() < 32)
            key = QKeySequence(ke->key()).toString();
        StatusField_KeyDown(key, ke->modifiers());
        // The key goes on to the field, which does its own copy and select-all.
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
