#include "macros/CommandMacroWin1.h"

#include "macros/StorableTextValidator.h"
#include "radio/EepromWriter.h"

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"
#include "terminal/TextEditAids.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>

namespace {
CommandMacroWin1* s_editor = nullptr;

QString joinNumbers(const QVector<int>& macros) {
    QStringList n;
    for (int i : macros)
        n << QString::number(i + 1);
    return n.join(QStringLiteral(", "));
}
} // namespace

MacroLineEdit::MacroLineEdit(int index, int typedLimit, QWidget* parent)
    : QLineEdit(parent), Index(index), m_limit(typedLimit) {
    // The clipboard chords and the right-click menu of every text field; the limit holds
    // for typing and pasting only, so longer texts the program sets stay whole.
    TextEditAids::Options options;
    options.maxLength = typedLimit;
    TextEditAids::Attach(this, options);
}

CommandMacroWin1* CommandMacroWin1::instance() {
    return s_editor;
}

void CommandMacroWin1::ShowEditor() {
    if (!s_editor) {
        s_editor = new CommandMacroWin1;
        s_editor->Event_Open();
        s_editor->show();
    }
    s_editor->raise();
    s_editor->activateWindow();
}

CommandMacroWin1::CommandMacroWin1() : QDialog(Window1::exists() ? Window1::instance() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Edit Command Tester/Z6 Macros"));
    connect(&operation, &ToolOperation::cancelAsked, this, [this] { m_fCancelled = true; });
    // The close after a transfer goes through closeEvent, which gives the port back.
    m_closer.closeAfterRun = [this](int) { close(); };
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setModal(false);
    // Below the panel: the buttons, and under them the notice of refused characters, the
    // window's width so that each character it names can stand with its code.
    setFixedSize(606, 690);

    TabPanel1 = new QTabWidget(this);
    TabPanel1->setGeometry(12, 14, 584, 558);
    QWidget* pages[2] = {new QWidget, new QWidget};
    TabPanel1->addTab(pages[0], QStringLiteral("Macros Assignable to Z6"));
    TabPanel1->addTab(pages[1], QStringLiteral("Additional Macros"));
    // Design places are in the window; a page starts below the panel.s top and tab bar.
    const int pageTop = 14 + TabPanel1->tabBar()->sizeHint().height() + 1;

    auto heading = [&](QWidget* page, const char* text, int left) {
        auto* l = new QLabel(QString::fromLatin1(text), page);
        l->setGeometry(left, 47 - pageTop, left == 36 ? 83 : 184, 20);
        return l;
    };
    heading(pages[0], "Macro Label", 36);
    heading(pages[0], "Macro Commands", 131);
    MacroLabelText = heading(pages[1], "Macro Label", 36);
    MacroCommandsText = heading(pages[1], "Macro Commands", 131);

    QFont numberFont = font();
    numberFont.setPointSize(10);
    MacroField.resize(32);
    MacroCommand.resize(32);
    MacroNumbers.resize(16);
    for (int i = 0; i < 32; ++i) {
        QWidget* page = pages[i / 16];
        const int r = i % 16;
        const int top = 69 + 28 * r - pageTop;
        auto* number = new QLabel(QString::number(i + 1), page);
        number->setFont(numberFont);
        number->setStyleSheet(QStringLiteral("color: rgb(0, 128, 255)"));
        // Right-aligned a few pixels short of the label field, so "10" to "32" stay clear of it.
        number->setGeometry(12, top, 21, 22);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i >= 16)
            MacroNumbers[i - 16] = number;
        const int labelLimit = i < 16 ? RadioMacros::LabelMax : 0;
        const int commandLimit = (i < 16 || i >= 24) ? 120 : 0;
        MacroField[i] = new MacroLineEdit(i, labelLimit, page);
        MacroField[i]->setObjectName(QStringLiteral("MacroField%1").arg(i));
        MacroField[i]->setGeometry(37, top, 80, 22);
        MacroCommand[i] = new MacroLineEdit(i, commandLimit, page);
        MacroCommand[i]->setObjectName(QStringLiteral("MacroCommand%1").arg(i));
        MacroCommand[i]->setGeometry(131, top, 445, 22);
        for (int k = 0; k < 2; ++k) {
            MacroLineEdit* field = k == 0 ? MacroField[i] : MacroCommand[i];
            StorableTextValidator::Attach(field, [this, i, k](const QString& refused) {
                if (m_filling)
                    return; // a fill names all its macros at once
                m_lastRefused =
                    QStringLiteral("Macro %1: ").arg(i + 1) +
                    RadioMacros::RefusedText(refused, k == 0 ? QStringLiteral("from the label")
                                                             : QStringLiteral("from the command"));
                showRefused();
            });
            // The user's own edit ends what the field lost as it was loaded.
            connect(field, &QLineEdit::textEdited, this, [this, i, k] {
                Loss& loss = (k == 0 ? m_labelLoss : m_commandLoss)[i];
                if (!loss.stands())
                    return;
                loss = {};
                showRefused();
            });
        }
    }
    m_labelLoss.resize(32);
    m_commandLoss.resize(32);
    RefusedCharactersText = new QLabel(this);
    RefusedCharactersText->setObjectName(QStringLiteral("RefusedCharactersText"));
    RefusedCharactersText->setWordWrap(true);
    RefusedCharactersText->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0)"));
    RefusedCharactersText->setGeometry(12, 614, 582, 72);
    RefusedCharactersText->hide();

    auto button = [this](QWidget* parent, const char* caption, int left, int top, int width) {
        auto* b = new QPushButton(QString::fromLatin1(caption), parent);
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(left, top, width, 20);
        return b;
    };
    LoadMacrosButton = button(pages[0], "Read from Z6", 36, 533 - pageTop, 100);
    StoreMacrosButton = button(pages[0], "Write to Z6", 148, 533 - pageTop, 100);
    ProgressWheel1 = new QProgressBar(pages[0]);
    ProgressWheel1->setRange(0, 0); // busy
    ProgressWheel1->setTextVisible(false);
    ProgressWheel1->setGeometry(519, 527 - pageTop, 32, 32);
    ProgressWheel1->hide();

    AdditionalMacrosText = new QLabel(
        QStringLiteral("Select \"Advanced Mode\" from the \"View\" menu to enable additional macros"),
        pages[1]);
    QFont bold = font();
    bold.setPointSize(13);
    bold.setBold(true);
    AdditionalMacrosText->setFont(bold);
    AdditionalMacrosText->setAlignment(Qt::AlignCenter);
    AdditionalMacrosText->setWordWrap(true); // whole in any system font
    AdditionalMacrosText->setGeometry(30, 236 - pageTop, 520, 80);

    SaveButton = button(this, "Save", 364, 584, 70);
    CancelButton = button(this, "Cancel", 446, 584, 70);
    HelpButton = button(this, "Help", 526, 584, 70);
    connect(LoadMacrosButton, &QPushButton::clicked, this, &CommandMacroWin1::LoadMacrosButton_Action);
    connect(StoreMacrosButton, &QPushButton::clicked, this, &CommandMacroWin1::StoreMacrosButton_Action);
    connect(SaveButton, &QPushButton::clicked, this, &CommandMacroWin1::SaveButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &CommandMacroWin1::CancelButton_Action);
    connect(HelpButton, &QPushButton::clicked, this, &CommandMacroWin1::HelpButton_Action);

    // Focus: row by row, label before command; the first tab's buttons after its rows.
    for (int i = 0; i < 32; ++i) {
        if (i > 0 && i != 16)
            setTabOrder(MacroCommand[i - 1], MacroField[i]);
        setTabOrder(MacroField[i], MacroCommand[i]);
    }
    setTabOrder(MacroCommand[15], LoadMacrosButton);
    setTabOrder(LoadMacrosButton, StoreMacrosButton);
    setTabOrder(SaveButton, CancelButton);
    setTabOrder(CancelButton, HelpButton);
}

