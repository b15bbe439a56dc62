#pragma once
// The local firmware scan: which file of each firmware family in the firmware folder is
// the newest, the revision texts and "available" labels that the Firmware tab shows, and
// the numeric revision rule every comparison of the tab uses. Pure functions over a list
// of names; the folder is listed by ListFolder. The main window applies the result.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace FirmwareScan {

// Value of the decimal number a text begins with (point and decimals included), in
// millionths so that comparisons stay exact: "04.52" gives 4520000, "0452x" 452000000,
// "N/A", "--", "missing" and "" give 0.
qint64 Value(const QString& text);
// A revision text from a file name ("0452") as the Firmware tab shows it: at least four
// digits with a point before the last two ("04.52", "117" gives "01.17", "12345" "123.45").
QString FormatAvailable(const QString& revisionText);
// The revision in hundredths that a revision text from a file name stands for ("0452" 452).
qint64 Hundredths(const QString& revisionText);

// Newest file of a family: the revision text between prefix and ".hex" of the name with the
// strictly highest value (the earlier name wins a tie; value 0 is never chosen); index gets
// its position and keeps its value when there is none.
QString GetNewestRevision(const QString& prefix, const QStringList& names, int& index);
// Newest MCU file, suffix "a" (plain or "a" variant; the plain file wins a tie) or "b".
// index is always set (0 when none). With "a", revA and revO get the newest "a" and plain.
QString GetNewestMCURevision(const QString& suffix, const QStringList& names, int& index,
                             QString* revA = nullptr, QString* revO = nullptr);

inline const QString NoFile = QStringLiteral("-");
inline const QString Missing = QStringLiteral("missing");
inline const QString VersionFileName = QStringLiteral("Z6UtilityVersionInfo.txt");
inline const QString ReleaseNotesName = QStringLiteral("hfwnotes.rtf");

struct Result {
    // Revision texts as written in the chosen names, empty when the family has none.
    QString hMcuRevision, hMcuRevisionO, hMcuRevisionA, hMcuRevisionB, tbootRevision, hDspRevision,
        hauxRevision, Dtbl1Revision, Dtbl2Revision, hFpfRevision, utilVersion;
    // Chosen file names as listed, NoFile when the family has none.
    QString mcuFile, tbootFile, dsp1File, dsp2File, dtblFile, fpfFile, versionFile;
    QString mcuBFile;         // only meaningful when mcuBFileSet
    bool mcuBFileSet = false; // the "b" name is set only when an MCU file was found
    // "available" labels: a formatted revision or "missing".
    QString mcuLabel, fpfLabel, dsp1Label, dsp2Label;
    bool anyMissing = false; // any of MCU, boot file, DSP1, DSP2, data table, FPF, version file
};
Result ScanNames(const QStringList& names);

// Every entry of the folder (files and sub-folders, hidden ones too) in the platform's order.
QStringList ListFolder(const QString& folderPath);
// home/"Zelmora"/"Z6_Firmware" as a path ending in "/"; with create, both levels are made
// where missing. Empty when there is no home folder or the folder cannot be had.
QString DefaultFirmwareFolder(bool create);
// The home part alone was found (for the message that tells the two failures apart).
bool HomeFolderAvailable();

} // namespace FirmwareScan
