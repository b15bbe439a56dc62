#include "calibration/receiver/RFWizard.h"

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/UserDialogs.h"
#include "radio/RadioGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

// ---- Small widgets ------------------------------------------------------------------------

RFWizardOval::RFWizardOval(QWidget* parent, const QColor& fill) : QWidget(parent), m_fill(fill) {}

void RFWizardOval::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

void RFWizardOval::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(rect());
}

RFWizardWheel::RFWizardWheel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 8;
        update();
    });
}

void RFWizardWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 8; ++i) {
        const int shade = 60 + ((i + 8 - m_step) % 8) * 22;
        p.setPen(QPen(QColor(shade, shade, shade), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        p.rotate(45);
    }
}

void RFWizardWheel::showEvent(QShowEvent*) {
    m_timer->start();
}

void RFWizardWheel::hideEvent(QHideEvent*) {
    m_timer->stop();
}

// ---- Pictures -----------------------------------------------------------------------------

const QPixmap& RFWizard::WizardPic1() {
    static const QPixmap pic = [] {
        QPixmap pm(165, 312);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 0, 312);
        g.setColorAt(0, QColor(40, 62, 96));
        g.setColorAt(1, QColor(12, 20, 36));
        p.fillRect(pm.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        // A transceiver's front panel, seen at an angle: display, knob, keys.
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(QColor(58, 58, 62));
        p.drawRoundedRect(QRectF(14, 110, 137, 92), 6, 6);
        p.setBrush(QColor(255, 178, 60));
        p.drawRect(QRectF(24, 120, 72, 22));
        p.setPen(QColor(70, 40, 0));
        QFont f = p.font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(24, 120, 72, 22), Qt::AlignCenter, QStringLiteral("14.0250"));
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(QColor(30, 30, 32));
        p.drawEllipse(QPointF(124, 160), 20, 20);
        p.setBrush(QColor(90, 90, 96));
        p.drawEllipse(QPointF(124, 160), 6, 6);
        for (int i = 0; i < 4; ++i) {
            p.setBrush(QColor(120, 120, 126));
            p.drawRoundedRect(QRectF(24 + i * 18, 152, 13, 8), 2, 2);
            p.drawRoundedRect(QRectF(24 + i * 18, 170, 13, 8), 2, 2);
        }
        p.setPen(QColor(200, 210, 230));
        f.setPixelSize(22);
        p.setFont(f);
        p.drawText(QRectF(0, 30, 165, 40), Qt::AlignCenter, QStringLiteral("Z6"));
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRectF(0, 230, 165, 40), Qt::AlignCenter, QStringLiteral("RF Gain\nCalibration"));
        return pm;
    }();
    return pic;
}

const QPixmap& RFWizard::Wiz() {
    static const QPixmap pic = [] {
        QPixmap pm(54, 53);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A signal meter's scale with its needle.
        p.setPen(QPen(QColor(40, 62, 96), 3));
        p.drawArc(QRectF(5, 8, 44, 44), 30 * 16, 120 * 16);
        p.setPen(QPen(QColor(200, 40, 30), 2));
        p.drawLine(QPointF(27, 40), QPointF(40, 14));
        p.setBrush(QColor(40, 62, 96));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(27, 40), 4, 4);
        return pm;
    }();
    return pic;
}

// ---- Layout -------------------------------------------------------------------------------

namespace {

const QColor Grey(170, 170, 170);

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h, int pt = 0,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(h > 24);
    l->setTextFormat(Qt::PlainText);
    if (pt || bold) {
        // The layout's sizes are points of a 72 dpi screen; the text must still fit its
        // fixed width on this one, so a title or heading shrinks until its line fits.
        QFont f = l->font();
        f.setBold(bold);
        if (pt) {
            f.setPixelSize(qRound(pt * 96 / 72.0));
            const QString line = text.section(QLatin1Char('\n'), 0, 0);
            while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(line) > w - 4)
                f.setPixelSize(f.pixelSize() - 1);
        }
        l->setFont(f);
    }
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}

