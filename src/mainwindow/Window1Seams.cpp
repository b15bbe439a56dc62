// What the main window needs of subsystems that are not built yet. Each seam does the
// main window's own part and hands the rest to the hook its subsystem installs.

#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QRadioButton>

// The terminal page's controls all go on or off together; the transmit pane takes the
// focus so the user can type at once.
void Window1::Terminal_EnableControls(bool enable) {
    for (IndexedButton* b : MemButton)
        b->setEnabled(enable);
    for (QWidget* w : std::initializer_list<QWidget*>{InputText, TransmitButton, EditMemoriesButton,
                                                      ClearButton, OptionsButton, CWButton, RTTYButton,
                                                      PSKButton, TermSeparator, AutoscrollCB})
        w->setEnabled(enable);
    InputText->setFocus();
}

void Window1::Terminal_SetXmitAllowed(bool allowed) {
    if (Seams.setXmitAllowed) {
        Seams.setXmitAllowed(allowed);
        return;
    }
    // Without the terminal nothing can be sent: the button offers to start.
    TransmitButton->setText(QStringLiteral("Transmit"));
}

void Window1::Terminal_InitializeTerminal() {
    Terminal::m_cchConsecutiveUnmatched = 0;
    if (Seams.initializeTerminal)
        Seams.initializeTerminal();
}

void Window1::Terminal_StopIfTransmitting() {
    if (Seams.terminalTransmitting && Seams.stopTransmitting && Seams.terminalTransmitting())
        Seams.stopTransmitting();
}
