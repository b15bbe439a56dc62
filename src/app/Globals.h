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

    static inline QString m_FirmwareStatus;
    static inline qint64 m_dwBaudRate = 0;
    static inline QString m_strMcuRevision;
    static inline qint64 m_dwMcuRevision = 0;
    static inline QString m_strDspRevision;
    static inline qint64 m_dwDspRevision = 0;
    static inline QString m_strauxRevision;
    static inline qint64 m_dwauxRevision = 0;
    static inline QString m_strFpfRevision;
    static inline qint64 m_dwFpfRevision = 0;
    static inline QString m_strDvrRevision;
    static inline qint64 m_dwDvrRevision = 0;
    static inline QString m_strDtbl1Revision;
    static inline qint64 m_dwDtbl1Revision = 0;
    static inline QString m_strDtbl2Revision;
    static inline qint64 m_dwDtbl2Revision = 0;
    static inline QString m_strOptionModules;
    static inline qint64 m_SerialNumber = 0;
    static inline bool m_isZ6 = false;
    static inline quint32 m_dwCrc32 = 0;
    static inline int m_TabPanel = 0;
    static inline bool mstartup = false;
    static inline bool hasFocus = false;
    static inline bool m_AdvancedMode = false;
    static inline bool m_TraceMode = false;
    static inline bool m_Verbose = false;
    static inline QString m_StatusMsg;
    static inline QString mTIMESTAMP;
    static inline QString m_FolderPath;
    static inline QString m_ConfigFolderPath;
    static inline QString m_TxGainFolderPath;
    static inline QString appHelpFolder; // the folder "Help" beside the program
    static inline QString fileToDisplay;
    static inline bool m_PortCheck = false;
    static inline QString m_PortField;
    static inline QString m_MessageWindowResponse;
    static inline bool m_LoadDataTable = false;
    static inline QString m_Data;
    static inline QString m_MethodName;
    static inline bool m_RFGainCalActive = false; // the RF gain wizard is open
    static inline int m_ANT = 0;
    static inline QString m_strOMCommandResponse;
    static inline int TimeIntervalMinimum = 0;
    static inline int TimeIntervalNoResponse = 0;
    static inline int TimeIntervalNormal = 0;
    static inline int TimeIntervalRetry = 0;
    static inline int TimeIntervalPowerSample = 0;
    static inline int TimeIntervalStartTune = 0;
    static inline int TimeIntervalStopTune = 0;
    static inline int TimeIntervalDSResponse = 0;
    static inline int TimeIntervalBandChange = 0;
    static inline int TimeIntervalExitMenu = 0;
    static inline int TimeIntervalSetZTU6 = 0;
    static inline QString m_Z6Time;
    static inline QString m_Z6Date;
    static inline QString m_DateMode = QStringLiteral("US");
    static inline bool m_updateDate = true;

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

    // Multiplier for the radio's fixed waits (reset, settle, erase); 1 in the program.
    // Tests shorten the waits through the environment variable Z6_WAIT_SCALE.
    static double WaitScale();
    static int ScaledMs(int ms);
};