void rule(QWidget* parent, int y, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setGeometry(0, y, 519, 1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
}

QWidget* whiteBox(QWidget* parent, int x, int y, int w, int h) {
    auto* r = new QWidget(parent);
    r->setGeometry(x, y, w, h);
    r->setAutoFillBackground(true);
    QPalette pal = r->palette();
    pal.setColor(QPalette::Window, Qt::white);
    r->setPalette(pal);
    return r;
}

void canvas(QWidget* parent, const QPixmap& pic, int x, int y) {
    auto* c = new QLabel(parent);
    c->setGeometry(x, y, pic.width(), pic.height());
    c->setPixmap(pic);
    c->setFocusPolicy(Qt::NoFocus);
    c->setAttribute(Qt::WA_TranslucentBackground);
}

// Header band, heading and emblem of pages 2 to 13.
void header(QWidget* page, const char* name, const QString& heading, int width) {
    whiteBox(page, 0, 0, 519, 62);
    canvas(page, RFWizard::Wiz(), 458, 5);
    label(page, name, heading, 20, 5, width, 20, 11, true);
}

QPlainTextEdit* logArea(QWidget* page, const char* name) {
    auto* t = new QPlainTextEdit(page);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(37, 132, 439, 145);
    t->setReadOnly(true);
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return t;
}

QPushButton* calibrateButton(QWidget* page, const char* name, bool enabled) {
    auto* b = new QPushButton(QStringLiteral("Calibrate"), page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(36, 88, 80, 20);
    b->setAutoDefault(false);
    b->setEnabled(enabled);
    return b;
}

const QString DoNotChange = QStringLiteral("Do not change Z6 controls during calibration!");

} // namespace

RFWizard::RFWizard(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RFWizard"));
    setWindowTitle(QStringLiteral("RF Gain Calibration"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(519, 358);
    setModal(true);

    Wizardpanel = new QStackedWidget(this);
    Wizardpanel->setObjectName(QStringLiteral("Wizardpanel"));
    Wizardpanel->setGeometry(0, 0, 519, 312);
    buildPages();

    auto navButton = [this](const char* name, const QString& caption, int x) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 324, 70, 20);
        b->setAutoDefault(false);
        b->setEnabled(false);
        return b;
    };
    BackButton = navButton("BackButton", QStringLiteral("< Back"), 171);
    NextButton = navButton("NextButton", QStringLiteral("Next >"), 247);
    NextButton->setDefault(true);
    CancelButton = navButton("CancelButton", QStringLiteral("Cancel"), 339);
    HelpButton = navButton("HelpButton", QStringLiteral("Help"), 429);
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(1000);
    ProgressWheel1 = new RFWizardWheel(this);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(136, 328, 16, 16);
    ProgressWheel1->hide();
    advancedtext = label(this, "advancedtext", QStringLiteral("Advanced Mode"), 11, 326, 120, 20);
    QPalette green = advancedtext->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    advancedtext->setPalette(green);
    advancedtext->hide();

    connect(BackButton, &QPushButton::clicked, this, &RFWizard::BackButton_Action);
    connect(NextButton, &QPushButton::clicked, this, &RFWizard::NextButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &RFWizard::CancelButton_Action);
    connect(HelpButton, &QPushButton::clicked, this, &RFWizard::HelpButton_Action);
    connect(CalibrateMainButton, &QPushButton::clicked, this, &RFWizard::CalibrateMainButton_Action);
    connect(CalibrateHighMainButton, &QPushButton::clicked, this, &RFWizard::CalibrateHighMainButton_Action);
    connect(CalibrateSubButton, &QPushButton::clicked, this, &RFWizard::CalibrateSubButton_Action);
    connect(CalibrateHighSubButton, &QPushButton::clicked, this, &RFWizard::CalibrateHighSubButton_Action);
    for (QPlainTextEdit* t :
         {RFCalibrateMainText, RFCalibrateHighMainText, RFCalibrateSubText, RFCalibrateHighSubText}) {
        connect(t, &QPlainTextEdit::customContextMenuRequested, this,
                [this, t](const QPoint& pos) { logMenu(t, pos); });
        t->installEventFilter(this);
    }
    setTabOrder(Wizardpanel, BackButton);
    setTabOrder(BackButton, NextButton);
    setTabOrder(NextButton, CancelButton);
    setTabOrder(CancelButton, HelpButton);

    engine.onAppend = [this](int area, const QString& line) {
        QPlainTextEdit* t = logArea(area);
        QTextCursor c(t->document());
        c.movePosition(QTextCursor::End);
        c.insertText(line + QLatin1Char('\n'));
        t->moveCursor(QTextCursor::End);
        t->ensureCursorVisible();
    };
    engine.onLowSignal = [] {
        DialogRequest r;
        r.kind = DialogRequest::Caution;
        r.message = QStringLiteral("Input signal level is too low for RF Gain Calibration");
        r.buttons = {QStringLiteral("Abort"), QStringLiteral("Ignore"), QStringLiteral("Retry")};
        switch (UserDialogs::ask(r)) {
        case 0:
            return 2;
        case 1:
            return 4;
        default:
            return 3; // Retry, also the box's Escape
        }
    };
    engine.onRestoring = [this] {
        ProgressWheel1->show();
        advancedtext->setText(QStringLiteral("Restoring Z6..."));
        advancedtext->show();
    };
    engine.onHighLevelAllowed = [this](int receiver) {
        (receiver == 0 ? CalibrateHighMainButton : CalibrateHighSubButton)->setEnabled(true);
    };
    // Escape and the close box go through Cancel's rules, whether a run goes on (it is
    // asked to stop; the wizard stays) or not (the restore chain, then the close). The
    // close box's request waits for the event loop: the chain shows message boxes.
    m_closer.whileRunning = [this] { cancelRules(); };
    m_closer.whenIdle = [this] {
        cancelRules();
        return false; // the chain closes the wizard itself
    };
    m_closer.closeBoxLater = true;
    s_current = this;
}

RFWizard::~RFWizard() {
    if (s_current == this)
        s_current = nullptr;
}

void RFWizard::buildPages() {
    auto newPage = [this] {
        auto* p = new QWidget;
        p->setAutoFillBackground(true);
        Wizardpanel->addWidget(p);
        return p;
    };

    // Page 0: welcome.
    QWidget* p = newPage();
    whiteBox(p, 164, 0, 355, 312);
    (new RFWizardOval(p, Qt::black))->setGeometry(176, 140, 6, 6);
    QLabel* steps[3];
    steps[0] = label(p, "StaticText4", QStringLiteral("Connecting a signal generator to the ANT1 connector"),
                     190, 135, 322, 20, 12);
    (new RFWizardOval(p, Qt::black))->setGeometry(176, 166, 6, 6);
    steps[1] = label(p, "StaticText5", QStringLiteral("Performing main receiver RF Gain calibration"), 190,
                     160, 284, 20, 12);
    BulletsubRx = new RFWizardOval(p, Grey);
    BulletsubRx->setObjectName(QStringLiteral("BulletsubRx"));
    BulletsubRx->setGeometry(176, 191, 6, 6);
    BulletsubRx->setEnabled(false);
    sPerformSubCal = label(p, "sPerformSubCal", QStringLiteral("Performing sub receiver RF Gain calibration"),
                           190, 187, 309, 20, 12);
    steps[2] = sPerformSubCal;
    // The three steps in one size: that of the one that had to shrink most.
    int stepSize = steps[0]->font().pixelSize();
    for (QLabel* l : steps)
        stepSize = qMin(stepSize, l->font().pixelSize());
    for (QLabel* l : steps) {
        QFont f = l->font();
        f.setPixelSize(stepSize);
        l->setFont(f);
    }
    QPalette grey = sPerformSubCal->palette();
    grey.setColor(QPalette::WindowText, Grey);
    sPerformSubCal->setPalette(grey);
    label(p, "StaticText1", QStringLiteral("Welcome to RF Gain Calibration "), 172, 14, 340, 29, 18);
    label(p, "StaticText2",
          QStringLiteral(
              "This procedure calibrates your RF Gain using a calibrated signal source. This involves:"),
          172, 70, 327, 42);
    label(p, "StaticText6", QStringLiteral("Click Next to continue"), 172, 283, 167, 20);
    canvas(p, WizardPic1(), 0, 0);
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));

    // Page 1: source of the data.
    p = newPage();
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));
    rule(p, 63, QColor(0x90, 0x90, 0x90));
    header(p, "StaticText8", QStringLiteral("Select Computed or Default Calibration"), 297);
    label(p, "StaticText43",
          QStringLiteral(
              "If you do not have a signal generator available, you may prefer to use the factory default "
              "settings"),
          37, 88, 470, 46);
    label(p, "StaticText44", QStringLiteral("Click Next to continue"), 37, 283, 347, 20);
    auto radio = [p](const char* name, const QString& caption, int y) {
        auto* b = new QRadioButton(caption, p);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(73, y, 426, 20);
        return b;
    };
    RFComputeButton = radio("RFComputeButton",
                            QStringLiteral("Compute RF Gain calibration data using a signal source"), 146);
    RFDefaultButton =
        radio("RFDefaultButton", QStringLiteral("Use factory default RF Gain calibration data"), 178);
    RFCurrentButton = radio("RFCurrentButton", QStringLiteral("Use current RF Gain calibration data"), 210);
    RFCurrentButton->hide();
    RFComputeButton->setChecked(true);

    // Page 2: connect the generator.
    p = newPage();
    header(p, "StaticText7", QStringLiteral("Connect Signal Generator"), 208);
    rule(p, 63, QColor(0x90, 0x90, 0x90));
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));
    label(p, "StaticText9",
          QStringLiteral(
              "Your Z6 has been placed into TX TEST to protect the signal generator from accidental "
              "transmission.\n\nConnect a calibrated source such as a Zelmora ZSA, ZSB, ZSC or other signal "
              "generator set to -73 dBm (50 microvolts) to your Z6's ANT1 connector"),
          37, 88, 469, 122);
    label(p, "StaticText42", QStringLiteral("Click Next to continue"), 37, 283, 162, 20);

    // Page 3: main receiver controls.
    p = newPage();
    header(p, "StaticText14", QStringLiteral("Set Main Receiver Controls"), 247);
    rule(p, 63, QColor(0x9A, 0x9A, 0x9A));
    label(p, "ConnectText",
          QStringLiteral("Adjust the main receiver controls:\n"
                         "- Set main receiver Mode to CW, AF GAIN to a low listening level\n"
                         "- Set VFO A to the signal generator's frequency\n"
                         "- Center the generator signal in the passband by adjusting VFO A\n\n"
                         "Turn Text Decode off:\n"
                         "- HOLD Text Dec (just above the VFO B knob)\n"
                         "- Rotate VFO B knob counterclockwise until OFF is displayed\n"
                         "- Tap CWT/Text Dec\n\n"
                         "If a V8 Panadaptor is present, switch it off"),
          20, 87, 479, 190);
    label(p, "StaticText17", QStringLiteral("Click Next to continue"), 37, 283, 148, 20);
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));

    // Page 4: main receiver, low level.
    p = newPage();
    header(p, "StaticText23", QStringLiteral("Main Receiver Low Level RF Gain Calibration"), 356);
    MainCalText = label(p, "MainCalText",
                        QStringLiteral("Click \"Calibrate\" to begin RF Gain calibration\n") + DoNotChange,
                        137, 86, 354, 40);
    CalibrateMainButton = calibrateButton(p, "CalibrateMainButton", true);
    RFCalibrateMainText = ::logArea(p, "RFCalibrateMainText");
    ClickNextTextMain =
        label(p, "ClickNextTextMain", QStringLiteral("To continue, click Next"), 37, 283, 156, 20);
    rule(p, 63, QColor(0x9A, 0x9A, 0x9A));
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));

    const QString highText = QStringLiteral(
        "High level RF Gain Calibration is optional\n\nLow level RF Gain calibration must be performed "
        "before high level calibration\n\nIf you choose to perform high level calibration, increase the "
        "signal generator output to -33 dBm (5000 uV)");
    // Page 5: generator to -33 dBm.
    p = newPage();
    header(p, "StaticText28", QStringLiteral("Set Signal Generator to S9+40 db"), 426);
    label(p, "StaticText49", highText, 20, 88, 479, 173);
    label(p, "StaticText50", QStringLiteral("Click Next to continue"), 37, 283, 156, 20);

    // Page 6: main receiver, high level.
    p = newPage();
    header(p, "StaticText51", QStringLiteral("Main Receiver High Level Calibration"), 356);
    label(p, "StaticText52",
          QStringLiteral("Click \"Calibrate\" to start optional high level calibration\n") + DoNotChange, 137,
          86, 354, 40);
    CalibrateHighMainButton = calibrateButton(p, "CalibrateHighMainButton", false);
    RFCalibrateHighMainText = ::logArea(p, "RFCalibrateHighMainText");
    ClickNextTextMain1 =
        label(p, "ClickNextTextMain1", QStringLiteral("To continue, click Next"), 37, 283, 346, 20);

    // Page 7: main receiver done.
    p = newPage();
    header(p, "StaticText27", QStringLiteral("Main Receiver Calibration is Complete"), 426);
    label(p, "StaticText47", QStringLiteral("Main Receiver RF Gain Calibration is complete\n\n"), 20, 88, 479,
          81);
    label(p, "StaticText48", QStringLiteral("Click Next to continue with sub receiver RF Gain Calibration"),
          37, 283, 468, 20);

    // Page 8: generator back to -73 dBm.
    p = newPage();
    header(p, "StaticText53", QStringLiteral("Set Signal Generator to S9"), 426);
    label(p, "StaticText54",
          QStringLiteral(
              "Reduce the signal generator output to -73 dBm (50 uV) for sub receiver calibration\n\n"),
          20, 88, 479, 81);
    label(p, "StaticText55", QStringLiteral("Click Next to continue"), 37, 283, 468, 20);

    // Page 9: sub receiver controls.
    p = newPage();
    header(p, "StaticText26", QStringLiteral("Set Sub Receiver Controls"), 426);
    rule(p, 63, QColor(0x9A, 0x9A, 0x9A));
    label(p, "StaticText37",
          QStringLiteral("Adjust the sub receiver controls:\n\n"
                         "- Set sub AF GAIN to a low listening level\n"
                         "- Tap A->B twice to copy frequency and other settings to the sub\n"
                         "- Center the generator signal in the passband by adjusting VFO B"),
          20, 88, 479, 183);
    label(p, "StaticText39", QStringLiteral("Click Next to continue"), 37, 283, 156, 20);
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));

    // Page 10: sub receiver, low level.
    p = newPage();
    header(p, "StaticText24", QStringLiteral("Sub Receiver Low Level RF Gain Calibration"), 356);
    SubCalText = label(p, "SubCalText",
                       QStringLiteral("Click \"Calibrate\" to begin RF Gain calibration\n") + DoNotChange,
                       137, 86, 354, 40);
    CalibrateSubButton = calibrateButton(p, "CalibrateSubButton", true);
    RFCalibrateSubText = ::logArea(p, "RFCalibrateSubText");
    ClickNextTextSub =
        label(p, "ClickNextTextSub", QStringLiteral("To continue, click Next"), 37, 283, 280, 20);

    // Page 11: generator to -33 dBm.
    p = newPage();
    header(p, "StaticText56", QStringLiteral("Set Signal Generator to S9+40 db"), 426);
    label(p, "StaticText57", highText, 20, 88, 479, 173);
    label(p, "StaticText58", QStringLiteral("Click Next to continue"), 37, 283, 156, 20);

    // Page 12: sub receiver, high level.
    p = newPage();
    header(p, "StaticText59", QStringLiteral("Sub Receiver High Level Calibration"), 356);
    label(p, "StaticText60",
          QStringLiteral("Click \"Calibrate\" to start optional high level calibration\n") + DoNotChange, 137,
          86, 369, 40);
    CalibrateHighSubButton = calibrateButton(p, "CalibrateHighSubButton", false);
    RFCalibrateHighSubText = ::logArea(p, "RFCalibrateHighSubText");
    ClickNextTextMain11 =
        label(p, "ClickNextTextMain11", QStringLiteral("To continue, click Next"), 37, 283, 380, 20);

    // Page 13: complete.
    p = newPage();
    whiteBox(p, 164, 0, 355, 312);
    label(p, "StaticText29", QStringLiteral("RF Gain Calibration is Complete\n"), 172, 14, 340, 31, 18);
    canvas(p, WizardPic1(), 0, 0);
    label(p, "StaticText46", QStringLiteral("Disconnect the signal source before restoring TX TEST to NORM."),
          172, 70, 316, 58);
    label(p, "StaticText30", QStringLiteral("Click Finish to continue"), 177, 270, 165, 20);

    Wizardpanel->setCurrentIndex(0);
}

