/*
 * Runs a modal dialog that reads the radio's CW memories, offers them as editable text and writes
 * back only the ones the user changed. The first show queues the read, which fills two parallel
 * lists, a reference text and an edited text; each field's change signal then keeps the edited one
 * current. Save plans its writes from the difference between the two lists and moves the reference
 * forward with each confirmed write. Read and Save run inside an operation scope and poll
 * m_fErrorStop, which a cancel sets. Event_Close must run once for an opened window, as it sends
 * the command that ends the radio's command mode.
 */
#include "memories/CWMemoryEdit.h"

#include "app/Globals.h"
#include "app/HelpEngine.h"
#include "app/MessageDialogs.h"
#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "mainwindow/Window1.h"
#include "memories/Morse.h"
#include "radio/EepromWriter.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

// ---- The fields ----------------------------------------------------------------------

CWmemfield::CWmemfield(int index, CWMemoryEdit* owner, QWidget* parent) : QLineEdit(parent), Index(index) {
    setObjectName(QStringLiteral("CWmemfield%1").arg(index));
    setMaxLength(CWMemories::MaxText);
    QFont f = font();
    f.setPointSize(12);
    setFont(f);
    // A field starts disabled; SetUIWaitCues enables it later, and only if its memory was read
    // completely.
    setEnabled(false);
    // This also fires for setText, so the texts loaded by readMemories reach the owner's list by
    // the same path as typing. With the owner as context, the connection ends when the owner is
    // destroyed.
    connect(this, &QLineEdit::textChanged, owner, [owner, index] { owner->CWmemfield_TextChange(index); });
}

// Pasted text does not pass the key filter, so it is cleansed here. For example, "cq de" followed
// by a line break goes in as "CQ DE". The insert replaces a selection and still respects the
// field's maximum length; a missing clipboard inserts nothing.
void CWmemfield::pasteCleansed() {
    const QClipboard* cb = QGuiApplication::clipboard();
    insert(Morse::CleanseText(cb ? cb->text() : QString()));
}

// Decides who handles a key: true means it was dealt with or dropped here, false passes it on to
// QLineEdit.
bool CWmemfield::CWmemfield_KeyDown(QKeyEvent* e) {
    // Tested before the Control chords because a platform can have paste keys without Control,
    // such as Shift+Insert. Left to QLineEdit, they would insert uncleansed text.
    if (e->matches(QKeySequence::Paste)) {
        pasteCleansed();
        return true;
    }
    if (e->modifiers() & Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_A:
            selectAll();
            break;
        case Qt::Key_C:
            if (hasSelectedText())
                copy();
            break;
        case Qt::Key_X:
            if (hasSelectedText())
                cut();
            break;
        case Qt::Key_V:
            pasteCleansed();
            break;
        default:
            break;
        }
        return true; // every chord is the field's own
    }
    const QString t = e->text();
    if (t.size() != 1)
        return false; // arrows, Backspace, Delete and the like
    const QChar c = t.at(0);
    // Keys whose text is a control character must reach QLineEdit to have their editing effect.
    // "~" and "|" are passed on as well; both have a Morse code although they lie above the
    // table's last character, 95.
    if (c == QLatin1Char('~') || c == QLatin1Char('|') || c.unicode() < 32 || c.unicode() == 127)
        return false;
    // "#" has code 0 and is swallowed, while "a" is looked up as "A" and passes. A typed letter
    // keeps its case in the field, unlike a pasted one, so the comparisons in this dialog ignore
    // case.
    return !Morse::IsValidChar(c); // a character without a code is dropped silently
}

void CWmemfield::keyPressEvent(QKeyEvent* e) {
    if (CWmemfield_KeyDown(e))
        return;
    QLineEdit::keyPressEvent(e);
}