CommandMacroWin1::~CommandMacroWin1() {
    if (s_editor == this)
        s_editor = nullptr;
}

void CommandMacroWin1::Event_Open() {
    Window1* w = Window1::exists() ? Window1::instance() : nullptr;
    if (w) {
        // Just below the main window's title, kept on the screen it is on.
        QPoint at(w->x() - 3, w->y() + 80);
        if (const QScreen* screen = w->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - width())));
            at.setY(qBound(area.top(), at.y(), qMax(area.top(), area.bottom() - height())));
        }
        move(at);
        w->EnlargeButtonsForLinux(this, true);
        for (int i = 0; i < 32; ++i)
            fill(i, w->mCommandMacroButtonText.value(i), w->mCommandMacroCommandText.value(i));
        showRefused();
        w->mEditingMacros = true;
    }
    const bool advanced = Globals::m_AdvancedMode;
    for (int i = 16; i < 32; ++i) {
        MacroField[i]->setVisible(advanced);
        MacroCommand[i]->setVisible(advanced);
        MacroNumbers[i - 16]->setVisible(advanced);
    }
    MacroLabelText->setVisible(advanced);
    MacroCommandsText->setVisible(advanced);
    AdditionalMacrosText->setVisible(!advanced);
    m_pCurrentState = m_finalstate;
    TabPanel1->setCurrentIndex(0);
    MacroField[0]->setFocus();
    MacroField[0]->selectAll();
}