// ---- Opening and closing ------------------------------------------------------------------

void RFWizard::Event_Open() {
    Globals::m_RFGainCalActive = true;
    RFWizardEngine& e = engine;
    e.m_fCancelRequested = e.m_fCalibrating = e.m_fRestoreRequired = false;
    e.m_bZSR6Option = 0xCC;
    e.m_iCalibrationSource = 0;
    e.m_tcDspPrefix = QStringLiteral("!");
    e.m_rgfLowLevelCalibrationComplete.fill(false);
    e.m_failError = false;
    e.BeginWelcome();
    if (withSub()) {
        QPalette pal = sPerformSubCal->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        sPerformSubCal->setPalette(pal);
        BulletsubRx->setFill(Qt::black);
    }
    CancelButton->setEnabled(true);
    NextButton->setEnabled(true);
    HelpButton->setEnabled(true);
}

void RFWizard::Event_Close() {
    Globals::m_RFGainCalActive = false;
}

void RFWizard::finishClose() {
    m_closing = true;
    Event_Close();
    done(QDialog::Accepted);
}

void RFWizard::reject() {
    m_closer.Request();
}

void RFWizard::cancelRules() {
    // While Cancel is disabled nothing happens.
    if (!m_closing && CancelButton->isEnabled())
        CancelButton_Action();
}

