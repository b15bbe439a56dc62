// The layouts of the Command Tester and Terminal tabs. Their handlers belong to the
// command tester and the terminal; these pages only create, place and name the
// controls, in their keyboard focus order.

#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

Window1::IndexedButton::IndexedButton(int index, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), Index(index) {
    setAutoDefault(false);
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

    auto pane = [page](const char* name) {
        auto* t = new QTextEdit(page);
        t->setObjectName(QString::fromLatin1(name));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setTabChangesFocus(true);
        t->setAcceptRichText(false);
        return t;
    };
    OutputText = pane("OutputText");
    OutputText->setReadOnly(true);
    OutputText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Layout.place(OutputText, 15, 220, 568, 160, "LTRB");
    InputText = pane("InputText");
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
    MemButton.resize(16);
    for (int index : creationOrder) {
        auto* b = new IndexedButton(index, QStringLiteral("Macro %1").arg(index + 1), page);
        b->setObjectName(QStringLiteral("MemButton%1").arg(index));
        b->setEnabled(false);
        MemButton[index] = b;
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
    Layout.place(TermSeparator, 104, 379, 479, 24, "LRB");
}
