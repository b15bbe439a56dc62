/*
 * Runs a modal editor for the radio's power-on banner. The first show queues Event_Open, which
 * reads the banner, fills the field and enables Save; Save hands the text to Banner::Write and
 * closes the window on success. m_read and m_typed decide whether Save may write, while m_asRead
 * tells the validator which unusual characters to let through. Cancel, the close box and a
 * successful Save all end in closeWindow, which enables the main window's banner button again.
 */
#include "memories/BannerWindow.h"

#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "memories/Banner.h"
#include "radio/RadioGuard.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QValidator>

namespace {

// Typing and pasting give printable ASCII with letters upper-cased; characters the radio
// itself holds (read with the banner) stay as they are.
class BannerValidator : public QValidator {
public:
    // Keeps the pointer, not a copy: the window fills the string only after its read, and later
    // checks must see that text.
    BannerValidator(const QString* asRead, QObject* parent) : QValidator(parent), m_asRead(asRead) {}
    State validate(QString& input, int& pos) const override {
        QString out;
        int newPos = pos;
        for (int i = 0; i < input.size(); ++i) {
            QChar c = input.at(i);
            const ushort u = c.unicode();
            if (u >= 'a' && u <= 'z')
                c = QChar(u - 32);
            else if ((u < 32 || u > 126) && !m_asRead->contains(c)) {
                // A character dropped before the cursor pulls the cursor back by one. With nothing
                // read, "aéB" and the cursor at 3 become "AB" and 2.
                if (i < pos)
                    --newPos;
                continue;
            }
            out += c;
        }
        input = out;
        pos = qBound(0, newPos, static_cast<int>(out.size()));
        // Input is repaired, not refused, so a paste with a few unusable characters keeps the
        // rest.
        return Acceptable;
    }

private:
    const QString* m_asRead;
};

} // namespace