// ---- Pages --------------------------------------------------------------------------------

int RFWizard::page() const {
    return Wizardpanel->currentIndex();
}

void RFWizard::showPage(int page) {
    Wizardpanel->setCurrentIndex(page);
}

void RFWizard::setNavigation(bool enabled) {
    for (QPushButton* b : {BackButton, NextButton, CancelButton, HelpButton})
        b->setEnabled(enabled);
}

// The page work of Next and Back may talk to the radio: the four buttons stay disabled
// until it is done, so no second page change, Finish or Cancel runs inside it.
struct PageWork {
    RFWizard* w;
    bool states[4];
    explicit PageWork(RFWizard* wizard) : w(wizard) {
        QPushButton* b[4] = {w->BackButton, w->NextButton, w->CancelButton, w->HelpButton};
        for (int i = 0; i < 4; ++i) {
            states[i] = b[i]->isEnabled();
            b[i]->setEnabled(false);
        }
    }
    ~PageWork() {
        QPushButton* b[4] = {w->BackButton, w->NextButton, w->CancelButton, w->HelpButton};
        for (int i = 0; i < 4; ++i)
            b[i]->setEnabled(states[i]);
    }
};

void RFWizard::NextButton_Action() {
    if (m_pageWork || !NextButton->isEnabled())
        return;
    const int current = page();
    if (current == 13) {
        // Finish.
        setNavigation(false);
        closeWithRestore();
        return;
    }
    int step = 1;
    bool lineLost = false;
    {
        // A step of its own: a line cut before it is opened again by its first exchange.
        const RadioGuard::Step press(QStringLiteral("RF gain calibration Next"));
        if (!press)
            return;
        const ToolOperation::Scope run(operation);
        m_pageWork = true;
        PageWork work(this);
        const qint64 source = engine.m_iCalibrationSource;
        const bool compute = source == 0;
        switch (current) {
        case 1: {
            engine.SetReceiver(0);
            const qint64 chosen = RFComputeButton->isChecked() ? 0 : RFDefaultButton->isChecked() ? 1 : 2;
            engine.m_iCalibrationSource = chosen;
            const QString first =
                chosen == 0   ? QStringLiteral("Click \"Calibrate\" to begin RF Gain calibration")
                : chosen == 1 ? QStringLiteral("Click \"Calibrate\" to store factory default data")
                              : QStringLiteral("Click \"Calibrate\" to store current calibration data");
            MainCalText->setText(first + QLatin1Char('\n') + DoNotChange);
            SubCalText->setText(first + QLatin1Char('\n') + DoNotChange);
            if (chosen == 0)
                engine.BeginKnobs();
            step = chosen == 0 ? 1 : 3;
            break;
        }
        case 2:
            engine.BeginCommon(false);
            break;
        case 4: {
            const bool sub = withSub();
            if (!compute && source != 2)
                step = sub ? 3 : 9;
            if (sub)
                engine.SetReceiver(1);
            break;
        }
        case 5:
            if (engine.m_rgfLowLevelCalibrationComplete[0])
                CalibrateHighMainButton->setEnabled(true);
            break;
        case 7:
            if (compute) {
                if (!withSub()) {
                    step = 6;
                } else {
                    engine.SetReceiver(1);
                    engine.BeginKnobs();
                }
            } else if (withSub()) {
                step = 3;
            }
            break;
        case 8:
            if (compute)
                engine.BeginCommon(false);
            break;
        case 10:
            if (!compute && source != 2)
                step = 3;
            break;
        case 11:
            if (engine.m_rgfLowLevelCalibrationComplete[1])
                CalibrateHighSubButton->setEnabled(true);
            break;
        default:
            break;
        }
        m_pageWork = false;
        lineLost = press.lineLost();
    }
    // The page's work did not reach the radio: the wizard stays, Next does it again.
    if (lineLost) {
        UserDialogs::MsgBox(
            RadioGuard::LineLostText(QStringLiteral("the set-up for the next page"), QStringLiteral("Next")));
        return;
    }
    const int next = qBound(0, current + step, 13);
    showPage(next);
    if (next == 13)
        NextButton->setText(QStringLiteral("Finish"));
    BackButton->setEnabled(next > 0);
}