void CommandMacroWin1::Event_Close() {
    if (!Window1::exists())
        return;
    Window1* w = Window1::instance();
    w->mEditingMacros = false;
    // What the radio sent and nobody read while the editor was open never reaches the
    // tester's transcript; another exchange's bytes are left alone.
    if (RadioGuard guard(QStringLiteral("Macro editor close"), /*quiet*/ true); guard)
        guard.line().Flush();
}

void CommandMacroWin1::closeEvent(QCloseEvent* e) {
    // During a transfer the window kit refuses the close and asks the transfer to stop.
    Event_Close();
    e->accept();
}

void CommandMacroWin1::reject() {
    CancelButton_Action();
}

void CommandMacroWin1::fill(int i, const QString& label, const QString& command) {
    const QScopedValueRollback<bool> filling(m_filling, true);
    auto put = [](MacroLineEdit* field, Loss& loss, const QString& text) {
        loss = {};
        RadioMacros::StorableText(text, &loss.refused);
        if (loss.stands())
            loss.given = text;
        field->setText(text); // the validator leaves out what the radio cannot store
    };
    put(MacroField[i], m_labelLoss[i], label);
    put(MacroCommand[i], m_commandLoss[i], command);
}

QVector<int> CommandMacroWin1::macrosWithLoss(int count) const {
    QVector<int> out;
    for (int i = 0; i < count && i < m_labelLoss.size(); ++i)
        if (m_labelLoss.at(i).stands() || m_commandLoss.at(i).stands())
            out << i;
    return out;
}

QString CommandMacroWin1::lostCharacters(int i) const {
    // Each character by its code, and which of the two fields lost it.
    QStringList parts;
    if (m_labelLoss.at(i).stands())
        parts << RadioMacros::NamedCharacters(m_labelLoss.at(i).refused) + QStringLiteral(" from the label");
    if (m_commandLoss.at(i).stands())
        parts << RadioMacros::NamedCharacters(m_commandLoss.at(i).refused) +
                     QStringLiteral(" from the command");
    return parts.join(QStringLiteral(", "));
}

