// The Firmware tab's server side: one check of the maker's server through curl (the
// "Copy New Files from Zelmora" button, ticking "Check Revisions every 6 hours", and that
// box's timer), then the rescan of the folder and a fresh look at the radio. The listing,
// choice, fetch and install are Downloader::Check (z6core).

#include "mainwindow/Window1.h"

#include "firmware/download/Downloader.h"
#include "radio/RadioGuard.h"
#include "radio/RadioState.h"

#include <QCheckBox>
#include <QTimer>

namespace {
Downloader::Check* s_runningCheck = nullptr; // the check whose fetch output MyShell delivers
constexpr int kAutoCheckRetryMs = 30000;     // an automatic check that met radio work

bool statusIs(const char* name) {
    return Globals::m_FirmwareStatus.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}
} // namespace

void Window1::DoDownload() {
    // One shell, one output buffer: a second check waits for none, it is simply not started.
    // The check ends with a fresh look at the radio: it holds the line throughout.
    RadioGuard guard(QStringLiteral("Firmware check"));
    if (!guard || m_FirmwareCheckRunning)
        return;
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_FirmwareCheckRunning);
    CopyNewFilesButton->setEnabled(false);
    CopyNewFilesButton->repaint();
    // No send may start while the radio is asked again at the end of the check.
    const bool sendWasEnabled = SendZ6Button->isEnabled();
    const bool sendNewWasEnabled = SendZ6AllButton->isEnabled();
    SendZ6Button->setEnabled(false);
    SendZ6AllButton->setEnabled(false);
    // Nor another look at the radio from this tab while the check's own is due.
    const bool getRevWasEnabled = GetRevButton->isEnabled();
    const bool defaultWasEnabled = DefaultButton->isEnabled();
    GetRevButton->setEnabled(false);
    DefaultButton->setEnabled(false);
    struct Restore {
        QPushButton* b1;
        QPushButton* b2;
        bool e1, e2;
        ~Restore() {
            b1->setEnabled(e1);
            b2->setEnabled(e2);
        }
    } restoreRevisionButtons{GetRevButton, DefaultButton, getRevWasEnabled, defaultWasEnabled};

    Downloader::Check check(
        *MyShell, Downloader::Settings::current(),
        [](const QString& line, bool verboseOnly) { Globals::SetStatusText(line, verboseOnly); });
    check.onOutputEvent = [this] { MyShell_DataAvailable(); };
    s_runningCheck = &check;
    bGettingDIR = true;
    bConnected = false;
    Downloader::LocalRevisions local;
    local.mcuPlain = hMcuRevisionO;
    local.mcuA = hMcuRevisionA;
    local.mcuB = hMcuRevisionB;
    local.tboot = tbootRevision;
    local.dsp1 = hDspRevision;
    local.dsp2 = hauxRevision;
    local.dtbl = Dtbl1Revision;
    local.fpf = hFpfRevision;
    const Downloader::Check::Outcome outcome = check.run(Globals::m_FolderPath, local);
    s_runningCheck = nullptr;
    bGettingDIR = check.gettingDir();
    bConnected = check.connected();
    if (!outcome.plan.firmware.isEmpty())
        strFileName = outcome.plan.firmware.constLast();

    if (!outcome.listed) {
        CopyNewFilesButton->setEnabled(true);
        SendZ6Button->setEnabled(sendWasEnabled);
        SendZ6AllButton->setEnabled(sendNewWasEnabled);
        return;
    }

    Checklocalfiles();
    const bool answered = RadioState::Refresh();
    if (!statusIs("Unknown") && !isZ6()) {
        DeviceNotZ6();
        return;
    }
    if (statusIs("Unknown"))
        Globals::SetStatusText(QStringLiteral("Z6 is not responding."), false);
    else if (statusIs("BootLoader"))
        Globals::SetStatusText(QStringLiteral("Z6 boot loader is waiting for MCU firmware load."), false);
    if (answered) {
        MCUinstalledText->setText(Globals::m_strMcuRevision);
        DSP1installedText->setText(Globals::m_strDspRevision);
        DSP2installedText->setText(Globals::m_strauxRevision);
        DVRinstalledText->setText(Globals::m_strDvrRevision);
        FPFinstalledText->setText(Globals::m_strFpfRevision);
        SetAdvancedControls(Globals::m_AdvancedMode);
        CheckNewRevisions();
        CopyNewFilesButton->setEnabled(true);
        Globals::SetStatusText(QStringLiteral("Ready"), false);
    } else {
        for (QLabel* l :
             {MCUinstalledText, DSP1installedText, DSP2installedText, DVRinstalledText, FPFinstalledText})
            l->setText(QStringLiteral("--"));
        CopyNewFilesButton->setEnabled(true);
        Globals::SetStatusText(QStringLiteral("Ready"), false);
        SetAdvancedControls(Globals::m_AdvancedMode);
    }
}

