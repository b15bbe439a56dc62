#pragma once
// Shared state of the whole program: the radio's firmware status and revisions, the
// link's baud rate, folders, user-interface modes and the answers some dialogs hand
// back. Every window and module reads it; nothing here is saved (the main window
// fills and stores the preference-backed members). Also the status log entry point.

#include <QString>
#include <QtGlobal>

// Where status lines end up: the main window implements it; tests install their own.
class StatusSink {
public:
    virtual ~StatusSink() = default;
    // Append Globals::mTIMESTAMP + Globals::m_StatusMsg + line end to the log.
    virtual void SetStatus() = 0;
    // Scroll the log to its end and redraw at once (runs for every request).
    virtual void ShowLogEnd() = 0;
};

// The shared state of Globals with every member's start value, in one place so that
// Globals::Reset() cannot miss one.
struct GlobalsState {
    QString m_FirmwareStatus;
    qint64 m_dwBaudRate = 0;
    QString m_strMcuRevision;
    qint64 m_dwMcuRevision = 0;
    QString m_strDspRevision;
    qint64 m_dwDspRevision = 0;
    QString m_strauxRevision;
    qint64 m_dwauxRevision = 0;
    QString m_strFpfRevision;
    qint64 m_dwFpfRevision = 0;
    QString m_strDvrRevision;
    qint64 m_dwDvrRevision = 0;
    QString m_strDtbl1Revision;
    qint64 m_dwDtbl1Revision = 0;
    QString m_strDtbl2Revision;
    qint64 m_dwDtbl2Revision = 0;
    QString m_strOptionModules;
    qint64 m_SerialNumber = 0;
    bool m_isZ6 = false;
    quint32 m_dwCrc32 = 0;
    int m_TabPanel = 0;
    bool mstartup = false;
    bool hasFocus = false;
    bool m_AdvancedMode = false;
    bool m_TraceMode = false;
    bool m_Verbose = false;
    QString m_StatusMsg;
    QString mTIMESTAMP;
    QString m_FolderPath;
    QString m_ConfigFolderPath;
    QString m_TxGainFolderPath;
    QString appHelpFolder; // the folder "Help" beside the program
    QString fileToDisplay;
    bool m_PortCheck = false;
    QString m_PortField;
    QString m_MessageWindowResponse;
    bool m_LoadDataTable = false;
    QString m_Data;
    QString m_MethodName;
    bool m_RFGainCalActive = false; // the RF gain wizard is open
    int m_ANT = 0;
    QString m_strOMCommandResponse;
    int TimeIntervalMinimum = 0;
    int TimeIntervalNoResponse = 0;
    int TimeIntervalNormal = 0;
    int TimeIntervalRetry = 0;
    int TimeIntervalPowerSample = 0;
    int TimeIntervalStartTune = 0;
    int TimeIntervalStopTune = 0;
    int TimeIntervalDSResponse = 0;
    int TimeIntervalBandChange = 0;
    int TimeIntervalExitMenu = 0;
    int TimeIntervalSetZTU6 = 0;
    QString m_Z6Time;
    QString m_Z6Date;
    QString m_DateMode = QStringLiteral("US");
    bool m_updateDate = true;
    bool m_Agree = false;               // the licence agreement was accepted
    qint64 m_ChoicePressed = 0;         // MessageChoice: 0 Yes, 1 Cancel
    bool m_MyYesWindowResponse = false; // MyYesWindow: Yes
};

struct Globals {
    // Mode and receiver numbers used to index per-mode and per-receiver tables.
    static constexpr int ModeCW = 0;
    static constexpr int ModeLSB = 1;
    static constexpr int ModeUSB = 2;
    static constexpr int ModeData = 3;
    static constexpr int ModeAM = 4;
    static constexpr int ModeFM = 5;
    static constexpr int MainReceiver = 0;
    static constexpr int SubReceiver = 1;

    // Revisions are kept as exact hundredths (3.89 is 389), 9999 when unreadable.
    static constexpr qint64 RevisionUnreadable = 9999;

    // Every member's start value is in GlobalsState; Reset() puts them all back (test
    // fixtures). A new member goes there and gets its name below.
    using State = GlobalsState;
    static inline State s_state;
    static void Reset() { s_state = State{}; }

