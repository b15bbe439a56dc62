// The Port tab's layout: the port menu with "Refresh Port List" beside it, and below them
// the typed-path check box, the device path field and "Test Communications". The handlers
// are in Window1Port.cpp.

#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void Window1::CreatePortPage() {
    QWidget* page = TabPage[0];
    StaticText18 = new QLabel(QStringLiteral("Choose Serial Port connected to Z6:"), page);
    StaticText18->setObjectName(QStringLiteral("StaticText18"));
    Layout.place(StaticText18, 89, 94, 311, 20, "-");

    SerialPortMenu = new QComboBox(page);
    SerialPortMenu->setObjectName(QStringLiteral("SerialPortMenu"));
    Layout.place(SerialPortMenu, 89, 126, 142, 20, "-");

    PortCheck = new QCheckBox(page);
    PortCheck->setObjectName(QStringLiteral("PortCheck"));
    Layout.place(PortCheck, 88, 174, 19, 20, "-");
    PortCheck->hide();

    PortField = new QLineEdit(QStringLiteral("/dev/ttyUSB0"), page);
    PortField->setObjectName(QStringLiteral("PortField"));
    Layout.place(PortField, 112, 173, 117, 22, "-");
    PortField->hide();

    RefreshPortButton = new QPushButton(QStringLiteral("Refresh Port List"), page);
    RefreshPortButton->setObjectName(QStringLiteral("RefreshPortButton"));
    RefreshPortButton->setAutoDefault(false);
    Layout.place(RefreshPortButton, 296, 126, 160, 20, "-");

    TestCommsButton = new QPushButton(QStringLiteral("Test Communications"), page);
    TestCommsButton->setObjectName(QStringLiteral("TestCommsButton"));
    TestCommsButton->setAutoDefault(false);
    Layout.place(TestCommsButton, 296, 174, 160, 20, "LT");

    ConnectPortHandlers();
    SerialPortMenu_Open();
    PortCheck_Open();
    PortField_Open();
}
