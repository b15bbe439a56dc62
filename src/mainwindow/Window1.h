#pragma once
// The program's main window and the one class every subsystem shares: its frame, the
// six tab pages, the status log, the timers, the shell control and the program's only
// serial port. Members are declared here once; each subsystem defines the members it
// owns in its own folder (port/Window1Port.cpp, firmware/download/Window1Firmware.cpp,
// ...). One instance lives for the whole run, reached through Window1::instance().

#include "app/Globals.h"
#include "app/Placement.h"
#include "app/WindowKit.h"

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QAction;
class QDialog;
class QKeyEvent;
namespace TerminalKeys {
struct Snapshot;
}
class QMenu;
class QUrl;
class MenuBar1;

class Window1 : public QMainWindow, public StatusSink, public OneWindow<Window1> {
    Q_OBJECT
    friend class OneWindow<Window1>;

public:
    // The single instance (OneWindow::instance, exists); created (controls, then nothing
    // else) on first use.
    ~Window1() override;

    // Test tooling: each hook replaces a step that would need a person or the desktop; all
    // empty in the program. Fixtures reset them with `Window1::Testing = {}`.
    struct TestHooks {
        std::function<QString(const QString&)> chooseFolder; // initial folder -> chosen, empty: cancelled
        std::function<bool(const QString&)> openFile;        // the release notes' opener: path -> started
        std::function<void(int)> quit;                       // RequestQuit's end of the program
        std::function<bool(const QUrl&)> openUrl;            // hands a file URL to the browser (false: none)
        std::function<bool()> runAgreement;                  // the first-run agreement's answer
        std::function<QStringList()> portNames;              // the system's port list
        std::function<void(QDialog*)> execDialog;            // a modal show (ExecDialog)
    };
    static inline TestHooks Testing;

    // ---- Frame (mainwindow/Window1.cpp) -------------------------------------------
    QWidget* Content = nullptr; // the content area; layout coordinates are relative to it
    QTabWidget* TabPanel1 = nullptr;
    QWidget* TabPage[6] = {};
    QLabel* DisplayStatus = nullptr;
    QProcess* MyShell = nullptr;
    QTimer* TerminalTBtimer = nullptr;
    QTimer* killTimer = nullptr;
    QTimer* TerminalTimer = nullptr;
    QTimer* TerminalKeyboardTimer = nullptr;
    QTimer* Timer1 = nullptr;
    Placement Layout; // the lock-flag layout of every control of this window

