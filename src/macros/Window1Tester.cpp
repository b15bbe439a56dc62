// The Command Tester tab: typed commands and their echo, the 32 macro buttons, the
// transcript of what the radio sends back (shown by the receive dispatcher while the tab
// is in front and the macro editor is closed), and the macro editor's launch. A send
// never waits for a reply; it takes the radio guard only for its write, so nothing is
// sent between the bytes of another exchange.

#include "app/Globals.h"
#include "app/ToolOperation.h"
#include "macros/CommandMacroWin1.h"
#include "macros/RadioMacros.h"
#include "macros/StorableTextValidator.h"
#include "macros/TesterSend.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"
#include "terminal/LatePollReply.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// Sees the keys of the command field before the field does: ";", Return and Enter send.
class TesterKeys : public QObject {
public:
    // Owned by the field, so it goes with it; the window is reached only for a key, never
    // while the window is being torn down.
    TesterKeys(Window1* w, QObject* field) : QObject(field), m_w(w), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_field && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            int code = 0;
            if (k->key() == Qt::Key_Return)
                code = 13;
            else if (k->key() == Qt::Key_Enter)
                code = 3;
            else if (k->text() == QLatin1String(";"))
                code = 59;
            if (code != 0 && m_w->TesterField_KeyDown(code))
                return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    Window1* m_w;
    QObject* m_field;
};

QString trimmedLineEnds(const QString& s) {
    auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n');
    };
    int from = 0, to = s.size();
    while (from < to && blank(s.at(from)))
        ++from;
    while (to > from && blank(s.at(to - 1)))
        --to;
    return s.mid(from, to - from);
}

void copySelection(QTextEdit* field) {
    const QTextCursor c = field->textCursor();
    if (c.hasSelection())
        QApplication::clipboard()->setText(
            c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
}

void deleteSelection(QTextEdit* field) {
    QTextCursor c = field->textCursor();
    if (!c.hasSelection())
        return;
    c.removeSelectedText();
    field->setTextCursor(c);
}

// The transcript's bottom edge stays on the page (17 pixels above the tab panel's foot
// at the created size); only its top moves with the advanced mode.
constexpr int kTesterTranscriptBottom = 503;

} // namespace

ToolOperation& TesterSend::Operation() {
    static ToolOperation op(QStringLiteral("Command Tester send"));
    return op;
}

void Window1::CreateTesterPage() {
    QWidget* page = TabPage[4];

    MacroButtonGroup = new QGroupBox(page);
    MacroButtonGroup->setObjectName(QStringLiteral("MacroButtonGroup"));
    Layout.place(MacroButtonGroup, 15, 101, 568, 270, "-");

    // Macro n has index n-1: four columns, eight rows; rows 4 to 7 (macros 17 to 32)
    // show only in advanced mode. Created in focus order, which is not index order.
    static const int creationOrder[32] = {2,  1,  0,  4,  5,  6,  3,  7,  10, 9,  8,  12, 13, 14, 11, 15,
                                          16, 17, 26, 28, 29, 30, 18, 20, 21, 22, 24, 25, 23, 19, 31, 27};
    static const int columnLeft[4] = {22, 164, 305, 446};
    CommandMacroButton.resize(32);
    for (int index : creationOrder) {
        auto* b = new IndexedButton(index, QStringLiteral("Macro %1").arg(index % 16 + 1), MacroButtonGroup);
        b->setObjectName(QStringLiteral("CommandMacroButton%1").arg(index));
        CommandMacroButton[index] = b;
        Layout.place(b, columnLeft[index % 4], 112 + 32 * (index / 4), 130, 20, "LT");
    }

    StaticText19 = new QLabel(QStringLiteral("Enter Z6 Command. RETURN key or semicolon sends:"), page);
    StaticText19->setObjectName(QStringLiteral("StaticText19"));
    QFont big = StaticText19->font();
    big.setPointSize(12);
    StaticText19->setFont(big);
    FitTextToWidth(StaticText19, 364);
    // Placed where it stands once the page has opened (5 below its design top of 37).
    Layout.place(StaticText19, 15, 42, 364, 20, "-");

    TesterTermField = new QTextEdit(page);
    TesterTermField->setObjectName(QStringLiteral("TesterTermField"));
    TesterTermField->setReadOnly(true);
    TesterTermField->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    TesterTermField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TesterTermField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TesterTermField->setTabChangesFocus(true);
    Layout.place(TesterTermField, 15, 383, 568, 120, "LTRB");

    TesterField = new QLineEdit(page);
    TesterField->setObjectName(QStringLiteral("TesterField"));
    // As for the label: the opened position, 5 below the design top of 66.
    Layout.place(TesterField, 15, 71, 568, 25, "LR");

    EditMacrosButton = new QPushButton(QStringLiteral("Edit Macros"), page);
    EditMacrosButton->setObjectName(QStringLiteral("EditMacrosButton"));
    EditMacrosButton->setAutoDefault(false);
    Layout.place(EditMacrosButton, 391, 40, 90, 20, "LT");

    ClearTextButton = new QPushButton(QStringLiteral("Clear"), page);
    ClearTextButton->setObjectName(QStringLiteral("ClearTextButton"));
    ClearTextButton->setAutoDefault(false);
    Layout.place(ClearTextButton, 493, 40, 90, 20, "LT");
}

