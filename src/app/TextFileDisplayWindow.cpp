/*
 * Builds a fixed-size window around an editable text area and a Close button, and handles
 * Control+A, C and X itself. A press in the text area meets eventFilter first; one that reaches
 * the window arrives in keyPressEvent. Both hand a lower-case letter to Event_KeyDown, which works
 * on the text area's cursor and the clipboard.
 */
#include "app/TextFileDisplayWindow.h"

#include "app/WindowKit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

TextFileDisplayWindow::TextFileDisplayWindow() {
    setObjectName(QStringLiteral("TextFileDisplayWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(468, 458);
    EditField1 = new QPlainTextEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    EditField1->setFont(mono);
    EditField1->setGeometry(20, 10, 428, 409);
    EditField1->installEventFilter(this);
    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // A push button in a dialog is auto-default otherwise, and Enter could press Close.
    PushButton1->setAutoDefault(false);
    PushButton1->setGeometry(388, 427, 60, 20);
    connect(PushButton1, &QPushButton::clicked, this, &QDialog::accept);
    WindowKit::CentreOverMainWindow(this);
    Event_Open();
}

TextFileDisplayWindow::~TextFileDisplayWindow() = default;

void TextFileDisplayWindow::Event_Open() {
    // Runs once the geometry is set: Close grows downward from 20 to 25 pixels and ends at 427 +
    // 25 = 452, inside the 458-pixel window.
    WindowKit::EnlargeButtons(this);
}

bool TextFileDisplayWindow::Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier))
        return false;
    const QString k = key.toLower();
    if (k == QLatin1String("a"))
        EditField1->selectAll();
    QTextCursor c = EditField1->textCursor();
    if (!c.hasSelection())
        return false;
    if (k == QLatin1String("c")) {
        // selectedText() marks line breaks with U+2029, so they become newlines for the clipboard.
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    } else if (k == QLatin1String("x")) {
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        c.removeSelectedText();
        // textCursor() gave a copy, so the widget is handed the collapsed cursor.
        EditField1->setTextCursor(c);
    }
    return false;
}

bool TextFileDisplayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditField1 && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if ((ke->modifiers() & Qt::ControlModifier) &&
            (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_X)) {
            // The window's own handling replaces the text area's, so a cut is not
            // done twice.
            Event_KeyDown(QString(QChar(key)).toLower(), ke->modifiers());
            // Stopped here, the press reaches neither the text area nor keyPressEvent.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TextFileDisplayWindow::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    // Qt::Key_A to Qt::Key_Z equal the ASCII capitals, so 0x41 gives "A", then "a".
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        Event_KeyDown(QString(QChar(key)).toLower(), e->modifiers());
    QDialog::keyPressEvent(e);
}
