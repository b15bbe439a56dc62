// The Terminal tab: entering and leaving terminal mode, the tab's buttons, the transmit
// pane's keys, the keyboard timer's chords, the idle timer and the text-buffer poll, and
// the terminal part of the receive dispatcher. The engine (terminal/Terminal.h) reaches
// the tab and the radio through the host below.

#include "app/Globals.h"
#include "app/ToolOperation.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"
#include "terminal/BoundedBlocks.h"
#include "terminal/LatePollReply.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalKeys.h"
#include "terminal/TerminalMode.h"
#include "terminal/TerminalOperations.h"
#include "terminal/TextEditAids.h"
#include "terminal/TransmitPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <optional>
#include <utility>

namespace {

const QString kPollHolder = QStringLiteral("Terminal poll");
// The terminal's code runs under an operation its caller holds (the tab change's, the
// close's): its commands go out on that operation's line.
bool g_underHeldOperation = false;
// The terminal's poll waits for its reply.
bool g_pollPending = false;
// A poll was dropped when the tab was left: its reply is still to come.
bool g_pollDropped = false;
// The last poll ended without its reply (a slow radio): it may still come.
bool g_pollUnanswered = false;
// Commands that must not be lost (the idle filler, the end of transmission) and met the
// terminal's own poll waiting for its reply: they go out, in order, once it has come.
QList<QByteArray> g_afterPoll;

// One "KY" command on `line` (held by the caller) as one run of the send operation.
bool sendOn(RadioLine& line, const QByteArray& command) {
    ToolOperation::Scope run(TerminalOperations::Send());
    const bool written = line.Write(command);
    if (!written)
        run.setResult(ToolOperation::Result::Failed, QStringLiteral("The command was not written."));
    return written;
}

// Writes what waited for the poll, on `line` (held by the caller).
void writeQueued(RadioLine& line) {
    const QList<QByteArray> queued = std::exchange(g_afterPoll, {});
    for (const QByteArray& command : queued)
        sendOn(line, command);
}

// The poll awaiting its reply is dropped; its reply is still to come.
void dropPoll() {
    if (g_pollPending && RadioGuard::RequestPending()) {
        g_pollPending = false;
        RadioLine::CancelRequest();
        g_pollDropped = true;
    }
    TerminalOperations::Poll().finish(ToolOperation::Result::Cancelled);
}
// After "TT0;" the radio may still send terminal text that was under way: it comes within
// a round trip (the first byte) and then without pauses.
constexpr int kLateTextFirstMs = 100;
constexpr int kLateTextQuietMs = 30;
constexpr int kLateTextMaxMs = 1000;

bool radioInMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}

qint64 monotonicMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QTextCharFormat colourFormat(Terminal::Rgb colour, const QFont& font) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgba(colour));
    f.setFont(font);
    return f;
}

// The host of the terminal engine: the Terminal tab's controls and the radio line.
class TerminalTab : public QObject, public Terminal::Host {
public:
    explicit TerminalTab(Window1* w) : QObject(w), w(w) { Terminal::setHost(this); }
    ~TerminalTab() override {
        if (Terminal::host() == this)
            Terminal::setHost(nullptr);
        // A poll's reply no longer comes once its window has gone.
        TerminalOperations::Poll().finish(ToolOperation::Result::Cancelled);
    }

    qint64 dataMode() const override { return w->m_DataMode; }
    QString memoryText(qint64 mode, int index) const override {
        const QStringList& texts = mode == Terminal::CW     ? w->mCWmemoriesCommandText
                                   : mode == Terminal::RTTY ? w->mRTTYmemoriesCommandText
                                                            : w->mPSKmemoriesCommandText;
        return index >= 0 && index < texts.size() ? texts.at(index) : QString();
    }