void RFWizard::BackButton_Action() {
    if (m_pageWork || !BackButton->isEnabled())
        return;
    const int current = page();
    int step = 1;
    bool lineLost = false;
    {
        const RadioGuard::Step press(QStringLiteral("RF gain calibration Back"));
        if (!press)
            return;
        const ToolOperation::Scope run(operation);
        m_pageWork = true;
        PageWork work(this);
        const bool compute = engine.m_iCalibrationSource == 0;
        switch (current) {
        case 13:
            NextButton->setText(QStringLiteral("Next >"));
            step = compute ? (withSub() ? 1 : 6) : (withSub() ? 3 : 9);
            break;
        case 10:
            if (!compute)
                step = 3;
            break;
        case 7:
            engine.SetReceiver(0);
            step = 3;
            break;
        case 4:
            if (compute)
                engine.BeginKnobs();
            else
                step = 3;
            break;
        case 1:
            work.states[0] = false;
            break;
        default:
            break;
        }
        m_pageWork = false;
        lineLost = press.lineLost();
    }
    if (lineLost) {
        UserDialogs::MsgBox(RadioGuard::LineLostText(QStringLiteral("the set-up for the page before"),
                                                     QStringLiteral("Back")));
        return;
    }
    showPage(qBound(0, current - step, 13));
}

