#pragma once
// The crystal filter editor: a modal window showing the five filter slots of one receiver
// (bandwidth, offset, gain, the modes that may use each slot and, for the main receiver,
// the transmit filter of CW, SSB and AM), read from the radio when it opens, checked against
// the radio's rules and written back by Ok or Apply (FilterApply). The values being edited
// live only in the controls; pending changes are what differs from the filter cache. A read
// or a write is the window's operation: while it runs every control but Cancel is disabled,
// and a close request of any kind (Cancel, Escape, the close box) waits for its end and then
// closes the window (OperationCloser).
// The window runs under the radio guard its launcher holds and takes no guard itself.

#include "app/OperationCloser.h"
#include "app/ToolOperation.h"
#include "filters/FilterRules.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// A pair of up/down arrows that never takes the keyboard focus.
class FilterArrows : public QWidget {
    Q_OBJECT
public:
    FilterArrows(int index, QWidget* parent);
    const int index;
    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;
signals:
    void up(int index);
    void down(int index);
};

class FilterConfig : public QDialog {
    Q_OBJECT
public:
    explicit FilterConfig(QWidget* parent = nullptr);

    // ---- State ------------------------------------------------------------------------
    int m_iReceiver = 0;
    bool m_fInitialized = false;
    bool m_fZsr6Enabled = false;
    bool m_filtersRead = false;
    bool m_TXfiltersRead = false;
    bool IsMainReceiver() const { return m_iReceiver == Globals::MainReceiver; }
    // True while a read or a write runs.
    bool busy() const { return m_busy > 0; }

    // ---- Controls, by name and by position in the order of creation --------------------
    QGroupBox* GroupBox1 = nullptr;
    std::array<QLineEdit*, 5> FLBandwidth{}, FLOffset{}, FLGain{};
    std::array<FilterArrows*, 5> BandWidthArrows{}, OffsetArrows{}, GainArrows{};
    std::array<QCheckBox*, 5> FLcwEnable{}, FLlsbEnable{}, FLusbEnable{}, FLdataEnable{}, FLamEnable{},
        FLfmEnable{};
    std::array<QRadioButton*, 5> FLtxCW{}, FLtxSSB{}, FLtxAM{};
    QRadioButton* FLtxFM = nullptr;
    QWidget *Canvas1 = nullptr, *Canvas6 = nullptr, *Canvas11 = nullptr, *Canvas16 = nullptr;
    std::array<QLabel*, 4> TxLabels{}; // "Tx CW:" to "Tx FM:"
    QWidget* ReceiverCanvas = nullptr;
    QRadioButton* Main = nullptr;
    QRadioButton* SubRX = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* BusyText = nullptr; // what a write waits for, over the greyed controls
    QPushButton* Ok = nullptr;
    QPushButton* PushButton1 = nullptr;
    QPushButton* Apply = nullptr;
    QWidget* control(int position) const { return m_controls.value(position); }
    int controlCount() const { return int(m_controls.size()); }
    static constexpr int TxCwFirst = 76, TxSsbFirst = 82, TxAmFirst = 88;

    // ---- Lifecycle and receiver switching -----------------------------------------------
    // Reads the option flag and shows the main receiver; the launcher then shows the window.
    void Event_Open();
    bool ChangeReceiver(int receiver);
    void ClearControls();
    void PopulateControls();
    void SetCheckModeEnable(int filter, int mode, bool value);
    void SetTXbuttons(bool visible);
    void Main_Action();
    void SubRX_Action();
    // The block reads (MCU 3.83 and later): true when the reply was valid.
    bool ReadFiltersER();
    bool ReadTXFiltersER();

    // ---- Mode enables, transmit rows, change tracking -----------------------------------
    int GetCheckedRadioButton(int first) const;
    bool IsCheckedEnable(int filter, int mode) const;
    bool IsChangedTxCW() const;
    bool IsChangedTxSSB() const;
    bool IsChangedTxAM() const;
    bool IsChangedEnable(int filter, int mode) const;
    bool IsChangedControl() const;
    void OnControlChange();

    // ---- Entry fields -------------------------------------------------------------------
    void SetBandwidthPos(int k, int hz);
    void SetFrequencyOffsetPos(int k, int hz);
    void SetLossCompensationPos(int k, int db);
    int GetBandwidthPos(int k) const;
    int GetFrequencyOffsetPos(int k) const;
    int GetLossCompensationPos(int k) const;
    void InitializeSpinBandwidth(int k);
    void InitializeSpinFrequencyOffset(int k);
    void InitializeSpinLossCompensation(int k);
    bool IsChangedBandwidth(int k) const;
    bool IsChangedFrequencyOffset(int k) const;
    bool IsChangedLossCompensation(int k) const;
    void BandWidthArrows_Up(int k);
    void BandWidthArrows_Down(int k);
    void OffsetArrows_Up(int k);
    void OffsetArrows_Down(int k);
    void GainArrows_Up(int k);
    void GainArrows_Down(int k);
    void FLBandwidth_LostFocus(int k);
    void FLOffset_LostFocus(int k);
    void FLGain_LostFocus(int k);

    // ---- Validation and applying --------------------------------------------------------
    // What the window shows for the receiver shown.
    FilterView View() const;
    bool IsValidConfiguration();
    bool ApplyChanges();
    void Ok_Action();
    void PushButton1_Action();
    void Apply_Action();

    // The pause after an arrow step, which lets the user see each value; tests set 0.
    static inline int ArrowPauseMs = 20;

    void reject() override;

    // The read or write that runs, and the close rule tied to it.
    ToolOperation operation{QStringLiteral("Crystal filter editor")};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's controls but Cancel are off for its length; `text` (when given) says over
    // them what the window waits for, with a busy cursor.
    struct BusyScope {
        explicit BusyScope(FilterConfig* w, const QString& text = {});
        ~BusyScope();
        FilterConfig* w;
        bool shows;
    };
    void showBusyText(const QString& text);
    // After a write that a close request came during (the window then closes): a write that
    // changed the radio says so in the status log and a box.
    void tellWrittenThoughCancelled();
    // What a failed write's box says below its headline: what the radio holds, and that a
    // close request came too late to stop it.
    QString failedApplyDetail() const;
    void CreateControls();
    template <class T> T* add(T* widget, QWidget* parent, int x, int y, int w, int h);
    QLabel* addLabel(const char* text, QWidget* parent, int x, int y, int w, int h, Qt::Alignment align);
    bool radioEntryAllowed() const;
    void arrowStep(int k, int row, bool up);
    void lostFocus(int k, int row);
    QCheckBox* enableBox(int filter, int mode) const;
    static void selectOnly(const std::array<QRadioButton*, 5>& row, int index);

    QWidget* m_body = nullptr;
    QList<QWidget*> m_controls;
    int m_busy = 0;
    OperationCloser m_closer{this, &operation};
    bool m_filtersOk = false;    // the block read of this opening succeeded
    bool m_txFiltersOk = false;  // the three transmit byte reads of this opening succeeded
    bool m_applyChanged = false; // the last apply had something to write
    QString m_applyLine;         // and its status line (empty: nothing was sent)
};
