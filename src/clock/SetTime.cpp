#include "clock/SetTime.h"

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/UserDialogs.h"
#include "clock/ClockLink.h"
#include "clock/GetZ6Time.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

#include <QButtonGroup>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

namespace {

const QColor kAgrees(0, 128, 0), kDiffers(255, 0, 0);
// The longest a read-back may take: a time and a date reading with their menu pauses.
constexpr int kReadBackLimitMs = 5000;
// How far apart the radio's last reading and the PC's clock may be and still agree: the
// reading is up to a tick old and both are whole seconds.
constexpr int kAgreeSeconds = 2;

void setTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    if (pal.color(QPalette::WindowText) == colour)
        return;
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

QDateTime plain(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// A 48-pixel clock face for the window's corner.
QPixmap clock48() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(QRectF(3, 3, 42, 42));
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(24, 24);
        p.rotate(i * 30);
        p.drawLine(QPointF(0, -18), QPointF(0, i % 3 ? -16 : -14));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(24, 12)); // hour hand at twelve
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 24), QPointF(34, 29)); // minute hand at twenty past
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(QPointF(24, 24), QPointF(16, 36));
    return pm;
}

} // namespace

SetTime::SetTime(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetTime"));
    setWindowTitle(QStringLiteral("Set Z6 Date and Time"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(457, 265);
    setModal(true);

    QFont big = font();
    big.setPointSize(12);

    Rectangle1 = new QFrame(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setGeometry(15, 20, 427, 209);
    Rectangle1->setStyleSheet(
        QStringLiteral("QFrame#Rectangle1 { background: white; border: 1px solid black; }"));

    auto label = [&](const char* name, const char* text, int l, int t, int w,
                     const QColor& colour = QColor()) {
        auto* lb = new QLabel(QString::fromLatin1(text), this);
        lb->setObjectName(QString::fromLatin1(name));
        lb->setGeometry(l, t, w, 20);
        lb->setFont(big);
        if (colour.isValid()) {
            QPalette pal = lb->palette();
            pal.setColor(QPalette::WindowText, colour);
            lb->setPalette(pal);
        }
        return lb;
    };
    auto radio = [&](const char* name, const char* text, int l, int w) {
        auto* rb = new QRadioButton(QString::fromLatin1(text), this);
        rb->setObjectName(QString::fromLatin1(name));
        rb->setGeometry(l, 37, w, 20);
        rb->setFont(big);
        return rb;
    };
    auto button = [&](const char* name, const char* text, int l) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(l, 235, 60, 20);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };

    UTCButton = radio("UTCButton", "UTC", 36, 61);
    LocalButton = radio("LocalButton", "Local", 132, 80);
    auto* group = new QButtonGroup(this);
    group->addButton(UTCButton);
    group->addButton(LocalButton);
    UTCButton->setChecked(true);
    const QColor green = kAgrees, red = kDiffers;
    StaticText1 = label("StaticText1", "PC Date:", 36, 91, 72);
    PCDate = label("PCDate", "", 109, 91, 100, green);
    StaticText2 = label("StaticText2", "Z6 Date:", 221, 91, 72);
    Z6Date = label("Z6Date", "", 294, 91, 100, red);
    StaticText3 = label("StaticText3", "PC Time:", 36, 123, 72);
    PCTime = label("PCTime", "", 109, 123, 100, green);
    StaticText4 = label("StaticText4", "Z6 Time:", 221, 123, 72);
    Z6Time = label("Z6Time", "", 294, 123, 100, red);
    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(386, 27, 51, 52);
    Canvas1->setPixmap(clock48());
    Canvas1->setAlignment(Qt::AlignCenter);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Label1 = label("Label1", "Click OK or Apply to Set Z6 Date and Time", 36, 192, 326);
    Window1::FitTextToWidth(Label1, 326);
    OkButton = button("OkButton", "Ok", 109);
    CancelButton = button("CancelButton", "Cancel", 181);
    ApplyButton = button("ApplyButton", "Apply", 253);
    HelpButton = button("HelpButton", "Help", 325);
    OkButton->setEnabled(false);
    ApplyButton->setEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(50);
    GetZ6TimeThread = new GetZ6Time(RadioGuard::HeldLine(), this);

    connect(Timer1, &QTimer::timeout, this, &SetTime::Timer1_Action);
    connect(UTCButton, &QRadioButton::clicked, this, &SetTime::UTCButton_Action);
    connect(LocalButton, &QRadioButton::clicked, this, &SetTime::LocalButton_Action);
    connect(OkButton, &QPushButton::clicked, this, &SetTime::OkButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &SetTime::CancelButton_Action);
    connect(ApplyButton, &QPushButton::clicked, this, &SetTime::ApplyButton_Action);
    connect(HelpButton, &QPushButton::clicked, this, &SetTime::HelpButton_Action);
}

SetTime::~SetTime() {
    Event_Close(); // a window destroyed without a close still gives the radio back
}

void SetTime::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        QTimer::singleShot(0, this, &SetTime::Event_Open);
    }
}

