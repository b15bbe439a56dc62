// The RF gain wizard's look: its two pictures, the oval and the busy wheel, and its 14 pages
// as the layout places them.

#include "calibration/receiver/RFWizard.h"
#include "calibration/receiver/RFWizardLayout.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

// ---- Small widgets ------------------------------------------------------------------------

RFWizardOval::RFWizardOval(QWidget* parent, const QColor& fill) : QWidget(parent), m_fill(fill) {}

// Stores the colour and asks for a repaint; update() only queues one, so several calls in a row
// cost a single paint and callers need no repaint of their own.
void RFWizardOval::setFill(const QColor& fill) {
    m_fill = fill;
    update();
}

// Fills the widget's whole rectangle, so its geometry alone decides the shape: the 6 by 6 bullets
// of page 0 come out as round dots. Without a pen no outline spills over the edge.
void RFWizardOval::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawEllipse(rect());
}

// The timer is a child of the widget, so it goes with it, and it is only set up here: showEvent
// starts it. At 100 ms a step, the eight steps make one turn in 0.8 s.
RFWizardWheel::RFWizardWheel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The modulo keeps m_step within 0 to 7, which paintEvent relies on to keep its own
        // subtraction from going negative.
        m_step = (m_step + 1) % 8;
        update();
    });
}

void RFWizardWheel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin in the middle, each rotate(45) below turns about the wheel's centre.
    // Dividing by 2.0 keeps the half pixel of an odd size.
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 8; ++i) {
        // Gives each spoke one of eight greys from 60 to 60 + 7 * 22 = 214. With m_step at 3,
        // spoke 3 gets (3 + 8 - 3) % 8 = 0 and is darkest at 60, spoke 4 gets 82, and spoke 2 gets
        // 7 and is lightest at 214. As m_step grows the darkest spoke moves on clockwise. Adding 8
        // before the subtraction matters because % of a negative int is negative in C++.
        const int shade = 60 + ((i + 8 - m_step) % 8) * 22;
        p.setPen(QPen(QColor(shade, shade, shade), 2, Qt::SolidLine, Qt::RoundCap));
        // The spoke's length is fixed and does not follow the widget's size. With its 2 px round
        // pen it reaches about 8 px from the centre, so the widget needs roughly 16 px each way or
        // the ends are cut.
        p.drawLine(QPointF(0, -3.5), QPointF(0, -7));
        p.rotate(45);
    }
}

// The timer runs only between show and hide, so a hidden wheel causes no wake-ups. m_step is not
// reset, so the wheel goes on from where it stopped.
void RFWizardWheel::showEvent(QShowEvent*) {
    m_timer->start();
}

void RFWizardWheel::hideEvent(QHideEvent*) {
    m_timer->stop();
}

// ---- Pictures -----------------------------------------------------------------------------

