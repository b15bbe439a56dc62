// The control-array button that the Command Tester and Terminal pages use. (Their
// layouts are their subsystems': macros/ and terminal/Window1TerminalLayout.cpp.)

#include "mainwindow/Window1.h"

Window1::IndexedButton::IndexedButton(int index, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), Index(index) {
    setAutoDefault(false);
}