// Replaces QLineEdit's own menu, whose Paste would bypass pasteCleansed.
void CWmemfield::contextMenuEvent(QContextMenuEvent* e) {
    setFocus();
    QMenu menu(this);
    const bool sel = hasSelectedText();
    const QClipboard* cb = QGuiApplication::clipboard();
    QAction* cutA = menu.addAction(QStringLiteral("Cut"));
    QAction* copyA = menu.addAction(QStringLiteral("Copy"));
    QAction* pasteA = menu.addAction(QStringLiteral("Paste"));
    QAction* deleteA = menu.addAction(QStringLiteral("Delete"));
    menu.addSeparator();
    QAction* allA = menu.addAction(QStringLiteral("Select All"));
    cutA->setEnabled(sel && !isReadOnly());
    copyA->setEnabled(sel);
    deleteA->setEnabled(sel && !isReadOnly());
    pasteA->setEnabled(cb && !cb->text().isEmpty() && !isReadOnly());
    // A menu dismissed without a choice returns null, which matches none of the actions below.
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == cutA)
        cut();
    else if (chosen == copyA)
        copy();
    else if (chosen == pasteA)
        pasteCleansed();
    else if (chosen == deleteA)
        del();
    else if (chosen == allA)
        selectAll();
}

// ---- The window ----------------------------------------------------------------------

CWMemoryEdit::CWMemoryEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CWMemoryEdit"));
    setWindowTitle(QStringLiteral("Edit CW Memories"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(560, 456);
    setModal(true);

    QFont big = font();
    big.setPointSize(12);
    auto group = [&](const char* name, const QString& caption, int top, int height) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(20, top, 520, height);
        g->setFont(big);
        return g;
    };
    GroupBox1 = group("GroupBox1", QStringLiteral("Bank 1"), 18, 169);
    GroupBox2 = group("GroupBox2", QStringLiteral("Bank 2"), 195, 169);
    GroupBox3 = group("GroupBox3", QString(), 376, 60);

    // Window coordinates, placed inside a group box.
    auto label = [&](QGroupBox* box, const QString& text, int l, int t, int w, int h) {
        // Subtracting the box's origin turns window coordinates into the child coordinates Qt
        // expects: the first "M1" at 31, 48 in a box at 20, 18 lands at 11, 30.
        auto* lb = new QLabel(text, box);
        lb->setGeometry(l - box->x(), t - box->y(), w, h);
        lb->setFont(big);
        StaticText.append(lb);
        lb->setObjectName(QStringLiteral("StaticText%1").arg(StaticText.size()));
        return lb;
    };
    const int tops[8] = {48, 82, 116, 150, 225, 259, 293, 327};
    // These eight labels must be created first, so that StaticText[i] belongs to memory i;
    // readMemories relies on this to colour the right one. The caption restarts in each bank: i =
    // 5 gives "M2" in Bank 2.
    for (int i = 0; i < 8; ++i)
        label(i < 4 ? GroupBox1 : GroupBox2, QStringLiteral("M%1").arg(i % 4 + 1), 31, tops[i], 28, 22);
    label(GroupBox3,
          QStringLiteral("CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE"), 25,
          383, 492, 20);
    label(GroupBox3, QStringLiteral("\"~\" is half space, \"|\" is IM (..--)"), 25, 408, 205, 20);
    for (int i = 0; i < 8; ++i) {
        QGroupBox* box = i < 4 ? GroupBox1 : GroupBox2;
        auto* f = new CWmemfield(i, this, box);
        f->setGeometry(61 - box->x(), tops[i] - box->y(), 471, 22);
        Fields.append(f);
    }
    for (QLabel* lb : StaticText)
        Window1::FitTextToWidth(lb, lb->width());

    auto button = [&](const char* name, const char* caption, int l, int t) {
        auto* b = new QPushButton(QString::fromLatin1(caption), GroupBox3);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(l - GroupBox3->x(), t - GroupBox3->y(), 80, 20);
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
        // would then press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    HelpButton = button("HelpButton", "Help", 242, 408);
    SaveButton = button("SaveButton", "Save", 348, 408);
    CancelButton = button("CancelButton", "Cancel", 452, 407);
    // Help and Save wait for the end of the read. Cancel stays enabled so that the read can be
    // stopped.
    HelpButton->setEnabled(false);
    SaveButton->setEnabled(false);

    DisplayStatus = new QLabel(QStringLiteral("Reading CW memories"), this);
    DisplayStatus->setObjectName(QStringLiteral("DisplayStatus"));
    DisplayStatus->setGeometry(22, 436, 123, 18);
    QFont small = font();
    small.setPointSize(10);
    DisplayStatus->setFont(small);
    ProgressWheel1 = new QLabel(QStringLiteral("\u231B"), this); // an hourglass while reading
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(149, 437, 16, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(149, 437, 100, 15);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    // Cancel, Escape and the close box: the unsaved changes question, then, during a
    // transfer, a stop at the next byte or block; the opening read closes the editor when
    // it has stopped, a Save leaves it open.
    connect(&operation, &ToolOperation::cancelAsked, this, [this] { m_fErrorStop = true; });
    m_closer.whenIdle = [this] { return mayDropChanges(); };
    m_closer.whileRunning = [this] {
        // The question comes before the stop request: if the user decides to stay, the transfer
        // simply goes on.
        if (!mayDropChanges())
            return;
        DisplayStatus->setText(QStringLiteral("Cancelling..."));
        if (m_fReading)
            m_closer.CloseWhenFinished();
        operation.requestCancel();
    };
    m_closer.closeAfterRun = [this](int) { closeWindow(); };
    connect(HelpButton, &QPushButton::clicked, this, &CWMemoryEdit::HelpButton_Action);
    connect(SaveButton, &QPushButton::clicked, this, &CWMemoryEdit::SaveButton_Action);
    connect(CancelButton, &QPushButton::clicked, this, &CWMemoryEdit::CancelButton_Action);

    setTabOrder(Fields[0], Fields[1]);
    for (int i = 1; i < 8; ++i)
        setTabOrder(Fields[i - 1], Fields[i]);
    setTabOrder(Fields[7], HelpButton);
    setTabOrder(HelpButton, SaveButton);
    setTabOrder(SaveButton, CancelButton);
}

CWMemoryEdit::~CWMemoryEdit() {
    // Covers a window destroyed without closeWindow having run; after a normal close, m_closed
    // turns this call into a no-op.
    Event_Close();
}

void CWMemoryEdit::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!m_opened) {
        m_opened = true;
        // The zero timer starts the read from the event loop, after this show event has returned.
        // Reading right here would hold up the display of the window. m_opened keeps a later show
        // from reading again.
        QTimer::singleShot(0, this, &CWMemoryEdit::Event_Open);
    }
}

