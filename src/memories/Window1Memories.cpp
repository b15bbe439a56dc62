// The Configuration tab's CW memory and power-on banner buttons, and the Morse tables the
// main window fills at start-up.

#include "mainwindow/Window1.h"
#include "memories/BannerWindow.h"
#include "memories/CWMemoryEdit.h"
#include "memories/Morse.h"

void Window1::initMorse() {
    Morse::FillTables();
}

void Window1::EditCWMemoriesButton_Action() {
    RunRadioTool(QStringLiteral("CW memory editor"), [this] {
        CWMemoryEdit window(this);
        ExecDialog(&window);
    });
}

void Window1::EditBannerButton_Action() {
    RunRadioTool(QStringLiteral("Power-on banner editor"), [this] {
        BannerWindow window(this);
        ExecDialog(&window);
    });
}
