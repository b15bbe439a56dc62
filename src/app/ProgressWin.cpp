#include "app/ProgressWin.h"

#include "app/OperationCloser.h"
#include "app/RepaintThrottle.h"
#include "app/WindowKit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

namespace {
QString selectedText(const QTextCursor& c) {
    return c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
} // namespace

ProgressWin* ProgressWin::instance() {
    ProgressWin* w = OneWindow::instance();
    Progress::SetCurrent(w);
    return w;
}

void ProgressWin::Register() {
    Progress::SetFactory([]() -> ProgressSink* { return ProgressWin::instance(); });
}

ProgressWin::ProgressWin() {
    setObjectName(QStringLiteral("ProgressWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    // No close box, no minimize or maximize: only the caller (or Close, when enabled)
    // ends it while an operation runs.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(500, 317);
    setWindowTitle(QStringLiteral("Loading Z6 Firmware"));

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(10, 8, 480, 260);
    ActivityLog = new QTextEdit(GroupBox1);
    ActivityLog->setObjectName(QStringLiteral("ActivityLog"));
    ActivityLog->setGeometry(8, 8, 464, 244);
    ActivityLog->setReadOnly(true);
    ActivityLog->setAcceptRichText(true);
    ActivityLog->setLineWrapMode(QTextEdit::NoWrap);
    ActivityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ActivityLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ActivityLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ActivityLog->setContextMenuPolicy(Qt::NoContextMenu); // ours comes from the mouse press
    ActivityLog->installEventFilter(this);
    ActivityLog->viewport()->installEventFilter(this);
    connect(ActivityLog, &QTextEdit::textChanged, this, &ProgressWin::ActivityLog_TextChange);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(10, 280, 380, 20);
    ProgressBar1->setTextVisible(false);
    CloseIt = new QPushButton(QStringLiteral("Close"), this);
    CloseIt->setObjectName(QStringLiteral("CloseIt"));
    CloseIt->setGeometry(410, 278, 80, 25);
    CloseIt->setAutoDefault(false);
    CloseIt->setDefault(false);
    CloseIt->setEnabled(false);
    connect(CloseIt, &QPushButton::clicked, this, &ProgressWin::CloseIt_Action);
    applyBar();
    m_closer = new OperationCloser(this, nullptr);
    m_closer->whileRunning = [] {}; // a load cannot be stopped between its blocks: ignored
    m_closer->escapeCloses = false;
    Event_Open();
}

ProgressWin::~ProgressWin() {
    Progress::Closed(this);
}

void ProgressWin::Event_Open() {
    WindowKit::EnlargeButtons(this);
}

// ---- ProgressSink -----------------------------------------------------------------------

// Every change is painted through the window's repaint throttle: a byte-by-byte save
// changes the bar and the log thousands of times, and painting each change would cost
// more than the radio exchange it reports. The window shows the latest state within
// RepaintThrottle::IntervalMs.
void ProgressWin::SetActivityLog(const QString& s) {
    RepaintThrottle::of(GroupBox1)->change([&] {
        // Appended at the end, so a long traced load stays cheap to extend.
        QTextCursor c(ActivityLog->document());
        c.movePosition(QTextCursor::End);
        c.insertText(s + QLatin1Char('\n'));
        QScrollBar* bar = ActivityLog->verticalScrollBar();
        bar->setValue(bar->maximum());
        ActivityLog->ensureCursorVisible();
    });
    QCoreApplication::processEvents();
}

void ProgressWin::applyBar() {
    RepaintThrottle::of(ProgressBar1)->change([this] {
        if (m_maximum <= 0) {
            ProgressBar1->setRange(0, 0); // indeterminate
            return;
        }
        const int max = int(qMin<qint64>(m_maximum, std::numeric_limits<int>::max()));
        ProgressBar1->setRange(0, max);
        // The bar cannot show a value beyond its ends; it stays full (or empty) there.
        ProgressBar1->setValue(int(qBound<qint64>(qint64(0), m_value, qint64(max))));
    });
}

void ProgressWin::SetMaximum(qint64 maximum) {
    m_maximum = maximum;
    applyBar();
}

void ProgressWin::SetValue(qint64 value) {
    m_value = value;
    applyBar();
}

// The callers' "paint now" requests: what changed is painted at once when the interval
// allows, else at its end; a part that did not change is not painted again.
void ProgressWin::RefreshLog() {
    RepaintThrottle::of(GroupBox1)->refresh();
}
void ProgressWin::RefreshBar() {
    RepaintThrottle::of(ProgressBar1)->refresh();
}
void ProgressWin::Refresh() {
    RefreshLog();
    RefreshBar();
}
void ProgressWin::SetTitle(const QString& title) {
    setWindowTitle(title);
}
void ProgressWin::SetCloseEnabled(bool enabled) {
    CloseIt->setEnabled(enabled);
}
bool ProgressWin::CloseEnabled() const {
    return CloseIt->isEnabled();
}

void ProgressWin::PlaceBesideMainWindow() {
    const QRect g = WindowKit::MainWindowFrame();
    if (g.isValid())
        move(g.left() + 50, g.top() + 150);
}

void ProgressWin::Show() {
    show();
    raise();
    repaint();
}

void ProgressWin::SetOperation(ToolOperation* operation) {
    m_closer->SetOperation(operation);
}

void ProgressWin::Close() {
    m_closer->SetOperation(nullptr); // the operation's own close never waits for it
    m_ownerClose = true;
    close();
    m_ownerClose = false;
}

void ProgressWin::closeEvent(QCloseEvent* e) {
    if (!m_ownerClose && Progress::OperationRunning()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

// ---- Handlers ---------------------------------------------------------------------------

bool ProgressWin::ActivityLog_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier))
        return false;
    QTextCursor c = ActivityLog->textCursor();
    if (!c.hasSelection())
        return false;
    const QString k = key.toLower();
    if (k == QLatin1String("a")) {
        ActivityLog->selectAll();
    } else if (k == QLatin1String("c")) {
        QApplication::clipboard()->setText(selectedText(c));
    } else if (k == QLatin1String("x")) {
        QApplication::clipboard()->setText(selectedText(c));
        c.removeSelectedText();
    }
    return false;
}

QMenu* ProgressWin::BuildContextMenu() {
    auto* menu = new QMenu(this);
    const bool any = ActivityLog->textCursor().hasSelection();
    for (const char* caption : {"Copy", "Cut", "Delete"}) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setEnabled(any);
    }
    return menu;
}

bool ProgressWin::ActivityLog_MouseDown(const QPoint& pos, Qt::MouseButton button) {
    if (button != Qt::RightButton)
        return false;
    QMenu* menu = BuildContextMenu();
    const QPoint global = ActivityLog->viewport()->mapToGlobal(pos);
    QAction* chosen = PopupHook ? PopupHook(menu, global) : menu->exec(global);
    if (chosen && chosen->isEnabled()) {
        QTextCursor c = ActivityLog->textCursor();
        const QString what = chosen->text();
        if (what == QLatin1String("Copy") || what == QLatin1String("Cut"))
            QApplication::clipboard()->setText(selectedText(c));
        if (what == QLatin1String("Cut") || what == QLatin1String("Delete"))
            c.removeSelectedText();
    }
    menu->deleteLater();
    return true;
}

void ProgressWin::ActivityLog_TextChange() {
    QTextCursor c = ActivityLog->textCursor();
    c.movePosition(QTextCursor::End);
    ActivityLog->setTextCursor(c);
}

void ProgressWin::CloseIt_Action() {
    close();
}

bool ProgressWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ActivityLog && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if ((ke->modifiers() & Qt::ControlModifier) &&
            (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_X)) {
            // Our handling replaces the text area's, so nothing is selected or cut twice.
            ActivityLog_KeyDown(QString(QChar(key)).toLower(), ke->modifiers());
            return true;
        }
    }
    if (watched == ActivityLog->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (ActivityLog_MouseDown(me->position().toPoint(), me->button()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
