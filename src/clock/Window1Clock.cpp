// The Configuration tab's date and time button.

#include "clock/SetTime.h"
#include "mainwindow/Window1.h"

void Window1::SetTimeButton_Action() {
    RunRadioTool(QStringLiteral("Date and time window"), [this] {
        SetTime window(this);
        ExecDialog(&window);
    });
}