const QPixmap& RFWizard::WizardPic1() {
    // Painted once, at the first call, and then shared by the welcome and the final page. A
    // QPixmap needs the GUI application to exist, so the picture must not be asked for earlier,
    // for example from a static's initialiser.
    static const QPixmap pic = [] {
        // 312 is the full height of the white panel beside it, and 165 makes the picture overlap
        // the panel, which starts at x 164, by one column.
        QPixmap pm(165, 312);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 0, 312);
        g.setColorAt(0, QColor(40, 62, 96));
        g.setColorAt(1, QColor(12, 20, 36));
        // A new pixmap's contents are undefined, so this fill must cover the whole of it before
        // anything else is drawn.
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
        // Sized in pixels, not points, so that the text keeps its proportion to the drawing on a
        // screen of another dpi. The same font object is reused below and stays bold until it is
        // changed.
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(24, 120, 72, 22), Qt::AlignCenter, QStringLiteral("14.0250"));
        p.setPen(QPen(QColor(20, 20, 20), 1));
        p.setBrush(QColor(30, 30, 32));
        p.drawEllipse(QPointF(124, 160), 20, 20);
        p.setBrush(QColor(90, 90, 96));
        p.drawEllipse(QPointF(124, 160), 6, 6);
        // Two rows of four keys at x 24, 42, 60 and 78. The last ends at 91, inside the display's
        // right edge at 96 and clear of the knob, which begins at 124 - 20 = 104.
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
    // Also painted once and shared, here by the header band of the pages that have one.
    static const QPixmap pic = [] {
        QPixmap pm(54, 53);
        // Clears the undefined contents to transparent, so that the white header band shows around
        // the meter.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A signal meter's scale with its needle.
        p.setPen(QPen(QColor(40, 62, 96), 3));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock:
        // this one starts at 30 degrees and spans 120, so it is the top of the circle, from 30 to
        // 150 degrees.
        p.drawArc(QRectF(5, 8, 44, 44), 30 * 16, 120 * 16);
        p.setPen(QPen(QColor(200, 40, 30), 2));
        p.drawLine(QPointF(27, 40), QPointF(40, 14));
        p.setBrush(QColor(40, 62, 96));
        p.setPen(Qt::NoPen);
        // Drawn after the needle so that the hub covers its foot; both use the point (27, 40), so
        // move them together.
        p.drawEllipse(QPointF(27, 40), 4, 4);
        return pm;
    }();
    return pic;
}

// ---- Layout -------------------------------------------------------------------------------

namespace RFWizardLayout {

// The parent owns the label, and coordinates are the parent's. With pt 0 and no bold the inherited
// font is kept as it is. `name` becomes the object name, by which the label can be looked up or
// styled.
QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h, int pt,
              bool bold) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height tells a single line from a paragraph: the 20 px labels stay on one line, while
    // one of 40 px or more wraps. Line breaks within the text apply either way.
    l->setWordWrap(h > 24);
    // Left to itself a QLabel guesses whether its text is markup; this shows the text literally.
    l->setTextFormat(Qt::PlainText);
    if (pt || bold) {
        // The layout's sizes are points of a 72 dpi screen; the text must still fit its
        // fixed width on this one, so a title or heading shrinks until its line fits.
        QFont f = l->font();
        // Set before the width is measured, as bold text runs wider.
        f.setBold(bold);
        if (pt) {
            // 12 points become 16 px and 11 points 14.67, rounded to 15.
            f.setPixelSize(qRound(pt * 96 / 72.0));
            const QString line = text.section(QLatin1Char('\n'), 0, 0);
            // Takes off one pixel at a time and stops at 9 px even if the line is still too wide,
            // so a long text in a narrow label can still be cut. Only the first line is measured,
            // which lets a text end in a line break without affecting its size.
            while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(line) > w - 4)
                f.setPixelSize(f.pixelSize() - 1);
        }
        l->setFont(f);
    }
    // Fixes the text to black whatever palette the label inherits, since the header bands and side
    // panels behind many labels are painted white.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}

// A const at namespace scope is normally private to its file; the extern declarations in
// RFWizardLayout.h are what let other files link to these strings. They are built during static
// initialisation, so another file's static initialiser must not depend on them.
const QString DoNotChange = QStringLiteral("Do not change Z6 controls during calibration!");
const QString TxTestPlaced = QStringLiteral(
    "Your Z6 has been placed into TX TEST to protect the signal generator from accidental transmission.");
const QString SubGeneratorText =
    QStringLiteral("Reduce the signal generator output to -73 dBm (50 uV) for sub receiver calibration\n\n");
const QString ConnectSource = QStringLiteral(
    "Connect a calibrated source such as a Zelmora ZSA, ZSB, ZSC or other signal generator set to "
    "-73 dBm (50 microvolts) to your Z6's ANT1 connector");

} // namespace RFWizardLayout

