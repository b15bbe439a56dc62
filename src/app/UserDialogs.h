#pragma once
// The one layer through which the program asks the user something or tells them
// something in a modal box. Windows install the real boxes (Dialogs::install); tests
// install a handler that records the request and answers it, so nothing races a
// modal exec(). Core code may use it for the messages its flows must show.

#include <QString>
#include <QStringList>
#include <functional>

struct DialogRequest {
    enum Kind { Message, Question };
    Kind kind = Message;
    QString title;
    QString message;
    QString explanation;
    QStringList buttons; // captions, first is the default action; empty for a plain OK box
};

namespace UserDialogs {
// Returns the index of the button pressed (0 for OK), -1 when the box was closed.
using Handler = std::function<int(const DialogRequest&)>;

void setHandler(Handler handler);
int ask(const DialogRequest& request);

// The plain modal message box with an OK button.
void MsgBox(const QString& message);
} // namespace UserDialogs