bool CWMemoryEdit::blocks() const {
    return Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
}

void CWMemoryEdit::setMainStatus(const QString& text) {
    if (Window1::exists() && Window1::instance()->DisplayStatus)
        Window1::instance()->DisplayStatus->setText(text);
}

void CWMemoryEdit::Event_Open() {
    // The window can be closed between the show event and this queued call; nothing may be sent
    // after that.
    if (m_closed)
        return;
    if (Window1::exists())
        Window1::instance()->EnlargeButtonsForLinux(this, true);
    m_fErrorStop = false;
    m_fWriting = false;
    const ToolOperation::Scope run(operation); // a Cancel during the read closes at its end
    StartRequest();
}

bool CWMemoryEdit::StartRequest() {
    // Runs under the operation that launched the editor.
    RadioLine& line = RadioGuard::HeldLine();
    // Must go out before the first memory is read. Event_Close sends "z6h;" as the counterpart of
    // the last command.
    line.Write(QByteArrayLiteral("TT0;AI0;Z6H;"));
    line.XmitWait();
    readMemories();
    return false;
}

// Switches the controls between busy (false) and ready (true). The busy text speaks of writing,
// since only writeMemories passes false; the opening read uses the texts set in the constructor.
bool CWMemoryEdit::SetUIWaitCues(bool enable) {
    HelpButton->setEnabled(enable);
    SaveButton->setEnabled(enable);
    ProgressBar1->setVisible(!enable);
    DisplayStatus->setText(enable ? QStringLiteral("Ready") : QStringLiteral("Writing CW memories"));
    // A memory that was not read completely stays locked even when the dialog is ready.
    for (int i = 0; i < Fields.size(); ++i)
        Fields[i]->setEnabled(enable && m_readOk[i]);
    // Shows the new state before a blocking transfer begins. It also delivers waiting clicks and
    // keys, so handlers can run from inside this call; saveAction's m_fWriting test stops a second
    // Save that arrives this way.
    QCoreApplication::processEvents();
    return true;
}

