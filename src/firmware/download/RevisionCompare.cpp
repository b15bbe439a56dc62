/*
 * Turns the Firmware tab's texts and the radio's state into yes-or-no decisions, without keeping
 * any state. Labels such as "04.52" and file revisions such as "0452" are brought to the same
 * scale before they are compared by value. Texts without a number count as 0, so "missing" is
 * never newer than anything.
 */
#include "firmware/download/RevisionCompare.h"

#include "app/Revisions.h"
#include "firmware/download/FirmwareScan.h"

namespace RevisionCompare {

using FirmwareScan::Value;

namespace {
bool isNA(const QString& s) {
    return s.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}
// The numeric value of a label "04.52" in hundredths, a revision text "0452" divided by 100.
qint64 millionthsOfRevisionText(const QString& revisionText) {
    // "0452" has the value 452000000, and divided by 100 that is 4520000, the same as the label
    // "04.52".
    return Value(revisionText) / 100;
}
} // namespace

bool IsStatus(const QString& status, const char* name) {
    return status.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

bool DataTableNewer(const QString& localRevisionText, const QString& radioLabel) {
    return millionthsOfRevisionText(localRevisionText) > Value(radioLabel);
}

Flags Compare(const Inputs& in) {
    Flags f;
    f.newMCU = !isNA(in.mcuInstalled) && Value(in.mcuAvailable) > Value(in.mcuInstalled);
    // Unlike the other parts, an FPF shown as "N/A" counts as revision 0, so any available FPF
    // file is newer.
    const qint64 fpfInstalled = isNA(in.fpfInstalled) ? 0 : Value(in.fpfInstalled);
    f.newFPF = Value(in.fpfAvailable) > fpfInstalled;
    f.newDSP1 = !isNA(in.dsp1Installed) && Value(in.dsp1Available) > Value(in.dsp1Installed);
    f.newDSP2 = !isNA(in.dsp2Installed) && Value(in.dsp2Available) > Value(in.dsp2Installed);
    f.newDTBL1 = DataTableNewer(in.localDtblRevision, in.radioDtbl1);
    f.anyNewer = f.newMCU || f.newFPF || f.newDSP1 || f.newDSP2 || f.newDTBL1;
    // Set after anyNewer on purpose of order: the forced MCU flag alone raises neither anyNewer
    // nor announce.
    if (IsStatus(in.firmwareStatus, "BootLoader") && in.isZ6) {
        f.newMCU = true;
        f.bootLoaderMcu = true;
    }
    f.announce = f.anyNewer && !IsStatus(in.firmwareStatus, "Unknown") && in.isZ6;
    return f;
}

bool HasRequiredFiles(const Files& f) {
    const QString& none = FirmwareScan::NoFile;
    bool ok = f.mcu != none && f.tboot != none && f.dsp1 != none;
    // Each later test runs only while ok still holds, so an earlier failure cannot be overwritten.
    if (ok && f.mcuRevision >= Revisions::DspDataTableFiles)
        ok = f.dtbl != none;
    if (ok && f.mcuRevision >= Revisions::FpfFiles)
        ok = f.fpf != none;
    // Neither "hmcu" nor ".hex" contains an "a", so the letter can only come from the variant;
    // NoFile has no "b" and fails.
    if (ok && f.mcu.contains(QLatin1Char('a'), Qt::CaseInsensitive))
        ok = f.mcuB.contains(QLatin1Char('b'), Qt::CaseInsensitive);
    return ok;
}

bool MainSendChoosesPart(Part part, const MainSendInputs& in) {
    switch (part) {
    case Part::MCU:
        return !in.advanced || in.mcuTicked;
    case Part::FPF:
        return !in.advanced || in.fpfTicked;
    case Part::DSP1:
        return !in.advanced || in.dsp1Ticked;
    case Part::DSP2:
        return in.advanced ? in.dsp2Ticked : !isNA(in.auxRevision);
    }
    return false;
}

// MainSendChoosesPart still says yes to FPF when the file is absent, so both answers are needed
// before loading it.
bool MainSendSkipsFpf(const MainSendInputs& in) {
    return !in.advanced && in.fpfFile == FirmwareScan::NoFile;
}

bool MainSendLoadsDataTable(Part dspPart, const MainSendInputs& in) {
    if (!in.advanced || in.dataTableTicked)
        return true;
    if (dspPart == Part::DSP1) {
        // With the DSP revision "N/A", an available "01.38" loads the table and "01.37" does not,
        // as the comparison is strict.
        return DataTableNewer(in.dtbl1Revision, in.radioDtbl1) ||
               (isNA(in.dspRevision) && Value(in.dsp1Available) > Value(QStringLiteral("1.37")));
    }
    return DataTableNewer(in.dtbl2Revision, in.radioDtbl2);
}

} // namespace RevisionCompare
