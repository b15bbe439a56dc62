#pragma once
// The about box: the program's name, revision, copyright and credits, a button that
// opens the licence viewer and "OK". One at a time, not modal:
//
//     AboutWindow::ShowAbout();   // opens it, or brings the open one to the front

#include "app/WindowKit.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;

class AboutWindow : public QDialog, public OneWindow<AboutWindow> {
    Q_OBJECT
    friend class OneWindow<AboutWindow>;

public:
    static void ShowAbout();

    QGroupBox* GroupBox1 = nullptr;
    QLabel* Canvas1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* StaticText6 = nullptr;
    QPushButton* PushButton1 = nullptr; // "View License Agreement"
    QPushButton* PushButton2 = nullptr; // "OK"

    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    AboutWindow();
    ~AboutWindow() override;
    void Event_Open();
    bool m_pressed = false;
};
