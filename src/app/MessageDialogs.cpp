/*
 * Asks modal questions in two halves. The static ShowModal() and Ask() functions describe the
 * question as a DialogRequest and hand it to UserDialogs::ask(), which returns the index of the
 * button pressed. When a request reaches MessageDialogs::Exec(), its form name picks the class,
 * whose own Exec() runs the one instance and returns s_pressed. A button handler that closes its
 * dialog stores the index there first, since the dialog object does not outlive exec().
 */
#include "app/MessageDialogs.h"

#include "app/AppIcon.h"
#include "app/Globals.h"
#include "app/WindowKit.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kChoiceText = QStringLiteral("You have unsaved changes. Do you really want to leave?");
const QString kNoticeText = QStringLiteral("New firmware is available for your Z6.");

QPushButton* plainButton(const QString& caption, QWidget* parent, int l, int t, int w) {
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false); // neither button answers Return by itself
    b->setGeometry(l, t, w, 20);
    return b;
}

QLabel* multiLineLabel(QWidget* parent, int l, int t, int w, int h) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(l, t, w, h);
    return label;
}

QLabel* iconCanvas(QWidget* parent, int l, int t) {
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("Canvas1"));
    icon->setPixmap(AppIcon::pixmap48());
    icon->setGeometry(l, t, 48, 48);
    return icon;
}
} // namespace

// ---- MessageChoice -------------------------------------------------------------------

MessageChoice::MessageChoice() {
    // With this attribute exec() deletes the dialog before it returns, so nothing may read a
    // member afterwards; that is why the answer sits in a static.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    setFixedSize(296, 119);
    Canvas1 = new QWidget(this); // a blank area that draws nothing
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(10, 10, 50, 50);
    MessageText = multiLineLabel(this, 70, 12, 216, 56);
    MessageText->setObjectName(QStringLiteral("MessageText"));
    MessageText->setText(kChoiceText);
    CancelButton = plainButton(QStringLiteral("Cancel"), this, 116, 84, 80);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    YesButton = plainButton(QStringLiteral("Yes"), this, 206, 84, 80);
    YesButton->setObjectName(QStringLiteral("YesButton"));
    connect(YesButton, &QPushButton::clicked, this, &MessageChoice::YesButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &MessageChoice::CancelButton_Action);
    // Runs last: WindowKit::EnlargeButtons() is given the whole dialog, so the buttons have to
    // exist by then.
    Event_Open();
}

MessageChoice::~MessageChoice() = default;

void MessageChoice::Event_Open() {
    WindowKit::EnlargeButtons(this);
}

void MessageChoice::YesButton_Action() {
    Globals::m_ChoicePressed = 0;
    // close() ends exec() with the same Rejected result for either button, so the index kept here
    // is what tells Yes from Cancel.
    s_pressed = 0;
    close();
}

void MessageChoice::CancelButton_Action() {
    Globals::m_ChoicePressed = 1;
    s_pressed = 1;
    close();
}

int MessageChoice::Exec(const DialogRequest&) {
    // Reset before each show: after an earlier Yes (0), leaving by the close box or Escape would
    // otherwise return 0 again instead of -1.
    s_pressed = -1;
    instance()->exec();
    return s_pressed;
}

void MessageChoice::ShowModal() {
    DialogRequest r;
    r.kind = DialogRequest::Question;
    r.message = kChoiceText;
    // The order fixes the meaning of the index: 0 is Yes and 1 is Cancel, the values the button
    // handlers store.
    r.buttons = QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")};
    r.form = QString::fromLatin1(FormName);
    const int pressed = UserDialogs::ask(r);
    // The close box leaves the answer as it was.
    if (pressed == 0 || pressed == 1)
        Globals::m_ChoicePressed = pressed;
}

// ---- MessageWindow -------------------------------------------------------------------

void MessageWindow::ShowReleaseNotes() {
    // Without an installed handler the button does nothing.
    if (ReleaseNotesHandler)
        ReleaseNotesHandler();
}

MessageWindow::MessageWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Z6 New Firmware"));
    setFixedSize(333, 120);
    StaticText1 = new QLabel(kNoticeText, this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 24, 293, 24);
    PushButton1 = plainButton(QStringLiteral("View Release Notes"), this, 20, 80, 150);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton2 = plainButton(QStringLiteral("Close"), this, 233, 80, 80);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    connect(PushButton1, &QPushButton::clicked, this, &MessageWindow::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &MessageWindow::PushButton2_Action);
    Event_Open();
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::Event_Open() {
    WindowKit::EnlargeButtons(this);
    // An "Ok" from an earlier notice must not pass for the answer to this one.
    Globals::m_MessageWindowResponse.clear();
}

// The notice stays open: the user may still close it afterwards.
void MessageWindow::PushButton1_Action() {
    ShowReleaseNotes();
}

