#pragma once
// The command macro editor: the 32 macros of the Command Tester tab as rows of a label
// and a command field, macros 1-16 on the first tab (those the radio also stores, read
// and written with "Read from Z6" and "Write to Z6"), 17-32 on the second (advanced mode
// only). Not modal: one editor at a time, opened by "Edit Macros". While it is open the
// receive dispatcher leaves the radio's replies in the port for its transfers. A transfer
// holds the radio guard and is the window's operation; Cancel, Escape and the close box
// then only ask it to stop, and the window closes when it has (OperationCloser).

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"
#include "macros/RadioMacros.h"

#include <QDialog>
#include <QLineEdit>
#include <QVector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

// A one-line field of the editor: its index in its array, the chords and menu of every
// text field, and a length limit that holds for typing and pasting only (a longer text
// the program sets stays whole, and can still be shortened).
class MacroLineEdit : public QLineEdit {
public:
    MacroLineEdit(int index, int typedLimit, QWidget* parent);
    const int Index;
    int typedLimit() const { return m_limit; }

private:
    int m_limit; // 0: none
};

class CommandMacroWin1 : public QDialog {
public:
    // The open editor, or null.
    static CommandMacroWin1* instance();
    // Opens the editor (created and filled from the main window) or brings the open one
    // to the front unchanged.
    static void ShowEditor();
    ~CommandMacroWin1() override;

    QTabWidget* TabPanel1 = nullptr;
    QVector<MacroLineEdit*> MacroField;   // 32 labels
    QVector<MacroLineEdit*> MacroCommand; // 32 command texts
    QVector<QLabel*> MacroNumbers;        // "17".."32"
    QLabel* MacroLabelText = nullptr;
    QLabel* MacroCommandsText = nullptr;
    QLabel* AdditionalMacrosText = nullptr;
    QPushButton* LoadMacrosButton = nullptr;
    QPushButton* StoreMacrosButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QProgressBar* ProgressWheel1 = nullptr;
    // Which macros lost characters as they were loaded and still stand so, and why the
    // last characters typed or pasted into a field were not taken.
    QLabel* RefusedCharactersText = nullptr;

    void LoadMacrosButton_Action();
    void StoreMacrosButton_Action();
    void SaveButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();

    void LoadZ6Macros();
    void StoreZ6Macros();
    void SaveMacros();
    void FillEmptyCaptions();
    void UpcaseCaptions();
    bool VerifyCaptionLengths();
    bool VerifyTextLengths();
    // Macros 1-16 that lost characters as they were loaded and stand unedited: asks whether
    // to write them as shown; true to go on (nothing lost, or the user agreed).
    bool ConfirmWriteAsShown();
    void StartRequest(bool writing);
    void SetUIWaitCues(bool enable);

    // Transfer state: m_pCurrentState equals m_finalstate while no transfer runs.
    qint64 m_pCurrentState = 999;
    const qint64 m_finalstate = 999;
    bool m_fWriting = false;
    bool m_fCancelled = false;
    QString m_strZ6Mode; // the radio's answer to "Z6;", kept while the window lives
    bool IsIdle() const { return m_pCurrentState == m_finalstate; }
    // A read or a write; a cancel asked of it sets m_fCancelled.
    ToolOperation operation{QStringLiteral("Macro editor")};

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override; // Escape: as Cancel

private:
    CommandMacroWin1();
    // What a field lost as the program filled it from stored macros (the preferences or the
    // radio): the text it was given and the characters the validator left out (empty:
    // nothing). It stands until the user edits the field or a read fills it again; while it
    // stands, Save keeps the text as it was given and Write to Z6 asks before it writes the
    // shown text, so that a cut text is never stored unseen.
    struct Loss {
        QString given;
        QString refused;
        bool stands() const { return !refused.isEmpty(); }
    };
    QVector<Loss> m_labelLoss;   // 32
    QVector<Loss> m_commandLoss; // 32
    // The macros (0-31) below `count` with a standing loss, in order.
    QVector<int> macrosWithLoss(int count) const;
    void fill(int i, const QString& label, const QString& command);
    // What macro i lost, by code and field: "é (U+00E9) from the label, U+00A0 from the command".
    QString lostCharacters(int i) const;
    void showRefused();
    QString m_lastRefused; // the line about the last characters typed or pasted
    bool m_filling = false;
    void Event_Open();
    void Event_Close();
    void report(const RadioMacros::Result& r, bool writing);
    void reportStore(const RadioMacros::StoreResult& r);
    OperationCloser m_closer{this, &operation};
};
