// The Port tab's handlers: choosing the serial port from the menu or by a typed device
// path, rebuilding the port list, and the link test, which identifies the radio and
// reports the outcome in the program's message window and the status log.

#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "radio/PortProblem.h"
#include "radio/RadioGuard.h"
#include "radio/RadioPort.h"
#include "radio/RadioState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
// Hands the path field's focus loss and the window's close to their handlers.
class PortEventFilter : public QObject {
public:
    explicit PortEventFilter(Window1* w) : QObject(w), m_w(w) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_w->PortField && event->type() == QEvent::FocusOut)
            m_w->PortField_LostFocus();
        else if (watched == m_w && event->type() == QEvent::Close)
            m_w->SerialPortMenu_Close();
        return false;
    }

private:
    Window1* m_w;
};

QStringList systemPortNames() {
    return Window1::Testing.portNames ? Window1::Testing.portNames() : RadioPort::PortNames();
}

} // namespace

void Window1::ConnectPortHandlers() {
    connect(SerialPortMenu, &QComboBox::currentIndexChanged, this, [this] { SerialPortMenu_Change(); });
    connect(PortCheck, &QCheckBox::toggled, this, [this] { PortCheck_Action(); });
    connect(PortField, &QLineEdit::textChanged, this, [this] { PortField_TextChange(); });
    connect(RefreshPortButton, &QPushButton::clicked, this, [this] { RefreshPortButton_Action(); });
    connect(TestCommsButton, &QPushButton::clicked, this, [this] { TestCommsButton_Action(); });
    RadioPort::OnDataAvailable(this, [this] { Serial1_DataAvailable(); });
    PortFilter = new PortEventFilter(this);
    PortField->installEventFilter(PortFilter);
    installEventFilter(PortFilter);
}

void Window1::SerialPortMenu_Open() {
    Layout.setDesignHeight(SerialPortMenu, 30);
    WindowKit::SetTextSize(SerialPortMenu, 11);
    Layout.apply();
}

void Window1::PortCheck_Open() {
    PortCheck->show();
}

void Window1::PortField_Open() {
    PortField->show();
    WindowKit::SetTextSize(PortField, 11);
}

void Window1::SerialPortMenu_Change() {
    if (Globals::mstartup)
        return;
    const int row = SerialPortMenu->currentIndex();
    // Removing all rows reports a change to no row: there is no port to open then.
    if (row < 0)
        return;
    RadioGuard guard(QStringLiteral("Port change"));
    if (!guard) {
        // The line stays as it is: so does the menu.
        const QSignalBlocker keep(SerialPortMenu);
        SerialPortMenu->setCurrentIndex(static_cast<int>(m_Port));
        return;
    }
    if (Globals::m_PortCheck) {
        // Not through its handler: this change owns the line already.
        const QSignalBlocker quiet(PortCheck);
        PortCheck->setChecked(false);
        Globals::m_PortCheck = false;
    }
    const QStringList names = systemPortNames();
    m_Port = row;
    m_PortName = row < names.size() ? names.at(row) : SerialPortMenu->itemText(row);
    RadioPort::Close();
    RadioPort::SetPort(m_PortName);
    if (RadioPort::Open()) {
        const QSignalBlocker quiet(PortCheck);
        PortCheck->setChecked(false);
    } else
        UserDialogs::MsgBox(
            PortProblem::WithReason(QStringLiteral("Unable to open serial port ") + m_PortName));
}

void Window1::SerialPortMenu_Close() {
    m_Port = SerialPortMenu->currentIndex();
}

namespace {
// Reopens the port on the typed device path; the message names the path as typed.
void reopenOnPath(const QString& path) {
    RadioPort::Close();
    RadioPort::SetPort(path);
    if (!RadioPort::Open())
        UserDialogs::MsgBox(PortProblem::WithReason(QStringLiteral("Unable to open serial port ") + path));
}
} // namespace