    int inputCaret() const override { return w->InputText->textCursor().selectionStart(); }
    int inputLength() const override { return w->InputText->document()->characterCount() - 1; }
    QString inputMid(int position, int count) const override {
        QString s = BoundedBlocks::Text(w->InputText->document(), position, count);
        s.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
        s.replace(QChar::LineSeparator, QLatin1Char('\r'));
        return s;
    }
    void protectInput(int position, int count) override {
        QTextCursor c(w->InputText->document());
        c.setPosition(position);
        c.setPosition(position + count, QTextCursor::KeepAnchor);
        QTextCharFormat grey;
        grey.setForeground(QColor::fromRgba(Terminal::m_charFormatProtected));
        c.mergeCharFormat(grey);
        QTextCursor end = w->InputText->textCursor();
        end.movePosition(QTextCursor::End);
        w->InputText->setTextCursor(end);
        w->InputText->setTextColor(QColor::fromRgba(Terminal::m_charFormatNormal));
    }
    void appendInput(const QString& text) override {
        QTextCursor c = w->InputText->textCursor();
        c.movePosition(QTextCursor::End);
        // A memory may be one paragraph of megabytes: the pane keeps its paragraphs short.
        BoundedBlocks::InsertText(c, text, colourFormat(Terminal::m_charFormatNormal, w->InputText->font()));
        w->InputText->setTextCursor(c);
        w->InputText->setTextColor(QColor::fromRgba(Terminal::m_charFormatNormal));
        w->InputText->ensureCursorVisible();
    }

    void appendOutput(const QString& text, Terminal::Rgb colour) override {
        QString shown;
        shown.reserve(text.size());
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            // A carriage return and line feed make one line end, also across two reads.
            if (u == '\n' && m_lastWasCR) {
                m_lastWasCR = false;
                continue;
            }
            m_lastWasCR = u == '\r';
            if (u == '\r' || u == '\n')
                shown += QLatin1Char('\n');
            else if (u == '\t' || (u >= 32 && u != 127))
                shown += ch;
        }
        QScrollBar* bar = w->OutputText->verticalScrollBar();
        const int kept = bar->value();
        QTextCursor c(w->OutputText->document());
        c.movePosition(QTextCursor::End);
        if (!shown.isEmpty())
            c.insertText(shown, colourFormat(colour, w->OutputText->font()));
        if (w->AutoscrollCB->isChecked())
            bar->setValue(bar->maximum());
        else
            bar->setValue(kept);
    }
    void setStatus(const QString& text) override { w->DisplayStatus->setText(text); }
    void setTransmitCaption(const QString& caption) override { w->TransmitButton->setText(caption); }
    void pauseTimers() override {
        w->TerminalTimer->stop();
        if (TerminalMode::PollsTextBuffer(Globals::m_dwMcuRevision))
            w->TerminalTBtimer->stop();
    }
    void resumeTimers() override {
        if (!w->m_TerminalActive)
            return;
        w->TerminalTimer->start();
        if (TerminalMode::PollsTextBuffer(Globals::m_dwMcuRevision))
            w->TerminalTBtimer->start();
    }

    // Every "KY" command is an exchange of its own: it goes out under a short operation,
    // and waits (the text stays unsent) while anything else holds the line, the
    // terminal's own poll included; the poll's reply sends it.
    bool canWrite() const override {
        return g_underHeldOperation ? RadioGuard::LineHeld() : !RadioGuard::Busy();
    }
    bool writeCommand(const QByteArray& command) override {
        if (Globals::m_Verbose)
            w->DisplayStatus->setText(QString::fromLatin1(command));
        if (!radioInMain())
            return false;
        if (g_underHeldOperation)
            return canWrite() && sendOn(RadioGuard::HeldLine(), command);
        // What must not be lost and meets the terminal's own poll waiting for its reply goes
        // out once the reply has come (the line counts as busy until then).
        if (g_pollPending && RadioGuard::RequestPending()) {
            g_afterPoll << command;
            return true;
        }
        if (!canWrite())
            return false;
        RadioGuard guard(QStringLiteral("Terminal send"), /*quiet*/ true);
        return guard && sendOn(guard.line(), command);
    }

private:
    Window1* w;
    bool m_lastWasCR = false;
};

