// The main window's preferences: read in one step of the start-up, stored in the close
// handling. In between the values live in Globals, Terminal, the window's properties
// and its controls.

#include "app/EasyPrefs.h"
#include "app/MenuBar1.h"
#include "mainwindow/Window1.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {
using namespace EasyPrefs;

// Folder paths are joined to file names by plain concatenation: keep the separator on.
QString withSlash(QString path) {
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

QVector<QPair<const char*, QCheckBox*>> Window1::firmwareBoxes() const {
    return {{"MCUChecked", MCUcheck},
            {"DSP1Checked", DSP1check},
            {"DSP2Checked", DSP2check},
            {"FPFChecked", FPFcheck},
            {"CheckQ6", AutoAlertCheck}};
}

void Window1::LoadPreferences() {
    InitPrefFile(QStringLiteral(".Z6UtilPrefs"));

    Globals::m_PortField = GetPrefString(QStringLiteral("PortField"), QStringLiteral("/dev/ttyUSB0"));
    Globals::m_PortCheck = GetPrefBoolean(QStringLiteral("PortCheck"), false);
    m_Port = -1;
    m_PortName = GetPrefString(QStringLiteral("PortName"), QString());
    Globals::m_FolderPath = withSlash(GetPrefString(QStringLiteral("FolderPath"), QString()));
    Globals::m_ConfigFolderPath = withSlash(GetPrefString(QStringLiteral("ConfigFolderPath"), QString()));

    Globals::m_Verbose = GetPrefBoolean(QStringLiteral("Verbose"), false);
    ViewVerboseLogging->setChecked(Globals::m_Verbose);

    // A tab number the panel does not have would leave the routing of received text
    // and the stored tab out of step with the page shown.
    const qint64 tab = GetPrefNumber(QStringLiteral("Tab"), 0);
    Globals::m_TabPanel = (tab >= 0 && tab <= 5) ? static_cast<int>(tab) : 0;

    // A tick here is a change like the user's: the boxes' own handlers run (and hold
    // back their work while the start-up flag is set).
    for (const auto& [key, box] : firmwareBoxes())
        if (GetPrefBoolean(QString::fromLatin1(key), false))
            box->setChecked(true);

    Globals::m_AdvancedMode = GetPrefBoolean(QStringLiteral("AdvancedMode"), false);
    Globals::m_TraceMode = GetPrefBoolean(QStringLiteral("TraceMode"), false);
    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    ViewAdvancedMode->setChecked(Globals::m_AdvancedMode);
    ViewTrace->setChecked(Globals::m_TraceMode);
    SetAdvancedControls(Globals::m_AdvancedMode);

    LoadCommandMacros(); // the terminal's memories follow the macros in the file
    LoadTerminalMemories();

    const QRect g = geometry();
    const qint64 left = GetPrefNumber(QStringLiteral("winLEFT"), g.left());
    const qint64 width = GetPrefNumber(QStringLiteral("winWIDTH"), g.width());
    const qint64 top = GetPrefNumber(QStringLiteral("winTOP"), g.top());
    const qint64 height = GetPrefNumber(QStringLiteral("winHEIGHT"), g.height());
    // Out-of-range numbers are placed by the screen check below, not wrapped around.
    auto clamp = [](qint64 v, qint64 lo, qint64 hi) { return static_cast<int>(std::clamp(v, lo, hi)); };
    PlaceRestoredGeometry(clamp(left, -100000, 100000), clamp(top, -100000, 100000), clamp(width, 0, 32000),
                          clamp(height, 0, 32000));

    Globals::m_ANT = static_cast<int>(GetPrefNumber(QStringLiteral("mANT"), 1));
    LoadTerminalSettings();
}

void Window1::StorePreferences() {
    SetPrefBoolean(QStringLiteral("PortCheck"), Globals::m_PortCheck);
    SetPrefString(QStringLiteral("PortField"), Globals::m_PortField);
    // The frame as shown normally, also when the window is minimised or maximised now.
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    SetPrefNumber(QStringLiteral("winLEFT"), g.left());
    SetPrefNumber(QStringLiteral("winWIDTH"), g.width());
    SetPrefNumber(QStringLiteral("winTOP"), g.top());
    SetPrefNumber(QStringLiteral("winHEIGHT"), g.height());
    SetPrefBoolean(QStringLiteral("Verbose"), Globals::m_Verbose);
    if (m_Agree)
        SetPrefNumber(QStringLiteral("First"), 1);
    SetPrefNumber(QStringLiteral("Tab"), Globals::m_TabPanel);
    SetPrefString(QStringLiteral("FolderPath"), Globals::m_FolderPath);
    SetPrefString(QStringLiteral("ConfigFolderPath"), Globals::m_ConfigFolderPath);
    SetPrefNumber(QStringLiteral("Port"), m_Port);
    SetPrefString(QStringLiteral("PortName"), m_PortName);
    SetPrefBoolean(QStringLiteral("AdvancedMode"), Globals::m_AdvancedMode);
    SetPrefBoolean(QStringLiteral("TraceMode"), Globals::m_TraceMode);
    StoreCommandMacros();
    StoreTerminalMemories();
    SetPrefNumber(QStringLiteral("mANT"), Globals::m_ANT);
    StoreTerminalSettings();

    // The firmware tab's check boxes keep their own keys. Qt gives a control no close
    // event of its own, so their states are taken here, before the file is written.
    for (const auto& [key, box] : firmwareBoxes())
        SetPrefBoolean(QString::fromLatin1(key), box->isChecked());
}

QPoint Window1::DefaultPosition(const QRect& screenAvailable, int screenTop, QSize windowSize) {
    // Integer division truncates toward zero, as the placement rule asks.
    return QPoint((screenAvailable.width() - windowSize.width()) / 2, screenTop + windowSize.height() / 3);
}

void Window1::PlaceRestoredGeometry(int left, int top, int width, int height) {
    const QSize minimum = minimumSizeHint().expandedTo(minimumSize()).expandedTo(Layout.created());
    width = qMax(width, minimum.width());
    height = qMax(height, minimum.height());
    // The title bar must be reachable on some screen, or the user cannot move it back.
    const QRect wanted(left, top, width, height);
    bool onScreen = QGuiApplication::screens().isEmpty();
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect titleBand(wanted.left(), wanted.top(), wanted.width(), 30);
        if (s->availableGeometry().intersects(titleBand.adjusted(40, 0, -40, 0)) ||
            s->geometry().intersects(titleBand.adjusted(40, 0, -40, 0)))
            onScreen = true;
    }
    if (!onScreen) {
        QScreen* s = QGuiApplication::primaryScreen();
        const QPoint p =
            s ? DefaultPosition(s->availableGeometry(), s->geometry().top(), QSize(width, height))
              : QPoint(0, 0);
        left = p.x();
        top = p.y();
    }
    setGeometry(left, top, width, height);
}
