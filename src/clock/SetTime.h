#pragma once
// "Set Z6 Date and Time": the PC's date and time (UTC or local) beside the radio's,
// refreshed every 500 ms, and the setting of the radio's clock and date through its menus.
// While the window is open the radio is in command mode 1 and shows its time menu entry;
// the close puts the command mode back and leaves the menu. The launcher holds the radio
// guard for the window's whole life; the reader (GetZ6Time) and the setting take turns on
// the line. The open reads and a setting sequence are the window's operation: they hold
// the window (controls off, a close of any kind waits) until they end.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"
#include "clock/ClockDisplay.h"

#include <QDateTime>
#include <QDialog>

#include <functional>

class GetZ6Time;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QFrame;

class SetTime : public QDialog {
    Q_OBJECT
public:
    explicit SetTime(QWidget* parent = nullptr);
    ~SetTime() override;

    // The PC's clock in UTC; tests fix it.
    static inline std::function<QDateTime()> NowUtcHook;

    // Handlers.
    void Event_Open(); // runs once, right after the window is first shown
    void Timer1_Action();
    void UTCButton_Action();
    void LocalButton_Action();
    void OkButton_Action();
    void ApplyButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void Event_Close();

    // The PC's texts; each also stores its three setting targets.
    QString timeString();
    QString dateString();

    // The open-time reads.
    void setZ6Mode();
    QString getDateMode();
    QString getZ6Date();

    // True while the open reads or a setting sequence run.
    bool busy() const { return m_busy; }
    bool opened() const { return m_opened; }

    bool m_UTC = false;
    QByteArray m_Z6Mode;
    bool m_RestoreMode = false;
    qint64 mHr = 0, mMin = 0, mSec = 0;
    qint64 mMo = 0, mDay = 0, mYr = 0;
    bool TimerActive = false;

    QFrame* Rectangle1 = nullptr;
    QRadioButton* UTCButton = nullptr;
    QRadioButton* LocalButton = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* PCDate = nullptr;
    QLabel* StaticText2 = nullptr;
    QLabel* Z6Date = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* PCTime = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* Z6Time = nullptr;
    QLabel* Canvas1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* ApplyButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QTimer* Timer1 = nullptr;
    GetZ6Time* GetZ6TimeThread = nullptr;
    // The open reads or a setting sequence.
    ToolOperation operation{QStringLiteral("Date and time window")};

public slots:
    void reject() override;
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    // One setting sequence: OK sets the date, then the time; Apply the time, then the date.
    // False when nothing could be set (the user has been told why).
    bool runSetting(bool dateFirst);
    // Reads the radio's clock back after a setting (its date too when that was set) and
    // tells whether it holds `target`; the radio's fields show the reading, and `problem`
    // the words for the user when it does not.
    bool readBack(const QDateTime& target, bool withDate, QString& problem);
    // The radio's fields in the PC's green while they agree with the PC's clock, red while
    // they do not (or were not read).
    void colourRadioFields();
    void setControlsEnabled(bool on);
    QDateTime pcNow() const;
    void updateSetButtons();

    bool m_busy = false;
    bool m_opened = false;
    bool m_closed = false;
    OperationCloser m_closer{this, &operation};
};