// Which of the chords' keys are down, by physical key where the platform reports it:
// the digit row and W are meant by their place, not by the character they give.
class KeyTracker : public QObject {
public:
    using QObject::QObject;
    TerminalKeys::Snapshot snapshot() const {
        TerminalKeys::Snapshot s;
        const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        s.control = m & Qt::ControlModifier;
        s.shift = m & Qt::ShiftModifier;
        s.w = m_down.contains(Slot::W);
        for (int d = 0; d <= 9; ++d)
            s.digit[d] = m_down.contains(d);
        return s;
    }
    void clear() { m_down.clear(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int slot = slotOf(k);
            if (slot >= 0 && !k->isAutoRepeat()) {
                if (e->type() == QEvent::KeyPress)
                    m_down.insert(slot);
                else
                    m_down.remove(slot);
            }
        } else if (e->type() == QEvent::ApplicationDeactivate) {
            m_down.clear(); // releases while inactive are never seen
        }
        return false;
    }

private:
    enum Slot { W = 10 };
    static int slotOf(const QKeyEvent* k) {
        // X11 and Wayland key codes of the main row's 1 to 0 and of W.
        const quint32 scan = k->nativeScanCode();
        if (scan >= 10 && scan <= 19)
            return scan == 19 ? 0 : int(scan) - 9;
        if (scan == 25)
            return W;
        if (scan != 0)
            return -1;
        if (k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9)
            return k->key() - Qt::Key_0;
        if (k->key() == Qt::Key_W)
            return W;
        return -1;
    }
    QSet<int> m_down;
};

QPointer<KeyTracker> g_keys;

// The separator bar's mouse: the press position, then each drag step.
class SeparatorMouse : public QObject {
public:
    SeparatorMouse(Window1* w) : QObject(w->TermSeparator), w(w) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Enter:
            w->TermSeparator->setCursor(Qt::SizeVerCursor);
            return false;
        case QEvent::Leave:
            w->TermSeparator->unsetCursor();
            return false;
        case QEvent::MouseButtonPress:
            w->m_Mouse_initY = static_cast<QMouseEvent*>(e)->position().toPoint().y();
            return true;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(e)->buttons() & Qt::LeftButton)
                w->TermSeparator_MouseDrag(static_cast<QMouseEvent*>(e)->position().toPoint().y());
            return true;
        default:
            return false;
        }
    }

private:
    Window1* w;
};

} // namespace

std::function<TerminalKeys::Snapshot()> Window1::KeyStateHook;

ToolOperation& TerminalOperations::Poll() {
    static ToolOperation op(kPollHolder);
    static const bool tied = QObject::connect(&op, &ToolOperation::cancelAsked, &op, &dropPoll);
    Q_UNUSED(tied);
    return op;
}

ToolOperation& TerminalOperations::Send() {
    static ToolOperation op(QStringLiteral("Terminal send"));
    return op;
}