QDateTime SetTime::pcNow() const {
    const QDateTime utc = NowUtcHook ? NowUtcHook() : QDateTime::currentDateTimeUtc();
    return m_UTC ? utc.toUTC() : utc.toLocalTime();
}

void SetTime::Event_Open() {
    if (m_closed)
        return;
    if (Window1::exists())
        Window1::instance()->EnlargeButtonsForLinux(this, true);
    Globals::m_updateDate = true;
    m_UTC = true;
    // The readings shown are this opening's: an earlier window's must not stand in for a
    // radio that does not answer now.
    Globals::m_Z6Time.clear();
    Globals::m_Z6Date.clear();
    {
        const ToolOperation::Scope run(operation);
        m_busy = true;
        setZ6Mode();
        Globals::m_DateMode = getDateMode();
        Globals::m_Z6Date = getZ6Date();
        Z6Date->setText(Globals::m_Z6Date);
        m_busy = false;
        PCTime->setText(timeString());
        PCDate->setText(dateString());
    }
    if (m_closed)
        return;      // a close request waited for the reads
    Timer1->start(); // first tick after 50 ms, then every 500 ms
}

void SetTime::setZ6Mode() {
    const ClockLink::CommandMode mode = ClockLink::setZ6Mode(RadioGuard::HeldLine());
    if (mode.restore) {
        m_Z6Mode = mode.restoreCommand;
        m_RestoreMode = true;
    }
}

QString SetTime::getDateMode() {
    return ClockLink::getDateMode(RadioGuard::HeldLine());
}

QString SetTime::getZ6Date() {
    return ClockDisplay::dateText(ClockLink::readDateReply(RadioGuard::HeldLine()), Globals::m_DateMode);
}

void SetTime::updateSetButtons() {
    // A setting steps from the radio's last reading: without a valid one in this opening
    // there is nothing to step from.
    const bool can = !m_busy && GetZ6TimeThread->timeValid() && GetZ6TimeThread->validTimeReadings() > 0;
    OkButton->setEnabled(can);
    ApplyButton->setEnabled(can);
}

void SetTime::Timer1_Action() {
    if (m_busy)
        return;
    TimerActive = true;
    if (Timer1->interval() == 50)
        Timer1->setInterval(500);
    if (!GetZ6TimeThread->isRunning() && !RadioGuard::WaitRunning())
        GetZ6TimeThread->start();
    updateSetButtons();
    Z6Time->setText(Globals::m_Z6Time);
    PCTime->setText(timeString());
    Z6Date->setText(Globals::m_Z6Date);
    PCDate->setText(dateString());
    Window1::FitTextToWidth(PCDate, PCDate->width()); // a locale's long short form
    colourRadioFields();
    TimerActive = false;
}

void SetTime::colourRadioFields() {
    const QDateTime now = plain(pcNow());
    const bool timeAgrees =
        !Z6Time->text().isEmpty() && GetZ6TimeThread->timeValid() &&
        qAbs(ClockDisplay::secondsFrom(now, GetZ6TimeThread->time(), nullptr, QString())) <= kAgreeSeconds;
    const QString order = Globals::m_DateMode;
    const ClockDisplay::Fields date = GetZ6TimeThread->date();
    const bool dateAgrees = !Z6Date->text().isEmpty() && GetZ6TimeThread->dateValid() &&
                            ClockDisplay::isKnownOrder(order) && 2000 + date.third == now.date().year() &&
                            ClockDisplay::monthOf(date, order) == now.date().month() &&
                            ClockDisplay::dayOf(date, order) == now.date().day();
    setTextColour(Z6Time, timeAgrees ? kAgrees : kDiffers);
    setTextColour(Z6Date, dateAgrees ? kAgrees : kDiffers);
}

