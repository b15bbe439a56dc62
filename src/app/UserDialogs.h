#pragma once
// The one layer through which the program asks the user something or tells them
// something in a modal box. Windows install the real boxes (Dialogs::install); tests
// install a handler that records the request and answers it, so nothing races a
// modal exec(). Core code may use it for the messages its flows must show.

#include <QString>
#include <QStringList>
#include <functional>

struct DialogRequest {
    enum Kind { Message, Question, Caution }; // Caution: a question shown with the warning icon
    Kind kind = Message;
    QString title;
    QString message;
    QString explanation;
    QStringList buttons; // captions, first is the default action; empty for a plain OK box
    // The program's own dialog that shows this request ("MessageChoice", "MessageWindow",
    // "MyYesWindow", app/MessageDialogs.h); empty for the framework's box.
    QString form;
    // False for a notice: shown without waiting for it, so the flow that tells it goes on
    // behind it (a radio that may still transmit is told at once, while its settings are
    // being put back). `ask` then returns -1 at once.
    bool waits = true;
    // A notice's number, which UserDialogs::Notice hands back (0: no notice). A request with
    // the number of a notice whose box is still shown is shown in that box, in place of
    // what it said: no second box.
    int notice = 0;
};

// The open-file or save-file dialog. The caller asks its own overwrite question: the save
// dialog must not, since the name the caller finally writes can differ from the one typed.
struct FileRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;
    QString folder;        // where the dialog starts
    QString suggestedName; // the save dialog's proposed name
};

namespace UserDialogs {
// Returns the index of the button pressed (0 for OK), -1 when the box was closed.
using Handler = std::function<int(const DialogRequest&)>;

void setHandler(Handler handler);
int ask(const DialogRequest& request);

// The plain modal message box with an OK button.
void MsgBox(const QString& message);
// A warning box that stays on screen without holding the caller: it returns at once, with
// the notice's number, by which the caller can correct the box later.
int Notice(const QString& message);
// Shows `message` in the box of notice `id` in place of what it said, as a plain message
// without the warning icon: a warning whose cause the flow has since seen answered is taken
// back where the owner may still be reading it. False, and nothing shown, when that box is
// no longer on screen.
bool ReplaceNotice(int id, const QString& message);
// The handler that shows a notice tells the layer when its box is closed (its button or
// its close box); a test's handler plays the owner closing it.
void NoticeClosed(int id);
// What the notices still on screen say, oldest first.
QStringList NoticesOnScreen();

// Returns the chosen file's path, empty when the dialog was cancelled (or no handler).
using FileHandler = std::function<QString(const FileRequest&)>;
void setFileHandler(FileHandler handler);
QString chooseFile(const FileRequest& request);
} // namespace UserDialogs