void Window1::ConnectTerminalTab() {
    new TerminalTab(this);         // the engine's host for as long as this window lives
    TerminalKeyboardTimer->stop(); // it runs only while the Terminal tab is active

    connect(CWButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CWButton_Action();
    });
    connect(RTTYButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RTTYButton_Action();
    });
    connect(PSKButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            PSKButton_Action();
    });
    connect(TransmitButton, &QPushButton::clicked, this, &Window1::TransmitButton_Action);
    connect(ClearButton, &QPushButton::clicked, this, &Window1::ClearButton_Action);
    connect(EditMemoriesButton, &QPushButton::clicked, this, &Window1::EditMemoriesButton_Action);
    connect(OptionsButton, &QPushButton::clicked, this, &Window1::OptionsButton_Action);
    for (IndexedButton* b : MemButton)
        connect(b, &QPushButton::clicked, this, [this, b] { MemButton_Action(b->Index); });
    connect(TerminalTimer, &QTimer::timeout, this, &Window1::TerminalTimer_Action);
    connect(TerminalTBtimer, &QTimer::timeout, this, &Window1::TerminalTBtimer_Action);
    connect(TerminalKeyboardTimer, &QTimer::timeout, this, &Window1::TerminalKeyboardTimer_Action);

    auto* pane = static_cast<TransmitPane*>(InputText);
    pane->keyDown = [this](QKeyEvent* e) { return InputText_KeyDown(e); };
    // Whatever else changes the pane (Qt's Delete joining two paragraphs, an input method)
    // leaves its paragraphs bounded too, the sent prefix untouched.
    BoundedBlocks::Guard(InputText->document(), [] { return Terminal::m_cpInputUnsent; });
    // The sent prefix may not shrink below what the pane holds.
    connect(InputText->document(), &QTextDocument::contentsChanged, this, [this] {
        Terminal::m_cpInputUnsent =
            qBound(0, Terminal::m_cpInputUnsent, InputText->document()->characterCount() - 1);
    });
    TextEditAids::Options transmit;
    transmit.chords = false; // its key handler has chords of its own (T, W)
    transmit.protectedPrefix = [] { return Terminal::m_cpInputUnsent; };
    TextEditAids::Attach(InputText, transmit);
    TextEditAids::Options receive;
    receive.readOnly = true;
    TextEditAids::Attach(OutputText, receive);

    TermSeparator->setMouseTracking(false);
    TermSeparator->installEventFilter(new SeparatorMouse(this));
}

// ---- Entering and leaving terminal mode -----------------------------------------

// Runs under the tab change's radio guard.
void Window1::Terminal_Enter() {
    if (!radioInMain()) {
        Terminal_EnableControls(false);
        return;
    }
    Terminal::m_fCommunicating = true;
    DisplayStatus->setText(QStringLiteral("Ready"));
    DisplayStatus->show();
    m_TerminalActive = true;
    Terminal::SetXmitAllowed(false);
    RadioGuard::HeldLine().Write(TerminalMode::EnterCommand(Globals::m_dwMcuRevision));
    if (TerminalMode::PollsTextBuffer(Globals::m_dwMcuRevision)) {
        TerminalTBtimer->setSingleShot(false);
        TerminalTBtimer->start();
    }
    Terminal_EnableControls(true);
    Terminal::InitializeTerminal();
    LatePollReply::Clear(); // the terminal reads its polls' replies itself
    TerminalTimer->setSingleShot(false);
    TerminalTimer->start();
    if (!g_keys) {
        g_keys = new KeyTracker(this);
        qApp->installEventFilter(g_keys);
    }
    m_controlpressed = m_keypressed = false;
    m_chordPauseUntilMs = -1;
    TerminalKeyboardTimer->setSingleShot(false);
    TerminalKeyboardTimer->start();
}

// Runs under the tab change's radio guard.
void Window1::Terminal_Leave(int newTab) {
    // What waited for a dropped poll goes first, in its order.
    writeQueued(RadioGuard::HeldLine());
    // A transmission still running would go on without its terminal: end it first.
    Terminal_StopIfTransmitting();
    m_TerminalActive = false;
    TerminalTBtimer->stop();
    RadioLine& line = RadioGuard::HeldLine();
    if (g_pollDropped) {
        // The dropped poll's reply is the terminal's, not the next page's.
        g_pollDropped = false;
        QByteArray rest;
        const bool whole = line.ReadThrough(rest, ';', TerminalMode::PollIntervalMs);
        if (!rest.isEmpty())
            Terminal::Receive(rest, Globals::m_dwMcuRevision);
        // A slow radio: a reply comes after the terminal has stopped (what was read may
        // have been the answer to the poll before, which had timed out).
        if (!whole)
            LatePollReply::Expect(rest);
        else if (g_pollUnanswered)
            LatePollReply::Expect({});
    } else if (g_pollUnanswered) {
        LatePollReply::Expect({});
    }
    g_pollUnanswered = false;
    const QByteArray leave = TerminalMode::LeaveCommand(Globals::m_dwMcuRevision);
    if (!leave.isEmpty()) {
        line.Write(leave);
        line.XmitWait();
        // The radio may still send some terminal text: it is let arrive until the line is
        // quiet, then shown in the tester when that is the new tab, else dropped.
        QByteArray late;
        line.ReadUntilQuiet(late, kLateTextFirstMs, kLateTextQuietMs, kLateTextMaxMs);
        if (newTab == 4 && !mEditingMacros)
            Tester_ShowReceived(late);
    }
    TerminalTimer->stop();
    TerminalKeyboardTimer->stop();
    if (g_keys) {
        qApp->removeEventFilter(g_keys);
        delete g_keys;
        g_keys = nullptr;
    }
    DisplayStatus->hide();
}

