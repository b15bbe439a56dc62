#include "calibration/receiver/RFWizard.h"

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/UserDialogs.h"
#include "calibration/receiver/RFWizardLayout.h"
#include "radio/RadioGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

using RFWizardLayout::ConnectSource;
using RFWizardLayout::DoNotChange;
using RFWizardLayout::label;
using RFWizardLayout::TxTestPlaced;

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
    bool lineLost = false, knobs = false, unread = false;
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
            knobs = chosen == 0;
            if (knobs)
                engine.BeginKnobs();
            step = chosen == 0 ? 1 : 3;
            break;
        }
        case 2:
            unread = engine.BeginCommon(false) == RFWizardEngine::RunEnd::Unread;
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
                    knobs = true;
                }
            } else if (withSub()) {
                step = 3;
            }
            break;
        case 8:
            if (compute)
                unread = engine.BeginCommon(false) == RFWizardEngine::RunEnd::Unread;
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
    // The set-up could not read a switch: the wizard stays too, with what to do.
    if (unread) {
        if (current == 2)
            tellUnread(StaticText9,
                       (engine.m_txTest == true
                            ? TxTestPlaced
                            : txTestNotConfirmedText(QStringLiteral("Back and then Next"))) +
                           QStringLiteral("\n\n") + ConnectSource,
                       false);
        else
            tellUnread(StaticText54, RFWizardLayout::SubGeneratorText, false);
        return;
    }
    if (current == 8)
        StaticText54->setText(RFWizardLayout::SubGeneratorText);
    const int next = qBound(0, current + step, 13);
    showPage(next);
    if (knobs)
        tellTxTest(QStringLiteral("Back and then Next"));
    if (next == 13)
        NextButton->setText(QStringLiteral("Finish"));
    BackButton->setEnabled(next > 0);
}

void RFWizard::BackButton_Action() {
    if (m_pageWork || !BackButton->isEnabled())
        return;
    const int current = page();
    int step = 1;
    bool lineLost = false, knobs = false;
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
            knobs = compute;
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
    if (knobs)
        tellTxTest(QStringLiteral("Next and then Back"));
}

QString RFWizard::txTestNotConfirmedText(const QString& again) const {
    if (engine.m_txTest == true)
        return QString();
    const QString why =
        engine.m_txTest == false
            ? QStringLiteral("the wizard switched TX TEST on, but the Z6 still shows TX NORM")
            : QStringLiteral("the Z6 gave no readable answer when the wizard checked TX TEST");
    return QStringLiteral("RF Gain Calibration could not confirm that your Z6 is in TX TEST: ") + why +
           QStringLiteral(
               ". TX TEST protects the signal generator from accidental transmission. Set TX TEST on the "
               "Z6 before you go on, or click ") +
           again + QStringLiteral(" to check again.");
}

void RFWizard::tellTxTest(const QString& again) {
    if (engine.m_txTest == true) {
        StaticText9->setText(TxTestPlaced + QStringLiteral("\n\n") + ConnectSource);
        StaticText9->resize(469, 122);
        return;
    }
    const QString text = txTestNotConfirmedText(again);
    StaticText9->setText(text + QStringLiteral("\n\n") + ConnectSource);
    StaticText9->resize(469, 190);
    Globals::SetStatusText(text, false);
    UserDialogs::MsgBox(text);
}

void RFWizard::tellUnread(QLabel* text, const QString& usual, bool calibrate) {
    const QString what = engine.UnreadText(calibrate);
    if (text) {
        text->setText(what + QStringLiteral("\n\n") + usual);
        text->resize(text->width(), 190);
    }
    Globals::SetStatusText(what, false);
    UserDialogs::MsgBox(what);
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
    case RFWizardEngine::RunEnd::Unread:
        // Nothing was measured: the page's log, a message and the status log say which
        // switch stopped it; Calibrate runs the set-up again once the owner has set it.
        engine.AppendText(engine.UnreadText(true));
        tellUnread(nullptr, QString(), true);
        [[fallthrough]];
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
    // Before any set-up the restore puts back only the command set the opening chose.
    closeWithRestore();
    return false;
}

void RFWizard::closeWithRestore() {
    engine.BeginRestore();
    // What the radio may still hold as the wizard set it is said before the wizard goes.
    const QString report = engine.RestoreReport();
    if (!report.isEmpty()) {
        engine.AppendText(report);
        Globals::SetStatusText(report.simplified(), false);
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