bool Window1::cURLGetNewRevision(const QStringList& names, const QString& prefix, const QString& suffix) {
    QString local;
    const bool hex = suffix.compare(QLatin1String(".hex"), Qt::CaseInsensitive) == 0;
    if (prefix.compare(QLatin1String("hmcu"), Qt::CaseInsensitive) == 0)
        local = hex                                                                ? hMcuRevisionO
                : suffix.compare(QLatin1String("a.hex"), Qt::CaseInsensitive) == 0 ? hMcuRevisionA
                : suffix.compare(QLatin1String("b.hex"), Qt::CaseInsensitive) == 0 ? hMcuRevisionB
                                                                                   : QString();
    else if (hex) {
        const struct {
            const char* prefix;
            const QString* revision;
        } rows[] = {{"tboot", &tbootRevision},
                    {"hdsp", &hDspRevision},
                    {"haux", &hauxRevision},
                    {"dtbl", &Dtbl1Revision},
                    {"hfpf", &hFpfRevision}};
        for (const auto& row : rows)
            if (prefix.compare(QLatin1String(row.prefix), Qt::CaseInsensitive) == 0)
                local = *row.revision;
    }
    QStringList accepted;
    for (const QString& n : names)
        if (Downloader::IsAcceptedServerName(n.trimmed()))
            accepted << n;
    return Downloader::NewerOnServer(accepted, prefix, suffix, local, strFileName);
}

void Window1::MyShell_DataAvailable() {
    const QByteArray chunk = MyShell->readAll();
    if (s_runningCheck)
        s_runningCheck->handleOutput(chunk);
    ShowLogEnd();
}

void Window1::GetRevisions() {
    CopyNewFilesButton->setEnabled(false);
    Checklocalfiles();
    ShowLogEnd();
    DoDownload();
    CopyNewFilesButton->setEnabled(true);
}

void Window1::CopyNewFilesButton_Action() {
    GetRevisions();
}

void Window1::AutoAlertCheck_Action() {
    if (AutoAlertCheck->isChecked()) {
        Timer1->setSingleShot(false);
        Timer1->start();
    } else {
        Timer1->stop();
    }
    if (AutoAlertCheck->isChecked() && !Globals::mstartup) {
        GetRevButton->setEnabled(false);
        Checklocalfiles();
        ShowLogEnd();
        DoDownload();
        GetRevButton->setEnabled(true);
    }
}

void Window1::Timer1_Action() {
    // Never between the bytes of another radio exchange: the check ends with a fresh look at
    // the radio, whose rate probes would land in a boot-loader transfer or an EEPROM write.
    // It waits until the work is done: tried again a little later rather than six hours on.
    if (RadioWorkRunning() || m_FirmwareCheckRunning) {
        Globals::SetStatusText(QStringLiteral("Automatic firmware check postponed: the radio is busy"), true);
        QTimer::singleShot(RadioLine::ScaledMs(kAutoCheckRetryMs), this, [this] {
            if (AutoAlertCheck->isChecked())
                Timer1_Action();
        });
        return;
    }
    GetRevisions();
}