void Window1::Terminal_EnableControls(bool enable) {
    for (IndexedButton* b : MemButton)
        b->setEnabled(enable);
    for (QWidget* wdg : std::initializer_list<QWidget*>{InputText, TransmitButton, EditMemoriesButton,
                                                        ClearButton, OptionsButton, CWButton, RTTYButton,
                                                        PSKButton, TermSeparator, AutoscrollCB})
        wdg->setEnabled(enable);
    InputText->setFocus();
}

void Window1::Terminal_StopIfTransmitting() {
    if (!Terminal::m_fTransmitAllowed)
        return;
    // Called under the tab change's guard, or at the close with the line free.
    std::optional<RadioGuard> own;
    if (!RadioGuard::Busy())
        own.emplace(QStringLiteral("Terminal"), /*quiet*/ true);
    g_underHeldOperation = RadioGuard::LineHeld();
    Terminal::StopTransmitting();
    g_underHeldOperation = false;
    // The end of transmission must leave before the port changes or closes.
    RadioLine& line = RadioGuard::HeldLine();
    if (RadioGuard::LineHeld() && line.IsOpen())
        line.XmitWait(500);
}

// ---- Receive ----------------------------------------------------------------------

void Window1::Terminal_Receive() {
    // Reading is an exchange too: while another holds the line its reply is not ours.
    RadioGuard guard(QStringLiteral("Terminal receive"), /*quiet*/ true);
    if (!guard)
        return;
    const QByteArray bytes = guard.line().ReadAll();
    guard.release(); // what the text sets off (a send) takes the line itself
    if (!bytes.isEmpty())
        Terminal::Receive(bytes, Globals::m_dwMcuRevision);
}

// ---- Timers -------------------------------------------------------------------------

void Window1::TerminalTBtimer_Action() {
    RadioRequest r;
    r.what = kPollHolder;
    r.command = TerminalMode::PollCommand;
    r.timeoutMs = TerminalMode::PollIntervalMs;
    // Refused while the line is busy: the next tick asks again. An unfinished reply is
    // kept and joined to the next read.
    g_pollPending = RadioLine::Request(r, this, [](const RadioReply& reply) {
        g_pollPending = false;
        g_pollUnanswered = reply.status != RadioReply::Answered;
        TerminalOperations::Poll().finish(
            reply.status == RadioReply::Answered ? ToolOperation::Result::Done
                                                 : ToolOperation::Result::Failed,
            reply.status == RadioReply::LineLost   ? QStringLiteral("The line to the radio was lost.")
            : reply.status == RadioReply::TimedOut ? QStringLiteral("The radio did not answer the poll.")
                                                   : QString());
        if (!g_afterPoll.isEmpty()) {
            RadioGuard guard(QStringLiteral("Terminal send"), /*quiet*/ true);
            if (guard)
                writeQueued(guard.line());
            else
                g_afterPoll.clear();
        }
        if (!reply.bytes.isEmpty())
            Terminal::Receive(reply.bytes, Globals::m_dwMcuRevision);
        if (Terminal::m_fSendPending && Terminal::m_fTransmitAllowed)
            Terminal::PostSend(); // typed while the poll had the line
    });
    if (g_pollPending)
        TerminalOperations::Poll().start();
}

void Window1::Terminal_DropPoll() {
    if (!TerminalOperations::Poll().requestCancel())
        dropPoll(); // no run of the poll to cancel: whatever is pending goes all the same
}