QString CWMemoryEdit::GetMemory(int index) const {
    return CWMemories::Decode(m_rgbMorse.value(index));
}

// Loads each memory into its row, both text lists and its field, and notes in m_readOk whether it
// was complete. m_fReading is set for the duration, which blocks Save and makes a cancel close the
// editor.
void CWMemoryEdit::readMemories() {
    m_fReading = true;
    const bool isMain = Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
    QStringList unread;
    if (isMain) {
        const bool useBlocks = blocks();
        // Without block access the transfer needs the hidden command mode. A cancel ends the loop
        // through its condition instead of returning, so the matching leave call below is still
        // reached.
        if (!useBlocks)
            SaveRestoreZ6Config::EnterHiddenCommandMode();
        CWMemories::Progress progress;
        progress.cancelled = [this] { return m_fErrorStop; };
        for (int i = 0; i < CWMemories::Count && !m_fErrorStop; ++i) {
            CWMemories::Row row;
            // Both conditions count: a row that is not complete is treated as unread even if the
            // call itself succeeded.
            const bool ok = CWMemories::ReadMemory(i, useBlocks, row, progress) && row.complete;
            // Only the bytes the radio gave are decoded; the rest of the row counts for nothing.
            m_rgbMorse[i] = row.bytes;
            m_readOk[i] = ok;
            const QString text = GetMemory(i);
            // Reference and edited text start out equal, also for a partial reading, so changed()
            // reports nothing until the user types.
            m_CWmemFieldOriginal[i] = text;
            m_CWmemField[i] = text;
            // A page without an end marker reads as 251 characters: shown whole, so the
            // length check can ask for one to go instead of the field cutting it unseen.
            Fields[i]->setMaxLength(qMax<int>(CWMemories::MaxText, static_cast<int>(text.size())));
            // Has to follow setMaxLength, because QLineEdit cuts a text that exceeds the limit in
            // force. The change signal then stores the same text in m_CWmemField again.
            Fields[i]->setText(text);
            // A read broken off by a cancel also comes back as not ok, but it is no radio failure
            // and is not reported as one.
            if (!ok && !m_fErrorStop) {
                unread << CWMemories::Name(i);
                Fields[i]->setToolTip(QStringLiteral("This memory could not be read from the radio; it is "
                                                     "left as it is."));
                StaticText[i]->setStyleSheet(QStringLiteral("color: red;"));
            }
        }
        if (!useBlocks)
            SaveRestoreZ6Config::LeaveHiddenCommandMode();
    }
    // Also reached when the radio is not running its main firmware. m_readOk is then false
    // throughout, so the fields stay disabled while Help and Save become available.
    SetUIWaitCues(true);
    DisplayStatus->setText(QStringLiteral("Ready"));
    ProgressWheel1->hide();
    m_fReading = false;
    if (!isMain) {
        UserDialogs::MsgBox(QStringLiteral("The CW memories could not be read: the radio is not running its "
                                           "main firmware."));
    } else if (!unread.isEmpty()) {
        UserDialogs::MsgBox(QStringLiteral("These CW memories could not be read from the radio: %1.\n"
                                           "They are shown as far as they were read, cannot be edited, and "
                                           "Save leaves them as they are in the radio. Close the editor and "
                                           "open it again to read them once more.")
                                .arg(unread.join(QStringLiteral(", "))));
    }
}

