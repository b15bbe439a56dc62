// The Configuration and Calibration tabs: one column of launch buttons each. Every
// launch disables the tab panel for exactly as long as its tool runs, so no second
// tool can start from the main window meanwhile.

#include "app/TextFileDisplayWindow.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>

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

    connect(SaveConfigButton, &QPushButton::clicked, this, &Window1::SaveConfigButton_Action);
    connect(RestoreConfigButton, &QPushButton::clicked, this, &Window1::RestoreConfigButton_Action);
    connect(EditFiltersButton, &QPushButton::clicked, this, &Window1::EditFiltersButton_Action);
    connect(EditCWMemoriesButton, &QPushButton::clicked, this, &Window1::EditCWMemoriesButton_Action);
    connect(EditBannerButton, &QPushButton::clicked, this, &Window1::EditBannerButton_Action);
    connect(SetTimeButton, &QPushButton::clicked, this, &Window1::SetTimeButton_Action);
    connect(CalibrateRFButton, &QPushButton::clicked, this, &Window1::CalibrateRFButton_Action);
    connect(CalibrateButton, &QPushButton::clicked, this, &Window1::CalibrateButton_Action);
    connect(TxGainSummaryButton, &QPushButton::clicked, this, &Window1::TxGainSummaryButton_Action);
}

void Window1::LaunchTool(int tool) {
    TabPanel1->setEnabled(false);
    if (tool == ToolSaveConfig || tool == ToolRestoreConfig)
        Serial1.Flush(); // the transfer starts on a clean line
    if (Seams.launchTool) {
        Seams.launchTool(tool);
    } else if (tool == ToolSaveConfig || tool == ToolRestoreConfig) {
        RadioOperation busy; // closing waits for the transfer
        if (tool == ToolSaveConfig)
            SaveRestoreZ6Config::Save(); // it reports its own failures
        else
            SaveRestoreZ6Config::Restore();
    } else {
        static const char* const names[] = {"configuration save",     "configuration restore",
                                            "crystal filter editor",  "CW memory editor",
                                            "power-on banner editor", "date and time window",
                                            "RF gain calibration",    "transmitter gain calibration"};
        const bool known = tool >= 0 && tool < static_cast<int>(std::size(names));
        Globals::SetStatusText(QStringLiteral("The %1 is not part of this build yet.")
                                   .arg(QString::fromLatin1(known ? names[tool] : "tool")),
                               false);
    }
    TabPanel1->setEnabled(true); // also runs a close that waited for the tool
}

void Window1::SaveConfigButton_Action() {
    LaunchTool(ToolSaveConfig);
}
void Window1::RestoreConfigButton_Action() {
    LaunchTool(ToolRestoreConfig);
}
void Window1::EditFiltersButton_Action() {
    LaunchTool(ToolFilters);
}
void Window1::EditCWMemoriesButton_Action() {
    LaunchTool(ToolCWMemories);
}
void Window1::EditBannerButton_Action() {
    LaunchTool(ToolBanner);
}
void Window1::SetTimeButton_Action() {
    LaunchTool(ToolSetTime);
}
void Window1::CalibrateRFButton_Action() {
    LaunchTool(ToolCalibrateRF);
}
void Window1::CalibrateButton_Action() {
    LaunchTool(ToolCalibrateTx);
}

QString Window1::TxGainSummaryName(qint64 serialNumber) {
    // At least five digits, more when the number needs them.
    return QStringLiteral("Z6 Tx Gain SN ") +
           QStringLiteral("%1").arg(serialNumber, 5, 10, QLatin1Char('0')) + QStringLiteral(".txt");
}

QString Window1::TxGainSummaryPath() const {
    QString folder = Globals::m_TxGainFolderPath;
    if (folder.isEmpty())
        return QString(); // no folder yet: the path names no file
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + TxGainSummaryName(Globals::m_SerialNumber);
}

bool Window1::TxGainSummaryAvailable() {
    const QString path = TxGainSummaryPath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void Window1::TxGainSummaryButton_Action() {
    TabPanel1->setEnabled(false);
    const QString path = TxGainSummaryPath();
    if (!path.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            UserDialogs::MsgBox(QStringLiteral("ERROR: File not found! (") +
                                TxGainSummaryName(Globals::m_SerialNumber));
        } else {
            TextFileDisplayWindow* w = TextFileDisplayWindow::instance();
            w->setWindowTitle(QStringLiteral("Tx Gain Calibration Summary"));
            w->EditField1->setPlainText(QString::fromUtf8(f.readAll()));
            f.close(); // read whole: the viewer needs no open file
            if (Seams.execDialog)
                Seams.execDialog(w);
            else
                w->exec();
        }
    }
    TabPanel1->setEnabled(true);
}