void Window1::TerminalTimer_Action() {
    // Text that arrived while another exchange held the line.
    Terminal_Receive();
    Terminal::TerminalTimerTick();
}

void Window1::TerminalKeyboardTimer_Action() {
    const TerminalKeys::Snapshot keys =
        KeyStateHook ? KeyStateHook() : (g_keys ? g_keys->snapshot() : TerminalKeys::Snapshot{});
    TerminalKeys::TimerState s{m_controlpressed, m_keypressed, m_chordPauseUntilMs};
    const TerminalKeys::TimerResult r = TerminalKeys::Tick(s, Globals::hasFocus, keys, monotonicMs());
    m_controlpressed = s.controlpressed;
    m_keypressed = s.keypressed;
    m_chordPauseUntilMs = s.pauseUntilMs;
    if (r.kind == TerminalKeys::TimerResult::Memory)
        Terminal::AppendMessageMemory(r.index);
    else if (r.kind == TerminalKeys::TimerResult::Diagnostic)
        Terminal::ToggleDiagnosticOutput();
}

// ---- The tab's controls -------------------------------------------------------------

void Window1::SetDataMode(qint64 mode) {
    if (Globals::mstartup)
        return;
    CWModeText->setVisible(mode == Terminal::CW);
    m_DataMode = mode;
    ShowMemoryCaptions(mode);
}

void Window1::CWButton_Action() {
    SetDataMode(Terminal::CW);
}
void Window1::RTTYButton_Action() {
    SetDataMode(Terminal::RTTY);
}
void Window1::PSKButton_Action() {
    SetDataMode(Terminal::PSK);
}