    static inline QString& m_FirmwareStatus = s_state.m_FirmwareStatus;
    static inline qint64& m_dwBaudRate = s_state.m_dwBaudRate;
    static inline QString& m_strMcuRevision = s_state.m_strMcuRevision;
    static inline qint64& m_dwMcuRevision = s_state.m_dwMcuRevision;
    static inline QString& m_strDspRevision = s_state.m_strDspRevision;
    static inline qint64& m_dwDspRevision = s_state.m_dwDspRevision;
    static inline QString& m_strauxRevision = s_state.m_strauxRevision;
    static inline qint64& m_dwauxRevision = s_state.m_dwauxRevision;
    static inline QString& m_strFpfRevision = s_state.m_strFpfRevision;
    static inline qint64& m_dwFpfRevision = s_state.m_dwFpfRevision;
    static inline QString& m_strDvrRevision = s_state.m_strDvrRevision;
    static inline qint64& m_dwDvrRevision = s_state.m_dwDvrRevision;
    static inline QString& m_strDtbl1Revision = s_state.m_strDtbl1Revision;
    static inline qint64& m_dwDtbl1Revision = s_state.m_dwDtbl1Revision;
    static inline QString& m_strDtbl2Revision = s_state.m_strDtbl2Revision;
    static inline qint64& m_dwDtbl2Revision = s_state.m_dwDtbl2Revision;
    static inline QString& m_strOptionModules = s_state.m_strOptionModules;
    static inline qint64& m_SerialNumber = s_state.m_SerialNumber;
    static inline bool& m_isZ6 = s_state.m_isZ6;
    static inline quint32& m_dwCrc32 = s_state.m_dwCrc32;
    static inline int& m_TabPanel = s_state.m_TabPanel;
    static inline bool& mstartup = s_state.mstartup;
    static inline bool& hasFocus = s_state.hasFocus;
    static inline bool& m_AdvancedMode = s_state.m_AdvancedMode;
    static inline bool& m_TraceMode = s_state.m_TraceMode;
    static inline bool& m_Verbose = s_state.m_Verbose;
    static inline QString& m_StatusMsg = s_state.m_StatusMsg;
    static inline QString& mTIMESTAMP = s_state.mTIMESTAMP;
    static inline QString& m_FolderPath = s_state.m_FolderPath;
    static inline QString& m_ConfigFolderPath = s_state.m_ConfigFolderPath;
    static inline QString& m_TxGainFolderPath = s_state.m_TxGainFolderPath;
    static inline QString& appHelpFolder = s_state.appHelpFolder;
    static inline QString& fileToDisplay = s_state.fileToDisplay;
    static inline bool& m_PortCheck = s_state.m_PortCheck;
    static inline QString& m_PortField = s_state.m_PortField;
    static inline QString& m_MessageWindowResponse = s_state.m_MessageWindowResponse;
    static inline bool& m_LoadDataTable = s_state.m_LoadDataTable;
    static inline QString& m_Data = s_state.m_Data;
    static inline QString& m_MethodName = s_state.m_MethodName;
    static inline bool& m_RFGainCalActive = s_state.m_RFGainCalActive;
    static inline int& m_ANT = s_state.m_ANT;
    static inline QString& m_strOMCommandResponse = s_state.m_strOMCommandResponse;
    static inline int& TimeIntervalMinimum = s_state.TimeIntervalMinimum;
    static inline int& TimeIntervalNoResponse = s_state.TimeIntervalNoResponse;
    static inline int& TimeIntervalNormal = s_state.TimeIntervalNormal;
    static inline int& TimeIntervalRetry = s_state.TimeIntervalRetry;
    static inline int& TimeIntervalPowerSample = s_state.TimeIntervalPowerSample;
    static inline int& TimeIntervalStartTune = s_state.TimeIntervalStartTune;
    static inline int& TimeIntervalStopTune = s_state.TimeIntervalStopTune;
    static inline int& TimeIntervalDSResponse = s_state.TimeIntervalDSResponse;
    static inline int& TimeIntervalBandChange = s_state.TimeIntervalBandChange;
    static inline int& TimeIntervalExitMenu = s_state.TimeIntervalExitMenu;
    static inline int& TimeIntervalSetZTU6 = s_state.TimeIntervalSetZTU6;
    static inline QString& m_Z6Time = s_state.m_Z6Time;
    static inline QString& m_Z6Date = s_state.m_Z6Date;
    static inline QString& m_DateMode = s_state.m_DateMode;
    static inline bool& m_updateDate = s_state.m_updateDate;
    static inline bool& m_Agree = s_state.m_Agree;
    static inline qint64& m_ChoicePressed = s_state.m_ChoicePressed;
    static inline bool& m_MyYesWindowResponse = s_state.m_MyYesWindowResponse;

    // The application's short version, shown in the title and the about box.
    static QString AppVersion() { return QStringLiteral("1.18.6.28"); }

    // Appends msg to the status log unless it is verbose-only and verbose logging is
    // off; in every case scrolls the log to its end, redraws and runs pending events,
    // so long synchronous radio work keeps the window alive.
    static void SetStatusText(const QString& msg, bool verboseOnly);

    // Sets mTIMESTAMP to the local time of day "HH:MM:SS ".
    static void UpdateTimeStamp();

    static void setStatusSink(StatusSink* sink);
    static StatusSink* statusSink();
};
