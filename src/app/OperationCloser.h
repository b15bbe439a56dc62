#pragma once
// The window kit's one close rule for a tool window and its running operation.
//
// Every close request goes through Request(): the Cancel button's handler, reject() and
// done() overrides, and, caught here before the window sees them, the window manager's
// close (close box, Alt+F4, a task bar) and Escape. While the operation runs, a request
// does what the window's Cancel means during work (by default: ask the operation to cancel
// and close once it has finished) and the window neither closes nor is deleted under its
// flow: a close event is refused and a deferred delete waits for the end of the run. While
// idle the close goes on, after the window's own question where it has one (asked once: the
// window's own close handling then finds Request() answering yes).
//
//     ToolOperation m_op{QStringLiteral("Banner")};
//     OperationCloser m_closer{this, &m_op};
//     ...
//     void Banner::reject() {              // Escape, the close box and Cancel land here
//         if (m_closer.Request())
//             QDialog::reject();
//     }
//
// The close after the run happens when the operation emits finished(), so a synchronous
// flow ends its Scope at the end of its handler, after its tidying.

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class ToolOperation;

class OperationCloser : public QObject {
    Q_OBJECT
public:
    OperationCloser(QWidget* window, ToolOperation* operation);

    // ---- The window's own rules (each optional) ------------------------------------------
    // A close request while the operation runs. Unset: ask the operation to cancel and close
    // once it has finished (CloseWhenFinished). A window whose Cancel means something else
    // during work (stop and stay open, run a restore chain) sets its own.
    std::function<void()> whileRunning;
    // A close request while idle: true lets the close go on, false keeps the window open
    // (an unsaved-changes question answered "Cancel", or a closing chain of the window's own
    // that closes it when it is done). Unset: true.
    std::function<bool()> whenIdle;
    // How the window closes once a run that a close request waited for has finished. Unset:
    // done(result) for a dialog, close() for any other window.
    std::function<void(int result)> closeAfterRun;
    // Escape is a close request (false for a window where Escape presses no button).
    bool escapeCloses = true;
    // The window manager's close is handled once the event loop turns, outside the window
    // system's event (for a window whose close runs a long chain with message boxes).
    bool closeBoxLater = false;

    // ---- Requests ---------------------------------------------------------------------------
    // A close request; `result` is the dialog result the close is to have. True when the
    // caller may close the window now (idle, the window agreed); false when the request was
    // handled here (during work) or the window stays open. While the kit itself closes the
    // window (a close after a run), it answers true at once; while the window's own rule
    // runs (its question is open), a further request is dropped.
    bool Request(int result = QDialog::Rejected);
    // Within whileRunning: close once the operation has finished, with `result` (a later
    // request's result replaces it).
    void CloseWhenFinished(int result = QDialog::Rejected);
    bool ClosePending() const { return m_pending; }
    bool Running() const;
    ToolOperation* operation() const { return m_op; }
    // Ties the window to another operation (or to none): a window that several flows
    // write to in turn (the progress window) takes the operation of the one writing now.
    void SetOperation(ToolOperation* operation);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runFinished();
    void closeBoxRequest();

    QPointer<QWidget> m_window;
    ToolOperation* m_op;
    bool m_pending = false;
    int m_pendingResult = QDialog::Rejected;
    bool m_closing = false;
    bool m_asking = false;
    bool m_deleteWaiting = false;
};