void Window1::ShowMemoryCaptions(qint64 mode) {
    const QStringList& labels = mode == Terminal::CW     ? mCWmemoriesButtonText
                                : mode == Terminal::RTTY ? mRTTYmemoriesButtonText
                                                         : mPSKmemoriesButtonText;
    // "&" would mark a shortcut letter on a button: shown as typed.
    for (int i = 0; i < MemButton.size() && i < labels.size(); ++i)
        MemButton[i]->setText(QString(labels.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void Window1::TransmitButton_Action() {
    Terminal::ToggleXmitAllowed();
    InputText->setFocus();
}

void Window1::MemButton_Action(int index) {
    Terminal::AppendMessageMemory(index);
    InputText->setFocus();
}

void Window1::ClearButton_Action() {
    OutputText->clear();
    InputText->clear();
    Terminal::m_cpInputUnsent = 0;
    InputText->setEnabled(true);
    InputText->setFocus();
}

void Window1::TermSeparator_MouseDrag(int y) {
    const int d = y - static_cast<int>(m_Mouse_initY);
    const QRect out = Layout.designRect(OutputText), in = Layout.designRect(InputText);
    if (out.height() + d <= 20 || in.height() - d <= 20)
        return;
    const QRect sep = Layout.designRect(TermSeparator), box = Layout.designRect(AutoscrollCB);
    Layout.place(OutputText, out.left(), out.top(), out.width(), out.height() + d, "LTRB");
    Layout.place(InputText, in.left(), in.top() + d, in.width(), in.height() - d, "LRB");
    Layout.place(TermSeparator, sep.left(), sep.top() + d, sep.width(), sep.height(), "LRB");
    Layout.place(AutoscrollCB, box.left(), box.top() + d, box.width(), box.height(), "LB");
    Layout.apply();
}

// ---- The transmit pane's keys ---------------------------------------------------------

bool Window1::InputText_KeyDown(QKeyEvent* e) {
    using TerminalKeys::Action;
    const int key = e->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr)
        return false;
    const bool chord = m_controlpressed || (e->modifiers() & Qt::ControlModifier);
    int code = TerminalKeys::Navigation;
    switch (key) {
    case Qt::Key_Escape:
        code = TerminalKeys::Escape;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = TerminalKeys::Return;
        break;
    case Qt::Key_Backspace:
        code = TerminalKeys::Backspace;
        break;
    case Qt::Key_Delete:
        code = TerminalKeys::Delete;
        break;
    case Qt::Key_Left:
        code = TerminalKeys::Left;
        break;
    case Qt::Key_Right:
        code = TerminalKeys::Right;
        break;
    case Qt::Key_Up:
        code = TerminalKeys::Up;
        break;
    case Qt::Key_Down:
        code = TerminalKeys::Down;
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        code = TerminalKeys::Navigation;
        break;
    default:
        if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32)
            code = e->text().at(0).unicode();
    }
    const QString keyName = QKeySequence(key).toString();
    const QChar letter = keyName.size() == 1 ? keyName.at(0) : QChar();
    QTextCursor c = InputText->textCursor();
    const TerminalKeys::Pane pane{c.selectionStart(), c.selectionEnd() - c.selectionStart(),
                                  Terminal::m_cpInputUnsent};
    const int length = InputText->document()->characterCount() - 1;
    auto removeRange = [&](int start, int count) {
        if (count <= 0)
            return;
        c.setPosition(start);
        c.setPosition(start + count, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        InputText->setTextCursor(c);
    };
    auto insertOutsidePrefix = [&](const QString& text, bool black) {
        const TerminalKeys::Range r = TerminalKeys::KeepOutOfPrefix(pane.selectionStart, pane.selectionLength,
                                                                    length, Terminal::m_cpInputUnsent);
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setFont(InputText->font());
        if (black)
            f.setForeground(QColor::fromRgba(Terminal::ColourNormal));
        BoundedBlocks::InsertText(c, text, f); // a long line stays in bounded paragraphs
        InputText->setTextCursor(c);
    };

    // One Backspace or Delete takes one whole character, as the caret steps over one: a
    // letter with its marks, a surrogate pair; never a part of the sent prefix.
    auto removeWhole = [&](BoundedBlocks::Removal r) {
        const int from = qMax(r.start, Terminal::m_cpInputUnsent);
        if (r.length > 0 && r.start + r.length <= from)
            QApplication::beep(); // all of it was sent
        else
            removeRange(from, r.start + r.length - from);
    };

    switch (TerminalKeys::Decide(code, letter, chord, Terminal::m_fTransmitAllowed, pane)) {
    case Action::PassToPane:
        if (code == TerminalKeys::Delete && pane.selectionLength == 0) {
            removeWhole(BoundedBlocks::CharacterAfter(InputText->document(), pane.selectionStart));
            return true;
        }
        return false;
    case Action::Beep:
        QApplication::beep();
        return true;
    case Action::DeleteBefore:
        removeWhole(BoundedBlocks::CharacterBefore(InputText->document(), pane.selectionStart));
        return true;
    case Action::CaretToUnsent:
        c.setPosition(Terminal::m_cpInputUnsent);
        InputText->setTextCursor(c);
        return true;
    case Action::StopTransmitting:
        Terminal::StopTransmitting();
        return true;
    case Action::DeleteUnsent:
        removeRange(Terminal::m_cpInputUnsent, length - Terminal::m_cpInputUnsent);
        return true;
    case Action::LineBreak:
        insertOutsidePrefix(QStringLiteral("\n"), false);
        return true;
    case Action::Insert:
        insertOutsidePrefix(e->text(), true);
        InputText->ensureCursorVisible();
        Terminal::WakeupTransmit();
        return true;
    case Action::SelectAll:
        TextEditAids::Apply(InputText, TextEditAids::Command::SelectAll);
        return true;
    case Action::Copy:
        TextEditAids::Apply(InputText, TextEditAids::Command::Copy);
        return true;
    case Action::Cut:
        TextEditAids::Apply(InputText, TextEditAids::Command::Cut);
        return true;
    case Action::Paste:
        TextEditAids::Apply(InputText, TextEditAids::Command::Paste);
        return true;
    case Action::ToggleTransmit:
        Terminal::ToggleXmitAllowed();
        return true;
    case Action::Swallow:
        return true;
    }
    return true;
}
