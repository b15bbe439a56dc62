// The Configuration tab's CW memory and power-on banner buttons, and the Morse tables the
// main window fills at start-up.

#include "mainwindow/Window1.h"

void Window1::initMorse() {}

void Window1::EditCWMemoriesButton_Action() {
    RunRadioTool(QStringLiteral("CW memory editor"),
                 [] { ToolNotBuilt(QStringLiteral("CW memory editor")); });
}

void Window1::EditBannerButton_Action() {
    RunRadioTool(QStringLiteral("Power-on banner editor"),
                 [] { ToolNotBuilt(QStringLiteral("power-on banner editor")); });
}
