// The Configuration tab's date and time button.

#include "mainwindow/Window1.h"

void Window1::SetTimeButton_Action() {
    RunRadioTool(QStringLiteral("Date and time window"),
                 [] { ToolNotBuilt(QStringLiteral("date and time window")); });
}
