#pragma once
// The decisions of the Firmware tab that need no window: which parts are newer in the
// local folder than in the radio, whether the folder holds every file a send needs, and
// which parts a send loads with or without the DSP data table. Inputs are the texts the
// tab shows (revision labels, revision texts from file names) and the radio's state.

#include <QString>

namespace RevisionCompare {

struct Inputs {
    // "available" labels ("04.52" or "missing") and "installed" labels ("04.50", "N/A", "--").
    QString mcuAvailable, fpfAvailable, dsp1Available, dsp2Available;
    QString mcuInstalled, fpfInstalled, dsp1Installed, dsp2Installed;
    QString localDtblRevision; // revision text of the newest local data-table file ("0452")
    QString radioDtbl1;        // the radio's data-table 1 revision ("04.50", "99.99")
    QString firmwareStatus;    // "Main", "BootLoader", "Unknown"
    bool isZ6 = false;
};

struct Flags {
    bool newMCU = false, newFPF = false, newDSP1 = false, newDSP2 = false, newDTBL1 = false;
    bool anyNewer = false; // before the boot-loader rule
    bool bootLoaderMcu =
        false;             // the identified radio waits in its boot loader: MCU forced, main send enabled
    bool announce = false; // anyNewer with a known status and the radio identified
};
Flags Compare(const Inputs& in);

// The local data-table revision ("0452") against a radio's data-table label ("04.50"):
// compared by number, so "452" or "12345" compare right as well.
bool DataTableNewer(const QString& localRevisionText, const QString& radioLabel);

bool IsStatus(const QString& status, const char* name); // case ignored

// The file names the scan chose ("-" when none) and the MCU file's revision in hundredths.
struct Files {
    QString mcu, mcuB, tboot, dsp1, dsp2, dtbl, fpf;
    qint64 mcuRevision = 0;
};
// An MCU file, the DSP boot file and DSP1; a data table from MCU 1.37 on; an FPF file from
// 1.79 on; with an "a" MCU file also the "b" one. DSP2 is never required.
bool HasRequiredFiles(const Files& f);

enum class Part { MCU, FPF, DSP1, DSP2 };

struct MainSendInputs {
    bool advanced = false;
    bool mcuTicked = false, fpfTicked = false, dsp1Ticked = false, dsp2Ticked = false;
    bool dataTableTicked = false;
    QString auxRevision;                  // Globals::m_strauxRevision ("N/A": no DSP2 in the radio)
    QString dspRevision;                  // Globals::m_strDspRevision
    QString dsp1Available;                // DSP1 "available" label
    QString dtbl1Revision, dtbl2Revision; // local revision texts
    QString radioDtbl1, radioDtbl2;       // the radio's data-table labels
    QString fpfFile;                      // "-" when the folder has no FPF file
};
// The parts of the main send button: all outside advanced mode (DSP2 only when the radio
// reports one), the ticked ones in advanced mode.
bool MainSendChoosesPart(Part part, const MainSendInputs& in);
// Outside advanced mode a folder without an FPF file (allowed below MCU 1.79) skips the
// FPF part instead of failing the run half-way.
bool MainSendSkipsFpf(const MainSendInputs& in);
// Globals::m_LoadDataTable before the DSP1 or DSP2 load of the main send.
bool MainSendLoadsDataTable(Part dspPart, const MainSendInputs& in);

} // namespace RevisionCompare
