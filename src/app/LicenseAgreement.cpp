/*
 * Runs a modal dialog whose outcome lives in Globals::m_Agree, not in the dialog's result code.
 * The constructor builds the controls, lays them out and loads the licence before exec() starts.
 * Both buttons and a failed load end in the same single-shot timer, and Timer1_Action then uses
 * kill to choose between closing normally and reporting the missing file and quitting.
 */
#include "app/LicenseAgreement.h"

#include "app/Globals.h"
#include "app/LicenseView.h"
#include "app/UserDialogs.h"
#include "app/WindowKit.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace {
// Empty until setQuitHandler is called; while it is empty, Timer1_Action falls back to
// defaultQuit. Passing an empty function restores that fallback.
std::function<void()> g_quit;
// The size the fixed coordinates in resizeEvent were laid out for; every stretch or shift there is
// measured from it.
constexpr QSize kCreated(765, 503);

void defaultQuit() {
    // Queued, so it also ends the program when the agreement ran before the main
    // event loop started; the caller ends the program too, seeing the refusal.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
} // namespace

void LicenseAgreement::setQuitHandler(std::function<void()> handler) {
    g_quit = std::move(handler);
}

bool LicenseAgreement::RunModal() {
    LicenseAgreement dialog;
    dialog.exec();
    return Globals::m_Agree;
}

LicenseAgreement::LicenseAgreement() {
    setObjectName(QStringLiteral("LicenseAgreement"));
    setWindowTitle(QStringLiteral("Software License Agreement"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(64, 64);
    resize(kCreated);

    StaticText1 = new QLabel(
        QStringLiteral(
            "Please read the following License Agreement.  Scroll down to see the rest of the agreement."),
        this);
    StaticText1->setAlignment(Qt::AlignCenter);
    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setReadOnly(true);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ProgressWheel1 = new QProgressBar(this);
    ProgressWheel1->setRange(0, 0);
    ProgressWheel1->setTextVisible(false);
    StaticText2 =
        new QLabel(QStringLiteral("Do you accept all the terms of the preceding License Agreement?  "
                                  "If you choose No, the program will close.  To use this software, "
                                  "you must accept this agreement."),
                   this);
    StaticText2->setWordWrap(true);
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PushButton1 = new QPushButton(QStringLiteral("Yes"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton2 = new QPushButton(QStringLiteral("No"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    // QDialog makes its push buttons auto-default, which would let Enter press one. With both
    // flags off, Enter does not answer the agreement by accident.
    for (QPushButton* b : {PushButton1, PushButton2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    Timer1 = new QTimer(this);
    // One start gives one call of Timer1_Action. A second click during the wait restarts the 250
    // ms instead of queuing another closing.
    Timer1->setSingleShot(true);
    Timer1->setInterval(250);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(PushButton1, &QPushButton::clicked, this, &LicenseAgreement::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &LicenseAgreement::PushButton2_Action);
    connect(Timer1, &QTimer::timeout, this, &LicenseAgreement::Timer1_Action);

    WindowKit::CentreOnScreen(this);
    // Places the children now, since a hidden widget gets its resize event only when it is shown.
    // The null event is what the check in resizeEvent allows for.
    resizeEvent(nullptr);
    Event_Open();
}

void LicenseAgreement::resizeEvent(QResizeEvent* e) {
    if (e)
        QDialog::resizeEvent(e);
    // The text follows all four edges; the question and the buttons keep their
    // distance from the bottom (and the buttons from the right).
    const int dx = width() - kCreated.width();
    // Both differences are 0 at the created size. A window 865 wide gives dx = 100: the text grows
    // from 725 to 825 and the buttons move 100 to the right.
    const int dy = height() - kCreated.height();
    StaticText1->setGeometry(20, 12, 725 + dx, 20);
    TextArea1->setGeometry(20, 40, 725 + dx, 370 + dy);
    // Centres the 32 by 32 wheel over the text area: at the created size x is 20 + 693 / 2 = 366
    // and y is 40 + 338 / 2 = 209.
    ProgressWheel1->setGeometry(20 + (725 + dx - 32) / 2, 40 + (370 + dy - 32) / 2, 32, 32);
    StaticText2->setGeometry(20, 420 + dy, 540, 40);
    // The height is read back from the button, so one set elsewhere survives each resize; 25
    // serves only when there is none yet.
    PushButton1->setGeometry(575 + dx, 463 + dy, 80, PushButton1->height() > 0 ? PushButton1->height() : 25);
    PushButton2->setGeometry(665 + dx, 463 + dy, 80, PushButton2->height() > 0 ? PushButton2->height() : 25);
}

void LicenseAgreement::keyPressEvent(QKeyEvent* e) {
    // Neither button is the cancel button: Escape answers nothing.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Escape, so the key must not reach it.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void LicenseAgreement::Event_Open() {
    ProgressWheel1->show();
    QCoreApplication::processEvents();
    WindowKit::EnlargeButtons(this);
    const QString path = QDir(Globals::appHelpFolder).filePath(QStringLiteral("License.rtf"));
    if (LicenseView::LoadRichText(TextArea1, path)) {
        ProgressWheel1->hide();
        TextArea1->repaint();
        return;
    }
    // The constructor is still running here and exec() has not begun, so a reject() now would have
    // no modal loop to end. The timer carries the failure into that loop, where Timer1_Action
    // finds kill set.
    kill = true;
    ProgressWheel1->hide();
    Timer1->start();
}

void LicenseAgreement::PushButton1_Action() {
    // Set at once, not when the timer fires, so closing the window during the wait still counts as
    // "Yes".
    Globals::m_Agree = true;
    Timer1->start();
}

void LicenseAgreement::PushButton2_Action() {
    Timer1->start();
}

void LicenseAgreement::Timer1_Action() {
    if (kill) {
        UserDialogs::MsgBox(
            QStringLiteral("ERROR: File not found! (License.rtf)\nThe HELP folder must be in the "
                           "same\nlocation as the Z6 Utility app."));
        // Ends the modal loop before the quit handler runs; exec() returns once this slot has
        // finished.
        reject();
        if (g_quit)
            g_quit();
        else
            defaultQuit();
        return;
    }
    // Reached after "No" as well as "Yes": accept() merely closes the window.
    accept();
}
