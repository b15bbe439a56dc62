// The Configuration and Calibration tabs: one column of launch buttons each, and the
// launch rule every tool follows. Every launch disables the tab panel for exactly as
// long as its tool runs, so no second tool can start from the main window meanwhile;
// each tool's handler lives in the tool's own folder.

#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

#include <QDialog>

void Window1::CreateConfigurationTabs() {
    auto button = [this](int page, const char* name, const char* caption, int top) {
        auto* b = new QPushButton(QString::fromLatin1(caption), TabPage[page]);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setEnabled(false); // the identification enables them once the radio answers
        Layout.place(b, 63, top, 230, 20, "LT");
        return b;
    };
    SaveConfigButton = button(2, "SaveConfigButton", "Save Z6 Configuration...", 80);
    RestoreConfigButton = button(2, "RestoreConfigButton", "Restore Z6 Configuration...", 120);
    EditFiltersButton = button(2, "EditFiltersButton", "Configure Crystal Filters...", 160);
    EditCWMemoriesButton = button(2, "EditCWMemoriesButton", "Edit CW Memories...", 200);
    EditBannerButton = button(2, "EditBannerButton", "Edit Power On Banner...", 240);
    SetTimeButton = button(2, "SetTimeButton", "Set Z6 Date and Time...", 280);
    CalibrateRFButton = button(3, "CalibrateRFButton", "Calibrate RF Gain...", 80);
    CalibrateButton = button(3, "CalibrateButton", "Calibrate Transmitter Gain...", 120);
    TxGainSummaryButton = button(3, "TxGainSummaryButton", "Display Tx Gain Summary", 160);
    EnterTCXOBUTTON = button(3, "EnterTCXOBUTTON", "Enter TCXO Data...", 244);
    Layout.place(EnterTCXOBUTTON, 63, 244, 230, 25, "LT");
    EnterTCXOBUTTON->setFocusPolicy(Qt::NoFocus);
    EnterTCXOBUTTON->hide(); // nothing offers the TCXO form yet

    connect(SaveConfigButton, &QPushButton::clicked, this, &Window1::SaveConfigButton_Action);
    connect(RestoreConfigButton, &QPushButton::clicked, this, &Window1::RestoreConfigButton_Action);
    connect(EditFiltersButton, &QPushButton::clicked, this, &Window1::EditFiltersButton_Action);
    connect(EditCWMemoriesButton, &QPushButton::clicked, this, &Window1::EditCWMemoriesButton_Action);
    connect(EditBannerButton, &QPushButton::clicked, this, &Window1::EditBannerButton_Action);
    connect(SetTimeButton, &QPushButton::clicked, this, &Window1::SetTimeButton_Action);
    connect(CalibrateRFButton, &QPushButton::clicked, this, &Window1::CalibrateRFButton_Action);
    connect(CalibrateButton, &QPushButton::clicked, this, &Window1::CalibrateButton_Action);
    connect(TxGainSummaryButton, &QPushButton::clicked, this, &Window1::TxGainSummaryButton_Action);
    connect(EnterTCXOBUTTON, &QPushButton::clicked, this, &Window1::EnterTCXOBUTTON_Action);
}

bool Window1::RunRadioTool(const QString& what, const std::function<void()>& body) {
    RadioGuard guard(what);
    if (!guard)
        return false;
    TabPanel1->setEnabled(false);
    guard.line().Flush(); // the tool starts on a clean line
    body();
    guard.release();
    TabPanel1->setEnabled(true); // also runs a close that waited for the tool
    return true;
}

void Window1::RunModalWindow(const std::function<void()>& body) {
    TabPanel1->setEnabled(false);
    body();
    TabPanel1->setEnabled(true);
}

int Window1::ExecDialog(QDialog* d) {
    if (Testing.execDialog) {
        Testing.execDialog(d);
        return d->result();
    }
    return d->exec();
}

void Window1::ToolNotBuilt(const QString& tool) {
    Globals::SetStatusText(QStringLiteral("The %1 is not part of this build yet.").arg(tool), false);
}
