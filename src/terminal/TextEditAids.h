#pragma once
// The clipboard chords (Control + A, C, X, V) and the right-click menu ("Cut", "Copy",
// "Paste", "Delete", "Select All") of the program's text controls: the Terminal tab's
// panes and the fields of the terminal memory editor and the macro editor. One design,
// attached to each control:
//
//     TextEditAids::Attach(field);                          // a single-line field
//     TextEditAids::Attach(pane, {.readOnly = true});       // the receive pane
//     TextEditAids::Options o;
//     o.protectedPrefix = [] { return Terminal::m_cpInputUnsent; };
//     TextEditAids::Attach(transmitPane, o);                // edits stay behind the prefix
//
// With Control held every other key is swallowed, as the chords' design asks. A control
// that handles its keys itself (the transmit pane) calls Apply() for its chords.

#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTextEdit;
class QWidget;

namespace TextEditAids {

struct Options {
    // The chords are taken here; false for a control whose own key handler calls Apply().
    bool chords = true;
    // A read-only control: Cut copies, Paste and Delete change nothing.
    bool readOnly = false;
    // "Select All" is offered only when the control holds text.
    bool selectAllNeedsText = false;
    // At most this many characters may be typed or pasted into a field (0: no limit).
    // Texts the program sets are never cut.
    int maxLength = 0;
    // The first this-many characters (the transmit pane's sent prefix) are kept out of
    // every edit: a cut or delete reaching into them removes only what follows them,
    // and a paste with the caret inside them goes to the end of the text.
    std::function<int()> protectedPrefix;
};

enum class Command { Cut, Copy, Paste, Delete, SelectAll };

// Gives the control the chords and the menu. The options live as long as the control.
void Attach(QLineEdit* field, const Options& options = {});
void Attach(QTextEdit* pane, const Options& options = {});

// Carries out one command on an attached control (or on any line edit or text edit,
// with default options).
void Apply(QWidget* control, Command command);

// Paste with a given text in place of the clipboard's, under the same rules: for a text
// that Qt hands a control to put in itself (Shift+Insert, its paste()).
void Insert(QWidget* control, QString text);

// The chord of a letter (either case), if it is one of A, C, X, V.
bool ChordCommand(QChar letter, Command& command);

// Which menu entries are enabled.
struct Enables {
    bool cut = false, copy = false, paste = false, del = false, selectAll = false;
};
Enables MenuEnables(const QWidget* control, bool clipboardHasText);

// Builds the menu for the control (entries "Cut", "Copy", "Paste", "Delete", a separator,
// "Select All"), shows it at globalPos, and carries out the entry chosen.
void ShowMenu(QWidget* control, const QPoint& globalPos);

// Test tooling: chooses an entry of the shown menu instead of the user (nullptr: none).
inline std::function<QAction*(QMenu&)> ChooseHook;

} // namespace TextEditAids
