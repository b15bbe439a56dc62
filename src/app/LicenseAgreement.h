#pragma once
// The first-run agreement: the licence from "License.rtf" with "Yes" and "No". The
// main window shows it modally while the preference "First" is 0:
//
//     hide();
//     if (!LicenseAgreement::RunModal()) { /* end the program */ }
//
// "Yes" sets Globals::m_Agree; the window closes 250 ms after either answer. Closing
// it by its close box leaves m_Agree as it was (a refusal). When "License.rtf" cannot
// be read it says so, closes and ends the program by itself (RunModal returns false).

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

class LicenseAgreement : public QDialog {
    Q_OBJECT
public:
    LicenseAgreement();

    // Shows a new agreement modally and returns Globals::m_Agree once it has closed.
    static bool RunModal();
    // How the missing-licence path ends the program; tests replace it.
    static void setQuitHandler(std::function<void()> handler);

    QLabel* StaticText1 = nullptr;
    QTextEdit* TextArea1 = nullptr;
    QProgressBar* ProgressWheel1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Yes"
    QPushButton* PushButton2 = nullptr; // "No"
    QTimer* Timer1 = nullptr;
    bool kill = false; // the licence could not be read

    void PushButton1_Action();
    void PushButton2_Action();
    void Timer1_Action();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Event_Open();
};