void RFWizard::HelpButton_Action() {
    HelpEngine::RunPage(QStringLiteral("RFGainCal.htm"));
}

// ---- Calibrate, Cancel, final state -------------------------------------------------------

void RFWizard::CalibrateMainButton_Action() {
    runCalibrate(0, false);
}
void RFWizard::CalibrateHighMainButton_Action() {
    runCalibrate(0, true);
}
void RFWizard::CalibrateSubButton_Action() {
    runCalibrate(1, false);
}
void RFWizard::CalibrateHighSubButton_Action() {
    runCalibrate(1, true);
}

void RFWizard::runCalibrate(int receiver, bool high) {
    QPushButton* button = receiver == 0 ? (high ? CalibrateHighMainButton : CalibrateMainButton)
                                        : (high ? CalibrateHighSubButton : CalibrateSubButton);
    QLabel* label = receiver == 0 ? (high ? ClickNextTextMain1 : ClickNextTextMain)
                                  : (high ? ClickNextTextMain11 : ClickNextTextSub);
    const RadioGuard::Step step(QStringLiteral("RF gain calibration run"));
    if (!step || engine.m_fCalibrating || m_pageWork || !button->isEnabled())
        return;
    NextButton->setEnabled(false);
    BackButton->setEnabled(false);
    HelpButton->setEnabled(false);
    label->hide();
    ProgressWheel1->show();
    setCursor(Qt::WaitCursor);
    button->setEnabled(false);
    engine.m_calibrateHigh = high;
    RFWizardEngine::RunEnd end;
    {
        const ToolOperation::Scope run(operation);
        engine.m_fCalibrating = true;
        engine.SetReceiver(receiver);
        end = engine.BeginCommon(true);
        engine.m_fCalibrating = false;
    }
    if (step.lineLost() && engine.m_failError)
        engine.m_failMessage = QStringLiteral(
            "The serial line to the Z6 was lost during the calibration run. Check the cable, then press "
            "Cancel: the wizard puts the radio's settings back.");
    endRun(end, button, label);
    if (high)
        engine.m_calibrateHigh = false;
}

