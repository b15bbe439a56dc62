// The two send buttons of the Firmware tab: check the radio and the folder, open the
// progress window and load the chosen parts in the order MCU, FPF, DSP1, DSP2 at 38400
// bit/s, then bring the rate back and look at the radio again. The main send loads every
// part (in advanced mode the ticked ones); the send-new button the parts found newer.

#include "mainwindow/Window1.h"

#include "app/Progress.h"
#include "app/ToolOperation.h"
#include "app/UserDialogs.h"
#include "firmware/download/FirmwareSend.h"
#include "firmware/download/RevisionCompare.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QMenuBar>

using RevisionCompare::Part;

namespace {

bool statusIs(const char* name) {
    return RevisionCompare::IsStatus(Globals::m_FirmwareStatus, name);
}
// "N/A" is what DSPLoader::Load2 stores for DSP2 when the radio answers 99.99; sendNewParts takes
// it as a radio without a sub receiver.
bool auxIsNA() {
    return Globals::m_strauxRevision.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

const char* partName(Part p) {
    switch (p) {
    case Part::MCU:
        return "MCU";
    case Part::FPF:
        return "FPF";
    case Part::DSP1:
        return "DSP1";
    case Part::DSP2:
        return "DSP2";
    }
    return "";
}

// One run of either send button, from the press to "Ready".
class SendRun {
public:
    // The button is the one that was pressed, and sendNew has to agree with it, since it also
    // decides which exits give that button back.
    SendRun(Window1* w, QPushButton* button, bool sendNew) : m_w(w), m_button(button), m_sendNew(sendNew) {}

    void run() {
        // The guard is held until run() returns, because the loaders reach the radio through
        // RadioGuard::HeldLine(). Without it the run ends before any state or widget is touched.
        RadioGuard guard(QStringLiteral("Firmware send"));
        if (!guard)
            return;
        // Declared after the guard, so the operation ends before the radio is released. m_scope
        // points at this local and is valid only while run() executes, which is why load() must
        // not be called from elsewhere.
        ToolOperation::Scope scope(FirmwareSend::Operation());
        m_scope = &scope;
        // Until its loads have run, a run that ends has sent nothing.
        scope.setResult(ToolOperation::Result::Failed, QStringLiteral("Firmware not sent"));
        // Every exit below has to enable the tab again, either itself or through ending().
        m_w->TabPanel1->setEnabled(false);
        m_start = QDateTime::currentSecsSinceEpoch();
        if (m_sendNew)
            m_button->setEnabled(false);

        // An unidentified radio stops the send-new run in any state, as newer parts cannot be
        // judged without its revisions. The main send stops here only in state "Main"; with
        // "Unknown", for example, it passes this test and the Z6 test below and goes on to load.
        const bool identified = m_w->CheckZ6Revisions();
        if (!identified && !m_sendNew && statusIs("Main")) {
            m_w->TabPanel1->setEnabled(true);
            return;
        }
        if (!identified && m_sendNew) {
            m_button->setEnabled(true);
            ending();
            return;
        }
        if (!statusIs("Unknown") && !m_w->isZ6()) {
            m_w->DeviceNotZ6();
            if (m_sendNew)
                m_button->setEnabled(true);
            m_w->TabPanel1->setEnabled(true);
            return;
        }

        // Kept before the first load() switches to 38400, so that restoreRate() has the working
        // rate to go back to. Exits above this line leave m_rate at 0.
        m_rate = Globals::m_dwBaudRate;
        m_w->Checklocalfiles();
        if (!m_w->HasRequiredFiles()) {
            const QString line1 = QStringLiteral("One or more required firmware files is missing.");
            const QString line2 = QStringLiteral("Copy new files from Zelmora server");
            Globals::SetStatusText(line1, false);
            Globals::SetStatusText(line2, false);
            UserDialogs::MsgBox(line1 + QStringLiteral("\n\n") + line2);
            restoreRate();
            ending();
            return;
        }
        // A true answer ends the run with its result still Failed, and without ending(): no
        // elapsed time is shown and the radio is not asked again.
        if (m_w->detectV8()) {
            if (m_sendNew)
                m_button->setEnabled(true);
            m_w->TabPanel1->setEnabled(true);
            return;
        }
        // What the panadapter probe left unread must not reach the first loader's handshake:
        // drop replies until the line has been quiet for a moment.
        RadioGuard::HeldLine().DrainUntilQuiet(30, 600);

        ProgressSink& p = Progress::Win();
        p.SetOperation(&FirmwareSend::Operation());
        // Tells ending() that this run has a window of its own, which trace mode then leaves open
        // for reading.
        m_windowOpened = true;
        p.SetTitle(QStringLiteral("Loading Z6 Firmware"));
        p.PlaceBesideMainWindow();
        // The user cannot close the window during the loads; ending() either enables Close or
        // closes the window itself.
        p.SetCloseEnabled(false);
        p.Show();
        p.SetActivityLog(QStringLiteral("Zelmora Z6 Utility for Linux Revision ") + Globals::AppVersion());
        p.SetActivityLog(QStringLiteral("Z6 MCU revision %1.  RS232 speed %2 bit/s.")
                             .arg(Globals::m_strMcuRevision)
                             .arg(Globals::m_dwBaudRate));
        p.Refresh();
        m_w->ShowLogEnd();
        Globals::SetStatusText(QStringLiteral("Loading firmware from ") + Globals::m_FolderPath, true);

        // Once a load sets this flag it stays set for the run, even if a later part succeeds. With
        // no part chosen it stays false and the run counts as Done.
        m_partFailed = false;
        if (m_sendNew)
            sendNewParts();
        else
            sendMainParts();
        if (!m_partFailed)
            scope.setResult(ToolOperation::Result::Done);
        // The rate goes back before ending(), which asks the radio for its revisions again.
        restoreRate();
        ending();
    }

private:
    // A snapshot of ticks, revisions and file names, so the choice rules in RevisionCompare work
    // on plain values and need no access to the window.
    RevisionCompare::MainSendInputs mainInputs() const {
        RevisionCompare::MainSendInputs in;
        in.advanced = Globals::m_AdvancedMode;
        in.mcuTicked = m_w->MCUcheck->isChecked();
        in.fpfTicked = m_w->FPFcheck->isChecked();
        in.dsp1Ticked = m_w->DSP1check->isChecked();
        in.dsp2Ticked = m_w->DSP2check->isChecked();
        in.dataTableTicked = m_w->DataTableCheck->isChecked();
        in.auxRevision = Globals::m_strauxRevision;
        in.dspRevision = Globals::m_strDspRevision;
        in.dsp1Available = m_w->DSP1availableText->text();
        in.dtbl1Revision = m_w->Dtbl1Revision;
        in.dtbl2Revision = m_w->Dtbl2Revision;
        in.radioDtbl1 = Globals::m_strDtbl1Revision;
        in.radioDtbl2 = Globals::m_strDtbl2Revision;
        in.fpfFile = RevisionedFilename::m_fstrpath;
        return in;
    }

    // One part: its file, the bar at 0, 38400 bit/s, the starting line, the loader.
    bool load(Part part, bool startingLine) {
        // The loaders take no arguments, so m_strpath carries the choice. Load2 compares it with
        // m_dstrPath, ignoring case: a match means DSP1, anything else DSP2. For the DSP parts the
        // caller must also have set m_LoadDataTable.
        switch (part) {
        case Part::MCU:
            RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath;
            break;
        case Part::FPF:
            RevisionedFilename::m_strpath = RevisionedFilename::m_fstrpath;
            break;
        case Part::DSP1:
            RevisionedFilename::m_strpath = RevisionedFilename::m_dstrPath;
            break;
        case Part::DSP2:
            RevisionedFilename::m_strpath = RevisionedFilename::m_astrPath;
            break;
        }
        ProgressSink& p = Progress::Win();
        p.SetValue(0);
        // Set for each part, not once per run, since a DSP load ends with a restart of the MCU and
        // other radio queries may run between two loads.
        RadioState::SetBaudRate(38400);
        if (startingLine) {
            p.SetActivityLog(QStringLiteral("Starting %1 firmware load").arg(QLatin1String(partName(part))));
            p.RefreshLog();
        }
        bool ok = false;
        switch (part) {
        case Part::MCU:
            ok = MCULoader::Load();
            break;
        case Part::FPF:
            ok = FPFLoader::Load();
            break;
        case Part::DSP1:
        case Part::DSP2:
            ok = DSPLoader::Load2();
            break;
        }
        // The failure goes to the operation's result and the status log. In a send-new run the
        // button comes back here for another try, because ending() does not enable it.
        if (!ok) {
            m_partFailed = true;
            m_scope->setResult(ToolOperation::Result::Failed,
                               QStringLiteral("%1 firmware load failed").arg(QLatin1String(partName(part))));
            Globals::SetStatusText(
                QStringLiteral("%1 firmware load failed").arg(QLatin1String(partName(part))), false);
            if (m_sendNew)
                m_button->setEnabled(true);
        }
        return ok;
    }

    void sendMainParts() {
        // The list fixes the load order, and the first failed part ends the loop, so the parts
        // after it are not sent.
        for (Part part : {Part::MCU, Part::FPF, Part::DSP1, Part::DSP2}) {
            // Read anew for each part, because a finished load changes what the choice rests on:
            // Load2, for one, writes the new DSP revision into the globals.
            const RevisionCompare::MainSendInputs in = mainInputs();
            if (!RevisionCompare::MainSendChoosesPart(part, in))
                continue;
            if (part == Part::FPF && RevisionCompare::MainSendSkipsFpf(in)) {
                // Allowed below MCU 1.79: the folder needs no FPF file then.
                Globals::SetStatusText(
                    QStringLiteral("No FPF firmware file in the folder: FPF firmware not sent"), false);
                Progress::Win().SetActivityLog(QStringLiteral("No FPF firmware file: FPF load skipped"));
                continue;
            }
            // Load2 reads this global to decide whether the table is erased and sent, so it must
            // be set just before each DSP load; a value left from DSP1 could be wrong for DSP2.
            if (part == Part::DSP1 || part == Part::DSP2)
                Globals::m_LoadDataTable = RevisionCompare::MainSendLoadsDataTable(part, in);
            if (!load(part, true))
                return;
        }
    }

    void sendNewParts() {
        // Read once at the start, so the tick counts the same for both DSPs in this run.
        const bool alwaysTables = m_w->DataTableCheck->isChecked();
        if (m_w->newMCUavailable) {
            if (!load(Part::MCU, true))
                return;
            // Later choices are made against the radio as the new MCU firmware reports it.
            m_w->CheckZ6Revisions();
            m_w->Checklocalfiles();
            // Raised only around the check, which then gives no notice in the middle of the run.
            Globals::mstartup = true;
            m_w->CheckNewRevisions();
            Globals::mstartup = false;
            // The check sets the send-new button along with the newer-part flags, so it is
            // disabled again while the remaining parts load.
            m_button->setEnabled(false);
        }
        if (m_w->newFPFavailable && !load(Part::FPF, true))
            return;
        if (m_w->newDSP1available) {
            Globals::m_LoadDataTable = m_w->newDTBL1available || alwaysTables;
            if (!load(Part::DSP1, true))
                return;
        }
        // The N/A test comes after the load on purpose: Load2 may store "N/A" during this very
        // attempt. A 99.99 answer then fails the load but does not end the sequence here, though
        // the run's result stays Failed.
        if (m_w->newDSP2available) {
            Globals::m_LoadDataTable = m_w->newDTBL1available || alwaysTables;
            // Without a sub receiver the failed DSP2 load does not stop the data-table step.
            if (!load(Part::DSP2, true) && !auxIsNA())
                return;
        }
        // Needed only when no DSP was loaded above, since those loads carry the table with them.
        // Load2 has no table-only path, so the boot and program files are sent again too, and the
        // log gets no "Starting" line.
        if (m_w->newDTBL1available && !m_w->newDSP1available && !m_w->newDSP2available) {
            Globals::m_LoadDataTable = true;
            if (!load(Part::DSP1, false))
                return;
            if (!auxIsNA() && !load(Part::DSP2, false))
                return;
        }
    }

    void restoreRate() {
        if (m_rate > 0)
            RadioState::SetBaudRate(m_rate);
    }

    // Shared end of the runs that got far enough to report: elapsed time, then the window, then a
    // new look at the radio, and the controls last, so nothing can be pressed while the radio is
    // still being asked.
    void ending() {
        Globals::SetStatusText(
            QStringLiteral("Elapsed time: %1 seconds").arg(QDateTime::currentSecsSinceEpoch() - m_start),
            true);
        // A run refused before its work started opened no window, and leaves none behind.
        if (Globals::m_TraceMode && m_windowOpened) {
            ProgressSink& p = Progress::Win();
            p.Show();
            p.SetCloseEnabled(true);
            p.SetActivityLog(QStringLiteral("Click \"Close\" to close this window"));
            // Load2 leaves the maximum at 0 while it waits for the restart. Setting 100 first and
            // then the value to the maximum gives a full bar, 100 of 100.
            p.SetMaximum(100);
            p.SetValue(p.Maximum());
            p.Refresh();
            if (m_w->menuBar())
                m_w->menuBar()->setVisible(true);
            QCoreApplication::processEvents();
        } else if (Progress::IsOpen()) {
            Progress::Win().Close();
        }
        m_w->CheckZ6Revisions();
        if (!m_sendNew) {
            // The newer-part flags and the send-new button follow the radio as it is now, so
            // that button never offers again what was just sent (no notice: the user is here).
            const bool startup = Globals::mstartup;
            // The earlier value is put back afterwards instead of a plain false, so the flag
            // leaves this method as it came in.
            Globals::mstartup = true;
            m_w->CheckNewRevisions();
            Globals::mstartup = startup;
            Globals::SetStatusText(QStringLiteral("Ready"), false);
            m_button->setEnabled(true);
            m_w->TabPanel1->setEnabled(true);
            m_button->repaint();
            QCoreApplication::processEvents();
        } else {
            m_w->TabPanel1->setEnabled(true);
            Globals::SetStatusText(QStringLiteral("Ready"), false);
        }
    }

    Window1* m_w;
    QPushButton* m_button;
    bool m_sendNew;
    qint64 m_start = 0;
    qint64 m_rate = 0; // none before the identity checks
    bool m_windowOpened = false;
    ToolOperation::Scope* m_scope = nullptr; // the run's, for a failed part's result
    bool m_partFailed = false;
};

} // namespace

ToolOperation& FirmwareSend::Operation() {
    // Built on the first call and kept until the program ends, so the pointer given to the
    // progress window stays valid after the run.
    static ToolOperation op(QStringLiteral("Firmware send"));
    return op;
}

bool Window1::HasRequiredFiles() {
    // GetRevision() takes no argument, so the MCU name has to be in m_strpath before it is called
    // below. The name stays there afterwards; load() sets m_strpath again for its own part.
    RevisionedFilename::m_strpath = RevisionedFilename::m_mstrPath;
    RevisionCompare::Files f;
    f.mcu = RevisionedFilename::m_mstrPath;
    f.mcuB = RevisionedFilename::m_mbstrpath;
    f.tboot = RevisionedFilename::m_tstrpath;
    f.dsp1 = RevisionedFilename::m_dstrPath;
    f.dsp2 = RevisionedFilename::m_astrPath;
    f.dtbl = RevisionedFilename::m_dtstrpath;
    f.fpf = RevisionedFilename::m_fstrpath;
    f.mcuRevision = RevisionedFilename::GetRevision();
    return RevisionCompare::HasRequiredFiles(f);
}

void Window1::SendZ6Button_Action() {
    // A fresh SendRun for each press, so no failure flag, rate or start time carries over from the
    // run before.
    SendRun(this, SendZ6Button, false).run();
}

void Window1::SendZ6AllButton_Action() {
    SendRun(this, SendZ6AllButton, true).run();
}
