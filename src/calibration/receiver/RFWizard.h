#pragma once
// The receiver RF gain calibration wizard: 14 pages that lead the user from connecting a
// signal generator through the main (and sub) receiver's calibration to the end, where
// every radio setting the wizard changed is put back. The radio work is the engine's
// (RFWizardEngine); this window moves between pages, enables its buttons and shows the
// engine's log lines. It is shown modally under the radio guard its launcher holds, so
// the window itself never takes the guard; a page change that talks to the radio
// disables the four buttons until it is done. A calibration run and a page change's radio
// work are the window's operation; every close request (close box, Escape) follows
// Cancel's rules, which put the radio back before the wizard closes.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"
#include "calibration/receiver/RFWizardEngine.h"

#include <QDialog>
#include <QPlainTextEdit>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

// A filled oval without border (the welcome page's bullets).
class RFWizardOval : public QWidget {
public:
    RFWizardOval(QWidget* parent, const QColor& fill);
    void setFill(const QColor& fill);
    QColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
};

// The small spinning busy indicator below the pages.
class RFWizardWheel : public QWidget {
public:
    explicit RFWizardWheel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

class RFWizard : public QDialog {
    Q_OBJECT
public:
    explicit RFWizard(QWidget* parent = nullptr);
    ~RFWizard() override;

    // The one open wizard, or null.
    static RFWizard* current() { return s_current; }

    // The opening: resets the state and runs the opening exchange with the radio; the
    // buttons are enabled when it ends. The launcher calls it before the modal show.
    void Event_Open();
    // Run when the window closes by any path.
    void Event_Close();

    // Handlers.
    void NextButton_Action();
    void BackButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void CalibrateMainButton_Action();
    void CalibrateHighMainButton_Action();
    void CalibrateSubButton_Action();
    void CalibrateHighSubButton_Action();
    bool FinalState();

    int page() const;
    void showPage(int page);
    QPlainTextEdit* logArea(int area) const;
    bool closing() const { return m_closing; }

    RFWizardEngine engine;
    // A calibration run or a page change's radio work.
    ToolOperation operation{QStringLiteral("RF gain calibration")};

    // Controls, by the names the help text and the tests use.
    QStackedWidget* Wizardpanel = nullptr;
    QPushButton *BackButton = nullptr, *NextButton = nullptr, *CancelButton = nullptr, *HelpButton = nullptr;
    RFWizardWheel* ProgressWheel1 = nullptr;
    QLabel* advancedtext = nullptr;
    QTimer* CloseTimer = nullptr;
    QLabel* sPerformSubCal = nullptr;
    RFWizardOval* BulletsubRx = nullptr;
    QRadioButton *RFComputeButton = nullptr, *RFDefaultButton = nullptr, *RFCurrentButton = nullptr;
    QLabel *MainCalText = nullptr, *SubCalText = nullptr;
    QLabel* StaticText9 = nullptr;  // the generator page's text: TX TEST only when confirmed
    QLabel* StaticText54 = nullptr; // the sub receiver's generator page
    QPushButton *CalibrateMainButton = nullptr, *CalibrateHighMainButton = nullptr,
                *CalibrateSubButton = nullptr, *CalibrateHighSubButton = nullptr;
    QLabel *ClickNextTextMain = nullptr, *ClickNextTextMain1 = nullptr, *ClickNextTextSub = nullptr,
           *ClickNextTextMain11 = nullptr;
    QPlainTextEdit *RFCalibrateMainText = nullptr, *RFCalibrateHighMainText = nullptr,
                   *RFCalibrateSubText = nullptr, *RFCalibrateHighSubText = nullptr;

    // The two pictures, drawn once for the program's life.
    static const QPixmap& WizardPic1();
    static const QPixmap& Wiz();

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPages();
    void runCalibrate(int receiver, bool high);
    void endRun(RFWizardEngine::RunEnd end, QPushButton* button, QLabel* label);
    void finishClose();
    // The restore (Finish, Cancel, the error close), then what it could not put back in a
    // message, the page's log and the status log, then the close.
    void closeWithRestore();
    void setNavigation(bool enabled);
    // After a page change's TX TEST switch (BeginKnobs): the generator page says TX TEST
    // only when a read confirmed it; otherwise the user is told at once, in a message and
    // the status log, what to do (set TX TEST on the Z6, or `again` to check once more).
    void tellTxTest(const QString& again);
    // The generator page's words when TX TEST was not confirmed; empty when it was.
    QString txTestNotConfirmedText(const QString& again) const;
    // A set-up that stopped on a switch it could not read or set (RunEnd::Unread): the page
    // (`text`, above what it said) and a message say which switch and what to do, and so
    // does the status log. `calibrate`: the set-up of a Calibrate run, else of Next.
    void tellUnread(QLabel* text, const QString& usual, bool calibrate);
    void logMenu(QPlainTextEdit* area, const QPoint& pos);
    bool withSub() { return engine.IsZSR6Enabled(); }
    void cancelRules();

    bool m_closing = false;
    bool m_pageWork = false;
    OperationCloser m_closer{this, &operation};
    static inline RFWizard* s_current = nullptr;
};