// Works in three passes: check the lengths, plan the differences, then send them. A text that is
// too long therefore ends the Save before anything has been written. Each return path switches the
// controls back on.
CWMemoryEdit::WriteResult CWMemoryEdit::writeMemories() {
    SetUIWaitCues(false);
    // Only the memories the user changed are written: the others keep every byte as read
    // (a page without an end marker, an erased marker), so only those are measured too.
    auto touched = [this](int i) {
        return m_readOk[i] && m_CWmemField[i].compare(m_CWmemFieldOriginal[i], Qt::CaseInsensitive) != 0;
    };
    for (int i = 0; i < CWMemories::Count; ++i) {
        // A memory read as 251 characters passes as long as it is left alone. Once edited it must
        // come down to 250, or the Save ends here and names it.
        if (touched(i) && m_CWmemField[i].size() > CWMemories::MaxText) {
            UserDialogs::MsgBox(
                QStringLiteral("CW memories cannot exceed 250\ncharacters: %1 has %2.  Please "
                               "correct and try again.")
                    .arg(CWMemories::Name(i))
                    .arg(m_CWmemField[i].size()));
            SetUIWaitCues(true);
            return WriteResult::TooLong;
        }
    }
    if (Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0) {
        SetUIWaitCues(true);
        return WriteResult::Failed;
    }
    QVector<QVector<CWMemories::ByteWrite>> plans(CWMemories::Count);
    int total = 0;
    for (int i = 0; i < CWMemories::Count; ++i) {
        if (!touched(i))
            continue; // never written from a partial reading, nor when left as read
        // Planned against the reference text, which confirmed writes have kept up to date. All
        // plans are made before sending so that the progress total is known: plans of 4 and 6
        // writes give a bar from 0 to 10.
        plans[i] = CWMemories::DifferentialWrite(m_CWmemFieldOriginal[i], m_CWmemField[i]);
        total += static_cast<int>(plans[i].size());
    }
    // QProgressBar shows a busy animation for a range of 0 to 0, so an empty plan still gets a
    // maximum of 1.
    ProgressBar1->setRange(0, qMax(1, total));
    ProgressBar1->setValue(0);
    int done = 0;
    const bool useBlocks = blocks();
    if (!useBlocks)
        SaveRestoreZ6Config::EnterHiddenCommandMode();
    WriteResult result = WriteResult::Written;
    m_saved = CWMemories::SaveResult{};
    for (int i = 0; i < CWMemories::Count; ++i) {
        if (plans[i].isEmpty())
            continue;
        // After a stop or failure the loop runs on without sending, so that each remaining memory
        // with planned writes is recorded as not reached.
        if (result != WriteResult::Written) {
            m_saved.notReached(i);
            continue;
        }
        CWMemories::Progress progress;
        progress.cancelled = [this] { return m_fErrorStop; };
        // Called for confirmed writes only. It captures i by value and the counter by reference,
        // so the bar goes on counting across memories.
        progress.confirmed = [&, i](const CWMemories::ByteWrite& w) {
            // The reference follows what the radio now holds, so a later Save after a stop
            // or a failure writes exactly what still differs.
            CWMemories::Confirmed(m_CWmemFieldOriginal[i], m_CWmemField[i], w);
            ProgressBar1->setValue(++done);
        };
        bool stopped = false;
        EepromWriter::Result written;
        const bool ok =
            CWMemories::WriteMemory(i, plans[i], useBlocks, progress, &stopped, m_rgbMorse[i], &written);
        m_saved.add(i, written);
        // Both a cancel and an error end in a false result; the stopped flag tells them apart, and
        // saveAction handles the two differently.
        if (!ok)
            result = stopped ? WriteResult::Stopped : WriteResult::Failed;
    }
    // Fills the bar even when there was nothing to write, where it would otherwise stay at 0 of 1.
    if (result == WriteResult::Written)
        ProgressBar1->setValue(ProgressBar1->maximum());
    if (!useBlocks) // checked, and sent again when the radio stays in it
        m_saved.writer.hiddenModeLeft = EepromWriter::LeaveHiddenMode();
    SetUIWaitCues(true);
    return result;
}