void Window1::ApplyTesterLayout(bool advanced) {
    for (int i = 16; i < CommandMacroButton.size(); ++i)
        CommandMacroButton[i]->setVisible(advanced);
    const QRect g = Layout.designRect(MacroButtonGroup);
    Layout.place(MacroButtonGroup, g.left(), g.top(), g.width(), advanced ? 270 : 140, "-");
    const QRect t = Layout.designRect(TesterTermField);
    const int top = advanced ? 383 : 253;
    Layout.place(TesterTermField, t.left(), top, t.width(), kTesterTranscriptBottom - top, "LTRB");
    Layout.apply();
}

void Window1::ConnectTesterPage() {
    TesterField->installEventFilter(new TesterKeys(this, TesterField));
    // What the radio cannot take is never sent as other bytes: it is not taken at all.
    StorableTextValidator::Attach(TesterField, [](const QString& refused) {
        Globals::SetStatusText(QStringLiteral("Command Tester: ") +
                                   RadioMacros::RefusedText(refused, QStringLiteral("in the command")),
                               false);
    });
    for (IndexedButton* b : CommandMacroButton)
        connect(b, &QPushButton::clicked, this, [this, b] { CommandMacroButton_Action(b->Index); });
    connect(ClearTextButton, &QPushButton::clicked, this, &Window1::ClearTextButton_Action);
    connect(EditMacrosButton, &QPushButton::clicked, this, &Window1::EditMacrosButton_Action);
    TesterTermField->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TesterTermField, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { TesterTermField_MouseDown(pos); });
}

bool Window1::TesterField_KeyDown(int code) {
    if (code != 59 && code != 13 && code != 3)
        return false;
    // Enter sends as Return does: its own character 3 never goes to the radio.
    const QString typed = TesterField->text();
    const QString terminator = code == 59 ? QStringLiteral(";") : QString();
    const QString command = trimmedLineEnds(typed + terminator);
    if (!command.isEmpty()) {
        RadioGuard guard(QStringLiteral("Command Tester send"));
        if (!guard)
            return true; // refused: the text stays in the field to be sent again
        ToolOperation::Scope run(TesterSend::Operation());
        if (!guard.line().Write(command))
            run.setResult(ToolOperation::Result::Failed, QStringLiteral("The command was not written."));
    }
    const QString echo =
        QStringLiteral("\n") + typed + (code == 59 ? QStringLiteral(";") : QStringLiteral("\r"));
    QTextCursor c = TesterTermField->textCursor();
    QTextCharFormat green;
    green.setForeground(QColor(0, 136, 0));
    c.insertText(echo, green);
    TesterTermField->setTextCursor(c);
    QScrollBar* bar = TesterTermField->verticalScrollBar();
    bar->setValue(bar->maximum());
    TesterField->clear();
    return true;
}

