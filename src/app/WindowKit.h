#pragma once
// The small window kit of the dialogs and tool windows: one window of a kind at a time,
// placement over the main window, the layout's text sizes and the taller push buttons
// that Linux desktop fonts need. Nothing here knows the main window's class: the main
// window registers itself (SetMainWindow) and every window places itself through the kit,
// so no dialog includes mainwindow/Window1.h and none creates the main window.
//
// Usage, for a tool window of one instance:
//
//     class FilterEditor : public QDialog, public OneWindow<FilterEditor> {
//         Q_OBJECT
//         friend class OneWindow<FilterEditor>; // instance() calls the private constructor
//     public:
//         ...
//     private:
//         FilterEditor() {
//             setAttribute(Qt::WA_DeleteOnClose); // optional: the next instance() makes a new one
//             ... create the controls at their design rectangles ...
//             WindowKit::SetTextSize(label, 12);      // a design size of 12
//             WindowKit::EnlargeButtons(this);        // every push button 25 high
//             WindowKit::CentreOverMainWindow(this);  // once its size is set
//         }
//     };
//
//     FilterEditor* e = FilterEditor::instance(); // the open one, or a new one
//     FilterEditor::exists();                     // one is open (instance() would not create)
//     FilterEditor::current();                    // the open one or nullptr
//
// List OneWindow after the Qt base class: its destructor then forgets the window before Qt
// destroys the window's children. A window shown modally by a tool launch goes through
// Window1::ExecDialog so that tests can drive it; the kit itself shows nothing.

#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QWidget;

// One window of class T at a time. The window is registered while its constructor runs
// (so code called from the constructor already finds it) and forgotten when it is destroyed.
template <class T> class OneWindow {
public:
    // The open window, or a new one.
    static T* instance() {
        if (!s_window)
            new T;
        return current();
    }
    static bool exists() { return s_window != nullptr; }
    static T* current() { return static_cast<T*>(s_window); }

    OneWindow(const OneWindow&) = delete;
    OneWindow& operator=(const OneWindow&) = delete;

protected:
    OneWindow() { s_window = this; }
    ~OneWindow() {
        if (s_window == this)
            s_window = nullptr;
    }

private:
    static inline OneWindow* s_window = nullptr;
};

namespace WindowKit {

// The height every push button gets: the desktop fonts of Linux need more than the
// layout's 20 pixels.
constexpr int ButtonHeight = 25;

// The window the others place themselves over; the main window registers itself when it is
// created and is forgotten when it goes. nullptr while there is none (dialog tests).
void SetMainWindow(QWidget* w);
QWidget* MainWindow();
// The main window's frame on the screen; an invalid rectangle while there is none.
QRect MainWindowFrame();

// Where a window of `size` goes to be centred over `over`, pushed back inside `avail`
// (when valid) so that a window larger than the one it opens from never hangs off the screen.
QPoint CentredOver(const QRect& over, const QSize& size, const QRect& avail);
// Moves w (its size set) to the centre of the main window, kept on that screen; stays where
// it is while there is no main window.
void CentreOverMainWindow(QWidget* w);
// Moves w to the centre of the screen the main window is on (the primary one without it).
void CentreOnScreen(QWidget* w);

// Every push button of w (hidden, disabled and subclassed ones too) becomes ButtonHeight
// high; with removeMenuBar, w loses any menu bar of its own.
void EnlargeButtons(QWidget* w, bool removeMenuBar = true);

// The layout's text sizes are for a screen of 72 dots per inch: taken as pixels (plus one
// for the heavier Linux fonts) they fit the controls' widths as they do there.
void SetTextSize(QWidget* w, int designSize);
// Sets w's font to `points` points (a heading, the about box's lines).
void SetPointSize(QWidget* w, qreal points);
// Lowers a label's text size until its one line fits `width` pixels.
void FitTextToWidth(QLabel* label, int width);

} // namespace WindowKit