void RFWizard::endRun(RFWizardEngine::RunEnd end, QPushButton* button, QLabel* label) {
    switch (end) {
    case RFWizardEngine::RunEnd::Success:
    case RFWizardEngine::RunEnd::Aborted:
        NextButton->setEnabled(true);
        BackButton->setEnabled(true);
        HelpButton->setEnabled(true);
        ProgressWheel1->hide();
        unsetCursor();
        button->setEnabled(true);
        label->show();
        break;
    case RFWizardEngine::RunEnd::Stopped:
        FinalState();
        break;
    case RFWizardEngine::RunEnd::Error:
        if (engine.TableWriteFailed()) {
            // The table did not go in whole: the user hears what the radio holds and stays
            // on this page, where Calibrate runs the step again.
            UserDialogs::MsgBox(QStringLiteral("RF Gain Calibration Error!\n\n") + engine.TableWriteText());
            NextButton->setEnabled(true);
            BackButton->setEnabled(true);
            HelpButton->setEnabled(true);
            ProgressWheel1->hide();
            unsetCursor();
            button->setEnabled(true);
            break;
        }
        UserDialogs::MsgBox(QStringLiteral("RF Gain Calibration Error!\nERROR ") +
                            QString::number(engine.m_dwErrorCode));
        // The wizard closes: whatever it changed on the radio goes back first.
        setNavigation(false);
        ProgressWheel1->hide();
        unsetCursor();
        closeWithRestore();
        break;
    case RFWizardEngine::RunEnd::SetupDone:
        break;
    }
}