namespace {

using RFWizardLayout::ConnectSource;
using RFWizardLayout::DoNotChange;
using RFWizardLayout::label;
using RFWizardLayout::SubGeneratorText;
using RFWizardLayout::TxTestPlaced;

// One colour for the sub receiver step's bullet and its text, so that the two match.
const QColor Grey(170, 170, 170);

// The line is nothing but the background of a 1 px high frame, so it shows only because the
// background is filled. 519 is the page's width.
void rule(QWidget* parent, int y, const QColor& colour) {
    auto* line = new QFrame(parent);
    line->setGeometry(0, y, 519, 1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
}

// Siblings stack in the order they are created, so the box must be made before whatever is to
// appear on it. The callers give their labels the page as parent, not the box, and so keep page
// coordinates.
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
    // Lets what lies beneath show through the transparent parts of the picture.
    c->setAttribute(Qt::WA_TranslucentBackground);
}

// Header band, heading and emblem of pages 2 to 13.
void header(QWidget* page, const char* name, const QString& heading, int width) {
    // The band comes first so that the emblem and the heading lie on top of it.
    whiteBox(page, 0, 0, 519, 62);
    canvas(page, RFWizard::Wiz(), 458, 5);
    // The heading starts at 20 and must end before the emblem at 458. The widest one passed is
    // 426, which ends at 446; a heading too long for its width is shrunk by label().
    label(page, name, heading, 20, 5, width, 20, 11, true);
}

QPlainTextEdit* logArea(QWidget* page, const char* name) {
    auto* t = new QPlainTextEdit(page);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(37, 132, 439, 145);
    t->setReadOnly(true);
    // Log lines keep their length and scroll sideways. Both scroll bars are shown permanently, so
    // the visible area does not change as text arrives.
    t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A right click now emits customContextMenuRequested instead of opening the standard menu;
    // nothing is connected to it here.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // Must follow setReadOnly, which sets interaction flags of its own and would drop the
    // selection by keyboard.
    t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return t;
}

QPushButton* calibrateButton(QWidget* page, const char* name, bool enabled) {
    auto* b = new QPushButton(QStringLiteral("Calibrate"), page);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(36, 88, 80, 20);
    // Keeps Enter in a dialog from starting a calibration just because this button has the focus.
    b->setAutoDefault(false);
    b->setEnabled(enabled);
    return b;
}

} // namespace

