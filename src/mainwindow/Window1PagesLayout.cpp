// The layout of the Command Tester tab. Its handlers belong to the command tester; the
// page only creates, places and names the controls, in their keyboard focus order. (The
// Terminal tab's layout is the terminal's: terminal/Window1TerminalLayout.cpp.)

#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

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
