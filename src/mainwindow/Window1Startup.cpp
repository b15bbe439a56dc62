// Start-up and shutdown of the main window: the help check, the preferences, the
// first-run agreement, the default folders, the remembered serial port and the first
// identification of the radio; on close, every preference back and the port closed.

#include "app/EasyPrefs.h"
#include "app/LicenseAgreement.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "radio/PortProblem.h"
#include "radio/RadioGuard.h"
#include "radio/RadioPort.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

void Window1::RequestQuit(int code) {
    m_quitRequested = true;
    // Ending the loop closes no window: run the close handling here (it runs once).
    Event_Close();
    if (Testing.quit) {
        Testing.quit(code);
        return;
    }
    // A quit asked for before the event loop runs would be lost: queue it, so it takes
    // effect the moment the loop starts (or at once when it is running).
    QMetaObject::invokeMethod(
        qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

void Window1::Event_Open() {
    QApplication::setQuitOnLastWindowClosed(true);
    Globals::mstartup = true;
    setWindowTitle(QStringLiteral("Zelmora Z6 Utility Revision ") + Globals::AppVersion());

    const QString licence = Globals::appHelpFolder.isEmpty()
                                ? QString()
                                : QDir(Globals::appHelpFolder).filePath(QStringLiteral("License.rtf"));
    if (licence.isEmpty() || !QFileInfo(licence).isFile()) {
        move(x(), 10000);
        m_killing = true;
        killTimer->setSingleShot(true);
        connect(killTimer, &QTimer::timeout, this, &Window1::killTimer_Action, Qt::UniqueConnection);
        killTimer->start();
        return;
    }

    LoadPreferences();
    const int savedTop = geometry().top();

    if (EasyPrefs::GetPrefNumber(QStringLiteral("First"), 0) == 0) {
        hide();
        const bool agreed = Testing.runAgreement ? Testing.runAgreement() : LicenseAgreement::RunModal();
        if (!agreed || !m_Agree) {
            // Declined: nothing more starts; the close handling stores the other
            // preferences and leaves "First" as it was, so the agreement comes again.
            Globals::mstartup = false;
            move(x(), savedTop);
            RequestQuit(0);
            return;
        }
        show();
        move(x(), savedTop);
    }

    initMorse();
    CreateDefaultFolders();
    FolderPath->setText(QString(Globals::m_FolderPath).replace(QLatin1Char(':'), QLatin1Char('/')));
    Globals::SetStatusText(QStringLiteral("Zelmora Z6 Utility for Linux Revision ") + Globals::AppVersion(),
                           false);

    ListAndOpenPorts();
    EnlargeButtonsForLinux(this, false);
    SerialPortMenu->setCurrentIndex(static_cast<int>(m_Port)); // its handler is idle during the start-up
    // Leaves the radio's test mode in case an earlier run stopped in it. Under the guard, as
    // every exchange: a timer armed by the preferences may already hold the line.
    if (RadioGuard guard(QStringLiteral("Start-up"), true); guard && guard.line().IsOpen())
        guard.line().Write(QByteArrayLiteral("tt0;"));

    Checklocalfiles();
    int tab = 0;
    if (m_Port >= 0) {
        // A timer armed by the preferences must not reach the radio meanwhile.
        RadioGuard guard(QStringLiteral("Start-up identification"), true);
        if (guard && CheckZ6Revisions())
            CheckNewRevisions();
        tab = Globals::m_TabPanel;
    }
    // The tab handling runs also when the panel already shows that tab, so the
    // receive routing and the radio's terminal mode always match the page shown.
    if (TabPanel1->currentIndex() != tab)
        TabPanel1->setCurrentIndex(tab); // runs TabPanel1_Change
    else
        TabPanel1_Change();
    Globals::mstartup = false;
    move(x(), savedTop);
}

void Window1::CreateDefaultFolders() {
    const QString home = QDir::homePath();
    if (home.isEmpty() || !QFileInfo(home).isDir())
        return;
    QDir root(home);
    root.mkdir(QStringLiteral("Zelmora"));
    QDir zel(root.filePath(QStringLiteral("Zelmora")));
    auto folder = [&zel](const char* name) {
        zel.mkdir(QString::fromLatin1(name));
        return QDir(zel.filePath(QString::fromLatin1(name))).absolutePath() + QLatin1Char('/');
    };
    const QString firmware = folder("Z6_Firmware");
    if (Globals::m_FolderPath.isEmpty())
        Globals::m_FolderPath = firmware;
    const QString config = folder("Z6_Configuration");
    if (Globals::m_ConfigFolderPath.isEmpty())
        Globals::m_ConfigFolderPath = config;
    Globals::m_TxGainFolderPath = folder("Z6_Tx_Gain");
}

void Window1::ListAndOpenPorts() {
    const QStringList names = Testing.portNames ? Testing.portNames() : RadioPort::PortNames();
    SerialPortMenu->clear();
    for (int i = 0; i < names.size(); ++i) {
        SerialPortMenu->addItem(names.at(i));
        // The last matching row wins.
        if (names.at(i).compare(m_PortName, Qt::CaseInsensitive) == 0)
            m_Port = i;
    }
    if (names.isEmpty()) {
        QApplication::beep();
        UserDialogs::MsgBox(QStringLiteral("System has no serial ports!  No way to communicate with Z6!"));
        return;
    }
    if (m_Port < 0 ||
        names.at(static_cast<int>(m_Port)).compare(QLatin1String("modem"), Qt::CaseInsensitive) == 0)
        return;
    PortField->setText(Globals::m_PortField);
    PortCheck->setChecked(Globals::m_PortCheck); // its handler only records it during the start-up
    RadioPort::SetPort(Globals::m_PortCheck ? Globals::m_PortField : names.at(static_cast<int>(m_Port)));
    if (!RadioPort::Open()) {
        QApplication::beep();
        UserDialogs::MsgBox(PortProblem::WithReason(QStringLiteral("Error opening serial port")));
    }
}

void Window1::killTimer_Action() {
    UserDialogs::MsgBox(
        QStringLiteral("ERROR: The HELP folder must be in the\nsame location as the Z6 Utility app."));
    RequestQuit(0);
}

// ---- Shutdown ---------------------------------------------------------------------

void Window1::RunPendingClose() {
    if (!m_closePending || RadioWorkRunning())
        return;
    QTimer::singleShot(0, this, [this] {
        if (m_closePending && !RadioWorkRunning()) {
            m_closePending = false;
            close();
        }
    });
}

bool Window1::RadioWorkRunning() const {
    return RadioGuard::Busy() || (TabPanel1 && !TabPanel1->isEnabled());
}

void Window1::closeEvent(QCloseEvent* e) {
    if (m_closed) {
        e->accept();
        return;
    }
    // Closing under a running exchange would write the preferences and close the port
    // in the middle of it: the close waits until the work is done.
    if (RadioWorkRunning()) {
        m_closePending = true;
        Globals::SetStatusText(QStringLiteral("Closing when the current radio operation has finished."),
                               false);
        e->ignore();
        return;
    }
    Event_Close();
    e->accept();
}

void Window1::Event_Close() {
    if (m_closed)
        return;
    m_closed = true;
    Terminal_StopIfTransmitting();
    if (!m_killing) {
        StorePreferences();
        if (!EasyPrefs::WritePrefsFile())
            return; // a failed write ends the close handling without a message
    }
    RadioPort::Close();
}