void CWMemoryEdit::saveAction() {
    // A cut line stops this Save; the next one finds the line again.
    const RadioGuard::Step step(QStringLiteral("CW memory Save"));
    // Returns without a message when the guard step is not granted or a transfer is already
    // running.
    if (!step || m_fReading || m_fWriting)
        return;
    const ToolOperation::Scope run(operation);
    m_fWriting = true;
    setMainStatus(QStringLiteral("Writing CW Memories..."));
    const WriteResult r = writeMemories();
    m_fWriting = false;
    switch (r) {
    case WriteResult::Written:
        setMainStatus(QStringLiteral("Ready"));
        // Written, but the radio may still be in its hidden command mode: the owner is told.
        if (!m_saved.writer.hiddenModeLeft)
            UserDialogs::MsgBox(CWMemories::Describe(m_saved));
        // Closes directly, without the unsaved changes question, because the texts have just been
        // written.
        closeWindow();
        return;
    case WriteResult::Stopped:
        // The flag must be cleared here, since the editor stays open: the next Save polls it and
        // would otherwise stop at once.
        m_fErrorStop = false;
        setMainStatus(QStringLiteral("Ready"));
        return;
    case WriteResult::TooLong:
        // No message box is needed here, as writeMemories has already named the memory and its
        // length.
        setMainStatus(QStringLiteral("CW memories not written"));
        return;
    case WriteResult::Failed:
        QApplication::beep();
        setMainStatus(QStringLiteral("CW Memory write failed"));
        // The editor stays open with the texts as edited, so nothing typed is lost.
        if (Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) != 0)
            UserDialogs::MsgBox(QStringLiteral("CW Memory write failed: the radio is not running its main "
                                               "firmware. Nothing was written."));
        else // what each memory now holds, naming a lost line, a part-written memory too
            UserDialogs::MsgBox(CWMemories::Describe(m_saved));
        return;
    }
}

// Compares with the reference, not with the text first read. After a stopped Save, the writes
// already confirmed no longer count as unsaved.
bool CWMemoryEdit::changed() const {
    for (int i = 0; i < CWMemories::Count; ++i)
        if (m_CWmemField[i].compare(m_CWmemFieldOriginal[i], Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

// True means the window may go on closing: nothing was changed, or the user did not choose to
// stay.
bool CWMemoryEdit::mayDropChanges() {
    if (changed()) {
        // Dismissing the question (its close box) counts as its "Cancel".
        Window1::instance()->m_ChoicePressed = 1;
        MessageChoice::ShowModal();
        if (Window1::instance()->m_ChoicePressed == 1) {
            // Resets the shared choice value so that this answer does not linger in the main
            // window.
            Window1::instance()->m_ChoicePressed = 0;
            return false;
        }
    }
    return true;
}

void CWMemoryEdit::cancelAction() {
    if (m_closed)
        return;
    // A true answer closes the window now. During a transfer the whileRunning handler asks for a
    // stop instead, and closing, if wanted, comes later through closeAfterRun.
    if (m_closer.Request())
        closeWindow();
}

void CWMemoryEdit::reject() {
    // Escape and the close box follow Cancel's rules.
    cancelAction();
}

void CWMemoryEdit::HelpButton_Action() {
    HelpEngine::RunPage(QStringLiteral("EditCWMemories.htm"));
}

void CWMemoryEdit::CWmemfield_TextChange(int index) {
    // The index is checked because a field is connected in its constructor, before it has been
    // added to Fields.
    if (index >= 0 && index < Fields.size())
        m_CWmemField[index] = Fields[index]->text();
}

void CWMemoryEdit::closeWindow() {
    Event_Close();
    // Calls done directly because reject is overridden here and would lead back into cancelAction.
    // Event_Close comes first, so the radio is dealt with before the dialog ends.
    QDialog::done(QDialog::Rejected);
}

void CWMemoryEdit::Event_Close() {
    if (m_closed)
        return;
    // Set before any sending, so that a second call, such as the destructor's, neither repeats the
    // command nor the message.
    m_closed = true;
    // A window that was never shown has sent nothing to the radio, so there is no mode to end.
    if (!m_opened)
        return;
    // A step of its own: a line that an earlier Save saw cut is opened again for it, so the
    // radio is not left in the editor's command mode because of an earlier cut.
    const RadioGuard::Step step;
    RadioLine& line = RadioGuard::HeldLine();
    // The parts are evaluated in order: a failed write skips the wait, and even a finished wait
    // counts only if the line was not lost meanwhile.
    const bool sent = line.Write(QByteArrayLiteral("z6h;")) && line.XmitWait(500) && !step.lineLost();
    if (sent)
        return;
    setMainStatus(QStringLiteral("CW memory editor closed: the Z6 may still be in its command mode"));
    UserDialogs::MsgBox(
        QStringLiteral("The CW memory editor could not take the Z6 out of the command mode it "
                       "opened: the serial line to the Z6 was lost. Check the cable; if the Z6 "
                       "does not answer as usual, switch it off and on again."));
}
