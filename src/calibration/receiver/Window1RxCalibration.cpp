// The Calibration tab's receiver buttons: the RF gain wizard and the TCXO data form.

#include "calibration/receiver/RFWizard.h"
#include "calibration/receiver/TCXO.h"
#include "mainwindow/Window1.h"

#include <memory>

void Window1::CalibrateRFButton_Action() {
    RunRadioTool(QStringLiteral("RF gain calibration"), [this] {
        // Deleted only once the modal show has returned.
        auto wizard = std::make_unique<RFWizard>(this);
        EnlargeButtonsForLinux(wizard.get(), true);
        wizard->move(pos() + QPoint(60, 90));
        // Shown with its buttons off while the opening exchange reads the radio, so a slow
        // or silent radio is not a launch that seems to do nothing.
        wizard->show();
        wizard->Event_Open();
        ExecDialog(wizard.get());
        if (CalibrateRFButton)
            CalibrateRFButton->setEnabled(true);
    });
}

void Window1::EnterTCXOBUTTON_Action() {
    RunModalWindow([this] {
        auto form = std::make_unique<TCXO>(this);
        ExecDialog(form.get());
    });
}
