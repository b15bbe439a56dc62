/*
 * Runs a nine-page dialog, pages 0 to 8, that leads through gain calibration at 5 watts, 50 watts
 * and 1 milliwatt. The constructor builds all the pages; Event_Open then asks the radio for its
 * options, which decide the pages that Next and Back skip, and has to return true before the
 * dialog is run. Starting a calibration locks the navigation buttons and hands over to the engine,
 * and NotifyComplete unlocks them. The ways of closing meet in closeDown, which stops the timers
 * and writes the engine's summary once.
 */
#include "calibration/transmitter/WizardWindow1.h"

#include "app/AppIcon.h"
#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/UserDialogs.h"
#include "calibration/transmitter/TxGainSummary.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocumentFragment>

namespace {

// The welcome page shows optional steps in grey until Event_Open finds that the radio has the
// option, and then turns them black.
const QColor Grey(170, 170, 170);
const QColor Black(0, 0, 0);

// A filled oval without border: one item of the welcome page's list.
class Bullet : public QWidget {
public:
    Bullet(QWidget* parent, const QColor& colour) : QWidget(parent), m_colour(colour) {}
    void setColour(const QColor& c) {
        m_colour = c;
        // Schedules the repaint; without it the old colour would stay on screen until something
        // else caused one.
        update();
    }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

// The radio picture of the side pages: a dark front panel with the program's icon.
QPixmap sidePicture() {
    // A new pixmap has undefined content, so the gradient is painted over the whole area before
    // anything else.
    QPixmap pm(165, 312);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 312);
    g.setColorAt(0, QColor(40, 52, 70));
    g.setColorAt(1, QColor(12, 16, 24));
    p.fillRect(pm.rect(), g);
    // (165 - 48) / 2 = 58 centres the 48-pixel icon across the picture.
    p.drawPixmap((165 - 48) / 2, 40, AppIcon::pixmap48());
    p.setPen(QColor(90, 110, 140));
    // Draws twelve lines, from y = 130 to y = 284 in steps of 14.
    for (int y = 130; y < 290; y += 14)
        p.drawLine(24, y, 141, y);
    return pm;
}

// The icon is scaled to 48 by 47 and placed at 3, 3, which leaves a white border of 3 pixels on
// each side: 3 + 48 + 3 = 54 and 3 + 47 + 3 = 53.
QPixmap wizardIcon() {
    QPixmap pm(54, 53);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(3, 3, 48, 47), AppIcon::pixmap48());
    return pm;
}

