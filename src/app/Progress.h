#pragma once
// The progress window as core code sees it: a bar, an activity log and a Close button.
// Long radio operations (firmware loads, configuration save and restore) drive it from
// their synchronous loops; the window (app/ProgressWin) implements it and registers a
// factory, so core code never includes a window. Tests install a recording sink.

#include <QString>

#include <functional>

class ToolOperation;

class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Appends s and a line end to the activity log, scrolls to it, repaints the log and
    // lets pending events run once.
    virtual void SetActivityLog(const QString& s) = 0;
    // The bar. The value may pass the maximum; a maximum of 0 (or below) shows an
    // indeterminate bar.
    virtual void SetMaximum(qint64 maximum) = 0;
    virtual void SetValue(qint64 value) = 0;
    virtual qint64 Maximum() const = 0;
    virtual qint64 Value() const = 0;
    // Immediate repaints the callers ask for after a change (their loop runs inside one
    // event handler, so nothing is painted unless told).
    virtual void RefreshLog() {}
    virtual void RefreshBar() {}
    virtual void Refresh() {}

    // What the operations that own the window do with it.
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetCloseEnabled(bool enabled) = 0;
    virtual bool CloseEnabled() const = 0;
    // 50 pixels right of the main window's left edge and 150 below its top.
    virtual void PlaceBesideMainWindow() {}
    virtual void Show() {}
    // The operation that writes to the window from now on: while it runs, a close that
    // does not come from it (Close) waits, and the window is not deleted under it.
    virtual void SetOperation(ToolOperation* operation) { (void)operation; }
    // Closes the window; the next Progress::Win() makes a fresh one.
    virtual void Close() = 0;
};

namespace Progress {
// The open progress window; when none is open, a new one is made first (by the factory
// the window layer registers). Without a factory a silent sink stands in, so core code
// runs unchanged without any window.
ProgressSink& Win();
// True while a window made by Win() (or installed by a test) is open.
bool IsOpen();

using Factory = std::function<ProgressSink*()>;
// The window layer registers how to make the window. The sink it returns stays owned by
// the window layer, which calls Closed() when the window goes away.
void SetFactory(Factory factory);
// Makes `sink` the open window (tests), or forgets it with nullptr.
void SetCurrent(ProgressSink* sink);
// Called by a window when it closes, so the next Win() makes a new one.
void Closed(ProgressSink* sink);
// Whether a radio operation is running, which a window that operations write to asks
// before it lets the window manager close it. The radio layer tells how to find out;
// false until it has.
void SetOperationRunningQuery(std::function<bool()> query);
bool OperationRunning();
} // namespace Progress
