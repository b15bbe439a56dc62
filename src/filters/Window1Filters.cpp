// The Configuration tab's crystal filter button.

#include "mainwindow/Window1.h"

void Window1::EditFiltersButton_Action() {
    RunRadioTool(QStringLiteral("Crystal filter editor"),
                 [] { ToolNotBuilt(QStringLiteral("crystal filter editor")); });
}