void RFWizard::CancelButton_Action() {
    if (m_pageWork || m_closing)
        return;
    engine.m_fCancelRequested = false;
    if (engine.m_fCalibrating) {
        engine.m_fCancelRequested = true;
        return;
    }
    setNavigation(false);
    FinalState();
}

bool RFWizard::FinalState() {
    if (engine.m_fCancelRequested) {
        ProgressWheel1->hide();
        unsetCursor();
        if (engine.m_failError)
            engine.AppendText(engine.m_failMessage);
        else
            UserDialogs::MsgBox(QStringLiteral("The operation was canceled by the user."));
        return false;
    }
    if (engine.m_fRestoreRequired)
        closeWithRestore();
    else
        finishClose();
    return false;
}

void RFWizard::closeWithRestore() {
    engine.BeginRestore();
    // What the radio may still hold as the wizard set it is said before the wizard goes.
    const QString report = engine.RestoreReport();
    if (!report.isEmpty()) {
        engine.AppendText(report);
        Globals::SetStatusText(report, false);
        UserDialogs::MsgBox(report);
    }
    finishClose();
}

// ---- Logs ---------------------------------------------------------------------------------

QPlainTextEdit* RFWizard::logArea(int area) const {
    switch (area) {
    case RFWizardEngine::MainLow:
        return RFCalibrateMainText;
    case RFWizardEngine::MainHigh:
        return RFCalibrateHighMainText;
    case RFWizardEngine::SubLow:
        return RFCalibrateSubText;
    default:
        return RFCalibrateHighSubText;
    }
}

void RFWizard::logMenu(QPlainTextEdit* area, const QPoint& pos) {
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* del = menu.addAction(QStringLiteral("Delete"));
    const bool selection = area->textCursor().hasSelection();
    for (QAction* a : {copy, cut, del})
        a->setEnabled(selection);
    QAction* chosen = menu.exec(area->viewport()->mapToGlobal(pos));
    QTextCursor c = area->textCursor();
    if (chosen == copy || chosen == cut)
        QApplication::clipboard()->setText(c.selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    if (chosen == cut || chosen == del)
        c.removeSelectedText();
}

bool RFWizard::eventFilter(QObject* watched, QEvent* event) {
    auto* area = qobject_cast<QPlainTextEdit*>(watched);
    if (area && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & Qt::ControlModifier) {
            if (k->key() == Qt::Key_A)
                area->selectAll();
            QTextCursor c = area->textCursor();
            if (c.hasSelection() && (k->key() == Qt::Key_C || k->key() == Qt::Key_X))
                QApplication::clipboard()->setText(
                    c.selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
            if (c.hasSelection() && k->key() == Qt::Key_X) {
                c.removeSelectedText();
                return true; // already done: the area's own handling would find nothing left
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
