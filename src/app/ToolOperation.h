#pragma once
// A tool's radio flow as a window sees it, without any widget: it starts, tells how far it
// is (a text, a fraction or both), can be asked to stop, and finishes with a result.
//
// A cancel is a request: the flow reads cancelRequested() at its next safe point (between
// two exchanges, before the next memory or block) and stops there, putting back what it
// must; it never stops in the middle of an exchange. Flows that stop through their own call
// (an engine's StartCancel) connect to cancelAsked(), which comes once per run.
//
// A synchronous flow (one that runs inside a button's handler, its waits letting the event
// loop run) holds a Scope for its length; a timer-driven engine calls start() and finish()
// itself. The window kit's OperationCloser ties a window's close requests to it.

#include <QObject>
#include <QString>

class ToolOperation : public QObject {
    Q_OBJECT
public:
    enum class Result { Done, Failed, Cancelled };
    Q_ENUM(Result)

    explicit ToolOperation(const QString& name = QString(), QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    bool running() const { return m_running; }
    // A cancel was asked during this run (false while idle).
    bool cancelRequested() const { return m_running && m_cancel; }
    // The last run's result and its text (for the status log or a message).
    Result result() const { return m_result; }
    const QString& resultText() const { return m_resultText; }
    QString progressText() const { return m_progressText; }
    double progressFraction() const { return m_fraction; }

    // Starts a run; false (and nothing happens) while one runs.
    bool start();
    // Where the run is; a fraction below 0 means "not known".
    void setProgress(const QString& text, double fraction = -1);
    void setProgress(double fraction) { setProgress(m_progressText, fraction); }
    // Asks the running flow to stop at its next safe point. True for the first ask of a
    // run; later asks, and asks while idle, change nothing.
    bool requestCancel();
    // Ends the run. A run that was asked to cancel and ends Done is reported as Done: the
    // flow had passed its last safe point and completed. Nothing happens while idle.
    void finish(Result result, const QString& text = QString());

    // A synchronous flow's run: starts the operation unless it already runs (a nested
    // scope then does nothing) and finishes it when it goes out of scope, with the result
    // set here (Done by default, Cancelled when a cancel was asked and none was set).
    class Scope {
    public:
        explicit Scope(ToolOperation& op) : m_op(op), m_owner(op.start()) {}
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        void setResult(Result r, const QString& text = QString()) {
            m_result = r;
            m_text = text;
            m_set = true;
        }
        bool owner() const { return m_owner; }

    private:
        ToolOperation& m_op;
        bool m_owner;
        bool m_set = false;
        Result m_result = Result::Done;
        QString m_text;
    };

signals:
    void started();
    void progressed(const QString& text, double fraction);
    void cancelAsked();
    void finished(ToolOperation::Result result, const QString& text);

private:
    QString m_name;
    bool m_running = false;
    bool m_cancel = false;
    Result m_result = Result::Done;
    QString m_resultText;
    QString m_progressText;
    double m_fraction = -1;
};
