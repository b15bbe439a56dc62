#pragma once
// "Z6 Power On Banner": reads the radio's banner when it opens, lets the user edit it
// (printable characters, letters in upper case, at most 22) and writes it on Save. A
// banner that could not be read is not written back unless the user typed a new one.
// The launcher holds the radio guard for the window's life. The read and a Save are the
// window's operation: Cancel or the close box during one closes the window when it ends.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"

#include <QDialog>
#include <QLineEdit>

class QGroupBox;
class QLabel;
class QPushButton;

class BannerWindow : public QDialog {
    Q_OBJECT
public:
    explicit BannerWindow(QWidget* parent = nullptr);
    ~BannerWindow() override;

    void Event_Open();
    void Event_Close();
    // The banner as read ("" when it could not be read); false when the radio did not give it.
    bool ReadPowerOnBanner(QString& text);
    // False when the radio does not hold the new banner; `failure` then says what it holds.
    bool WritePowerOnBanner(const QString& text, QString& failure);
    void PushButton1_Action(); // Save
    void PushButton2_Action(); // Cancel

    bool opened() const { return m_opened; }
    bool bannerRead() const { return m_read; }

    QGroupBox* GroupBox1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QLineEdit* EditField1 = nullptr;
    QLabel* ProgressWheel1 = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* PushButton2 = nullptr;
    // The read or a Save.
    ToolOperation operation{QStringLiteral("Banner editor")};

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void closeWindow();
    bool m_opened = false, m_closed = false, m_busy = false, m_read = false, m_typed = false;
    QString m_asRead;
    OperationCloser m_closer{this, &operation};
};