// The position is in the parent's coordinates, and the parent owns the label and deletes it. The
// other small builders below work the same way.
QLabel* label(QWidget* parent, const QString& text, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

// Siblings created later are drawn on top, so a panel has to be made before the labels and
// pictures that lie on it.
QWidget* whitePanel(QWidget* parent, int x, int y, int w, int h) {
    auto* r = new QWidget(parent);
    r->setGeometry(x, y, w, h);
    // A plain child widget does not paint its palette's background by itself; without this the
    // white would not show.
    r->setAutoFillBackground(true);
    QPalette pal = r->palette();
    pal.setColor(QPalette::Window, Qt::white);
    r->setPalette(pal);
    return r;
}

QLabel* picture(QWidget* parent, const QPixmap& pm, int x, int y) {
    auto* l = new QLabel(parent);
    l->setGeometry(x, y, pm.width(), pm.height());
    l->setPixmap(pm);
    return l;
}

// A header page: white band, bold title, the wizard icon in the corner.
QWidget* headerPage(QStackedWidget* panel, const QString& title, int titleWidth) {
    auto* page = new QWidget;
    // The stack takes ownership and numbers its pages in the order they are added, so the place of
    // this call in buildLayout fixes the page number.
    panel->addWidget(page);
    whitePanel(page, 0, 0, 519, 62);
    QLabel* t = label(page, title, 20, 5, titleWidth, 20);
    QFont f = t->font();
    f.setPointSize(11);
    f.setBold(true);
    t->setFont(f);
    picture(page, wizardIcon(), 458, 5);
    return page;
}

QLabel* bigTitle(QWidget* page, const QString& text, int x, int y, int w, int h) {
    QLabel* l = label(page, text, x, y, w, h);
    QFont f = l->font();
    f.setPointSize(15); // the design's 20 points, in the size its box holds on Linux
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* button(QWidget* parent, const QString& caption, int x, int y, int w) {
    auto* b = new QPushButton(caption, parent);
    b->setGeometry(x, y, w, 30); // 20 in the design; 30 once the window opens
    // Push buttons in a QDialog are auto-default, and one with the focus would take over the Enter
    // key. Switching this off keeps Next, the one button made default, as the button Enter
    // presses.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Sets up what does not depend on the radio's options. The option-dependent colours, texts and
// enabled states wait for Event_Open.
WizardWindow1::WizardWindow1(QWidget* parent, Hooks hooks)
    : QDialog(parent), engine(this), m_hooks(std::move(hooks)) {
    setWindowTitle(QStringLiteral("Transmitter Gain Calibration"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The pages and buttons are placed at absolute pixel positions with no layout to move them, so
    // the window must not be resized.
    setFixedSize(519, 358);
    // Modal to the main window only, so the help page it opens can still be used.
    setWindowModality(Qt::WindowModal);
    // Fires once for each start; closeDown stops it if the window closes before the second is
    // over.
    CloseTimer.setSingleShot(true);
    CloseTimer.setInterval(1000);
    connect(&CloseTimer, &QTimer::timeout, this, &WizardWindow1::CloseTimer_Action);
    // A close that waited for a run comes a second after it, so the last lines can be read.
    m_closer.closeAfterRun = [this](int) { CloseTimer.start(); };
    buildLayout();
}

WizardWindow1::~WizardWindow1() = default;

// Creates the text area used by the three calibration logs and the summary. The caller sets its
// geometry.
QPlainTextEdit* WizardWindow1::logArea(QWidget* page, bool readOnly) {
    auto* t = new QPlainTextEdit(page);
    t->setReadOnly(readOnly);
    // setReadOnly sets interaction flags of its own, so this call has to come after it to have the
    // last word.
    t->setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                        : Qt::TextEditorInteraction);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The customContextMenuRequested signal is sent only under this policy; otherwise the standard
    // menu would open.
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    // "Copy", "Cut", "Delete", enabled only with a selection; cut and delete also work
    // in the read-only logs, which only refuse typing.
    connect(t, &QWidget::customContextMenuRequested, t, [t](const QPoint& pos) {
        QMenu menu(t);
        const bool any = t->textCursor().hasSelection();
        QAction* copy = menu.addAction(QStringLiteral("Copy"));
        QAction* cut = menu.addAction(QStringLiteral("Cut"));
        QAction* del = menu.addAction(QStringLiteral("Delete"));
        for (QAction* a : {copy, cut, del})
            a->setEnabled(any);
        // Blocks until the menu closes. It gives null when the menu is dismissed, and then neither
        // test below matches.
        QAction* chosen = menu.exec(t->mapToGlobal(pos));
        // This cursor is a copy, but it works on the log's own document, so removing its selection
        // changes the visible text.
        QTextCursor c = t->textCursor();
        if (chosen == copy || chosen == cut)
            QApplication::clipboard()->setText(c.selection().toPlainText());
        // Cut passes both tests. The copy has to come first, since the removal empties the
        // selection.
        if (chosen == cut || chosen == del)
            c.removeSelectedText();
    });
    return t;
}

// Builds the pages in the order of their numbers. NextButton_Action and BackButton_Action use
// those numbers as constants, so a page added, removed or moved here means changing them too.
void WizardWindow1::buildLayout() {
    Wizardpanel = new QStackedWidget(this);
    Wizardpanel->setGeometry(0, 0, 519, 312);

    // Page 0: welcome.
    {
        auto* page = new QWidget;
        Wizardpanel->addWidget(page);
        picture(page, sidePicture(), 0, 0);
        // Starts at 164, over the last column of the 165-pixel picture, and reaches the right
        // edge: 164 + 355 = 519.
        whitePanel(page, 164, 0, 355, 312);
        bigTitle(page, QStringLiteral("Welcome to the Transmitter Gain Calibration Procedure"), 172, 14, 340,
                 61);
        QLabel* intro =
            label(page,
                  QStringLiteral("This will guide you through the Transmitter Gain Calibration procedure "
                                 "described in the Z6 Owner's Manual. This involves:"),
                  172, 84, 327, 54);
        intro->setWordWrap(true);
        intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Adds one bullet with its text; by and ty are their separate top positions. The last two
        // arguments, where not null, receive the widgets so that they can be recoloured later,
        // which only the optional steps need.
        auto item = [page](const QString& text, int by, int ty, int w, const QColor& colour, QLabel** l,
                           QWidget** b) {
            auto* bullet = new Bullet(page, colour);
            bullet->setGeometry(176, by, 6, 6);
            QLabel* t = label(page, text, 190, ty, w, 20);
            QPalette pal = t->palette();
            pal.setColor(QPalette::WindowText, colour);
            t->setPalette(pal);
            if (l)
                *l = t;
            if (b)
                *b = bullet;
        };
        item(QStringLiteral("Attach a Dummy Load to an Antenna Connector"), 154, 149, 325, Black, nullptr,
             nullptr);
        item(QStringLiteral("Performing 5 watt Calibration"), 180, 174, 266, Black, nullptr, nullptr);
        // This item and the two after it start grey and are kept in members for setItemColour.
        item(QStringLiteral("Performing 50 watt Calibration"), 205, 201, 309, Grey, &sText50Watt,
             &Bullet50Watt);
        item(QStringLiteral("Attach a Dummy Load to XVTR OUT"), 230, 224, 309, Grey, &sTextXVTR, &BulletXVTR);
        item(QStringLiteral("Performing 1 Milliwatt Calibration"), 255, 249, 309, Grey, &sTextMilliwatt,
             &BulletMilliwatt);
        label(page, QStringLiteral("Click Next to continue"), 172, 283, 167, 20);
    }
    // Pages 1 and 2 exist so the page numbers hold; they are never shown.
    Wizardpanel->addWidget(new QWidget);
    Wizardpanel->addWidget(new QWidget);

    // Page 3: connect the dummy load.
    {
        QWidget* page = headerPage(Wizardpanel, QStringLiteral("Connect dummy load"), 247);
        auto* group = new QGroupBox(QStringLiteral("Choose Antenna Connector"), page);
        group->setGeometry(87, 95, 314, 80);
        ANTButton1 = new QRadioButton(QStringLiteral("ANT1"), group);
        // Children of the group box are placed relative to it. The subtraction turns page
        // coordinates into group coordinates: 111 - 87 = 24 across and 117 - 95 = 22 down.
        ANTButton1->setGeometry(111 - 87, 117 - 95, 100, 20);
        ANTButton1->setChecked(true);
        ANTButton2 = new QRadioButton(QStringLiteral("ANT2"), group);
        ANTButton2->setGeometry(111 - 87, 146 - 95, 100, 20);
        // Only a user's choice runs the handlers; selections made by the program keep
        // the text and Globals::m_ANT in step themselves.
        connect(ANTButton1, &QRadioButton::clicked, this, &WizardWindow1::ANTButton1_Action);
        connect(ANTButton2, &QRadioButton::clicked, this, &WizardWindow1::ANTButton2_Action);
        // This wording lasts only until SetControls fills in the wattage and antenna that apply.
        ConnectText = label(page, QStringLiteral("Connect a 50-watt (or greater) dummy load to ANT1"), 87,
                            207, 369, 20);
        label(page, QStringLiteral("Click Next to continue"), 37, 283, 148, 20);
    }
    // Pages 4, 5 and 7: the three calibrations.
    struct Calib {
        QString title;
        int titleWidth;
        QString hint;
        int hintWidth;
        int top;
        // The address of the member that receives the new button, and below it the one for the
        // log: the widgets do not exist until the page is built.
        QPushButton** button;
        QPlainTextEdit** log;
        // False for the 5 watt log, which can therefore be typed in; the other two logs allow
        // selection only.
        bool readOnly;
        void (WizardWindow1::*handler)();
    };
    // The first two calls make pages 4 and 5. The third has to wait until page 6 is added, so that
    // it makes page 7.
    const auto calibrationPage = [this](const Calib& c) {
        QWidget* page = headerPage(Wizardpanel, c.title, c.titleWidth);
        *c.button = button(page, QStringLiteral("Calibrate"), 37, c.top, 80);
        connect(*c.button, &QPushButton::clicked, this, c.handler);
        label(page, c.hint, 155, c.top, c.hintWidth, 20);
        *c.log = logArea(page, c.readOnly);
        (*c.log)->setGeometry(37, 134, 439, 143);
        label(page, QStringLiteral("Click Next to continue"), 37, 283, 156, 20);
    };
    calibrationPage({QStringLiteral("5 Watt Transmitter Gain Calibration"), 356,
                     QStringLiteral("Click Calibrate to start 5 watt calibration"), 280, 92,
                     &Calibrate5WattButton, &Calibrate5WattText, false,
                     &WizardWindow1::Calibrate5WattButton_Action});
    calibrationPage({QStringLiteral("50 Watt Transmitter Gain Calibration"), 426,
                     QStringLiteral("Click Calibrate to start 50 watt calibration"), 329, 92,
                     &Calibrate50WattButton, &Calibrate50WattText, true,
                     &WizardWindow1::Calibrate50WattButton_Action});
    // Page 6: the dummy load on XVTR OUT.
    {
        QWidget* page =
            headerPage(Wizardpanel, QStringLiteral("Connect Dummy Load to XVTR OUT Connector"), 426);
        QLabel* t =
            label(page,
                  QStringLiteral("1 milliwatt calibration is required if you plan to use the low level RF "
                                 "output with a transverter or other equipment. \n\n"),
                  37, 87, 445, 47);
        t->setWordWrap(true);
        t->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QLabel* b =
            label(page,
                  QStringLiteral("Connect a 50-ohm resistor or dummy load to the Z6 rear panel XVTR OUT BNC "
                                 "connector before running 1 milliwatt calibration."),
                  37, 139, 445, 48);
        b->setWordWrap(true);
        b->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        label(page, QStringLiteral("Click Next to continue"), 37, 283, 158, 20);
    }
    calibrationPage({QStringLiteral("1 Milliwatt Transmitter Gain Calibration"), 415,
                     QStringLiteral("Click Calibrate to start 1 milliwatt calibration"), 352, 94,
                     &CalibrateMilliwattButton, &CalibrateMilliwattText, true,
                     &WizardWindow1::CalibrateMilliwattButton_Action});
    // Page 8: the summary.
    {
        auto* page = new QWidget;
        Wizardpanel->addWidget(page);
        picture(page, sidePicture(), 0, 0);
        whitePanel(page, 164, 0, 355, 312);
        bigTitle(page, QStringLiteral("Calibration Summary\n"), 177, 14, 340, 31);
        CalibrateSummaryText = logArea(page, true);
        CalibrateSummaryText->setGeometry(177, 47, 327, 217);
        label(page, QStringLiteral("Click Finish to continue "), 177, 270, 165, 20);
    }
    Wizardpanel->setCurrentIndex(0);

    // These buttons are children of the dialog and not of a page, so they stay in view below the
    // 312-pixel stack while the pages change.
    BackButton = button(this, QStringLiteral("< Back"), 171, 324, 70);
    BackButton->setEnabled(false);
    NextButton = button(this, QStringLiteral("Next >"), 247, 324, 70);
    NextButton->setDefault(true);
    CancelButton = button(this, QStringLiteral("Cancel"), 339, 324, 70);
    HelpButton = button(this, QStringLiteral("Help"), 429, 324, 70);
    connect(BackButton, &QPushButton::clicked, this, &WizardWindow1::BackButton_Action);
    connect(NextButton, &QPushButton::clicked, this, &WizardWindow1::NextButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &WizardWindow1::CancelButton_Action);
    connect(HelpButton, &QPushButton::clicked, this, &WizardWindow1::HelpButton_Action);
    debugtext = label(this, QStringLiteral("Debug Mode\n"), 20, 324, 123, 24);
    QPalette pal = debugtext->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 136, 0));
    debugtext->setPalette(pal);
    // Shown and hidden by Ctrl+D in keyPressEvent.
    debugtext->hide();
}

// Prepares the wizard for the radio that is connected. False means the radio gave no answer; the
// user has been told by then, and the caller must not run the dialog.
bool WizardWindow1::Event_Open() {
    if (parentWidget()) {
        const QRect g = parentWidget()->window()->geometry();
        move(g.left() + 60, g.top() + 90);
    }
    // Any value other than 1 selects ANT2. SetControls, at the end, goes back to ANT1 when the
    // radio lacks the ZTU6 option.
    if (Globals::m_ANT == 1)
        ANTButton1->setChecked(true);
    else
        ANTButton2->setChecked(true);
    engine.c_apszCalibrationFrequencies = TxGain::CalibrationFrequencies();
    engine.c_apszCalibrationPowers = TxGain::CalibrationPowers(Globals::m_dwMcuRevision);
    // The intervals are program-wide values, so they are set at every opening, whatever they held
    // before, and ahead of the first command to the radio.
    Globals::TimeIntervalMinimum = 10;
    Globals::TimeIntervalExitMenu = 20;
    Globals::TimeIntervalNoResponse = 100;
    Globals::TimeIntervalSetZTU6 = 200;
    Globals::TimeIntervalNormal = 200;
    Globals::TimeIntervalPowerSample = 100;
    Globals::TimeIntervalStartTune = 200;
    Globals::TimeIntervalDSResponse = 250;
    Globals::TimeIntervalRetry = 300;
    Globals::TimeIntervalStopTune = 600;
    Globals::TimeIntervalBandChange = 600;
    QString reply;
    if (!PromIO::SendMainCommandReadToSemicolon(QStringLiteral("OM;"), reply)) {
        UserDialogs::MsgBox(QStringLiteral("Z6 Not Responding! Fix problem and restart."));
        return false;
    }
    // Has to be stored before the option tests below, because they read this global and not the
    // local reply.
    Globals::m_strOMCommandResponse = reply;
    engine.m_strOptions = reply;
    if (IsZAM6Enabled())
        setItemColour(sText50Watt, Bullet50Watt, Black);
    // One option covers two list items: connecting the load to XVTR OUT and the 1 milliwatt run.
    if (IsZTV6Enabled()) {
        setItemColour(sTextXVTR, BulletXVTR, Black);
        setItemColour(sTextMilliwatt, BulletMilliwatt, Black);
    }
    engine.m_debugmode = Globals::m_TraceMode;
    // Comes last because it needs both the stored reply and the antenna selected above.
    SetControls(0);
    return true;
}

void WizardWindow1::setItemColour(QLabel* label, QWidget* bullet, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    // The cast is unchecked. It holds because buildLayout stores Bullet objects in the members
    // passed here; any other widget would be undefined behaviour.
    static_cast<Bullet*>(bullet)->setColour(colour);
}

// Accepts only a bullet made by buildLayout, for the same reason as setItemColour.
QColor WizardWindow1::BulletColour(const QWidget* bullet) {
    return static_cast<const Bullet*>(bullet)->colour();
}

// This test and the two after it look at different positions of the same stored reply, so their
// answers describe the connected radio only once Event_Open has stored it.
bool WizardWindow1::IsZTU6Enabled() const {
    return TxGain::IsOptionEnabled(Globals::m_strOMCommandResponse, 4);
}
bool WizardWindow1::IsZAM6Enabled() const {
    return TxGain::IsOptionEnabled(Globals::m_strOMCommandResponse, 5);
}
bool WizardWindow1::IsZTV6Enabled() const {
    return TxGain::IsOptionEnabled(Globals::m_strOMCommandResponse, 6);
}

// Prepares the dummy load page while the welcome page is showing. It therefore takes effect from
// Event_Open and when Back returns to page 0; for the pages Next leads to it does nothing.
void WizardWindow1::SetControls(int page) {
    if (page != 0)
        return;
    const bool tuner = IsZTU6Enabled();
    ANTButton1->setEnabled(tuner);
    ANTButton2->setEnabled(tuner);
    // Without the tuner option both choices are disabled, so the selection has to be put on ANT1
    // here; the user could not change it.
    if (!tuner)
        ANTButton1->setChecked(true);
    // The load must stand the highest power that will be run. Without the ZAM6 option the text
    // reads "Connect a 5-watt (or greater) dummy load to ANT1."
    m_Wattage = IsZAM6Enabled() ? 50 : 5;
    ConnectText->setText(QStringLiteral("Connect a ") + QString::number(m_Wattage) +
                         QStringLiteral("-watt (or greater) dummy load to ") +
                         (ANTButton1->isChecked() ? QStringLiteral("ANT1.") : QStringLiteral("ANT2.")));
}

// Uses the wattage that SetControls worked out, so that has to run first. ANTButton2_Action is its
// counterpart for the other connector.
void WizardWindow1::ANTButton1_Action() {
    if (!ANTButton1->isChecked())
        return;
    ConnectText->setText(QStringLiteral("Connect a ") + QString::number(m_Wattage) +
                         QStringLiteral("-watt (or greater) dummy load to ANT1"));
    Globals::m_ANT = 1;
}

void WizardWindow1::ANTButton2_Action() {
    if (!ANTButton2->isChecked())
        return;
    ConnectText->setText(QStringLiteral("Connect a ") + QString::number(m_Wattage) +
                         QStringLiteral("-watt (or greater) dummy load to ANT2"));
    Globals::m_ANT = 2;
}

// Starts a run; kind is 0 for 5 watts, 1 for 50 watts and 2 for 1 milliwatt, the order of the
// arrays in AppendText and NotifyComplete.
void WizardWindow1::CalibrateButtonAction(QPushButton* pressed, int kind) {
    const RadioGuard::Step step(QStringLiteral("Transmitter gain calibration run"));
    if (!step)
        return;
    // Locked only after the step was granted: NotifyComplete is what unlocks these buttons, and a
    // run that did not start would not lead there. Cancel stays enabled so that a run can be
    // stopped.
    NextButton->setEnabled(false);
    BackButton->setEnabled(false);
    HelpButton->setEnabled(false);
    pressed->setEnabled(false);
    // The antenna the page shows is the one the run sets, whatever m_ANT held before.
    engine.StartCalibrate(kind, ANTButton2->isChecked() ? 2 : 1);
}

// Goes to the next page that applies to this radio. With neither ZAM6 nor ZTV6 the path is 0, 3,
// 4, 8; with ZAM6 alone 0, 3, 4, 5, 8; with ZTV6 alone 0, 3, 4, 6, 7, 8; with both 0, 3, 4, 5, 6,
// 7, 8.
void WizardWindow1::NextButton_Action() {
    const int p = Wizardpanel->currentIndex();
    if (p >= 8) {
        // Closing writes the summary before the hook is called. Members can still be used
        // afterwards, because the wizard is a local variable of the code that runs it and close()
        // does not destroy it.
        close();
        if (m_hooks.enableCalibrateButton)
            m_hooks.enableCalibrateButton();
        return;
    }
    int to = p + 1;
    if (p == 0)
        to = 3;
    else if (p == 4)
        to = IsZAM6Enabled() ? 5 : IsZTV6Enabled() ? 6 : 8;
    else if (p == 5)
        to = IsZTV6Enabled() ? 6 : 8;
    Wizardpanel->setCurrentIndex(to);
    if (to == 8) {
        NextButton->setText(QStringLiteral("Finish"));
        // Testing for empty text keeps results already listed, and stops the sentence from being
        // added again when the user goes back and returns.
        if (CalibrateSummaryText->toPlainText().isEmpty())
            AppendSummaryText(QStringLiteral("No calibration was attempted."));
    }
    BackButton->setEnabled(to > 0);
    SetControls(to);
}

// Retraces the path of NextButton_Action, so the two must be changed together. Pages not named
// here simply go back by one; page 0 does not come up, because Back is disabled there.
void WizardWindow1::BackButton_Action() {
    const int p = Wizardpanel->currentIndex();
    int to = p - 1;
    if (p == 8) {
        // Undoes the "Finish" caption, which belongs to page 8 alone.
        NextButton->setText(QStringLiteral("Next >"));
        // Returns to the last calibration the radio offers: 1 milliwatt, else 50 watts, else 5
        // watts.
        to = IsZTV6Enabled() ? 7 : IsZAM6Enabled() ? 5 : 4;
    } else if (p == 6) {
        to = IsZAM6Enabled() ? 5 : 4;
    } else if (p == 3) {
        to = 0;
        BackButton->setEnabled(false);
    }
    Wizardpanel->setCurrentIndex(to);
    SetControls(to);
}

// Without a run it closes at once. Cancelling does not discard results: summary lines the engine
// holds are still written by closeDown.
void WizardWindow1::CancelButton_Action() {
    if (!m_closer.Request())
        return; // a run: it is cancelled, and the window closes after it
    if (m_hooks.enableCalibrateButton)
        m_hooks.enableCalibrateButton();
    close();
}

// HelpHook, when set, receives the page name in place of the help engine.
void WizardWindow1::HelpButton_Action() {
    if (HelpHook)
        HelpHook(QStringLiteral("TxGainCalibration.htm"));
    else
        HelpEngine::RunPage(QStringLiteral("TxGainCalibration.htm"));
}

// Runs a second after closeAfterRun was called. Going through close() takes it the same way as a
// user's close, so the summary is written here too.
void WizardWindow1::CloseTimer_Action() {
    close();
}

// Adds a line to the log of the current run, chosen by the engine's kind. Text that arrives with a
// kind outside 0 to 2 is dropped.
void WizardWindow1::AppendText(const QString& text) {
    QPlainTextEdit* areas[3] = {Calibrate5WattText, Calibrate50WattText, CalibrateMilliwattText};
    const int kind = engine.Kind();
    if (kind < 0 || kind > 2)
        return;
    QPlainTextEdit* t = areas[kind];
    // A cursor of its own leaves the user's selection in place, and it can insert into a read-only
    // log, since read-only only blocks user input.
    QTextCursor c(t->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text + QLatin1Char('\n'));
    // Inserting through a separate cursor does not move the view, so the newest line has to be
    // scrolled into sight.
    t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum());
}

// Adds to the text of page 8, which NextButton_Action checks for being empty.
void WizardWindow1::AppendSummaryText(const QString& text) {
    QTextCursor c(CalibrateSummaryText->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text + QLatin1Char('\n'));
}

// Ends what CalibrateButtonAction began by enabling the same four buttons again.
void WizardWindow1::NotifyComplete() {
    NextButton->setEnabled(true);
    BackButton->setEnabled(true);
    HelpButton->setEnabled(true);
    QPushButton* buttons[3] = {Calibrate5WattButton, Calibrate50WattButton, CalibrateMilliwattButton};
    // The kind is limited to a valid index: -1 would give 0 and 3 would give 2.
    buttons[qBound(0, engine.Kind(), 2)]->setEnabled(true);
    // A radio that may still transmit, or holds settings the run could not put back, is
    // told in a box as well as in the logs. The engine finishes its operation after it; a
    // close that waited for the run follows.
    if (!engine.NotPutBackText().isEmpty())
        UserDialogs::MsgBox(engine.NotPutBackText());
}

// The number that Notice returns is kept so that WarningAnswered can find the box again.
void WizardWindow1::Warn(const QString& text) {
    m_warnings << UserDialogs::Notice(text);
}

void WizardWindow1::WarningAnswered(const QString& text) {
    // The box changes its words rather than vanish: the owner may be reading it, or be at
    // the radio because of it, and a box that went away would leave them guessing whether
    // the warning still holds. A box the owner closed stays closed.
    for (int notice : std::as_const(m_warnings))
        UserDialogs::ReplaceNotice(notice, text);
    // Forgotten once answered, so that a later answer does not rewrite boxes from an earlier
    // warning.
    m_warnings.clear();
}

void WizardWindow1::closeEvent(QCloseEvent* e) {
    // During a run the window kit refuses the close (closing in the middle of a run would
    // leave the radio keyed or changed) and cancels the run instead.
    closeDown();
    e->accept();
    // For a visible window the base class calls reject(), which leads to closeDown a second time;
    // that call returns at once because m_closing is set.
    QDialog::closeEvent(e);
}

void WizardWindow1::reject() {
    // Escape, and the window manager's close of a dialog, come here.
    if (!m_closer.Request())
        return;
    closeDown();
    QDialog::reject();
}

// Does the closing work once, however many of the closing paths lead here.
void WizardWindow1::closeDown() {
    if (m_closing)
        return;
    // Set before the work starts: writing the summary can open a message box, and another close
    // may arrive while it is showing.
    m_closing = true;
    // Both timers stop before the summary is written, because the write talks to the radio to read
    // the serial number.
    engine.IntervalTimer.stop();
    CloseTimer.stop();
    WriteTxGainSummaryFile();
}

void WizardWindow1::keyPressEvent(QKeyEvent* e) {
    if ((e->modifiers() & Qt::ControlModifier) && e->key() == Qt::Key_D) {
        engine.m_debugmode = !engine.m_debugmode;
        debugtext->setVisible(engine.m_debugmode);
    }
    // Passed on in every case, since QDialog handles Enter and Escape here; Escape then arrives in
    // reject().
    QDialog::keyPressEvent(e);
}

void WizardWindow1::WriteTxGainSummaryFile() {
    // The serial number is read again: a step of its own, so a line cut during a run is
    // opened again for it.
    const RadioGuard::Step step;
    // An empty summary or a missing folder comes back as not attempted, and the window then closes
    // without a message or a call to the hook.
    const TxGainSummary::WriteResult r = TxGainSummary::WriteFile(engine.m_strTxGainSummary);
    if (!r.attempted)
        return;
    if (!r.written)
        UserDialogs::MsgBox(QStringLiteral("The transmitter gain summary could not be written to \"") +
                            r.path + QStringLiteral("\": ") + r.error);
    // Called after a failed write as well: an earlier file may still be there, and the main
    // window's hook looks for the file itself.
    if (m_hooks.summaryWritten)
        m_hooks.summaryWritten();
}