void CommandMacroWin1::showRefused() {
    QLabel* line = RefusedCharactersText;
    line->setFont(font());
    const QVector<int> lost = macrosWithLoss(32);
    const bool one = lost.size() == 1;
    // Every macro is named with what it lost; when that does not fit the box, by its number
    // alone (the write's refusal lists the characters).
    QString full, brief;
    if (!lost.isEmpty()) {
        QStringList each, numbers;
        for (int i : lost) {
            each << (each.isEmpty() ? QStringLiteral("Macro %1: Not taken: %2")
                                    : QStringLiteral("macro %1: %2"))
                        .arg(i + 1)
                        .arg(lostCharacters(i));
            numbers << QString::number(i + 1);
        }
        const QString edit = one ? QStringLiteral(" Edit it, or Write to Z6 asks to write it as shown.")
                                 : QStringLiteral(" Edit them, or Write to Z6 asks to write them as shown.");
        full = each.join(QStringLiteral("; ")) + QStringLiteral(" (") + RadioMacros::StorableRule() +
               QStringLiteral("), left out as loaded.") + edit;
        brief = (one ? QStringLiteral("Macro %1 lost characters the Z6 cannot store as it was loaded.")
                     : QStringLiteral("Macros %1 lost characters the Z6 cannot store as they were loaded."))
                    .arg(numbers.join(QStringLiteral(", "))) +
                edit;
    }
    auto text = [this](const QString& losses) {
        QStringList lines;
        if (!losses.isEmpty())
            lines << losses;
        if (!m_lastRefused.isEmpty())
            lines << m_lastRefused;
        return lines.join(QLatin1Char('\n'));
    };
    auto fits = [line](const QString& t) {
        const QRect box = line->contentsRect();
        return box.contains(line->fontMetrics().boundingRect(box, Qt::TextWordWrap, t));
    };
    QString shown = text(full);
    if (!fits(shown))
        shown = text(brief);
    // The last resort of a long list: a smaller text, down to one still readable.
    for (QFont f = line->font(); !fits(shown) && f.pointSizeF() > 7; line->setFont(f))
        f.setPointSizeF(f.pointSizeF() - 0.5);
    line->setText(shown);
    line->setVisible(!shown.isEmpty());
}

void CommandMacroWin1::LoadMacrosButton_Action() {
    LoadZ6Macros();
}

void CommandMacroWin1::StoreMacrosButton_Action() {
    StoreZ6Macros();
}

void CommandMacroWin1::SaveButton_Action() {
    SaveMacros();
    close();
}

void CommandMacroWin1::CancelButton_Action() {
    if (m_closer.Request())
        close();
}

void CommandMacroWin1::HelpButton_Action() {
    HelpEngine::RunPage(QStringLiteral("CommandTester.htm"));
}

void CommandMacroWin1::LoadZ6Macros() {
    StartRequest(false);
}

void CommandMacroWin1::StoreZ6Macros() {
    SaveMacros();
    if (!ConfirmWriteAsShown())
        return;
    FillEmptyCaptions();
    UpcaseCaptions();
    if (!VerifyCaptionLengths() || !VerifyTextLengths())
        return;
    // The block records hold their text in upper case: the fields show the form stored.
    if (Globals::m_dwMcuRevision >= Revisions::EepromBlocks)
        for (int i = 0; i < RadioMacros::Count; ++i)
            MacroCommand[i]->setText(RadioMacros::AsciiUpper(MacroCommand[i]->text()));
    StartRequest(true);
}

void CommandMacroWin1::SaveMacros() {
    if (!Window1::exists())
        return;
    Window1* w = Window1::instance();
    w->mCommandMacroButtonText.resize(32);
    w->mCommandMacroCommandText.resize(32);
    // A field that lost characters as it was loaded, and was not edited since, keeps the
    // text it was given: what the field shows is not the user's.
    auto kept = [](const MacroLineEdit* field, const Loss& loss) {
        return loss.stands() ? loss.given : field->text();
    };
    for (int i = 0; i < 32; ++i) {
        w->mCommandMacroButtonText[i] = kept(MacroField[i], m_labelLoss.at(i));
        w->mCommandMacroCommandText[i] = kept(MacroCommand[i], m_commandLoss.at(i));
        if (i < w->CommandMacroButton.size())
            w->CommandMacroButton[i]->setText(RadioMacros::ButtonCaption(w->mCommandMacroButtonText.at(i)));
    }
}