QString SetTime::timeString() {
    const QTime t = pcNow().time();
    mHr = t.hour();
    mMin = t.minute();
    mSec = t.second();
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString SetTime::dateString() {
    const QDate d = pcNow().date();
    QString text = QLocale::system().toString(d, QLocale::ShortFormat);
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash == 1)
        text.prepend(QLatin1Char('0'));
    mMo = d.month();
    mDay = d.day();
    mYr = d.year() % 100;
    return text;
}

void SetTime::UTCButton_Action() {
    if (m_busy)
        return;
    m_UTC = true;
    PCTime->setText(timeString());
    PCDate->setText(dateString());
}

void SetTime::LocalButton_Action() {
    if (m_busy)
        return;
    m_UTC = false;
    PCTime->setText(timeString());
    PCDate->setText(dateString());
}

void SetTime::setControlsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{UTCButton, LocalButton, OkButton, CancelButton,
                                                      ApplyButton, HelpButton})
        w->setEnabled(on);
    if (on)
        updateSetButtons();
}

bool SetTime::runSetting(bool dateFirst) {
    // A cut line stops this setting; the next press finds the line again.
    const RadioGuard::Step step(dateFirst ? QStringLiteral("Clock OK") : QStringLiteral("Clock Apply"));
    if (!step)
        return false;
    if (!GetZ6TimeThread->timeValid()) {
        UserDialogs::MsgBox(QStringLiteral(
            "Nothing was set: the radio's time has not been read. Wait until the Z6 Time shows the "
            "radio's clock, then try again."));
        return false;
    }
    m_busy = true;
    Timer1->stop();
    // The reader stops where it is; its half-read reply is dropped by the next flush.
    const bool inTimeEntry = !GetZ6TimeThread->isRunning() || GetZ6TimeThread->inTimeEntry();
    GetZ6TimeThread->cancel();
    setControlsEnabled(false);

    RadioLine& port = RadioGuard::HeldLine();
    const ClockDisplay::Fields time = GetZ6TimeThread->time();
    const ClockDisplay::Fields pcTime{int(mHr), int(mMin), int(mSec)};
    const QString order = Globals::m_DateMode;
    const bool dateKnown = ClockDisplay::isKnownOrder(order) && GetZ6TimeThread->dateValid();
    const ClockDisplay::Fields date = GetZ6TimeThread->date();
    const ClockDisplay::Fields pcDate = ClockDisplay::isUsOrder(order)
                                            ? ClockDisplay::Fields{int(mMo), int(mDay), int(mYr)}
                                            : ClockDisplay::Fields{int(mDay), int(mMo), int(mYr)};

    QList<QByteArray> timeCommands = ClockLink::timeCommands(time, pcTime);
    QList<QByteArray> dateCommands;
    if (dateKnown)
        dateCommands = ClockLink::dateCommands(date, pcDate, order);
    QList<QByteArray> all;
    if (dateFirst) {
        all = dateCommands + timeCommands;
        if (!dateKnown && !inTimeEntry)
            all.prepend(QByteArray(ClockLink::TimeMenu));
    } else {
        if (!inTimeEntry)
            all << QByteArray(ClockLink::TimeMenu);
        all << timeCommands << dateCommands;
    }
    const bool sent = ClockLink::send(port, all);
    // A step lost on the line or a reading that was wrong leaves the radio elsewhere than
    // the PC's time: only a reading after the setting tells.
    const QDateTime target(QDate(2000 + int(mYr), int(mMo), int(mDay)), QTime(int(mHr), int(mMin), int(mSec)),
                           Qt::UTC);
    QString problem;
    const bool holds = sent && readBack(target, dateKnown, problem);
    Globals::m_updateDate = true; // the next run shows the radio's date as it is now

    m_busy = false;
    setControlsEnabled(true);
    // A cut is not always seen by the write that met it: the commands after it may still
    // have been taken by the line, and only the read-back finds it gone. Either way the
    // radio may hold part of the setting, and the message says the line was lost.
    if (!holds && (!sent || step.lineLost())) {
        UserDialogs::MsgBox(
            step.lineLost()
                ? RadioGuard::LineLostText(QStringLiteral("the setting of the radio's clock"),
                                           dateFirst ? QStringLiteral("OK") : QStringLiteral("Apply")) +
                      QStringLiteral(" The radio may hold part of the new date and time.")
                : QStringLiteral("The radio's clock could not be set: the line to the radio was "
                                 "lost. The radio may hold part of the new date and time."));
    } else if (!holds) {
        UserDialogs::MsgBox(problem);
    } else if (!dateKnown) {
        UserDialogs::MsgBox(ClockDisplay::isKnownOrder(order)
                                ? QStringLiteral("The time was set. The date was not set: the radio's date "
                                                 "could not be read.")
                                : QStringLiteral("The time was set. The date was not set: the radio's date "
                                                 "order (US or EU) could not be read."));
    }
    return holds;
}

