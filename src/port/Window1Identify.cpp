// Radio identification as the main window shows it: the installed revisions on the
// Firmware tab, the window title with serial number, port and speed, the tool launch
// buttons; the report of a device that is not a Z6; and the panadapter check made before
// firmware is sent.

#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "radio/Panadapter.h"
#include "radio/RadioState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

bool Window1::isZ6() {
    return RadioState::IsZ6Device();
}

void Window1::SetInstalledLabels(const QString& mcu, const QString& dsp1, const QString& dsp2,
                                 const QString& dvr, const QString& fpf) {
    MCUinstalledText->setText(mcu);
    DSP1installedText->setText(dsp1);
    DSP2installedText->setText(dsp2);
    DVRinstalledText->setText(dvr);
    FPFinstalledText->setText(fpf);
}

QString Window1::PortShownInTitle() const {
    // With PortCheck ticked, the typed port name counts instead of the menu's selection.
    return PortCheck->isChecked() ? PortField->text() : SerialPortMenu->currentText();
}

void Window1::SetIdentifiedTitle() {
    // The serial number is padded with zeros to five digits, so 123 appears as "00123"; a longer
    // number is shown in full.
    setWindowTitle(QStringLiteral("Zelmora Z6 Utility v") + Globals::AppVersion() +
                   QStringLiteral(" - S/N ") +
                   QStringLiteral("%1").arg(Globals::m_SerialNumber, 5, 10, QLatin1Char('0')) +
                   QStringLiteral(" on ") + PortShownInTitle() + QStringLiteral(" at ") +
                   QString::number(Globals::m_dwBaudRate) + QStringLiteral(" bps"));
}

void Window1::SetPlainTitle() {
    setWindowTitle(QStringLiteral("Zelmora Z6 Utility Revision ") + Globals::AppVersion());
}

void Window1::SetLaunchButtons(bool enabled) {
    for (QPushButton* b : {SaveConfigButton, RestoreConfigButton, EditFiltersButton, EditBannerButton,
                           EditCWMemoriesButton, SetTimeButton, CalibrateRFButton})
        b->setEnabled(enabled);
    // The transmitter gain calibration needs firmware 2.45; below it the button keeps its state.
    if (!enabled)
        CalibrateButton->setEnabled(false);
    else if (Globals::m_dwMcuRevision >= Revisions::TxGainCalibration)
        CalibrateButton->setEnabled(true);
}

// Refreshes the radio state and brings status line, labels, title and buttons into line with it.
// The result tells whether the refresh succeeded; a device identified as something else returns
// false early.
bool Window1::CheckZ6Revisions() {
    const bool refreshed = RadioState::Refresh(0);
    // An unknown state is left out here, because a silent radio must be reported as not responding
    // and not as the wrong device.
    if (!RadioState::IsUnknown() && !isZ6()) {
        DeviceNotZ6();
        return false;
    }
    if (RadioState::IsUnknown())
        Globals::SetStatusText(QStringLiteral("Z6 is not responding."), false);
    else if (RadioState::IsBootLoader())
        Globals::SetStatusText(QStringLiteral("Z6 boot loader is waiting for MCU firmware load."), false);
    else
        Globals::SetStatusText(QStringLiteral("Z6 MCU revision ") + Globals::m_strMcuRevision +
                                   QStringLiteral(". RS-232 speed ") +
                                   QString::number(Globals::m_dwBaudRate) + QStringLiteral(" bps."),
                               false);
    if (refreshed) {
        SetInstalledLabels(Globals::m_strMcuRevision, Globals::m_strDspRevision, Globals::m_strauxRevision,
                           Globals::m_strDvrRevision, Globals::m_strFpfRevision);
        SetIdentifiedTitle();
        SetLaunchButtons(true);
        SetAdvancedControls(Globals::m_AdvancedMode);
    } else if (!Globals::mstartup) {
        // Old revisions and launch buttons must not outlive a lost connection. During start-up
        // this branch is skipped, so a failed refresh leaves labels, title and buttons as they
        // are.
        const QString none = QStringLiteral("--");
        SetInstalledLabels(none, none, none, none, none);
        SetPlainTitle();
        SetLaunchButtons(false);
        SetAdvancedControls(Globals::m_AdvancedMode);
    }
    // Matters during start-up, when neither branch above has updated the advanced controls for a
    // radio waiting in its boot loader.
    if (!refreshed && RadioState::IsBootLoader())
        SetAdvancedControls(Globals::m_AdvancedMode);
    TxGainSummaryButton->setEnabled(TxGainSummaryAvailable());
    return refreshed;
}

// Besides clearing what a Z6 would show, this disables both send buttons, so Z6 firmware cannot be
// started from them for another device.
void Window1::DeviceNotZ6() {
    UserDialogs::MsgBox(QStringLiteral("Connected device does not appear\n to be a Zelmora Z6"));
    Globals::SetStatusText(QStringLiteral("Connected device does not appear to be a Zelmora Z6"), false);
    const QString na = QStringLiteral("N/A");
    SetInstalledLabels(na, na, na, na, na);
    SetPlainTitle();
    SetLaunchButtons(false);
    SendZ6Button->setEnabled(false);
    SendZ6AllButton->setEnabled(false);
}

// True means the user gave up and the send must not start; false means nothing stands in its way.
// The check is repeated after each Retry, so choosing Retry without switching the V8 off brings
// the question back.
bool Window1::detectV8() {
    for (;;) {
        if (Panadapter::CheckV8() != Panadapter::V8Check::MustSwitchOff)
            return false;
        DialogRequest r;
        r.kind = DialogRequest::Question;
        r.message = QStringLiteral("V8 must be switched off to send Z6 firmware.");
        r.buttons = QStringList{QStringLiteral("Cancel"), QStringLiteral("Retry")};
        // "Cancel" is the default; a box closed without a choice also keeps the send from starting.
        if (UserDialogs::ask(r) != 1)
            return true;
        // Lets the closed question box disappear from the screen before the next check.
        QCoreApplication::processEvents();
    }
}