void CommandMacroWin1::FillEmptyCaptions() {
    for (int i = 0; i < RadioMacros::Count; ++i)
        if (MacroField[i]->text().isEmpty())
            MacroField[i]->setText(QStringLiteral("Macro%1").arg(i + 1));
}

void CommandMacroWin1::UpcaseCaptions() {
    for (int i = 0; i < RadioMacros::Count; ++i) {
        QString t = MacroField[i]->text();
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        MacroField[i]->setText(RadioMacros::AsciiUpper(t));
    }
}

// The record keeps seven label characters: a longer label is refused here rather than
// cut on its way to the radio.
bool CommandMacroWin1::VerifyCaptionLengths() {
    for (int i = 0; i < RadioMacros::Count; ++i)
        if (MacroField[i]->text().size() > RadioMacros::LabelMax) {
            UserDialogs::MsgBox(
                QStringLiteral("Macro Caption Length Error!\n\nCaption %1 is too long, must be no "
                               "longer than %2 characters")
                    .arg(i + 1)
                    .arg(RadioMacros::LabelMax));
            return false;
        }
    return true;
}

// A macro that lost characters as it was loaded is not the macro that was stored (two
// commands can run into one): it is not written cut unasked. The user is told which
// characters each macro lost, by their codes, and may write the macros as their fields
// show them; the shown text is then theirs, in the main window too. Otherwise nothing is
// sent.
bool CommandMacroWin1::ConfirmWriteAsShown() {
    const QVector<int> lost = macrosWithLoss(RadioMacros::Count);
    if (lost.isEmpty())
        return true;
    QStringList each;
    for (int i : lost)
        each << QStringLiteral("%1acro %2: %3")
                    .arg(each.isEmpty() ? QLatin1Char('M') : QLatin1Char('m'))
                    .arg(i + 1)
                    .arg(lostCharacters(i));
    const bool one = lost.size() == 1;
    DialogRequest q;
    q.kind = DialogRequest::Question;
    q.message = (one ? QStringLiteral("Macro Character Warning!\n\nThis macro held characters the Z6 "
                                      "cannot store, which were left out as it was loaded. %1.")
                     : QStringLiteral("Macro Character Warning!\n\nThese macros held characters the Z6 "
                                      "cannot store, which were left out as they were loaded. %1."))
                    .arg(each.join(QStringLiteral("; ")));
    q.explanation = one ? QStringLiteral("Write it to the Z6 as its fields show it now, without those "
                                         "characters? Cancel writes nothing.")
                        : QStringLiteral("Write them to the Z6 as their fields show them now, without those "
                                         "characters? Cancel writes nothing.");
    q.buttons = {QStringLiteral("Cancel"), QStringLiteral("Write as Shown")};
    if (UserDialogs::ask(q) != 1)
        return false;
    for (int i : lost) {
        m_labelLoss[i] = {};
        m_commandLoss[i] = {};
    }
    showRefused();
    SaveMacros(); // the main window keeps what is written
    return true;
}

bool CommandMacroWin1::VerifyTextLengths() {
    for (int i = 0; i < RadioMacros::Count; ++i)
        if (MacroCommand[i]->text().size() >= 120) {
            UserDialogs::MsgBox(
                QStringLiteral("Macro Text Length Error!\n\nMacro Text %1 is too long, must be no "
                               "longer than 119 characters")
                    .arg(i + 1));
            return false;
        }
    return true;
}

