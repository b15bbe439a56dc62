#pragma once
// The transmitter gain calibration wizard: nine pages (two never shown) that lead the
// owner to connect a dummy load and run the 5 W, 50 W and 1 mW calibrations, and a
// summary page. The runs themselves are TxGainEngine's; this window shows their logs,
// keeps its buttons in step with them and writes the summary file when it closes.
//
// A run is the window's operation. A close request of any kind (close box, Escape, Cancel)
// during a run turns into a cancel (OperationCloser): the engine puts the radio back
// first, and the window closes one second after the run has ended.

#include "app/OperationCloser.h"
#include "calibration/transmitter/TxGainEngine.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class WizardWindow1 : public QDialog, private TxGainEngine::Sink {
    Q_OBJECT
public:
    // What the wizard tells its launcher; unset hooks do nothing.
    struct Hooks {
        std::function<void()> enableCalibrateButton; // Finish, or Cancel with no run
        std::function<void()> summaryWritten;        // the summary button follows the file
    };

    explicit WizardWindow1(QWidget* parent = nullptr, Hooks hooks = {});
    ~WizardWindow1() override;

    // The opening: placement, tables, intervals, the option string ("OM;"). False when
    // the radio did not answer: the message was shown and the window must not be shown.
    bool Event_Open();

    TxGainEngine engine; // its runs are the window's operation
    int m_Wattage = 50;

    // Controls by their names.
    QStackedWidget* Wizardpanel = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QLabel* debugtext = nullptr;
    QLabel* sText50Watt = nullptr;
    QLabel* sTextXVTR = nullptr;
    QLabel* sTextMilliwatt = nullptr;
    QWidget* Bullet50Watt = nullptr;
    QWidget* BulletXVTR = nullptr;
    QWidget* BulletMilliwatt = nullptr;
    QRadioButton* ANTButton1 = nullptr;
    QRadioButton* ANTButton2 = nullptr;
    QLabel* ConnectText = nullptr;
    QPushButton* Calibrate5WattButton = nullptr;
    QPushButton* Calibrate50WattButton = nullptr;
    QPushButton* CalibrateMilliwattButton = nullptr;
    QPlainTextEdit* Calibrate5WattText = nullptr;
    QPlainTextEdit* Calibrate50WattText = nullptr;
    QPlainTextEdit* CalibrateMilliwattText = nullptr;
    QPlainTextEdit* CalibrateSummaryText = nullptr;
    QTimer CloseTimer;

    // Handlers.
    void ANTButton1_Action();
    void ANTButton2_Action();
    void Calibrate5WattButton_Action() { CalibrateButtonAction(Calibrate5WattButton, TxGain::Watts5); }
    void Calibrate50WattButton_Action() { CalibrateButtonAction(Calibrate50WattButton, TxGain::Watts50); }
    void CalibrateMilliwattButton_Action() {
        CalibrateButtonAction(CalibrateMilliwattButton, TxGain::Milliwatt);
    }
    void NextButton_Action();
    void BackButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void CloseTimer_Action();

    void SetControls(int page);
    bool IsZTU6Enabled() const;
    bool IsZAM6Enabled() const;
    bool IsZTV6Enabled() const;
    void AppendSummaryText(const QString& text) override;
    void AppendText(const QString& text) override;
    void NotifyComplete() override;
    // On screen at once, without holding the run: its restore goes on behind the box.
    void Warn(const QString& text) override;
    // A warning box still on screen says `text` instead.
    void WarningAnswered(const QString& text) override;
    // The bullet colours of the welcome page (black for an installed option, grey without).
    static QColor BulletColour(const QWidget* bullet);

    // Tests replace the help page's opening and the message box of a failed write.
    static inline std::function<void(const QString& page)> HelpHook;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override; // Escape
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildLayout();
    void CalibrateButtonAction(QPushButton* pressed, int kind);
    void setItemColour(QLabel* label, QWidget* bullet, const QColor& colour);
    void WriteTxGainSummaryFile();
    QPlainTextEdit* logArea(QWidget* page, bool readOnly);
    void closeDown();
    Hooks m_hooks;
    QList<int> m_warnings; // the notices of the warnings not yet answered
    bool m_closing = false;
    OperationCloser m_closer{this, &engine.operation};
};
