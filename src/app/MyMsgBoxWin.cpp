/*
 * Shows one message at a time without blocking the caller. ShowText() fills the label and brings
 * the window forward, and OK accepts the dialog, which also deletes it, so callers should reach it
 * through instance() rather than keep a pointer.
 */
#include "app/MyMsgBoxWin.h"

#include "app/AppIcon.h"

#include <QLabel>
#include <QPushButton>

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
    WindowKit::EnlargeButtons(this);
}

MyMsgBoxWin::~MyMsgBoxWin() = default;

void MyMsgBoxWin::ShowText(const QString& text) {
    MyMsgBoxText->setText(text);
    show();
    // show() changes nothing for a window already open, so these two calls bring it back to the
    // front.
    raise();
    activateWindow();
}