void CommandMacroWin1::SetUIWaitCues(bool enable) {
    SaveButton->setEnabled(enable);
    LoadMacrosButton->setEnabled(enable);
    StoreMacrosButton->setEnabled(enable);
    ProgressWheel1->setVisible(!enable);
    for (int i = 0; i < RadioMacros::Count; ++i) {
        MacroField[i]->setEnabled(enable);
        MacroCommand[i]->setEnabled(enable);
    }
    if (enable)
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

void CommandMacroWin1::StartRequest(bool writing) {
    if (!IsIdle())
        return;
    RadioGuard guard(writing ? QStringLiteral("Macro write") : QStringLiteral("Macro read"));
    if (!guard)
        return;
    const RadioGuard::Step step;
    const ToolOperation::Scope run(operation); // a close asked during it comes at its end
    m_fWriting = writing;
    m_fCancelled = false;
    m_pCurrentState = 0;
    SetUIWaitCues(false);

    if (m_strZ6Mode.isEmpty())
        m_strZ6Mode = RadioMacros::Exchange(QStringLiteral("Z6;"));
    m_pCurrentState = 1;
    const bool bytePath = Globals::m_dwMcuRevision < Revisions::EepromBlocks;
    if (bytePath)
        EepromWriter::EnterHiddenMode();

    QVector<RadioMacros::Macro> macros(RadioMacros::Count);
    for (int i = 0; i < RadioMacros::Count; ++i)
        macros[i] = {MacroField[i]->text(), MacroCommand[i]->text()};
    RadioMacros::Hooks hooks;
    hooks.cancelled = [this] { return m_fCancelled; };
    QVector<bool> handled(RadioMacros::Count, false);
    hooks.macroDone = [&](int i) {
        handled[i] = true;
        MacroField[i]->setEnabled(true);
        MacroCommand[i]->setEnabled(true);
    };
    m_pCurrentState = writing ? 2 : 3;
    RadioMacros::Result result;
    RadioMacros::StoreResult stored;
    if (writing)
        stored = RadioMacros::Store(
            macros, hooks, bytePath ? EepromWriter::Transport::Bytes : EepromWriter::Transport::Blocks);
    else
        result = bytePath ? RadioMacros::ReadBytes(macros, hooks) : RadioMacros::ReadBlocks(macros, hooks);

    if (!writing) {
        for (int i = 0; i < RadioMacros::Count; ++i)
            if (handled[i] && !result.failed.contains(i))
                fill(i, macros[i].label, macros[i].text);
        showRefused();
    }

    // Leaving the hidden mode: the radio's own answer goes back only in its own form; without
    // one the radio is set to its plain command mode rather than left hidden. The writer
    // checks that the radio has left it and sends it again when not.
    bool left = true;
    if (bytePath)
        left = EepromWriter::LeaveHiddenMode(
            RadioMacros::IsZ6ModeReply(m_strZ6Mode) ? m_strZ6Mode : QStringLiteral("Z60;"));
    stored.writer.hiddenModeLeft = left;
    m_pCurrentState = m_finalstate;
    guard.release();
    SetUIWaitCues(true);
    // A stopped write is told as a failed one: what the radio holds now.
    if (writing)
        reportStore(stored);
    else if (!left)
        UserDialogs::MsgBox(QStringLiteral("The Z6 did not confirm leaving its hidden command mode; if it "
                                           "does not answer as usual, switch it off and on again."));
    if (m_fCancelled)
        return; // the window closes as the transfer ends
    if (!writing) {
        if (step.lineLost() && !result.failed.isEmpty()) {
            UserDialogs::MsgBox(RadioGuard::LineLostText(QStringLiteral("the read of the macros"),
                                                         QStringLiteral("\"Read from Z6\"")));
            return;
        }
        report(result, writing);
    }
}

void CommandMacroWin1::reportStore(const RadioMacros::StoreResult& r) {
    const QString text = RadioMacros::Describe(r);
    if (r.writer.ok() && r.writer.hiddenModeLeft)
        Globals::SetStatusText(text, false);
    else
        UserDialogs::MsgBox(text);
}

void CommandMacroWin1::report(const RadioMacros::Result& r, bool writing) {
    if (r.failed.isEmpty())
        return;
    QString text;
    if (r.silent)
        text = writing
                   ? QStringLiteral("The Z6 stopped answering. These macros were not written to the Z6: %1.")
                   : QStringLiteral("The Z6 stopped answering. These macros were not read from the Z6: %1.");
    else
        text = writing
                   ? QStringLiteral("These macros could not be written to the Z6: %1.")
                   : QStringLiteral("These macros could not be read from the Z6 and keep their fields: %1.");
    UserDialogs::MsgBox(text.arg(joinNumbers(r.failed)));
}
