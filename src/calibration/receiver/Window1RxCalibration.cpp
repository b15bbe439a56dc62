// The Calibration tab's RF gain button.

#include "mainwindow/Window1.h"

void Window1::CalibrateRFButton_Action() {
    RunRadioTool(QStringLiteral("RF gain calibration"),
                 [] { ToolNotBuilt(QStringLiteral("RF gain calibration")); });
}
