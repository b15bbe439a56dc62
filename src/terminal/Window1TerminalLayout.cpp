// The Terminal tab's layout: the controls are created, placed and named in their
// keyboard focus order; their handlers are connected in Window1Terminal.cpp.

#include "mainwindow/Window1.h"
#include "terminal/LongRunWrap.h"
#include "terminal/TransmitPane.h"

#include <QCheckBox>
#include <QRadioButton>

// Builds the Terminal tab on TabPage[5]. Qt's default Tab order follows the order in which sibling
// widgets are created, so moving a block here also changes keyboard navigation: mode buttons
// first, then the two panes, then the push buttons and memories. Starting states are set as the
// controls are made, and ConnectTerminalTab runs last, once they all exist. The input pane,
// Transmit and the memory buttons start disabled, and nothing here enables them.
void Window1::CreateTerminalPage() {
    QWidget* page = TabPage[5];
    auto named = [](QWidget* w, const char* name) { w->setObjectName(QString::fromLatin1(name)); };

    CWButton = new QRadioButton(QStringLiteral("CW"), page);
    named(CWButton, "CWButton");
    CWButton->setChecked(true);
    Layout.place(CWButton, 20, 42, 54, 20, "-");
    RTTYButton = new QRadioButton(QStringLiteral("RTTY"), page);
    named(RTTYButton, "RTTYButton");
    Layout.place(RTTYButton, 90, 42, 70, 20, "-");
    PSKButton = new QRadioButton(QStringLiteral("PSK 31"), page);
    named(PSKButton, "PSKButton");
    Layout.place(PSKButton, 160, 42, 75, 20, "-");

    auto setUpPane = [](QTextEdit* t, const char* name) {
        t->setObjectName(QString::fromLatin1(name));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of typing a tab character, so the keyboard can
        // leave a pane.
        t->setTabChangesFocus(true);
        t->setAcceptRichText(false);
        t->setUndoRedoEnabled(false);
        LongRunWrap::Attach(t);
        return t;
    };
    OutputText = setUpPane(new QTextEdit(page), "OutputText");
    OutputText->setReadOnly(true);
    // Has to follow setReadOnly(true), which resets the interaction flags to mouse selection; in
    // the other order, selecting by keyboard would be lost.
    OutputText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout.place(OutputText, 15, 220, 568, 160, "LTRB");
    InputText = setUpPane(new TransmitPane(page), "InputText");
    InputText->setEnabled(false);
    Layout.place(InputText, 15, 402, 568, 106, "LRB");

    CWModeText = new QLabel(
        QStringLiteral("CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE"), page);
    named(CWModeText, "CWModeText");
    Layout.place(CWModeText, 40, 68, 425, 20, "LT");

    auto button = [this, page](const char* name, const char* caption, int left, int top, int width) {
        auto* b = new QPushButton(QString::fromLatin1(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        Layout.place(b, left, top, width, 20, "LT");
        return b;
    };
    TransmitButton = button("TransmitButton", "Transmit", 247, 39, 105);
    TransmitButton->setEnabled(false);
    EditMemoriesButton = button("EditMemoriesButton", "Edit Memories", 359, 39, 108);
    ClearButton = button("ClearButton", "Clear", 473, 39, 105);
    OptionsButton = button("OptionsButton", "Options", 473, 67, 105);

    // Memory n has index n-1: four columns, four rows, created in focus order. The
    // column lefts are not quite regular.
    static const int creationOrder[16] = {14, 10, 6, 2, 13, 9, 5, 1, 4, 8, 12, 0, 15, 11, 7, 3};
    static const int left[16] = {20, 163, 304, 448, 20, 163, 305, 448, 20, 162, 305, 448, 20, 162, 305, 448};
    // Sized beforehand because the loop writes by index, starting with 14.
    MemButton.resize(16);
    for (int index : creationOrder) {
        auto* b = new IndexedButton(index, QStringLiteral("Macro %1").arg(index + 1), page);
        b->setObjectName(QStringLiteral("MemButton%1").arg(index));
        b->setEnabled(false);
        MemButton[index] = b;
        // Index 14 lands at left 305 and top 96 + 32 * (14 / 4) = 192; it reads Macro 15, but its
        // object name is MemButton14.
        Layout.place(b, left[index], 96 + 32 * (index / 4), 130, 20, "LT");
    }

    AutoscrollCB = new QCheckBox(QStringLiteral("Autoscroll"), page);
    named(AutoscrollCB, "AutoscrollCB");
    AutoscrollCB->setChecked(true);
    Layout.place(AutoscrollCB, 16, 381, 100, 20, "LB");

    // The drag strip between the panes: transparent, over the band between them.
    TermSeparator = new QWidget(page);
    named(TermSeparator, "TermSeparator");
    TermSeparator->setFocusPolicy(Qt::NoFocus);
    TermSeparator->setAttribute(Qt::WA_NoSystemBackground);
    // The strip covers rows 379 to 402, overlapping the last row of OutputText and the first of
    // InputText. Being created after them, it is stacked above both.
    Layout.place(TermSeparator, 104, 379, 479, 24, "LRB");

    ConnectTerminalTab();
}
