/*
 * Shows one receiver's crystal filter settings in a fixed grid of controls, tracks which of them
 * differ from the cached radio values, and sends them to the radio. ChangeReceiver drives the
 * loading: it reads the radio into the cache, fills the controls from the cache and then sets
 * m_fInitialized, without which no change is tracked and nothing is written. Edits flow back
 * through OnControlChange, which compares controls with cache, and through View, which collects
 * them for the rule check and the write. Nested BusyScope objects bracket each exchange together
 * with its messages, so that a close request waits for the outermost one. Several methods find
 * their controls by creation order, so the sequence in CreateControls is part of the logic.
 */
#include "filters/FilterConfig.h"

#include "app/Revisions.h"
#include "app/UserDialogs.h"
#include "filters/FilterApply.h"
#include "filters/FilterCache.h"
#include "filters/FilterValues.h"
#include "radio/RadioGuard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using FilterValues::Row;

namespace {
const QString ReadFailedText = QStringLiteral("Unable to read Z6 crystal filter configuration");
const QString UpdateFailedText = QStringLiteral("There was a problem updating filters");
const QString WritingText = QStringLiteral("Writing the new filters to the Z6...");
const QString RestartingText = QStringLiteral("Restarting the Z6 so the new filters take effect...");

// Chooses between the two ways of reading: from this MCU revision on, ChangeReceiver fetches the
// filters as blocks, once per window; below it, each receiver change reads the radio again.
bool blockPath() {
    return Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
}

// What a write that failed says: a lost line is named as such, not as the radio's refusal.
QString updateFailedText(const RadioGuard::Step& step, const QString& button) {
    return step.lineLost()
               ? RadioGuard::LineLostText(QStringLiteral("the write of the crystal filters"), button)
               : UpdateFailedText;
}

// The box of a failed write, with what the radio now holds below it (the status line).
void tellUpdateFailed(const RadioGuard::Step& step, const QString& button, const QString& holds) {
    // The headline says why the write failed, and the explanation carries the text of
    // failedApplyDetail(), which is empty when nothing was sent and no close was requested.
    DialogRequest r;
    r.kind = DialogRequest::Message;
    r.message = updateFailedText(step, button);
    r.explanation = holds;
    UserDialogs::ask(r);
}

// Cancel (or Escape, or the close box) during a write does not stop it part way: the window
// closes when the write has ended, and an owner who took Cancel for "discard" learns what
// the radio now holds.
const QString CancelTooLateText =
    QStringLiteral("Cancel came while the new crystal filters were being written, and a write under way "
                   "is not stopped part way.");
} // namespace