void Window1::CommandMacroButton_Action(int index) {
    ProcessCommandMacro(index);
}

void Window1::ProcessCommandMacro(int n) {
    if (n < 0 || n >= mCommandMacroCommandText.size())
        return;
    const QString command = mCommandMacroCommandText.at(n);
    if (command.isEmpty())
        return;
    if (!RadioMacros::IsStorable(command)) {
        // Kept by an earlier version, or loaded so into the editor and not edited there: sent as it
        // stands it would reach the radio as other bytes.
        QString refused;
        RadioMacros::StorableText(command, &refused);
        const QString why = QStringLiteral("Macro %1 not sent: ").arg(n + 1) +
                            RadioMacros::RefusedText(refused, QStringLiteral("in its command")) +
                            QStringLiteral(" Edit it with Edit Macros.");
        Globals::SetStatusText(why, false);
        // Said where the button was pressed too: in the transcript, where its echo would be,
        // on a line of its own.
        QTextCursor c = TesterTermField->textCursor();
        QTextCharFormat red;
        red.setForeground(QColor(192, 0, 0));
        c.insertText((c.atBlockStart() ? QString() : QStringLiteral("\n")) + why + QLatin1Char('\n'), red);
        TesterTermField->setTextCursor(c);
        QScrollBar* bar = TesterTermField->verticalScrollBar();
        bar->setValue(bar->maximum());
        return;
    }
    RadioGuard guard(QStringLiteral("Macro %1").arg(n + 1));
    if (!guard)
        return;
    QTextCursor c = TesterTermField->textCursor();
    QTextCharFormat green;
    green.setForeground(QColor(0, 153, 0));
    c.insertText(command, green);
    TesterTermField->setTextCursor(c);
    ToolOperation::Scope run(TesterSend::Operation());
    if (!guard.line().Write(command))
        run.setResult(ToolOperation::Result::Failed, QStringLiteral("The command was not written."));
}

QMenu* Window1::TesterTermFieldMenu() {
    auto* menu = new QMenu(TesterTermField);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = TesterTermField->textCursor().hasSelection();
    menu->addAction(QStringLiteral("Copy"), this, [this] { copySelection(TesterTermField); })
        ->setEnabled(selected);
    menu->addAction(QStringLiteral("Cut"), this,
                    [this] {
                        copySelection(TesterTermField);
                        deleteSelection(TesterTermField);
                    })
        ->setEnabled(selected);
    menu->addAction(QStringLiteral("Delete"), this, [this] { deleteSelection(TesterTermField); })
        ->setEnabled(selected);
    return menu;
}

bool Window1::TesterTermField_MouseDown(const QPoint& pos) {
    TesterTermFieldMenu()->popup(TesterTermField->mapToGlobal(pos));
    return true;
}

void Window1::ClearTextButton_Action() {
    TesterTermField->clear();
}

void Window1::EditMacrosButton_Action() {
    CommandMacroWin1::ShowEditor();
}

void Window1::Tester_DataAvailable() {
    if (!TesterTermField)
        return;
    // Reading is an exchange too: while another holds the line its reply is not ours.
    RadioGuard guard(QStringLiteral("Command Tester receive"), /*quiet*/ true);
    if (!guard)
        return;
    QByteArray bytes = guard.line().ReadAll();
    guard.release();
    LatePollReply::Strip(bytes); // the Terminal tab's, not an answer to the tester
    Tester_ShowReceived(bytes);
}

void Window1::Tester_ShowReceived(const QByteArray& bytes) {
    if (!TesterTermField || bytes.isEmpty())
        return;
    // Replies go at the end whatever the user clicked; the insertion point stays put, so
    // the next echo lands where it stood.
    QTextCursor c(TesterTermField->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat black;
    black.setForeground(QColor(0, 0, 0));
    c.insertText(HighAsciiToHex(bytes), black);
}