    // ---- Status log (mainwindow/Window1Status.cpp) --------------------------------
    QTextEdit* StatusField = nullptr; // lies on the Firmware tab
    QLabel* StaticText23 = nullptr;   // "Activity Log"
    QGroupBox* GroupBox1 = nullptr;
    void UpdateTimeStamp();
    void SetStatus() override;
    void ShowLogEnd() override;
    void StatusField_TextChange();
    bool StatusField_MouseDown(const QPoint& pos, Qt::MouseButton button);
    bool StatusField_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);

    // ---- Window helpers (mainwindow/Window1Helpers.cpp) ---------------------------
    // WindowKit::EnlargeButtons (every push button 25 high; with removeMenuBar, w loses its
    // menu bar); on this window the layout keeps the new height too.
    void EnlargeButtonsForLinux(QWidget* w, bool removeMenuBar);
    // WindowKit::FitTextToWidth: the layout's sizes were chosen for a smaller desktop font
    // than many Linux desktops use.
    static void FitTextToWidth(QLabel* label, int width);
    void MyMsgBox(const QString& text);

    // ---- Start-up and shutdown (mainwindow/Window1Startup.cpp) --------------------
    void Event_Open();
    void Event_Close();

    // ---- Radio access: Port tab, identification, dispatcher (src/radio/Window1*.cpp)
    // Port tab (port/Window1PortLayout.cpp, port/Window1Port.cpp).
    QLabel* StaticText18 = nullptr; // "Choose Serial Port connected to Z6:"
    QComboBox* SerialPortMenu = nullptr;
    QCheckBox* PortCheck = nullptr; // ticked: open the typed device path
    QLineEdit* PortField = nullptr;
    QPushButton* RefreshPortButton = nullptr;
    QPushButton* TestCommsButton = nullptr;
    void SerialPortMenu_Open();
    void SerialPortMenu_Change();
    void SerialPortMenu_Close();
    void PortCheck_Open();
    void PortCheck_Action();
    void PortField_Open();
    void PortField_TextChange();
    void PortField_LostFocus();
    void RefreshPortButton_Action();
    void TestCommsButton_Action();
    // Identification (port/Window1Identify.cpp).
    bool CheckZ6Revisions();
    bool detectV8();
    bool isZ6();
    void DeviceNotZ6();
    // What the identification shows: the five installed-revision labels, the titles and
    // the eight launch buttons.
    void SetInstalledLabels(const QString& mcu, const QString& dsp1, const QString& dsp2, const QString& dvr,
                            const QString& fpf);
    void SetIdentifiedTitle();
    void SetPlainTitle();
    void SetLaunchButtons(bool enabled); // CalibrateButton is enabled only from revision 2.45
    QString PortShownInTitle() const;    // the typed path when PortCheck is ticked, else the menu row
    // Receive dispatcher (mainwindow/Window1Dispatcher.cpp).
    void Serial1_DataAvailable();
    static QString HighAsciiToHex(const QByteArray& s);

    // ---- Firmware tab (src/firmware/download/Window1Firmware*.cpp) -----------------
    // Layout (Window1FirmwareLayout.cpp); StatusField, GroupBox1 and StaticText23 above.
    QLabel* StaticText1 = nullptr; // "Folder Location"
    QGroupBox* GroupBox2 = nullptr;
    QPushButton* DefaultButton = nullptr;
    QPushButton* BrowseButton = nullptr;
    QLineEdit* FolderPath = nullptr;
    QLabel* StaticText21 = nullptr; // "Local folder for firmware files:"
    QLabel* StaticText22 = nullptr; // "Check for New Files"
    QGroupBox* CheckNewFilesGroup = nullptr;
    QCheckBox* AutoAlertCheck = nullptr;
    QPushButton* GetRevButton = nullptr;
    QPushButton* CopyNewFilesButton = nullptr;
    QLabel* FirmwareRevisionstext = nullptr;
    QGroupBox* DownloadGroup = nullptr;
    QPushButton* SendZ6Button = nullptr;
    QPushButton* SendZ6AllButton = nullptr;
    QLabel *LoadMCUText = nullptr, *LoadFPFText = nullptr, *LoadDSP1Text = nullptr, *LoadDSP2Text = nullptr;
    QCheckBox *DSP2check = nullptr, *DSP1check = nullptr, *FPFcheck = nullptr, *MCUcheck = nullptr;
    QLabel *DSP2availableText = nullptr, *DSP1availableText = nullptr, *FPFavailableText = nullptr,
           *MCUavailableText = nullptr;
    QLabel* StaticText6 = nullptr; // "Available"
    QLabel *DVRinstalledText = nullptr, *DSP2installedText = nullptr, *DSP1installedText = nullptr,
           *FPFinstalledText = nullptr, *MCUinstalledText = nullptr;
    QLabel* StaticText5 = nullptr; // "Installed in Z6"
    QLabel *StaticText17 = nullptr, *StaticText4 = nullptr, *StaticText3 = nullptr, *StaticText2 = nullptr,
           *StaticText20 = nullptr; // row names DVR, DSP2, DSP1, MCU, FPF
    QCheckBox* DataTableCheck = nullptr;
    void SetAdvancedControls(bool advanced);
    void CheckNewRevisions();
    void Checklocalfiles();
    bool ShowReleaseNotes();
    // Firmware tab handlers (firmware/download/Window1Firmware*.cpp).
    void ConnectFirmwareTab(); // connects the tab's controls to the handlers below; once
    QString GetNewestRevision(const QString& prefix, const QStringList& names, int& index);
    QString GetNewestMCURevision(const QString& suffix, const QStringList& names, int& index);
    void UtilityVersionCheck();
    void PartCheck_Action(QCheckBox* box); // MCUcheck, FPFcheck, DSP1check, DSP2check
    void DefaultButton_Action();
    void BrowseButton_Action();
    bool FolderPath_KeyDown(int key);
    void CheckFolderPath();
    void GetRevButton_Action();
    void DoDownload();
    bool cURLGetNewRevision(const QStringList& names, const QString& prefix, const QString& suffix);
    void MyShell_DataAvailable();
    void GetRevisions();
    void CopyNewFilesButton_Action();
    void AutoAlertCheck_Action();
    void Timer1_Action();
    bool HasRequiredFiles();
    void SendZ6Button_Action();
    void SendZ6AllButton_Action();
    QString hFpfRevision, utilVersion;
    bool newFPFavailable = false;
    bool m_FirmwareCheckRunning = false; // a server check runs (not re-entrant)

    // ---- Main window life: start-up, preferences, tabs, menus (src/mainwindow/) ----
    // Start-up (Window1Startup.cpp): the fatal missing-help message, then quit.
    void killTimer_Action();
    // Ends the program with code. Before the event loop runs, the request is queued so
    // that it takes effect as soon as the loop starts. Tests replace it (Testing.quit).
    void RequestQuit(int code);
    bool m_quitRequested = false; // a quit was asked for during this run
    // Preferences (Window1Prefs.cpp): the load of the start-up and the store of the close.
    void LoadPreferences();
    void StorePreferences();
    // Where the window goes when the user asks for the default position: centred across
    // the available width, a third of the window's own height below the screen's top.
    static QPoint DefaultPosition(const QRect& screenAvailable, int screenTop, QSize windowSize);
    // A remembered frame that no screen shows goes to the default position; a size below
    // the minimum is raised to it.
    void PlaceRestoredGeometry(int left, int top, int width, int height);
    // Radio work holds the radio guard (radio/RadioGuard.h); while it is held, or the tab
    // panel is off for a tool window, closing and quitting wait until the work is done.
    bool RadioWorkRunning() const; // the line is busy or the tab panel is disabled
    void RunPendingClose();        // the close that waited, once nothing holds it any more
    bool m_closePending = false;   // a close came during radio work; it runs afterwards
    bool m_closed = false;         // the close handling has run
    // Tabs (Window1Tabs.cpp): terminal mode on the radio, tester layout, the window's keys.
    void TabPanel1_Change();
    bool Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers);
    void ApplyTesterLayout(bool advanced); // macro buttons 17-32, group and transcript
    bool m_TerminalActive = false;
    // Menus (Window1Menus.cpp; the bar itself is app/MenuBar1).
    MenuBar1* Menu = nullptr;
    QAction* FileQuit = nullptr;
    QAction* ViewAdvancedMode = nullptr;
    QAction* ViewTrace = nullptr;
    QAction* ViewVerboseLogging = nullptr;
    QAction* WindowMinimize = nullptr;
    QAction* WindowZoom = nullptr;
    QAction* WindowSetToDefaultPosition = nullptr;
    QAction* HelpZ6UtilHelp = nullptr;
    QAction* HelpReleaseNotes = nullptr;
    QAction* HelpAboutZ6Util = nullptr;
    QAction* BrowserHelp = nullptr;
    void AddMenuHandlers();
    bool _HelpAboutZ6Util_Action();
    bool _HelpReleaseNotes_Action();
    bool _HelpZ6UtilHelp_Action();
    bool _ViewVerboseLogging_Action();
    bool _ViewAdvancedMode_Action();
    bool _ViewTrace_Action();
    bool _BrowserHelp_Action();
    bool _WindowMinimize_Action();
    bool _WindowZoom_Action();
    bool _WindowSetToDefaultPosition_Action();

    void initMorse(); // memories/Window1Memories.cpp: the Morse tables

    // ---- Configuration and Calibration tabs (src/mainwindow/Window1ConfigTabs.cpp; each
    // launch handler in its tool's folder) ---------------------------------------------
    QPushButton* SaveConfigButton = nullptr;
    QPushButton* RestoreConfigButton = nullptr;
    QPushButton* EditFiltersButton = nullptr;
    QPushButton* EditCWMemoriesButton = nullptr;
    QPushButton* EditBannerButton = nullptr;
    QPushButton* SetTimeButton = nullptr;
    QPushButton* CalibrateRFButton = nullptr;
    QPushButton* CalibrateButton = nullptr;
    QPushButton* TxGainSummaryButton = nullptr;
    QPushButton* EnterTCXOBUTTON = nullptr; // laid out hidden and disabled
    // The launch of a modal tool that talks to the radio: refused with one status line
    // while the radio is busy; otherwise the tab panel is off and the radio guard is held
    // for as long as `body` runs (so no timer, menu or second click reaches the radio
    // meanwhile). `what` names the tool in the refusal ("Crystal filter editor").
    bool RunRadioTool(const QString& what, const std::function<void()>& body);
    // A modal window that sends nothing (the summary viewer, the TCXO form): the tab
    // panel is off while it is shown.
    void RunModalWindow(const std::function<void()>& body);
    // Shows a modal dialog and returns its result; tests replace it (Testing.execDialog).
    int ExecDialog(QDialog* d);
    // The status line of a launch button whose tool this build lacks.
    static void ToolNotBuilt(const QString& tool);
    // Each launch handler is defined in its tool's folder.
    void SaveConfigButton_Action();
    void RestoreConfigButton_Action();
    void EditFiltersButton_Action();
    void EditCWMemoriesButton_Action();
    void EditBannerButton_Action();
    void SetTimeButton_Action();
    void CalibrateRFButton_Action();
    void EnterTCXOBUTTON_Action();
    void CalibrateButton_Action();
    void TxGainSummaryButton_Action();
    // The summary file of the radio's serial number (calibration/transmitter/TxGainSummary.h).
    bool TxGainSummaryAvailable();

    // ---- Command tester (src/macros/Window1Tester.cpp) and terminal (src/terminal/) -
    // Layouts: mainwindow/Window1PagesLayout.cpp (tester), terminal/Window1TerminalLayout.cpp.
    // A member of a control array: a push button that knows its index and reports it
    // when pressed; the array's one handler tells the members apart by that index.
    class IndexedButton : public QPushButton {
    public:
        IndexedButton(int index, const QString& caption, QWidget* parent);
        const int Index;
    };
    QGroupBox* MacroButtonGroup = nullptr;
    QLabel* StaticText19 = nullptr;
    QTextEdit* TesterTermField = nullptr;
    QLineEdit* TesterField = nullptr;
    QPushButton* EditMacrosButton = nullptr;
    QPushButton* ClearTextButton = nullptr;
    QVector<IndexedButton*> CommandMacroButton; // 32, macro n at index n-1
    void ConnectTesterPage();
    // The macros' preferences (macros/Window1TesterPrefs.cpp), with the main window's own.
    void LoadCommandMacros();
    void StoreCommandMacros();
    // ";" (59), Return (13) and Enter (3) send the typed command; true when the key was used.
    bool TesterField_KeyDown(int code);
    void CommandMacroButton_Action(int index);
    void ProcessCommandMacro(int n);
    // The transcript's context menu ("Copy", "Cut", "Delete"), shown at pos.
    bool TesterTermField_MouseDown(const QPoint& pos);
    QMenu* TesterTermFieldMenu(); // built afresh for each showing; deletes itself on close
    void ClearTextButton_Action();
    void EditMacrosButton_Action();
    // The dispatcher's tester case: what the radio sent, at the transcript's end.
    void Tester_DataAvailable();
    void Tester_ShowReceived(const QByteArray& bytes); // appends what the radio sent
    QRadioButton* CWButton = nullptr;
    QRadioButton* RTTYButton = nullptr;
    QRadioButton* PSKButton = nullptr;
    QTextEdit* OutputText = nullptr;
    QTextEdit* InputText = nullptr;
    QLabel* CWModeText = nullptr;
    QPushButton* TransmitButton = nullptr;
    QPushButton* EditMemoriesButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* OptionsButton = nullptr;
    QCheckBox* AutoscrollCB = nullptr;
    QWidget* TermSeparator = nullptr;
    QVector<IndexedButton*> MemButton; // 16, memory n at index n-1
    // Their handlers connect to each member's clicked() and read its Index.
    qint64 m_DataMode = 0; // Terminal::DataMode: 0 CW, 1 RTTY, 2 PSK (kept as read)
    qint64 m_editmode = 0;
    bool m_keypressed = false;
    bool m_controlpressed = false;
    qint64 m_Mouse_initY = 0;
    QStringList mCWmemoriesButtonText, mCWmemoriesCommandText;
    QStringList mRTTYmemoriesButtonText, mRTTYmemoriesCommandText;
    QStringList mPSKmemoriesButtonText, mPSKmemoriesCommandText;
    // Captions of the memory buttons from the labels of data mode `mode`.
    void ShowMemoryCaptions(qint64 mode);
    // Terminal tab handlers (terminal/Window1Terminal.cpp).
    void ConnectTerminalTab();
    void Terminal_Enter();           // the Terminal tab is shown: terminal mode on the radio
    void Terminal_Leave(int newTab); // it was left (for newTab) while terminal mode ran
    void Terminal_EnableControls(bool enable);
    // Ends a running transmission before terminal mode is left (a tab change, the close),
    // with its end-of-transmission command when one is due.
    void Terminal_StopIfTransmitting();
    void Terminal_Receive();  // the receive dispatcher's terminal part
    void Terminal_DropPoll(); // a text-buffer poll awaiting its reply is dropped (the tab is left)
    void SetDataMode(qint64 mode);
    void CWButton_Action();
    void RTTYButton_Action();
    void PSKButton_Action();
    void TransmitButton_Action();
    void MemButton_Action(int index);
    void ClearButton_Action();
    void EditMemoriesButton_Action();
    void OptionsButton_Action();
    void TermSeparator_MouseDrag(int y);
    bool InputText_KeyDown(QKeyEvent* e); // true: handled, the pane does nothing more
    void TerminalTBtimer_Action();
    void TerminalTimer_Action();
    void TerminalKeyboardTimer_Action();
    qint64 m_chordPauseUntilMs = -1; // the keyboard timer's pause after a chord
    // Test tooling: the keys held down, for the keyboard timer (the keyboard when empty).
    static std::function<TerminalKeys::Snapshot()> KeyStateHook;
    // Terminal preferences (terminal/Window1TerminalPrefs.cpp), in the file's key order.
    void LoadTerminalMemories();
    void LoadTerminalSettings();
    void StoreTerminalMemories();
    void StoreTerminalSettings();

    // ---- Properties shared across subsystems --------------------------------------
    QString hMcuRevision, hDspRevision, hauxRevision, tbootRevision;
    qint64 m_Port = -1;
    bool& m_Agree = Globals::m_Agree; // the dialogs of src/app/ set it through Globals
    QString Dtbl1Revision;
    bool newMCUavailable = false, newDSP1available = false, newDSP2available = false;
    QString Dtbl2Revision;
    bool newDTBL1available = false;
    QStringList mCommandMacroButtonText;
    QStringList mCommandMacroCommandText;
    qint64& m_ChoicePressed = Globals::m_ChoicePressed;
    bool mEditingMacros = false;
    bool bGettingDIR = false;
    bool bConnected = false;
    QString strFileName;
    QString m_PortName;
    bool& m_MyYesWindowResponse = Globals::m_MyYesWindowResponse;
    QString hMcuRevisionB, hMcuRevisionA, hMcuRevisionO;
    bool m_killing = false;
    bool bPortFieldChange = false;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override; // Event_KeyDown for keys no control took

private:
    Window1();
    void CreateFrame();
    void relayoutSoon();
    void CreateFirmwareStatusLog();
    // Radio access and Firmware tab layouts (src/radio/, src/firmware/download/)
    void CreatePortPage();
    void ConnectPortHandlers();
    // Sees the window's close and the path field's focus loss; deleted first when the
    // window goes, so it never sees the events of a half-destroyed window.
    QObject* PortFilter = nullptr;
    void CreateFirmwarePage();
    // Main window life (src/mainwindow/)
    void CreateMenus();
    void CreateConfigurationTabs();
    void CreateTesterPage();
    void CreateTerminalPage();
    void ListAndOpenPorts();
    void CreateDefaultFolders();
    // The firmware tab's check boxes with their preference keys, in load order.
    QVector<QPair<const char*, QCheckBox*>> firmwareBoxes() const;
};