void Window1::PortCheck_Action() {
    if (Globals::mstartup) {
        Globals::m_PortCheck = PortCheck->isChecked();
        return;
    }
    RadioGuard guard(QStringLiteral("Port change"));
    if (!guard) {
        const QSignalBlocker keep(PortCheck);
        PortCheck->setChecked(Globals::m_PortCheck);
        return;
    }
    Globals::m_PortCheck = PortCheck->isChecked();
    if (PortCheck->isChecked()) {
        const QString path = PortField->text();
        if (path.isEmpty())
            return; // the open port is left alone
        reopenOnPath(path);
        return;
    }
    RadioPort::Close();
}

void Window1::PortField_TextChange() {
    bPortFieldChange = true;
    Globals::m_PortField = PortField->text();
}

void Window1::PortField_LostFocus() {
    if (!bPortFieldChange)
        return;
    // Refused, the edit stays pending: the next focus loss tries again.
    RadioGuard guard(QStringLiteral("Port change"));
    if (!guard)
        return;
    if (PortCheck->isChecked() && !Globals::mstartup) {
        const QString path = PortField->text();
        if (path.isEmpty())
            return; // the edit stays pending
        reopenOnPath(path);
    } else {
        RadioPort::Close();
    }
    bPortFieldChange = false;
}

void Window1::RefreshPortButton_Action() {
    // A link test names the menu's row in the title when it ends: the list stays meanwhile.
    RadioGuard guard(QStringLiteral("Port list refresh"));
    if (!guard)
        return;
    Globals::mstartup = true; // the change handler ignores the rebuild
    SerialPortMenu->clear();
    for (const QString& name : systemPortNames())
        SerialPortMenu->addItem(name);
    SerialPortMenu->setCurrentIndex(-1);
    Globals::mstartup = false;
}

void Window1::TestCommsButton_Action() {
    RadioGuard guard(QStringLiteral("Link test"));
    if (!guard)
        return;
    const bool refreshed = RadioState::Refresh(0);
    if (!RadioState::IsUnknown() && !isZ6()) {
        DeviceNotZ6();
        return;
    }
    const QString speed = QString::number(Globals::m_dwBaudRate);
    if (RadioState::IsBootLoader()) {
        const QString line = QStringLiteral("Z6 boot loader is ready for MCU firmware load. RS-232 ") +
                             speed + QStringLiteral(" bps.");
        MyMsgBox(line);
        Globals::SetStatusText(line, false);
    } else if (RadioState::IsMain()) {
        MyMsgBox(QStringLiteral("Z6 MCU revision ") + Globals::m_strMcuRevision +
                 QStringLiteral(". \nRS-232 speed ") + speed + QStringLiteral(" bps."));
        Globals::SetStatusText(QStringLiteral("Z6 MCU revision ") + Globals::m_strMcuRevision +
                                   QStringLiteral(". RS-232 speed ") + speed + QStringLiteral(" bps."),
                               false);
    } else if (!RadioPort::IsOpen() &&
               PortProblem::Classify(RadioPort::DevicePath(), RadioPort::LastError()) ==
                   PortProblem::Kind::NoPortChosen) {
        // Nothing was asked of any radio: say so, not that the radio is silent.
        const QString why = PortProblem::Explain(RadioPort::DevicePath(), RadioPort::LastError());
        MyMsgBox(why);
        Globals::SetStatusText(QStringLiteral("No serial port is chosen"), false);
    } else {
        MyMsgBox(QStringLiteral("Z6 is not responding."));
    }
    if (refreshed) {
        SetInstalledLabels(Globals::m_strMcuRevision, Globals::m_strDspRevision, Globals::m_strauxRevision,
                           Globals::m_strDvrRevision, Globals::m_strFpfRevision);
        SetIdentifiedTitle();
        SetLaunchButtons(true);
    } else {
        const QString none = QStringLiteral("--");
        SetInstalledLabels(none, none, none, none, none);
        SetPlainTitle();
        SetLaunchButtons(false);
    }
    SetAdvancedControls(Globals::m_AdvancedMode);
    TxGainSummaryButton->setEnabled(TxGainSummaryAvailable());
    Globals::mstartup = true;
    CheckNewRevisions();
    Globals::mstartup = false;
}
