#pragma once
// The progress window of long radio operations (firmware loads, configuration save and
// restore): an activity log, a progress bar and a Close button. It only shows what the
// running operation puts into it; the operation opens it, moves the bar, writes the
// lines and closes it. One shared instance; core code reaches it through
// Progress::Win() (app/Progress.h), for which Register() installs the factory.

#include "app/Progress.h"
#include "app/WindowKit.h"

#include <QWidget>

#include <functional>

class OperationCloser;
class QAction;
class QGroupBox;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;

class ProgressWin : public QWidget, public ProgressSink, public OneWindow<ProgressWin> {
    Q_OBJECT
    friend class OneWindow<ProgressWin>;

public:
    // The open window, or a fresh one (empty log, bar 0 of 100, Close disabled); it is
    // the current progress sink afterwards.
    static ProgressWin* instance();
    // Lets Progress::Win() make this window when core code refers to it first.
    static void Register();

    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* ActivityLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* CloseIt = nullptr;

    // ---- ProgressSink -----------------------------------------------------------------
    void SetActivityLog(const QString& s) override;
    void SetMaximum(qint64 maximum) override;
    void SetValue(qint64 value) override;
    qint64 Maximum() const override { return m_maximum; }
    qint64 Value() const override { return m_value; }
    void RefreshLog() override;
    void RefreshBar() override;
    void Refresh() override;
    void SetTitle(const QString& title) override;
    void SetCloseEnabled(bool enabled) override;
    bool CloseEnabled() const override;
    void PlaceBesideMainWindow() override;
    void Show() override;
    void Close() override;
    void SetOperation(ToolOperation* operation) override;

    // ---- Handlers ---------------------------------------------------------------------
    // Ctrl+A, Ctrl+C and Ctrl+X act only on a non-empty selection. Always false.
    bool ActivityLog_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);
    // A contextual click pops up "Copy", "Cut" and "Delete"; true for every contextual
    // click, false for any other.
    bool ActivityLog_MouseDown(const QPoint& pos, Qt::MouseButton button);
    void ActivityLog_TextChange();
    void CloseIt_Action();
    // The contextual menu as ActivityLog_MouseDown shows it (owned by the caller).
    QMenu* BuildContextMenu();
    // Shows the popup and returns the chosen item (nullptr: none); tests replace it.
    static inline std::function<QAction*(QMenu*, const QPoint&)> PopupHook;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window belongs to the operation that writes to it: while that runs, a close
    // asked for by anything else (the window manager, a task bar, Alt+F4) is ignored and
    // a deferred delete waits for its end (the window kit's close rule, OperationCloser),
    // since the operation goes on writing to the window. A flow that names no operation
    // (SetOperation) has the window while the radio line is busy. Close() by the
    // operation always closes.
    void closeEvent(QCloseEvent* e) override;

private:
    ProgressWin();
    ~ProgressWin() override;
    void Event_Open();
    void applyBar();

    bool m_ownerClose = false; // the close comes from Close()
    OperationCloser* m_closer = nullptr;
    qint64 m_maximum = 100;
    qint64 m_value = 0;
};