// Two stacked buttons that report a click together with the slot number they were built with, so
// one handler per row can serve all five filters. The buttons are 12 high and start at 0 and 11,
// so they overlap by one pixel and end at 11 + 12 = 23, the height CreateControls gives the pair.
// Neither button takes the focus, so a click on an arrow leaves an entry field focused.
FilterArrows::FilterArrows(int index, QWidget* parent) : QWidget(parent), index(index) {
    setFocusPolicy(Qt::NoFocus);
    auto make = [this](Qt::ArrowType arrow, int top) {
        auto* b = new QToolButton(this);
        b->setArrowType(arrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        b->setGeometry(0, top, 13, 12);
        b->setIconSize(QSize(7, 7));
        return b;
    };
    upButton = make(Qt::UpArrow, 0);
    downButton = make(Qt::DownArrow, 11);
    // The member must be named through this: a bare index would mean the constructor's parameter,
    // which the lambda does not capture.
    connect(upButton, &QToolButton::clicked, this, [this] { emit up(this->index); });
    connect(downButton, &QToolButton::clicked, this, [this] { emit down(this->index); });
}

// ---- Building the window ------------------------------------------------------------------

FilterConfig::FilterConfig(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FilterConfig"));
    setWindowTitle(QStringLiteral("Zelmora Z6 Crystal Filter Configuration"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(559, 586);
    setModal(true);
    m_body = new QWidget(this);
    m_body->setGeometry(0, 0, 559, 586);
    CreateControls();
}

// Places a control and appends it to m_controls, so its position in that list is the order of the
// calls. Window coordinates become parent coordinates by subtracting the parent's corner: a
// transmit button at 119, 381 inside a canvas whose corner is at 118, 381 gets the geometry 1, 0.
// The parent must already have its own geometry, or the subtraction is wrong. The dialog itself is
// handled apart because mapTo needs an ancestor, and m_body is its child.
template <class T> T* FilterConfig::add(T* widget, QWidget* parent, int x, int y, int w, int h) {
    // Coordinates count from the window's corner for every control, also inside containers.
    const QPoint origin =
        parent == m_body || parent == this ? QPoint(0, 0) : parent->mapTo(m_body, QPoint(0, 0));
    widget->setGeometry(x - origin.x(), y - origin.y(), w, h);
    m_controls << widget;
    return widget;
}

QLabel* FilterConfig::addLabel(const char* text, QWidget* parent, int x, int y, int w, int h,
                               Qt::Alignment align) {
    auto* l = add(new QLabel(QString::fromLatin1(text), parent), parent, x, y, w, h);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// The order of creation here is a contract with enableBox and with TxCwFirst, TxSsbFirst and
// TxAmFirst. The 38 controls before the enable grid take positions 0 to 37, the first row label
// takes 38 and its boxes 39 to 43. A control added or moved ahead of the transmit rows shifts the
// later positions, and the lookups then reach the wrong widget or get null from their cast. New
// controls belong at the end, or the constants must change with them.
void FilterConfig::CreateControls() {
    const auto left = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight;
    GroupBox1 = add(new QGroupBox(m_body), m_body, 8, 30, 540, 499);
    QWidget* g = GroupBox1;
    addLabel("Bandwidth:", g, 19, 66, 75, 20, left);
    auto arrows = [&](int k, int y, std::array<FilterArrows*, 5>& set) {
        set[k] = add(new FilterArrows(k, g), g, 152 + 93 * k, y, 13, 23);
    };
    auto field = [&](int k, int y, std::array<QLineEdit*, 5>& set, const char* text, const char* tip) {
        auto* e = add(new QLineEdit(QString::fromLatin1(text), g), g, 100 + 93 * k, y, 54, 22);
        e->setAlignment(Qt::AlignCenter);
        e->setToolTip(QString::fromLatin1(tip));
        // FocusIn and FocusOut of the fields reach eventFilter this way. It is the only route by
        // which typed text is clamped and noticed as a change.
        e->installEventFilter(this);
        set[k] = e;
    };
    arrows(0, 66, BandWidthArrows);
    for (int k = 0; k < 5; ++k)
        field(k, 66, FLBandwidth, "0.00", "Bandwidth in kHz. Enter 0 for no filter");
    for (int k = 0; k < 5; ++k)
        field(k, 101, FLOffset, "0.00",
              "Offset in kHz. Usually negative for 5-pole filters, 0 for 8-pole filters.");
    for (int k = 0; k < 5; ++k)
        field(k, 136, FLGain, "0", "Loss compensation in dB");
    static const char* const headings[] = {"Filter 1", "Filter 2", "Filter 3", "Filter 4", "Filter 5"};
    addLabel(headings[0], g, 84, 38, 100, 20, centre);
    addLabel("Freq Offset:", g, 13, 101, 75, 20, left);
    arrows(0, 101, OffsetArrows);
    addLabel("Gain (db):", g, 25, 136, 69, 20, left);
    arrows(0, 136, GainArrows);
    for (int k = 1; k < 5; ++k) {
        arrows(k, 66, BandWidthArrows);
        // The fifth heading is left out here and created after the transmit rows. Creating it in
        // this loop would move every later position up by one, so the enable boxes would start at
        // 40 instead of 39.
        if (k < 4)
            addLabel(headings[k], g, 84 + 93 * k, 38, 100, 20, centre);
        arrows(k, 101, OffsetArrows);
        arrows(k, 136, GainArrows);
    }

    static const char* const rowLabels[] = {
        "CW Enable:", "LSB Enable:", "USB Enable:", "DATA Enable:", "AM Enable:", "FM Enable:"};
    // The order of these rows is the mode number: index m here is the same m that
    // SetCheckModeEnable, IsCheckedEnable and GetFilterMap receive, so the rows cannot be
    // reordered for looks alone.
    std::array<QCheckBox*, 5>* rows[] = {&FLcwEnable,   &FLlsbEnable, &FLusbEnable,
                                         &FLdataEnable, &FLamEnable,  &FLfmEnable};
    for (int m = 0; m < 6; ++m) {
        const int y = 171 + 35 * m;
        addLabel(rowLabels[m], g, 9, y, 90, 20, right);
        for (int k = 0; k < 5; ++k) {
            auto* c = add(new QCheckBox(g), g, 119 + 93 * k, y, 16, 20);
            (*rows[m])[k] = c;
            // The toggled signal also fires when code sets a box. While ChangeReceiver fills the
            // window, m_fInitialized is false and OnControlChange returns at once, so half-loaded
            // values are never compared.
            connect(c, &QCheckBox::toggled, this, [this] { OnControlChange(); });
        }
    }

    TxLabels[0] = addLabel("Tx CW:", g, 9, 381, 90, 20, right);
    auto canvas = [&](int x, int y, int w, int h) {
        auto* c = add(new QWidget(g), g, x, y, w, h);
        c->setFocusPolicy(Qt::NoFocus);
        return c;
    };
    auto txRow = [&](QWidget* parent, const int xs[5], int y, std::array<QRadioButton*, 5>& set,
                     const char* tip) {
        for (int k = 0; k < 5; ++k) {
            auto* b = add(new QRadioButton(parent), parent, xs[k], y, 18, 20);
            b->setToolTip(QString::fromLatin1(tip));
            set[k] = b;
            connect(b, &QRadioButton::toggled, this, [this] { OnControlChange(); });
        }
    };
    const int cwX[5] = {119, 212, 304, 398, 491};
    const int colX[5] = {119, 212, 305, 398, 491};
    // Qt makes radio buttons exclusive among those that share a parent, so each transmit row gets
    // its own canvas. With one common parent, choosing a CW filter would clear the SSB choice.
    // Each canvas also takes a position in m_controls, which is why the rows start at 76, 82 and
    // 88: five buttons and the next canvas lie between them.
    Canvas1 = canvas(118, 381, 392, 25);
    txRow(Canvas1, cwX, 381, FLtxCW, "Tx CW must use a 2.70 or 2.80 kHz filter");
    Canvas6 = canvas(100, 416, 410, 25);
    txRow(Canvas6, colX, 416, FLtxSSB,
          "Tx SSB must use a 2.70 or 2.80 kHz filter. Also used for DATA modes.");
    Canvas11 = canvas(118, 451, 392, 25);
    txRow(Canvas11, colX, 451, FLtxAM, "Tx AM should use a 6 kHz filter, if available");
    Canvas16 = canvas(118, 486, 20, 20);
    FLtxFM = add(new QRadioButton(Canvas16), Canvas16, 119, 486, 18, 20);
    FLtxFM->setToolTip(
        QStringLiteral("Tx FM always uses Filter 1. If you have an FM filter, install it in position 1."));
    connect(FLtxFM, &QRadioButton::toggled, this, [this] { OnControlChange(); });
    TxLabels[1] = addLabel("Tx SSB:", g, 9, 416, 90, 20, right);
    TxLabels[2] = addLabel("Tx AM:", g, 8, 451, 90, 20, right);
    TxLabels[3] = addLabel("Tx FM:", g, 9, 486, 90, 20, right);
    addLabel(headings[4], m_body, 84 + 93 * 4, 38, 100, 20, centre);

    ReceiverCanvas = add(new QWidget(m_body), m_body, 8, 541, 239, 33);
    // Stays off until PopulateControls has a successful read behind it and knows whether the
    // option for the second receiver is enabled.
    ReceiverCanvas->setEnabled(false);
    Main = add(new QRadioButton(QStringLiteral("Main"), ReceiverCanvas), ReceiverCanvas, 13, 548, 68, 20);
    SubRX = add(new QRadioButton(QStringLiteral("Sub Receiver"), ReceiverCanvas), ReceiverCanvas, 82, 548,
                118, 20);
    // Connected to clicked, which only a user action emits. ChangeReceiver checks one of these
    // buttons itself, and with toggled that would start another receiver change from inside the
    // first.
    connect(Main, &QRadioButton::clicked, this, &FilterConfig::Main_Action);
    connect(SubRX, &QRadioButton::clicked, this, &FilterConfig::SubRX_Action);

    // Right-aligned at the group box's edge; wide enough for the heading at 16 points in any
    // system font.
    Label1 = addLabel("Configure Crystal Filters", m_body, 200, 4, 348, 26, right);
    QFont big = Label1->font();
    big.setPointSize(16);
    Label1->setFont(big);
    // The open window's buttons are 25 high.
    auto button = [&](const char* caption, int x, QWidget* parent) {
        auto* b = add(new QPushButton(QString::fromLatin1(caption), parent), parent, x, 546, 80, 25);
        b->setAutoDefault(false); // Return presses no button
        b->setDefault(false);
        return b;
    };
    // Outside the greyed body, over the middle of the filter rows.
    BusyText = new QLabel(this);
    // The object name is what the style sheet rule below selects. The label is created without
    // add(), so it takes no position in m_controls.
    BusyText->setObjectName(QStringLiteral("BusyText"));
    BusyText->setGeometry(40, 250, 479, 60);
    BusyText->setAlignment(Qt::AlignCenter);
    BusyText->setWordWrap(true);
    BusyText->setStyleSheet(
        QStringLiteral("QLabel#BusyText { background: white; border: 1px solid black; font-weight: bold; }"));
    BusyText->hide();
    Ok = button("Ok", 268, m_body);
    // Outside the body, which a read or a write greys: Cancel during one is a close request
    // like Escape and the close box, and the window closes when it has ended.
    PushButton1 = button("Cancel", 368, this);
    Apply = button("Apply", 468, m_body);
    Apply->setEnabled(false);
    connect(Ok, &QPushButton::clicked, this, &FilterConfig::Ok_Action);
    connect(PushButton1, &QPushButton::clicked, this, &FilterConfig::PushButton1_Action);
    connect(Apply, &QPushButton::clicked, this, &FilterConfig::Apply_Action);

    for (int k = 0; k < 5; ++k) {
        connect(BandWidthArrows[k], &FilterArrows::up, this, &FilterConfig::BandWidthArrows_Up);
        connect(BandWidthArrows[k], &FilterArrows::down, this, &FilterConfig::BandWidthArrows_Down);
        connect(OffsetArrows[k], &FilterArrows::up, this, &FilterConfig::OffsetArrows_Up);
        connect(OffsetArrows[k], &FilterArrows::down, this, &FilterConfig::OffsetArrows_Down);
        connect(GainArrows[k], &FilterArrows::up, this, &FilterConfig::GainArrows_Up);
        connect(GainArrows[k], &FilterArrows::down, this, &FilterConfig::GainArrows_Down);
    }

    // Focus: the fields row by row, the grid row by row, the transmit rows, then the rest.
    QList<QWidget*> order;
    for (auto* set : {&FLBandwidth, &FLOffset, &FLGain})
        for (QLineEdit* e : *set)
            order << e;
    for (auto* row : rows)
        for (QCheckBox* c : *row)
            order << c;
    for (auto* set : {&FLtxCW, &FLtxSSB, &FLtxAM})
        for (QRadioButton* b : *set)
            order << b;
    order << FLtxFM << Main << SubRX << Ok << PushButton1 << Apply;
    // Chains each control to the one before it, so the order of the list becomes the order of the
    // Tab key.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Busy state and closing -----------------------------------------------------------------

FilterConfig::BusyScope::BusyScope(FilterConfig* w, const QString& text) : w(w), shows(!text.isEmpty()) {
    // Only the outermost scope disables the body and starts the operation; inner ones just raise
    // the count. During Apply_Action the count goes to 1 for the whole handler, 2 for its write
    // section and 3 inside ApplyChanges.
    if (w->m_busy++ == 0) {
        w->m_body->setEnabled(false);
        w->operation.start();
    }
    if (!shows)
        return;
    w->showBusyText(text);
    // The radio's restart after a write is the long part of the wait.
    FilterApply::RestartStarting = [w] { w->showBusyText(RestartingText); };
}

FilterConfig::BusyScope::~BusyScope() {
    // The callback holds a pointer to the window, so it must not outlive the scope that set it.
    // Ending any scope that has a text clears both callback and text, even if an outer scope also
    // set one.
    if (shows) {
        FilterApply::RestartStarting = nullptr;
        w->showBusyText({});
    }
    // Inner scopes stop here. The body is enabled again and the operation finished only when the
    // count returns to 0, so a message box shown between two inner scopes is still covered by the
    // outer one.
    if (--w->m_busy > 0)
        return;
    w->m_body->setEnabled(true);
    w->operation.finish(ToolOperation::Result::Done); // a close that waited for it runs now
}

void FilterConfig::showBusyText(const QString& text) {
    BusyText->setText(text);
    BusyText->setVisible(!text.isEmpty());
    if (text.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::WaitCursor);
}

bool FilterConfig::radioEntryAllowed() const {
    // A click that the event loop delivers during someone's wait must not start an exchange.
    return !busy() && !RadioGuard::WaitRunning();
}

void FilterConfig::reject() {
    // Escape and the close box of a QDialog also end up in reject(), so this one test covers every
    // way of cancelling. During an operation the request is kept and the window stays open.
    // accept() is not routed through here, which is how Ok_Action can close while its own scope is
    // still running.
    if (m_closer.Request())
        QDialog::reject();
}

// ---- Lifecycle and receiver switching ----------------------------------------------------------

void FilterConfig::Event_Open() {
    const BusyScope whole(this); // the reads and their message: a close waits for them all
    // Gives every entry field a number before the first exchange, so the fields show zeros while
    // the radio is being read.
    for (int k = 0; k < 5; ++k) {
        InitializeSpinBandwidth(k);
        InitializeSpinFrequencyOffset(k);
        InitializeSpinLossCompensation(k);
    }
    bool readOk = false;
    {
        const BusyScope busyScope(this);
        readOk = RadioState::ReadZsr6OptionEnable();
    }
    // Returning here leaves m_fInitialized false. The window can still be shown, but changes are
    // ignored, Apply does nothing and Ok merely closes it.
    if (!readOk) {
        UserDialogs::MsgBox(ReadFailedText);
        return;
    }
    m_fZsr6Enabled = RadioState::IsZsr6OptionEnabled();
    ChangeReceiver(Globals::MainReceiver);
}

// Loads a receiver in a fixed order: tracking off, controls reset, radio read into the cache,
// controls filled, tracking on. It discards whatever was being edited, which is why the receiver
// buttons are locked while changes are pending. Returns false, after telling the user, when a read
// failed or the records are not there; tracking then stays off.
bool FilterConfig::ChangeReceiver(int receiver) {
    const BusyScope whole(this); // the read and its message
    bool result = true;
    {
        const BusyScope busyScope(this);
        // Must come before the first control is touched, because the setChecked calls below emit
        // toggled. It also stays false if the read fails, which blocks a later write of the
        // cleared controls.
        m_fInitialized = false;
        m_iReceiver = receiver;
        (IsMainReceiver() ? Main : SubRX)->setChecked(true);
        SetTXbuttons(IsMainReceiver());
        ClearControls();
        if (!blockPath()) {
            result = RadioState::ReadFilters(m_iReceiver);
        } else {
            // The block read takes no receiver, so its one result serves both. A failure is
            // remembered as well: switching receivers in the same window does not try again.
            if (!m_filtersRead) {
                m_filtersOk = ReadFiltersER();
                m_filtersRead = true;
            }
            result = m_filtersOk;
        }
        if (IsMainReceiver()) {
            if (!blockPath()) {
                // The call stands to the left of && so that the transmit filters are read even if
                // the filter read above has already failed.
                result = RadioState::ReadTxFilters() && result;
            } else {
                if (!m_TXfiltersRead) {
                    m_txFiltersOk = ReadTXFiltersER();
                    m_TXfiltersRead = true;
                }
                result = result && m_txFiltersOk;
            }
        }
        // PopulateControls, and the change tests after it, dereference the cached filters and mode
        // maps without checking for null, so the records must exist before either may run.
        result = result && RadioState::HasFilterRecords(m_iReceiver);
        if (result) {
            PopulateControls();
            m_fInitialized = true;
        }
    }
    // Runs after the controls are complete and m_fInitialized is set, as one comparison for the
    // whole load instead of one for each control.
    if (result) {
        OnControlChange();
    } else {
        Apply->setEnabled(false); // nothing read, nothing to apply
        UserDialogs::MsgBox(ReadFailedText);
    }
    return result;
}

// Checking a button clears the others in its row by exclusivity. For an index outside 0 to 4, say
// 7, no button may stay checked, and Qt refuses to uncheck the checked button of an exclusive set,
// so exclusivity is lifted from each button while it is cleared.
void FilterConfig::selectOnly(const std::array<QRadioButton*, 5>& row, int index) {
    if (index >= 0 && index < 5) {
        row[index]->setChecked(true);
        return;
    }
    // A byte with no button in the row: the row shows no selection.
    for (QRadioButton* b : row) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void FilterConfig::ClearControls() {
    for (int k = 0; k < 5; ++k) {
        SetBandwidthPos(k, 0);
        SetFrequencyOffsetPos(k, 0);
        SetLossCompensationPos(k, 0);
        for (int m = 0; m < 6; ++m)
            SetCheckModeEnable(k, m, false);
    }
    selectOnly(FLtxCW, 0);
    selectOnly(FLtxSSB, 0);
    selectOnly(FLtxAM, 0);
    FLtxFM->setChecked(true);
}

void FilterConfig::PopulateControls() {
    ReceiverCanvas->setEnabled(m_fZsr6Enabled);
    for (int k = 0; k < 5; ++k) {
        const XtalFilter* f = RadioState::GetFilter(m_iReceiver, k);
        SetBandwidthPos(k, f->GetBandwidth());
        SetFrequencyOffsetPos(k, f->GetFrequencyOffset());
        SetLossCompensationPos(k, f->GetLossCompensation());
        for (int m = 0; m < 6; ++m)
            SetCheckModeEnable(k, m, RadioState::GetFilterMap(m_iReceiver, m)->IsEnabled(k));
    }
    selectOnly(FLtxCW, RadioState::GetTxFilter(Globals::ModeCW));
    // The SSB row is loaded from the LSB entry, and IsChangedTxSSB compares with the same entry;
    // the two must stay paired.
    selectOnly(FLtxSSB, RadioState::GetTxFilter(Globals::ModeLSB));
    selectOnly(FLtxAM, RadioState::GetTxFilter(Globals::ModeAM));
}

// Finds a box by position: 39 is the first box, and each mode row takes 6 places, a label and five
// boxes. Filter index 2 in mode 1 is 39 + 6 + 2 = 47, the LSB box under Filter 3. The callers use
// the result without a null check, so both indexes must be in range.
QCheckBox* FilterConfig::enableBox(int filter, int mode) const {
    return qobject_cast<QCheckBox*>(control(39 + 6 * mode + filter));
}

void FilterConfig::SetCheckModeEnable(int filter, int mode, bool value) {
    enableBox(filter, mode)->setChecked(value);
}

void FilterConfig::SetTXbuttons(bool visible) {
    for (QLabel* l : TxLabels)
        l->setVisible(visible);
    FLtxFM->setVisible(visible);
    for (auto* row : {&FLtxSSB, &FLtxCW, &FLtxAM})
        for (QRadioButton* b : *row)
            b->setVisible(visible);
}

void FilterConfig::Main_Action() {
    if (Main->isChecked() && radioEntryAllowed())
        ChangeReceiver(Globals::MainReceiver);
}

void FilterConfig::SubRX_Action() {
    if (SubRX->isChecked() && radioEntryAllowed())
        ChangeReceiver(Globals::SubReceiver);
}

bool FilterConfig::ReadFiltersER() {
    return FilterBlocks::ReadFilterBlock();
}

bool FilterConfig::ReadTXFiltersER() {
    return FilterBlocks::ReadTxFilterBlocks();
}

// ---- Mode enables, transmit rows, change tracking -------------------------------------------

int FilterConfig::GetCheckedRadioButton(int first) const {
    for (int i = 0; i < 5; ++i)
        if (auto* b = qobject_cast<QRadioButton*>(control(first + i)); b && b->isChecked())
            return i;
    return 0;
}

bool FilterConfig::IsCheckedEnable(int filter, int mode) const {
    return enableBox(filter, mode)->isChecked();
}

// The transmit rows belong to the main receiver and are hidden for the other, so there they never
// count as changed. The same guard stands in the SSB and AM tests.
bool FilterConfig::IsChangedTxCW() const {
    return IsMainReceiver() && RadioState::GetTxFilter(Globals::ModeCW) != GetCheckedRadioButton(TxCwFirst);
}

bool FilterConfig::IsChangedTxSSB() const {
    return IsMainReceiver() && RadioState::GetTxFilter(Globals::ModeLSB) != GetCheckedRadioButton(TxSsbFirst);
}

bool FilterConfig::IsChangedTxAM() const {
    return IsMainReceiver() && RadioState::GetTxFilter(Globals::ModeAM) != GetCheckedRadioButton(TxAmFirst);
}

bool FilterConfig::IsChangedEnable(int filter, int mode) const {
    return IsCheckedEnable(filter, mode) != RadioState::GetFilterMap(m_iReceiver, mode)->IsEnabled(filter);
}

// Changes are found by comparing with the cache, not by a flag, so setting a value back to what it
// was makes the window unchanged again. The cache must hold records for m_iReceiver, which
// OnControlChange ensures by testing m_fInitialized first.
bool FilterConfig::IsChangedControl() const {
    if (IsChangedTxCW() || IsChangedTxSSB() || IsChangedTxAM())
        return true;
    for (int k = 0; k < 5; ++k) {
        if (IsChangedBandwidth(k) || IsChangedFrequencyOffset(k) || IsChangedLossCompensation(k))
            return true;
        for (int m = 0; m < 6; ++m)
            if (IsChangedEnable(k, m))
                return true;
    }
    return false;
}

void FilterConfig::OnControlChange() {
    if (!m_fInitialized)
        return;
    Apply->setEnabled(IsChangedControl());
    // Locks the receiver choice while changes are pending, since ChangeReceiver would overwrite
    // them. Without the option the choice stays as PopulateControls left it, disabled.
    if (m_fZsr6Enabled)
        ReceiverCanvas->setEnabled(!Apply->isEnabled());
}

// ---- Entry fields -----------------------------------------------------------------------------

void FilterConfig::SetBandwidthPos(int k, int hz) {
    FLBandwidth[k]->setText(FilterValues::FormatBandwidth(hz));
}

void FilterConfig::SetFrequencyOffsetPos(int k, int hz) {
    FLOffset[k]->setText(FilterValues::FormatOffset(hz));
}

void FilterConfig::SetLossCompensationPos(int k, int db) {
    FLGain[k]->setText(FilterValues::FormatGain(db));
}

// The fields show kHz while the cache and the rules work in Hz, so 2.70 in the field stands for
// 2700. Comparisons use the parsed number, so a mere difference in how the text is written does
// not count as a change.
int FilterConfig::GetBandwidthPos(int k) const {
    return FilterValues::ParseThousandths(FLBandwidth[k]->text());
}

int FilterConfig::GetFrequencyOffsetPos(int k) const {
    return FilterValues::ParseThousandths(FLOffset[k]->text());
}

int FilterConfig::GetLossCompensationPos(int k) const {
    return FilterValues::ParseWhole(FLGain[k]->text());
}

void FilterConfig::InitializeSpinBandwidth(int k) {
    FLBandwidth[k]->setText(QStringLiteral("0"));
}

void FilterConfig::InitializeSpinFrequencyOffset(int k) {
    FLOffset[k]->setText(QStringLiteral("0"));
}

void FilterConfig::InitializeSpinLossCompensation(int k) {
    FLGain[k]->setText(QStringLiteral("0"));
}

bool FilterConfig::IsChangedBandwidth(int k) const {
    return GetBandwidthPos(k) != RadioState::GetFilter(m_iReceiver, k)->GetBandwidth();
}

bool FilterConfig::IsChangedFrequencyOffset(int k) const {
    return GetFrequencyOffsetPos(k) != RadioState::GetFilter(m_iReceiver, k)->GetFrequencyOffset();
}

bool FilterConfig::IsChangedLossCompensation(int k) const {
    return GetLossCompensationPos(k) != RadioState::GetFilter(m_iReceiver, k)->GetLossCompensation();
}

// Common path of the six arrow handlers: parse the field of slot k, ask FilterValues for the
// neighbouring value, write it back and compare with the cache. The row number must be one of the
// three Row values, because they alone select a field and its arrows.
void FilterConfig::arrowStep(int k, int row, bool up) {
    if (busy())
        return;
    const Row r = Row(row);
    const int v = r == Row::Bandwidth ? GetBandwidthPos(k)
                  : r == Row::Offset  ? GetFrequencyOffsetPos(k)
                                      : GetLossCompensationPos(k);
    int n = 0;
    // When there is no further step, the field keeps its text and neither the comparison nor the
    // pause runs.
    if (!FilterValues::Step(r, up, v, n))
        return;
    FilterArrows* arrows = nullptr;
    switch (r) {
    case Row::Bandwidth:
        SetBandwidthPos(k, n);
        arrows = BandWidthArrows[k];
        break;
    case Row::Offset:
        SetFrequencyOffsetPos(k, n);
        arrows = OffsetArrows[k];
        break;
    case Row::Gain:
        SetLossCompensationPos(k, n);
        arrows = GainArrows[k];
        break;
    }
    OnControlChange();
    // The pause below blocks the event loop, so the arrows are painted at once with repaint()
    // instead of waiting for a queued update.
    arrows->repaint();
    if (ArrowPauseMs > 0)
        QThread::msleep(ArrowPauseMs);
}

void FilterConfig::BandWidthArrows_Up(int k) {
    arrowStep(k, int(Row::Bandwidth), true);
}
void FilterConfig::BandWidthArrows_Down(int k) {
    arrowStep(k, int(Row::Bandwidth), false);
}
void FilterConfig::OffsetArrows_Up(int k) {
    arrowStep(k, int(Row::Offset), true);
}
void FilterConfig::OffsetArrows_Down(int k) {
    arrowStep(k, int(Row::Offset), false);
}
void FilterConfig::GainArrows_Up(int k) {
    arrowStep(k, int(Row::Gain), true);
}
void FilterConfig::GainArrows_Down(int k) {
    arrowStep(k, int(Row::Gain), false);
}

// Takes over typed text: it is parsed, brought into the row's range and written back in the
// standard format. No signal of the fields is connected, so Apply reacts to typing only when the
// focus leaves the field.
void FilterConfig::lostFocus(int k, int row) {
    const Row r = Row(row);
    switch (r) {
    case Row::Bandwidth:
        SetBandwidthPos(k, FilterValues::Clamp(r, GetBandwidthPos(k)));
        break;
    case Row::Offset:
        SetFrequencyOffsetPos(k, FilterValues::Clamp(r, GetFrequencyOffsetPos(k)));
        break;
    case Row::Gain:
        SetLossCompensationPos(k, FilterValues::Clamp(r, GetLossCompensationPos(k)));
        break;
    }
    OnControlChange();
}

void FilterConfig::FLBandwidth_LostFocus(int k) {
    lostFocus(k, int(Row::Bandwidth));
}
void FilterConfig::FLOffset_LostFocus(int k) {
    lostFocus(k, int(Row::Offset));
}
void FilterConfig::FLGain_LostFocus(int k) {
    lostFocus(k, int(Row::Gain));
}

bool FilterConfig::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        for (int k = 0; edit && k < 5; ++k) {
            const bool in = event->type() == QEvent::FocusIn;
            if (edit == FLBandwidth[k] || edit == FLOffset[k] || edit == FLGain[k]) {
                if (in) {
                    // After the click that gave the focus has placed the cursor.
                    QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
                } else if (edit == FLBandwidth[k]) {
                    FLBandwidth_LostFocus(k);
                } else if (edit == FLOffset[k]) {
                    FLOffset_LostFocus(k);
                } else {
                    FLGain_LostFocus(k);
                }
                break;
            }
        }
    }
    // The event is passed on in every case, so the field still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

// ---- Validation and applying -----------------------------------------------------------------

FilterView FilterConfig::View() const {
    FilterView v;
    v.receiver = m_iReceiver;
    for (int k = 0; k < 5; ++k) {
        v.bandwidth[k] = GetBandwidthPos(k);
        v.offset[k] = GetFrequencyOffsetPos(k);
        v.loss[k] = GetLossCompensationPos(k);
        for (int m = 0; m < 6; ++m)
            v.enable[k][m] = IsCheckedEnable(k, m);
    }
    v.txCW = GetCheckedRadioButton(TxCwFirst);
    v.txSSB = GetCheckedRadioButton(TxSsbFirst);
    v.txAM = GetCheckedRadioButton(TxAmFirst);
    return v;
}

bool FilterConfig::IsValidConfiguration() {
    // An empty message means the configuration passes. The rules get the MCU revision as well, so
    // the same settings can be judged by the radio's firmware.
    const QString message = FilterRules::Check(View(), Globals::m_dwMcuRevision);
    if (message.isEmpty())
        return true;
    // Removes the wait cursor and the label lying over the fields before the message box opens.
    // The surrounding scope clears them again when it ends, which does no harm.
    showBusyText({}); // nothing is written
    UserDialogs::MsgBox(message);
    return false;
}

bool FilterConfig::ApplyChanges() {
    const BusyScope busyScope(this, WritingText);
    // Both results are reset before the check, because Ok_Action and Apply_Action read them
    // afterwards. A refusal by the rules would otherwise report the outcome of an earlier write.
    m_applyChanged = false;
    m_applyLine.clear();
    if (!IsValidConfiguration())
        return false;
    bool changed = false;
    QString failure;
    EepromWriter::Outcome outcome = EepromWriter::Outcome::NotWritten;
    const bool ok = FilterApply::ApplyChanges(View(), changed, failure, &outcome);
    m_applyChanged = changed;
    // Three outcomes leave a line or none: a failure with a text is combined with what was written
    // so far, a success that changed something is confirmed, and a success with nothing to change
    // stays silent.
    if (!ok && !failure.isEmpty())
        m_applyLine = FilterApply::FailureLine(failure, outcome);
    else if (ok && changed)
        m_applyLine = QStringLiteral("Crystal filter configuration written to the Z6.");
    if (!m_applyLine.isEmpty())
        Globals::SetStatusText(m_applyLine, false);
    return ok;
}

void FilterConfig::tellWrittenThoughCancelled() {
    // Speaks up only if a close was requested and the radio was really changed. The callers come
    // here after a successful ApplyChanges, since the text says that the new filters are in place.
    if (!m_closer.ClosePending() || !m_applyChanged)
        return;
    const QString text = CancelTooLateText + QStringLiteral(" The Z6 now holds the new crystal filters.");
    Globals::SetStatusText(text, false);
    UserDialogs::MsgBox(text);
}

QString FilterConfig::failedApplyDetail() const {
    if (!m_closer.ClosePending())
        return m_applyLine;
    return m_applyLine.isEmpty() ? CancelTooLateText : m_applyLine + QLatin1Char(' ') + CancelTooLateText;
}

void FilterConfig::Ok_Action() {
    const RadioGuard::Step step(QStringLiteral("Crystal filter Ok"));
    // The entry test must come before the scope below, which makes busy() true and would cause the
    // handler to refuse itself. The step is kept to the end because the failure box asks it
    // whether the line was lost.
    if (!step || !radioEntryAllowed())
        return;
    const BusyScope whole(this); // the write, its message and the close
    if (!m_fInitialized) {
        // Nothing was read, so nothing can be written.
        accept();
        return;
    }
    Ok->setEnabled(false);
    if (ApplyChanges()) {
        tellWrittenThoughCancelled();
        accept();
        return;
    }
    tellUpdateFailed(step, QStringLiteral("Ok"), failedApplyDetail());
    // Disabled separately from the body, so it has to be enabled separately too; the end of the
    // scope would not bring it back.
    Ok->setEnabled(true);
    OnControlChange();
}

void FilterConfig::PushButton1_Action() {
    reject();
}

void FilterConfig::Apply_Action() {
    const RadioGuard::Step step(QStringLiteral("Crystal filter Apply"));
    if (!step || !radioEntryAllowed() || !m_fInitialized)
        return;
    const BusyScope whole(this); // the write, its message and the read that follows
    Apply->setEnabled(false);
    bool ok = false;
    {
        // Busy from here: a click the event loop delivers now must not start a second apply.
        const BusyScope busyScope(this, WritingText);
        // Lets the busy text and the greyed controls be painted before the write starts, and
        // delivers waiting clicks while radioEntryAllowed() still turns them away.
        QCoreApplication::processEvents();
        // ApplyChanges makes the same check, but a refusal there would come back as a failed
        // write. Testing first ends the handler with the rule's message alone.
        if (!IsValidConfiguration())
            return;
        ok = ApplyChanges();
    }
    if (!ok) {
        tellUpdateFailed(step, QStringLiteral("Apply"), failedApplyDetail());
        OnControlChange(); // what the radio did not take is still pending
        return;
    }
    if (m_closer.ClosePending()) {
        // The window closes as this handler ends; there is nothing more to show in it.
        tellWrittenThoughCancelled();
        return;
    }
    if (!ChangeReceiver(m_iReceiver)) {
        // ChangeReceiver has already shown its message. The outer scope is still open, so this
        // request waits and the window closes when the handler ends.
        reject();
        return;
    }
    Apply->setEnabled(true);
}
