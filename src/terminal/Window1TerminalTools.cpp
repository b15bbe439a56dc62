// The Terminal tab's tool windows: the memory editor and the options dialog.

#include "mainwindow/Window1.h"

void Window1::EditMemoriesButton_Action() {
    ToolNotBuilt(QStringLiteral("terminal memory editor"));
}

void Window1::OptionsButton_Action() {
    ToolNotBuilt(QStringLiteral("terminal options dialog"));
}
