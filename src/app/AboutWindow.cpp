/*
 * Builds the about box and handles the ways to close it: "OK", the window's close button, or a
 * left click on the background. ShowAbout() gets the window from OneWindow and brings it to the
 * front. The constructor places everything by hand, fills in the revision texts and ends with
 * Event_Open(). Closing deletes the window, so a pointer to it must not be kept past close().
 */
#include "app/AboutWindow.h"

#include "app/AppIcon.h"
#include "app/Globals.h"
#include "app/LicenseView.h"
#include "app/WindowKit.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
// A pointSize of 0 leaves the label's font alone. The parent owns the label and deletes it.
QLabel* centredLabel(const QString& text, QWidget* parent, int pointSize) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    if (pointSize > 0)
        WindowKit::SetPointSize(l, pointSize);
    return l;
}
} // namespace

void AboutWindow::ShowAbout() {
    AboutWindow* w = instance();
    // show() does nothing for a window that is already visible, so the next two calls are what
    // bring a covered one forward.
    w->show();
    w->raise();
    w->activateWindow();
}

AboutWindow::AboutWindow() {
    setObjectName(QStringLiteral("AboutWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed because the children have absolute positions and no layout would move
    // them. The group box (12 + 374) and "OK" (300 + 86) both end at 386, which leaves a margin of
    // 12 at the right.
    setFixedSize(398, 213);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(12, 8, 374, 160);
    Canvas1 = new QLabel(GroupBox1);
    Canvas1->setGeometry(12, 12, 51, 51);
    Canvas1->setAlignment(Qt::AlignCenter);
    Canvas1->setPixmap(AppIcon::pixmap48());
    // Size 0 here, as the whole font is replaced just below.
    StaticText1 = centredLabel(QStringLiteral("Zelmora Z6 Utility"), GroupBox1, 0);
    QFont title = StaticText1->font();
    title.setBold(true);
    title.setPointSize(14);
    StaticText1->setFont(title);
    StaticText1->setGeometry(70, 14, 292, 24);
    StaticText2 = centredLabel(QString(), GroupBox1, 12);
    StaticText2->setGeometry(70, 40, 292, 20);
    StaticText4 = centredLabel(QStringLiteral("Copyright \u00A9 2026 Z6 Utility developers."), GroupBox1, 12);
    StaticText4->setGeometry(8, 70, 358, 18);
    StaticText3 = centredLabel(QStringLiteral("Free software under the MIT License."), GroupBox1, 12);
    StaticText3->setGeometry(8, 88, 358, 18);
    StaticText5 = centredLabel(QString(), GroupBox1, 12);
    StaticText5->setGeometry(8, 112, 358, 18);
    StaticText6 = centredLabel(QStringLiteral("Written by the Z6 Utility developers."), GroupBox1, 12);
    StaticText6->setGeometry(8, 132, 358, 18);

    PushButton1 = new QPushButton(QStringLiteral("View License Agreement"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // A QDialog's push buttons otherwise become the default when they get the focus. With this
    // off, Enter stays with "OK".
    PushButton1->setAutoDefault(false);
    PushButton1->setGeometry(12, 178, 182, 20);
    PushButton2 = new QPushButton(QStringLiteral("OK"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setDefault(true);
    PushButton2->setGeometry(300, 178, 86, 20);
    connect(PushButton1, &QPushButton::clicked, this, &AboutWindow::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &AboutWindow::PushButton2_Action);

    // The labels' own open steps.
    StaticText2->setText(QStringLiteral("Revision ") + Globals::AppVersion());
    // QT_VERSION_STR is fixed at compile time, so this names the Qt the program was built with,
    // even if it runs on a newer one.
    StaticText5->setText(
        QStringLiteral("Linux edition, built with Qt %1.").arg(QLatin1String(QT_VERSION_STR)));

    WindowKit::CentreOverMainWindow(this);
    Event_Open();
}

AboutWindow::~AboutWindow() = default;

// Must run after the buttons have been created, as it works on those the window already has.
void AboutWindow::Event_Open() {
    WindowKit::EnlargeButtons(this);
}

void AboutWindow::PushButton1_Action() {
    // Set before instance() is called, because that call can already fail over a missing file.
    Globals::fileToDisplay = QStringLiteral("License.rtf");
    LicenseView* view = LicenseView::instance();
    if (!view)
        return; // it reported the missing file and closed itself
    view->setWindowTitle(QStringLiteral("Z6 Utility License Agreement"));
    view->show();
    view->raise();
    view->activateWindow();
}

void AboutWindow::PushButton2_Action() {
    close();
}

void AboutWindow::mousePressEvent(QMouseEvent* e) {
    // A press on the background (or on a label, which passes it on) closes the box
    // when it is released.
    m_pressed = e->button() == Qt::LeftButton;
    e->accept();
}

// Closes only if the last press seen here was the left button's. Pressing left and then right
// before letting go clears m_pressed, so the box stays open.
void AboutWindow::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (m_pressed && e->button() == Qt::LeftButton) {
        m_pressed = false;
        close();
    }
}