BannerWindow::BannerWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BannerWindow"));
    setWindowTitle(QStringLiteral("Z6 Power On Banner"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(333, 144);
    setModal(true);
    m_closer.escapeCloses = false; // neither button is the cancel button
    m_closer.closeAfterRun = [this](int) { closeWindow(); };

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(13, 14, 307, 85);
    StaticText1 = new QLabel(QStringLiteral("Enter Power On Banner Text"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(46, 22, 241, 24);
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText2 = new QLabel(QStringLiteral("Maximum of 22 characters"), GroupBox1);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    // Positions inside GroupBox1 are relative to it, so its origin (13, 14) is subtracted: 86, 40
    // in the window becomes 73, 26.
    StaticText2->setGeometry(86 - 13, 40 - 14, 160, 20);
    StaticText2->setAlignment(Qt::AlignCenter);
    QFont small = StaticText2->font();
    small.setPointSize(10);
    StaticText2->setFont(small);
    Window1::FitTextToWidth(StaticText2, StaticText2->width());
    EditField1 = new QLineEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(65, 61, 203, 22);
    EditField1->setMaxLength(Banner::MaxLength);
    EditField1->setValidator(new BannerValidator(&m_asRead, EditField1));
    EditField1->hide();
    ProgressWheel1 = new QLabel(QStringLiteral("\u231B"), GroupBox1);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(158 - 13, 67 - 14, 16, 16);
    auto button = [&](const char* name, const char* caption, int l) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(l, 111, 80, 20);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    PushButton1 = button("PushButton1", "Save", 148);
    PushButton2 = button("PushButton2", "Cancel", 240);
    PushButton1->setEnabled(false); // until the read has ended
    setTabOrder(EditField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    connect(PushButton1, &QPushButton::clicked, this, &BannerWindow::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &BannerWindow::PushButton2_Action);
    // textEdited fires for the user's edits but not for setText, so filling in the banner does not
    // count as typing.
    connect(EditField1, &QLineEdit::textEdited, this, [this] { m_typed = true; });
}

BannerWindow::~BannerWindow() {
    Event_Close();
}

void BannerWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show starts a read. The zero timer lets this event finish first, since the
    // read runs on the window's own thread.
    if (!m_opened) {
        m_opened = true;
        QTimer::singleShot(0, this, &BannerWindow::Event_Open);
    }
}

void BannerWindow::keyPressEvent(QKeyEvent* e) {
    // Neither button is the default or the cancel button: Return and Escape press neither.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void BannerWindow::Event_Open() {
    // The window may have been closed before the timer fired; the radio is then left alone.
    if (m_closed)
        return;
    if (Window1::exists())
        Window1::instance()->EnlargeButtonsForLinux(this, true);
    const ToolOperation::Scope run(operation); // a close asked during the read comes at its end
    m_busy = true;
    QString text;
    // One more try before the user is told: a single garbled reply should not cost the banner.
    m_read = ReadPowerOnBanner(text) || ReadPowerOnBanner(text);
    m_busy = false;
    // Set before setText, which runs the validator: otherwise the banner's own characters outside
    // 32 to 126 would be dropped. A failed read may leave a partial text, which is discarded here.
    m_asRead = m_read ? text : QString();
    EditField1->setText(m_asRead);
    EditField1->show();
    EditField1->setFocus();
    EditField1->selectAll();
    ProgressWheel1->hide();
    // Enabled after a failed read too, so that a new banner can be typed and written.
    PushButton1->setEnabled(true);
    if (!m_read && !m_closer.ClosePending())
        UserDialogs::MsgBox(QStringLiteral("The power-on banner could not be read from the radio. Type a new "
                                           "banner and press Save to write it, or press Cancel to leave the "
                                           "radio's banner as it is."));
}

bool BannerWindow::ReadPowerOnBanner(QString& text) {
    return Banner::Read(text);
}

bool BannerWindow::WritePowerOnBanner(const QString& text, QString& failure) {
    const EepromWriter::Result r = Banner::Write(text);
    failure = r.ok() ? QString() : Banner::FailureText(r);
    return r.ok();
}

void BannerWindow::PushButton1_Action() {
    // A cut line stops this Save; the next one finds the line again.
    const RadioGuard::Step step(QStringLiteral("Power-on banner Save"));
    if (!step || m_busy || !m_opened)
        return;
    // Without this check, Save after a failed read would send the empty field, which Banner::Image
    // turns into 255 at offset 224, blanking the banner. Typing something and deleting it sets
    // m_typed, so an empty banner can still be written on purpose.
    if (!m_read && !m_typed) {
        UserDialogs::MsgBox(QStringLiteral("Nothing was written: the radio's banner could not be read and no "
                                           "new banner was typed."));
        return;
    }
    const ToolOperation::Scope run(operation); // a close asked during the write comes at its end
    m_busy = true;
    PushButton1->setEnabled(false);
    PushButton2->setEnabled(false);
    QString failure;
    const bool ok = WritePowerOnBanner(EditField1->text(), failure);
    m_busy = false;
    PushButton1->setEnabled(true);
    PushButton2->setEnabled(true);
    if (!ok) {
        UserDialogs::MsgBox(failure); // names a lost line and what the radio may hold
        // The window stays open with the typed text, ready for another Save.
        return;
    }
    closeWindow();
}

void BannerWindow::PushButton2_Action() {
    if (m_closer.Request())
        closeWindow();
}

void BannerWindow::reject() {
    // The close box: like Cancel.
    if (m_closer.Request())
        closeWindow();
}

void BannerWindow::closeWindow() {
    Event_Close();
    // Calls done directly because reject() is overridden here and would ask m_closer again. The
    // result is Rejected even after a successful Save, so it does not tell whether the banner was
    // written.
    QDialog::done(QDialog::Rejected);
}

void BannerWindow::Event_Close() {
    // Closing and then destroying the window comes here twice; the flag makes the second call do
    // nothing, so the button is enabled once per window.
    if (m_closed)
        return;
    m_closed = true;
    if (Window1::exists() && Window1::instance()->EditBannerButton)
        Window1::instance()->EditBannerButton->setEnabled(true);
}