// Appends the pages in order, so a page's number is its index in the stack: inserting one shifts
// those after it. Wizardpanel must exist, and a second call would add another set of pages and
// redirect the member pointers to it. Only widgets stored in members are at hand afterwards; the
// others are reachable through their object names or parents. No signal is connected here.
void RFWizard::buildPages() {
    auto newPage = [this] {
        // Created without a parent; addWidget hands the page over to the stack, which then owns
        // it.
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
    // RFWizardOval paints from its fill colour alone, so disabling it does not change its look;
    // the grey comes from the constructor's argument.
    BulletsubRx->setEnabled(false);
    sPerformSubCal = label(p, "sPerformSubCal", QStringLiteral("Performing sub receiver RF Gain calibration"),
                           190, 187, 309, 20, 12);
    steps[2] = sPerformSubCal;
    // The three steps in one size: that of the one that had to shrink most.
    int stepSize = steps[0]->font().pixelSize();
    // pixelSize() is usable here because label() set these fonts in pixels. A font sized in points
    // would report -1 and win the qMin, so the three labels must keep a nonzero pt.
    for (QLabel* l : steps)
        stepSize = qMin(stepSize, l->font().pixelSize());
    for (QLabel* l : steps) {
        QFont f = l->font();
        f.setPixelSize(stepSize);
        l->setFont(f);
    }
    // Replaces the black that label() has just set. To show the step as active, both this text
    // colour and the bullet's fill have to change.
    QPalette grey = sPerformSubCal->palette();
    grey.setColor(QPalette::WindowText, Grey);
    sPerformSubCal->setPalette(grey);
    label(p, "StaticText1", QStringLiteral("Welcome to RF Gain Calibration "), 172, 14, 340, 29, 18);
    label(p, "StaticText2",
          QStringLiteral(
              "This procedure calibrates your RF Gain using a calibrated signal source. This involves:"),
          172, 70, 327, 42);
    label(p, "StaticText6", QStringLiteral("Click Next to continue"), 172, 283, 167, 20);
    // Made after the white panel, so the picture wins in the one column they share; the rule made
    // after it runs across the bottom row of both.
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
    // Captures p by value, so the buttons stay on this page although p is reassigned later.
    // Sharing one parent is also what makes radio buttons exclude each other.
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
    // An explicitly hidden child stays hidden when its page is shown, until something calls show()
    // on it. It still belongs to the exclusive group.
    RFCurrentButton->hide();
    RFComputeButton->setChecked(true);

    // Page 2: connect the generator.
    p = newPage();
    header(p, "StaticText7", QStringLiteral("Connect Signal Generator"), 208);
    rule(p, 63, QColor(0x90, 0x90, 0x90));
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));
    // Starts with both paragraphs, so the 122 px height is sized for the longer text. The blank
    // line is added here because TxTestPlaced does not end in one.
    StaticText9 =
        label(p, "StaticText9", TxTestPlaced + QStringLiteral("\n\n") + ConnectSource, 37, 88, 469, 122);
    label(p, "StaticText42", QStringLiteral("Click Next to continue"), 37, 283, 162, 20);

    // Page 3: main receiver controls.
    p = newPage();
    header(p, "StaticText14", QStringLiteral("Set Main Receiver Controls"), 247);
    rule(p, 63, QColor(0x9A, 0x9A, 0x9A));
    // The lines are broken by hand; the label ends at 87 + 190 = 277, just above the line at 283
    // that tells the user to click Next.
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
    // The leading :: picks this file's helper, since inside a member function an unqualified name
    // is looked up in the class first.
    RFCalibrateMainText = ::logArea(p, "RFCalibrateMainText");
    ClickNextTextMain =
        label(p, "ClickNextTextMain", QStringLiteral("To continue, click Next"), 37, 283, 156, 20);
    rule(p, 63, QColor(0x9A, 0x9A, 0x9A));
    rule(p, 311, QColor(0x9A, 0x9A, 0x9A));

    // Shared by the generator pages of both receivers. The step from -73 to -33 dBm is 40 dB, a
    // factor of 100 in voltage, so 50 uV becomes 5000 uV.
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
    // Built disabled, unlike the low level button, in line with the rule page 5 states: low level
    // calibration comes first. Nothing in buildPages enables it.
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
    // Kept in a member, unlike the fixed text of most generator pages, so it can be changed after
    // the pages are built.
    StaticText54 = label(p, "StaticText54", SubGeneratorText, 20, 88, 479, 81);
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
    // Enabled from the start like the main receiver's low level button, as low level calibration
    // has no earlier measurement to wait for on this page.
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
    // Disabled at first for the same reason as the main receiver's high level button.
    CalibrateHighSubButton = calibrateButton(p, "CalibrateHighSubButton", false);
    RFCalibrateHighSubText = ::logArea(p, "RFCalibrateHighSubText");
    ClickNextTextMain11 =
        label(p, "ClickNextTextMain11", QStringLiteral("To continue, click Next"), 37, 283, 380, 20);

    // Page 13: complete.
    p = newPage();
    // Same order as on the welcome page: panel first, then the labels and the picture on top.
    whiteBox(p, 164, 0, 355, 312);
    label(p, "StaticText29", QStringLiteral("RF Gain Calibration is Complete\n"), 172, 14, 340, 31, 18);
    canvas(p, WizardPic1(), 0, 0);
    label(p, "StaticText46", QStringLiteral("Disconnect the signal source before restoring TX TEST to NORM."),
          172, 70, 316, 58);
    label(p, "StaticText30", QStringLiteral("Click Finish to continue"), 177, 270, 165, 20);

    // A stack makes its first page current by itself and later additions leave it so; this states
    // the starting page outright instead of relying on that.
    Wizardpanel->setCurrentIndex(0);
}