bool SetTime::readBack(const QDateTime& target, bool withDate, QString& problem) {
    Globals::m_updateDate = withDate;
    QEventLoop loop;
    connect(GetZ6TimeThread, &GetZ6Time::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kReadBackLimitMs, &loop, &QEventLoop::quit);
    GetZ6TimeThread->start();
    if (GetZ6TimeThread->isRunning())
        loop.exec();
    const bool finished = !GetZ6TimeThread->isRunning();
    GetZ6TimeThread->cancel();
    Z6Time->setText(Globals::m_Z6Time);
    if (withDate)
        Z6Date->setText(Globals::m_Z6Date);
    colourRadioFields();

    const bool timeRead = finished && GetZ6TimeThread->timeValid();
    const bool dateRead = finished && GetZ6TimeThread->dateValid();
    if (!timeRead || (withDate && !dateRead)) {
        // The steps went out, but from a reading that may have been wrong and with none to
        // check them: the clock may hold another time than the one set.
        problem = QStringLiteral(
            "The Z6's clock was set, but it could not be read back to check it: it may not hold the time "
            "set. Press OK or Apply to set it again once the Z6 Time shows the radio's clock.");
        return false;
    }
    const ClockDisplay::Fields date = GetZ6TimeThread->date();
    const qint64 off = ClockDisplay::secondsFrom(target, GetZ6TimeThread->time(), withDate ? &date : nullptr,
                                                 Globals::m_DateMode);
    if (ClockDisplay::showsSet(off, target.secsTo(plain(pcNow()))))
        return true;
    const QString shown =
        withDate ? Globals::m_Z6Time + QLatin1Char(' ') + Globals::m_Z6Date : Globals::m_Z6Time;
    problem =
        QStringLiteral("The Z6's clock does not hold what was set: reading it back shows %1. A command may "
                       "have been lost on the line. Press OK or Apply to set it again.")
            .arg(shown);
    return false;
}

void SetTime::OkButton_Action() {
    if (m_busy)
        return;
    OkButton->setEnabled(false);
    const ToolOperation::Scope run(operation); // a close that waited for it runs at its end
    if (!runSetting(true)) {
        Timer1->start();
        return;
    }
    done(QDialog::Accepted);
}

void SetTime::ApplyButton_Action() {
    if (m_busy)
        return;
    ApplyButton->setEnabled(false);
    const ToolOperation::Scope run(operation); // a close that waited for it runs at its end
    runSetting(false);
    Timer1->start();
    updateSetButtons();
}

void SetTime::CancelButton_Action() {
    reject();
}

void SetTime::HelpButton_Action() {
    HelpEngine::RunPage(QStringLiteral("Configuration-Time.htm"));
}

void SetTime::reject() {
    done(QDialog::Rejected);
}

void SetTime::done(int r) {
    // The close box, Escape or Cancel during the open reads or a setting: the window
    // closes once that sequence has ended.
    if (!m_closer.Request(r))
        return;
    Event_Close();
    QDialog::done(r);
}

void SetTime::Event_Close() {
    if (m_closed)
        return;
    m_closed = true;
    Timer1->stop();
    GetZ6TimeThread->cancel();
    if (!m_opened)
        return; // never shown: nothing was sent
    RadioLine& port = RadioGuard::HeldLine();
    if (m_RestoreMode)
        port.Write(m_Z6Mode);
    port.Write(QByteArrayLiteral("MN255;"));
    port.XmitWait(500);
}
