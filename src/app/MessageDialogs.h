#pragma once
// Three small modal dialogs several parts of the program open, each handing its answer back
// through a property outside itself:
//  - MessageChoice: "You have unsaved changes..." with Yes and Cancel -> Globals::m_ChoicePressed
//    (0 Yes, 1 Cancel; the close box leaves it as it was);
//  - MessageWindow: the new-firmware notice with "View Release Notes" and "Close" ->
//    Globals::m_MessageWindowResponse ("Ok" after Close, empty otherwise);
//  - MyYesWindow: a two-line question with Yes and Cancel -> Globals::m_MyYesWindowResponse.
// Callers use the static Show/Ask functions: they go through UserDialogs, so tests answer the
// request, while the program's handler (Dialogs::install) shows the dialog itself. One instance
// per class (OneWindow); a reference while none is open creates it.

#include "app/UserDialogs.h"
#include "app/WindowKit.h"

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

class MessageChoice : public QDialog, public OneWindow<MessageChoice> {
    Q_OBJECT
    friend class OneWindow<MessageChoice>;

public:
    static constexpr const char* FormName = "MessageChoice";
    // Asks the fixed question; Globals::m_ChoicePressed holds the answer afterwards.
    static void ShowModal();
    // The program's handler: shows the dialog modally; the index of the button pressed in
    // the request's order (0 Yes, 1 Cancel), -1 for the close box.
    static int Exec(const DialogRequest& request);

    QWidget* Canvas1 = nullptr;
    QLabel* MessageText = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* YesButton = nullptr;
    void YesButton_Action();
    void CancelButton_Action();
    void Event_Open();

private:
    MessageChoice();
    ~MessageChoice() override;
    static inline int s_pressed = -1; // the button of the last modal show (the dialog may be gone)
};

class MessageWindow : public QDialog, public OneWindow<MessageWindow> {
    Q_OBJECT
    friend class OneWindow<MessageWindow>;

public:
    static constexpr const char* FormName = "MessageWindow";
    // Shows the notice; "View Release Notes" opens them and leaves the notice open.
    static void ShowModal();
    static int Exec(const DialogRequest& request); // 1 Close, -1 the close box
    // Opens the release notes ("View Release Notes"); the main window installs it.
    static inline std::function<void()> ReleaseNotesHandler;
    static void ShowReleaseNotes();

    QLabel* StaticText1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "View Release Notes"
    QPushButton* PushButton2 = nullptr; // "Close"
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Open();

private:
    MessageWindow();
    ~MessageWindow() override;
    static inline int s_pressed = -1; // the button of the last modal show (the dialog may be gone)
};

class MyYesWindow : public QDialog, public OneWindow<MyYesWindow> {
    Q_OBJECT
    friend class OneWindow<MyYesWindow>;

public:
    static constexpr const char* FormName = "MyYesWindow";
    // Asks `question` with `detail` below it; true (and Globals::m_MyYesWindowResponse) for Yes.
    static bool Ask(const QString& question, const QString& detail);
    static int Exec(const DialogRequest& request); // 0 Yes, 1 Cancel, -1 the close box

    QGroupBox* GroupBox1 = nullptr;
    QWidget* Canvas1 = nullptr;
    QLabel* LabelText = nullptr;
    QLabel* LabelText2 = nullptr;
    QPushButton* YesButton = nullptr;
    QPushButton* CancelButton = nullptr;
    void YesButton_Action();
    void CancelButton_Action();
    void Event_Open();
    void Event_Activate();

protected:
    bool event(QEvent* e) override;

private:
    MyYesWindow();
    ~MyYesWindow() override;
    static inline int s_pressed = -1; // the button of the last modal show (the dialog may be gone)
};

namespace MessageDialogs {
// The program's handler for a request that names one of these dialogs in `form`; false
// when the request is for the framework's own box.
bool Exec(const DialogRequest& request, int& pressed);
} // namespace MessageDialogs
