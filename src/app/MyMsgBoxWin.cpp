#include "app/MyMsgBoxWin.h"

#include "app/AppIcon.h"
#include "mainwindow/Window1.h"

#include <QLabel>
#include <QPushButton>

namespace {
MyMsgBoxWin* g_box = nullptr;
}

MyMsgBoxWin* MyMsgBoxWin::instance() {
    if (!g_box)
        g_box = new MyMsgBoxWin;
    return g_box;
}

bool MyMsgBoxWin::exists() {
    return g_box != nullptr;
}

MyMsgBoxWin::MyMsgBoxWin() {
    setAttribute(Qt::WA_DeleteOnClose);
    resize(382, 137);
    setWindowTitle(QString());
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon::pixmap48());
    icon->setGeometry(14, 14, 48, 48);
    MyMsgBoxText = new QLabel(this);
    MyMsgBoxText->setObjectName(QStringLiteral("MyMsgBoxText"));
    QFont f = MyMsgBoxText->font();
    f.setBold(true);
    MyMsgBoxText->setFont(f);
    MyMsgBoxText->setWordWrap(true);
    MyMsgBoxText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MyMsgBoxText->setGeometry(86, 14, 266, 76);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(282, 100, 80, 20);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    Window1::instance()->EnlargeButtonsForLinux(this, true);
}

MyMsgBoxWin::~MyMsgBoxWin() {
    if (g_box == this)
        g_box = nullptr;
}

void MyMsgBoxWin::ShowText(const QString& text) {
    MyMsgBoxText->setText(text);
    show();
    raise();
    activateWindow();
}