void MessageWindow::PushButton2_Action() {
    Globals::m_MessageWindowResponse = QStringLiteral("Ok");
    // Close is second in ShowModal()'s button list, hence 1. PushButton1_Action() stores nothing,
    // so the close box still gives -1 after the notes were viewed.
    s_pressed = 1;
    close();
}

int MessageWindow::Exec(const DialogRequest&) {
    s_pressed = -1;
    instance()->exec();
    return s_pressed;
}

void MessageWindow::ShowModal() {
    Globals::m_MessageWindowResponse.clear();
    DialogRequest r;
    r.title = QStringLiteral("Z6 New Firmware");
    r.message = kNoticeText;
    r.buttons = QStringList{QStringLiteral("View Release Notes"), QStringLiteral("Close")};
    r.form = QString::fromLatin1(FormName);
    // Asks again after each 0, so the answers 0, 0, 1 open the notes twice and then set "Ok".
    // Anything other than 0 ends the loop, and -1 leaves the response empty.
    for (;;) {
        const int pressed = UserDialogs::ask(r);
        if (pressed == 0) { // only an answering test comes back with this: the dialog stays open
            ShowReleaseNotes();
            continue;
        }
        if (pressed == 1)
            Globals::m_MessageWindowResponse = QStringLiteral("Ok");
        return;
    }
}

// ---- MyYesWindow ---------------------------------------------------------------------

MyYesWindow::MyYesWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    resize(509, 185);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(14, 10, 481, 124);
    // Children of the group box take positions relative to it: the icon at 12, 20 in a box at 14,
    // 10 lies at 26, 30 in the dialog.
    Canvas1 = iconCanvas(GroupBox1, 12, 20);
    LabelText = multiLineLabel(GroupBox1, 76, 14, 392, 52);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    LabelText2 = multiLineLabel(GroupBox1, 76, 70, 392, 46);
    LabelText2->setObjectName(QStringLiteral("LabelText2"));
    YesButton = plainButton(QStringLiteral("Yes"), this, 315, 148, 80);
    YesButton->setObjectName(QStringLiteral("YesButton"));
    CancelButton = plainButton(QStringLiteral("Cancel"), this, 405, 148, 80);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(YesButton, &QPushButton::clicked, this, &MyYesWindow::YesButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &MyYesWindow::CancelButton_Action);
    // Escape rejects the dialog, which is what Cancel does.
    Event_Open();
}

MyYesWindow::~MyYesWindow() = default;

void MyYesWindow::Event_Open() {
    WindowKit::EnlargeButtons(this);
    // Starts as no, so Cancel and the close box need not set it.
    Globals::m_MyYesWindowResponse = false;
}

// Whenever the dialog becomes active, Cancel has the focus: Return must not create folders.
void MyYesWindow::Event_Activate() {
    CancelButton->setFocus();
}

// Moves the focus first and then passes the event on, since QDialog still has to do its own
// handling of activation and of the other events.
bool MyYesWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Event_Activate();
    return QDialog::event(e);
}

void MyYesWindow::YesButton_Action() {
    Globals::m_MyYesWindowResponse = true;
    s_pressed = 0;
    close();
}

void MyYesWindow::CancelButton_Action() {
    s_pressed = 1;
    close();
}

int MyYesWindow::Exec(const DialogRequest& request) {
    MyYesWindow* d = instance();
    // The constructor leaves both labels empty, so they are filled before the dialog is shown. d
    // is dangling once exec() has returned.
    d->LabelText->setText(request.message);
    d->LabelText2->setText(request.explanation);
    s_pressed = -1;
    d->exec();
    return s_pressed;
}

bool MyYesWindow::Ask(const QString& question, const QString& detail) {
    Globals::m_MyYesWindowResponse = false;
    DialogRequest r;
    r.kind = DialogRequest::Question;
    r.message = question;
    r.explanation = detail;
    r.buttons = QStringList{QStringLiteral("Yes"), QStringLiteral("Cancel")};
    r.form = QString::fromLatin1(FormName);
    // Only index 0 counts as yes; 1 (Cancel) and -1 (close box) both give false.
    const bool yes = UserDialogs::ask(r) == 0;
    // Written again here because an answer that comes without the dialog runs no button handler.
    Globals::m_MyYesWindowResponse = yes;
    return yes;
}

// ---- The program's handler -------------------------------------------------------------

bool MessageDialogs::Exec(const DialogRequest& request, int& pressed) {
    // pressed is written only when a form matches; on false it keeps the caller's value.
    if (request.form == QLatin1String(MessageChoice::FormName))
        pressed = MessageChoice::Exec(request);
    else if (request.form == QLatin1String(MessageWindow::FormName))
        pressed = MessageWindow::Exec(request);
    else if (request.form == QLatin1String(MyYesWindow::FormName))
        pressed = MyYesWindow::Exec(request);
    else
        return false;
    return true;
}
