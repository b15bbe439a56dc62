// The Configuration tab's save and restore buttons: the transfer runs under the radio
// guard with the tab panel off, and reports its own failures.

#include "mainwindow/Window1.h"
#include "radio/SaveRestoreZ6Config.h"

void Window1::SaveConfigButton_Action() {
    RunRadioTool(QStringLiteral("Configuration save"), [] { SaveRestoreZ6Config::Save(); });
}

void Window1::RestoreConfigButton_Action() {
    RunRadioTool(QStringLiteral("Configuration restore"), [] { SaveRestoreZ6Config::Restore(); });
}
