#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

#include "app/MessageDialogs.h"

#include <QCloseEvent>
#include <QFont>
#include <QGroupBox>
#include <QMenuBar>
#include <QResizeEvent>
#include <QTabBar>

namespace {
constexpr QSize kCreatedSize(600, 540);
} // namespace

Window1::Window1() {
    WindowKit::SetMainWindow(this); // the dialogs centre themselves over it
    MessageWindow::ReleaseNotesHandler = [this] { ShowReleaseNotes(); };
    CreateFrame();
    CreatePortPage();
    CreateFirmwarePage();
    ConnectFirmwareTab();
    CreateFirmwareStatusLog();
    CreateConfigurationTabs();
    CreateTesterPage();
    ConnectTesterPage();
    CreateTerminalPage();
    connect(TabPanel1, &QTabWidget::currentChanged, this, &Window1::TabPanel1_Change);
    TabPanel1->installEventFilter(this); // a close waiting for radio work
    // ... or for the radio guard to be given back.
    RadioGuard::setReleasedHook([] {
        if (Window1::exists())
            Window1::instance()->RunPendingClose();
    });
    Globals::setStatusSink(this);
}

Window1::~Window1() {
    RadioGuard::setReleasedHook(nullptr);
    delete PortFilter;
    if (Globals::statusSink() == this)
        Globals::setStatusSink(nullptr);
    if (WindowKit::MainWindow() == this)
        WindowKit::SetMainWindow(nullptr);
    MessageWindow::ReleaseNotesHandler = nullptr;
}

void Window1::CreateFrame() {
    CreateMenus();
    setWindowTitle(QStringLiteral("Zelmora Z6 Utility"));
    Content = new QWidget(this);
    setCentralWidget(Content);
    Content->setMinimumSize(kCreatedSize);
    setMaximumSize(32000, 32000);
    Layout.setContent(Content, kCreatedSize);

    TabPanel1 = new QTabWidget(Content);
    // The captions are sized in pixels: at 12 points the six captions would not
    // fit across the 583-pixel panel and the bar would need scroll arrows.
    QFont tabFont = TabPanel1->font();
    tabFont.setPixelSize(11);
    TabPanel1->tabBar()->setFont(tabFont);
    TabPanel1->tabBar()->setUsesScrollButtons(false);
    const char* captions[6] = {
        "Port", "Firmware", "Configuration", "Calibration", "Command Tester/Z6 Macros", "Terminal"};
    for (int i = 0; i < 6; ++i) {
        TabPage[i] = new QWidget;
        TabPage[i]->setObjectName(QStringLiteral("TabPage%1").arg(i));
        TabPanel1->addTab(TabPage[i], QString::fromLatin1(captions[i]));
    }
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    Layout.place(TabPanel1, 8, 4, 583, 516, "LTRB");

    DisplayStatus = new QLabel(QStringLiteral("Ready"), Content);
    DisplayStatus->setObjectName(QStringLiteral("DisplayStatus"));
    QFont f = DisplayStatus->font();
    f.setPointSize(11);
    DisplayStatus->setFont(f);
    Layout.place(DisplayStatus, 8, 519, 549, 18, "B");
    DisplayStatus->hide();

    MyShell = new QProcess(this);
    auto makeTimer = [this](const char* name, int ms, bool repeating) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        t->setSingleShot(!repeating);
        return t;
    };
    TerminalTBtimer = makeTimer("TerminalTBtimer", 250, true);
    killTimer = makeTimer("killTimer", 250, false);
    TerminalTimer = makeTimer("TerminalTimer", 500, true);
    TerminalKeyboardTimer = makeTimer("TerminalKeyboardTimer", 25, true);
    Timer1 = makeTimer("Timer1", 21600000, true);

    resize(kCreatedSize.width(), kCreatedSize.height() + (menuBar() ? menuBar()->sizeHint().height() : 0));
}

// Tab pages get their place only once the tab panel has laid itself out, after the
// window's own event: apply the layout now and once more when that has happened.
void Window1::relayoutSoon() {
    Layout.apply();
    QTimer::singleShot(0, this, [this] { Layout.apply(); });
}

void Window1::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    relayoutSoon();
}

void Window1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    relayoutSoon();
}
