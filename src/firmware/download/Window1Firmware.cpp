// The Firmware tab's local side: the scan of the firmware folder and what the tab shows
// of it, the utility version check, the comparison with the radio's revisions and the
// part check boxes, the firmware folder controls and the release notes. The decisions
// themselves live in FirmwareScan, VersionCheck and RevisionCompare (z6core).

#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

#include "app/FileDialogSize.h"
#include "app/MessageDialogs.h"
#include "app/ProgressWin.h"
#include "app/UserDialogs.h"
#include "firmware/download/FirmwareScan.h"
#include "firmware/download/RevisionCompare.h"
#include "firmware/download/VersionCheck.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/RevisionedFilename.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>

namespace {

bool statusIs(const char* name) {
    return RevisionCompare::IsStatus(Globals::m_FirmwareStatus, name);
}

// The loaders read and write the tab's revision labels through this. It follows the one
// main window there is at the time (tests make a fresh window per case).
class FirmwareTabDisplay : public LoaderDisplay {
public:
    // The fallback texts here and in InstalledText equal the labels' first texts in
    // CreateFirmwarePage, so a loader running without a window sees the same as on a tab that has
    // not been scanned yet.
    QString AvailableText(Part part) const override {
        QLabel* l = available(part);
        return l ? l->text() : QStringLiteral("missing");
    }
    QString InstalledText(Part part) const override {
        QLabel* l = installed(part);
        return l ? l->text() : QStringLiteral("??.??");
    }
    void SetInstalledText(Part part, const QString& text) override {
        if (QLabel* l = installed(part)) {
            // The label is painted at once with repaint, so the new text shows even while a loader
            // keeps control and no event loop runs.
            l->setText(text);
            l->repaint();
        }
    }
    QString McuFileRevision() const override { return w() ? w()->hMcuRevision : QString(); }
    QString McuFileRevisionB() const override { return w() ? w()->hMcuRevisionB : QString(); }
    void Beep() override { QApplication::beep(); }
    // Painted by the loader's next pass through the event loop, made while a block is on
    // the wire: a repaint of the whole window here would stand between two blocks.
    void RefreshMainWindow() override {
        if (w())
            w()->update();
    }

private:
    // Looked up on every call and not stored: the display object is static and outlives a window,
    // so a kept pointer could dangle. exists() is asked first, and callers must handle null.
    static Window1* w() { return Window1::exists() ? Window1::instance() : nullptr; }
    static QLabel* available(Part p) {
        if (!w())
            return nullptr;
        // Indexed directly by Part with no range check, so the order MCU, FPF, DSP1, DSP2 must
        // match the enum. The same holds for the array in installed(); a new part needs an entry
        // in both.
        QLabel* labels[] = {w()->MCUavailableText, w()->FPFavailableText, w()->DSP1availableText,
                            w()->DSP2availableText};
        return labels[p];
    }
    static QLabel* installed(Part p) {
        if (!w())
            return nullptr;
        QLabel* labels[] = {w()->MCUinstalledText, w()->FPFinstalledText, w()->DSP1installedText,
                            w()->DSP2installedText};
        return labels[p];
    }
};

// Return, Enter and Tab in the folder field commit the typed path.
class FolderKeyFilter : public QObject {
public:
    // The window is also the QObject parent, so it deletes the filter and m_w stays valid for the
    // filter's whole life.
    explicit FolderKeyFilter(Window1* w) : QObject(w), m_w(w) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            // Translates Qt keys to the codes FolderPath_KeyDown expects: 13 for Return, 3 for
            // Enter, 9 for Tab. 0 means any other key, which takes the normal path. The handler's
            // return value becomes the filter's, so true swallows the key press and false lets the
            // field have it.
            const int code = k == Qt::Key_Return ? 13 : k == Qt::Key_Enter ? 3 : k == Qt::Key_Tab ? 9 : 0;
            if (code != 0)
                return m_w->FolderPath_KeyDown(code);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Window1* m_w;
};

} // namespace

void Window1::ConnectFirmwareTab() {
    // Static because Install keeps hold of its address beyond this call; a local object would be
    // gone when the loaders use it. Connecting a second window installs the same object again.
    static FirmwareTabDisplay display;
    LoaderDisplay::Install(&display);
    // The sends and the loaders show their progress in the real window.
    ProgressWin::Register();
    connect(DefaultButton, &QPushButton::clicked, this, [this] { DefaultButton_Action(); });
    connect(BrowseButton, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    connect(GetRevButton, &QPushButton::clicked, this, [this] { GetRevButton_Action(); });
    connect(CopyNewFilesButton, &QPushButton::clicked, this, [this] { CopyNewFilesButton_Action(); });
    connect(SendZ6Button, &QPushButton::clicked, this, [this] { SendZ6Button_Action(); });
    connect(SendZ6AllButton, &QPushButton::clicked, this, [this] { SendZ6AllButton_Action(); });
    // Connected to toggled, not clicked, so setChecked from code runs the rule too.
    // Checklocalfiles and PartCheck_Action rely on this when they untick a box.
    for (QCheckBox* box : {MCUcheck, FPFcheck, DSP1check, DSP2check})
        connect(box, &QCheckBox::toggled, this, [this, box] { PartCheck_Action(box); });
    connect(AutoAlertCheck, &QCheckBox::toggled, this, [this] { AutoAlertCheck_Action(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    FolderPath->installEventFilter(new FolderKeyFilter(this));
}

QString Window1::GetNewestRevision(const QString& prefix, const QStringList& names, int& index) {
    return FirmwareScan::GetNewestRevision(prefix, names, index);
}

// Only the suffix "a", in either case, hands over the addresses of hMcuRevisionA and
// hMcuRevisionO, so that request may change these two members as a side effect. With other
// suffixes only the result and index come back.
QString Window1::GetNewestMCURevision(const QString& suffix, const QStringList& names, int& index) {
    if (suffix.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0)
        return FirmwareScan::GetNewestMCURevision(suffix, names, index, &hMcuRevisionA, &hMcuRevisionO);
    return FirmwareScan::GetNewestMCURevision(suffix, names, index);
}

// Rescans the firmware folder and brings the stored revisions, file names, "Available" labels and
// part boxes in line with it. It may turn the send buttons off but does not turn them on; that is
// left to the tick rule, CheckNewRevisions and SetAdvancedControls. Callers therefore run it
// before CheckNewRevisions, which reads the labels written here.
void Window1::Checklocalfiles() {
    if (Globals::m_FolderPath.isEmpty() || !QFileInfo(Globals::m_FolderPath).isDir()) {
        QApplication::beep();
        UserDialogs::MsgBox(
            QStringLiteral("The firmware folder path is invalid.  It will be set to the default."));
        if (FirmwareScan::HomeFolderAvailable())
            Globals::m_FolderPath = FirmwareScan::DefaultFirmwareFolder(false);
        const QString folder = FirmwareScan::DefaultFirmwareFolder(true);
        // The default folder has to exist as a directory before it is adopted. If it does not, the
        // scan is abandoned and the labels, revisions and boxes keep their earlier values.
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            QApplication::beep();
            UserDialogs::MsgBox(
                QStringLiteral("Unable to create default folder.. Something appears to wrong with your "
                               "hard drive!! You may be out of disk space."));
            return;
        }
        Globals::m_FolderPath = folder;
    }
    // Shown as stored: ":" is an ordinary character in a Linux path.
    FolderPath->setText(Globals::m_FolderPath);

    const FirmwareScan::Result r = FirmwareScan::ScanNames(FirmwareScan::ListFolder(Globals::m_FolderPath));
    // These members are also what DoDownload hands to the server check as the local revisions, so
    // a scan has to come before a check for its comparison to reflect the folder.
    hMcuRevision = r.hMcuRevision;
    hMcuRevisionO = r.hMcuRevisionO;
    hMcuRevisionA = r.hMcuRevisionA;
    hMcuRevisionB = r.hMcuRevisionB;
    tbootRevision = r.tbootRevision;
    hDspRevision = r.hDspRevision;
    hauxRevision = r.hauxRevision;
    Dtbl1Revision = r.Dtbl1Revision;
    Dtbl2Revision = r.Dtbl2Revision;
    hFpfRevision = r.hFpfRevision;
    utilVersion = r.utilVersion;
    RevisionedFilename::m_mstrPath = r.mcuFile;
    if (r.mcuBFileSet)
        RevisionedFilename::m_mbstrpath = r.mcuBFile;
    RevisionedFilename::m_tstrpath = r.tbootFile;
    RevisionedFilename::m_dstrPath = r.dsp1File;
    RevisionedFilename::m_astrPath = r.dsp2File;
    RevisionedFilename::m_dtstrpath = r.dtblFile;
    RevisionedFilename::m_fstrpath = r.fpfFile;

    // The text member is a reference into r, so the table must not outlive the scan result. Each
    // row ties one label and one box to the same part.
    const struct {
        QLabel* label;
        QCheckBox* box;
        const QString& text;
    } parts[] = {{MCUavailableText, MCUcheck, r.mcuLabel},
                 {DSP1availableText, DSP1check, r.dsp1Label},
                 {DSP2availableText, DSP2check, r.dsp2Label},
                 {FPFavailableText, FPFcheck, r.fpfLabel}};
    for (const auto& p : parts) {
        p.label->setText(p.text);
        // A part without a file is unticked before its box is disabled, since a disabled box could
        // no longer be unticked by the user and would still count as chosen. A part that has a
        // file only gets its box enabled; it is not ticked.
        if (p.text == FirmwareScan::Missing) {
            p.box->setChecked(false); // runs the box's handler, as a user's click would
            p.box->setEnabled(false);
        } else {
            p.box->setEnabled(true);
        }
    }

    RevisionedFilename::m_uvstrPath = r.versionFile;
    // NoFile is the scan's mark for "no version file found"; without a file there is nothing to
    // compare and the user is not told anything.
    if (r.versionFile != FirmwareScan::NoFile)
        UtilityVersionCheck();
    if (r.anyMissing) {
        SendZ6Button->setEnabled(false);
        SendZ6AllButton->setEnabled(false);
    }
}

void Window1::UtilityVersionCheck() {
    // Plain concatenation, which is why m_FolderPath must end in "/". Browsing, typing and
    // creating a folder all add it before storing the path.
    QString path = Globals::m_FolderPath + RevisionedFilename::m_uvstrPath;
    // The scan finds the file whatever the case of its name; read it under that name.
    if (!QFileInfo::exists(path) && !utilVersion.isEmpty())
        path = Globals::m_FolderPath + utilVersion;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    const VersionCheck::Verdict v = VersionCheck::Judge(text, Globals::AppVersion());
    const QString page = VersionCheck::DownloadPageAddress();
    if (v.newerRequired) {
        UserDialogs::MsgBox(
            QStringLiteral("A newer revision of the Z6 Utility is required to install the latest "
                           "firmware. Please reinstall the Z6 Utility from Zelmora's web site:\n\n") +
            page);
        Globals::SetStatusText(
            QStringLiteral("A newer revision of the Z6 Utility is required to install the latest firmware."),
            false);
        Globals::SetStatusText(QStringLiteral("Please reinstall the Z6 Utility from Zelmora's web site"),
                               false);
        Globals::SetStatusText(page, false);
    }
    if (v.newerAvailable) {
        UserDialogs::MsgBox(QStringLiteral("A newer Z6 Utility revision is available.\n\n") + page);
        Globals::SetStatusText(QStringLiteral("A newer Z6 Utility revision is available."), false);
        Globals::SetStatusText(page, false);
    }
}

// Compares what the tab shows, not the files or the radio: both sides are read from the labels, so
// these must be refreshed first. The data table has no label, so its two revisions come from the
// last scan and from Globals.
void Window1::CheckNewRevisions() {
    RevisionCompare::Inputs in;
    in.mcuAvailable = MCUavailableText->text();
    in.fpfAvailable = FPFavailableText->text();
    in.dsp1Available = DSP1availableText->text();
    in.dsp2Available = DSP2availableText->text();
    in.mcuInstalled = MCUinstalledText->text();
    in.fpfInstalled = FPFinstalledText->text();
    in.dsp1Installed = DSP1installedText->text();
    in.dsp2Installed = DSP2installedText->text();
    in.localDtblRevision = Dtbl1Revision;
    in.radioDtbl1 = Globals::m_strDtbl1Revision;
    in.firmwareStatus = Globals::m_FirmwareStatus;
    in.isZ6 = Globals::m_isZ6;
    const RevisionCompare::Flags f = RevisionCompare::Compare(in);
    newMCUavailable = f.newMCU;
    newFPFavailable = f.newFPF;
    newDSP1available = f.newDSP1;
    newDSP2available = f.newDSP2;
    newDTBL1available = f.newDTBL1;
    // This comes before the announce test so that the send button is enabled for the boot-loader
    // case even when there is nothing to announce.
    if (f.bootLoaderMcu)
        SendZ6Button->setEnabled(true);
    if (!f.announce) {
        SendZ6AllButton->setEnabled(false);
        return;
    }
    // The beep and the modal window are held back during startup and whenever the status is not
    // "Main". The log line and the "send new" button below do not depend on either.
    if (statusIs("Main") && !Globals::mstartup) {
        QApplication::beep();
        MessageWindow::ShowModal(); // its "View Release Notes" opens them
    }
    Globals::SetStatusText(QStringLiteral("New firmware is available for your Z6"), false);
    SendZ6AllButton->setEnabled(true);
}

void Window1::PartCheck_Action(QCheckBox* box) {
    if (!Globals::m_isZ6) {
        SendZ6Button->setEnabled(false);
        return;
    }
    if (box->isChecked()) {
        if (box == DSP2check && !Globals::mstartup &&
            QStringLiteral("??.??N/A--").contains(DSP2installedText->text(), Qt::CaseInsensitive)) {
            DialogRequest caution;
            caution.kind = DialogRequest::Caution;
            caution.message =
                QStringLiteral("Check this box only if you have the ZSR6 sub receiver option installed");
            caution.explanation = QStringLiteral("If you continue to load DSP2 without the sub receiver "
                                                 "installed, the load verification will fail.");
            caution.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
            // ask returns the index of the chosen button, so anything but 0, "OK", takes the tick
            // back. That setChecked re-enters this method through toggled and settles the send
            // button, hence the return straight after it.
            if (UserDialogs::ask(caution) != 0) {
                DSP2check->setChecked(false); // runs the unticked rule
                return;
            }
        }
        // With the status "Unknown" a tick leaves the send button as it was. The tick itself stays
        // and is counted by SetAdvancedControls later.
        if (!statusIs("Unknown"))
            SendZ6Button->setEnabled(true);
        return;
    }
    // Unticking disables sending only when it was the last tick: with MCU and FPF ticked, clearing
    // FPF changes nothing, and clearing MCU after it turns the button off.
    bool otherTicked = false;
    for (QCheckBox* other : {MCUcheck, FPFcheck, DSP1check, DSP2check})
        if (other != box && other->isChecked())
            otherTicked = true;
    if (!otherTicked)
        SendZ6Button->setEnabled(false);
}

void Window1::DefaultButton_Action() {
    // The guard lives until the method ends, so it covers the scan, the radio check and the
    // comparison. If it is refused, nothing has been changed yet.
    RadioGuard guard(QStringLiteral("Default folder"));
    if (!guard)
        return;
    if (FirmwareScan::HomeFolderAvailable()) {
        Globals::m_FolderPath = FirmwareScan::DefaultFirmwareFolder(false);
        FolderPath->setText(Globals::m_FolderPath);
    }
    // Order matters: the scan renews the available side, then the radio is checked, and the
    // comparison of the two comes last.
    Checklocalfiles();
    CheckZ6Revisions();
    CheckNewRevisions();
}

void Window1::BrowseButton_Action() {
    QString chosen;
    // A test can supply the folder through this hook, so no modal dialog opens. As with a
    // cancelled dialog, an empty answer keeps the present folder, which is then rescanned all the
    // same.
    if (Testing.chooseFolder) {
        chosen = Testing.chooseFolder(Globals::m_FolderPath);
    } else {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setDirectory(Globals::m_FolderPath);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
        FileDialogSize::Apply(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen.isEmpty()) {
        // absolutePath drops a trailing slash except for the root, so the test gives "/home/fw/"
        // for "/home/fw" and leaves "/" alone instead of making "//".
        QString path = QDir(chosen).absolutePath();
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        Globals::m_FolderPath = path;
        FolderPath->setText(path);
    }
    Checklocalfiles();
    CheckNewRevisions();
}

// Returns true when the key has been fully dealt with. Tab does the same work as Return but
// reports false, so that Qt still moves the focus itself.
bool Window1::FolderPath_KeyDown(int key) {
    if (key != 13 && key != 3 && key != 9)
        return false;
    QString text = FolderPath->text();
    if (!text.endsWith(QLatin1Char('/'))) {
        text += QLatin1Char('/');
        FolderPath->setText(text);
    }
    // A changed path goes through CheckFolderPath, which may offer to create it; an unchanged one
    // is only scanned again.
    if (text.compare(Globals::m_FolderPath, Qt::CaseInsensitive) != 0)
        CheckFolderPath();
    else
        Checklocalfiles();
    if (key == 9)
        return false; // Tab goes on to move the focus
    TabPanel1->setFocus();
    return true;
}

void Window1::CheckFolderPath() {
    const QString path = FolderPath->text();
    if (QFileInfo(path).isDir()) {
        Globals::m_FolderPath = path;
        Checklocalfiles();
        return;
    }
    MyYesWindow::Ask(
        QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?"), path);
    // The answer comes back through this member and not as a return value, so it is read right
    // after Ask. On refusal the field goes back to the folder still in use.
    if (!m_MyYesWindowResponse) {
        FolderPath->setText(Globals::m_FolderPath);
        Checklocalfiles();
        return;
    }
    // "/", "\" and ":" all separate levels; every level is taken from the root.
    QString levels = path;
    if (levels.startsWith(QLatin1Char('/')))
        levels.remove(0, 1);
    levels.replace(QLatin1Char('/'), QLatin1Char(':')).replace(QLatin1Char('\\'), QLatin1Char(':'));
    // For "/data/z6\fw/" the pieces are "data", "z6", "fw" and an empty one from the final slash.
    // They are tried as /data, /data/z6 and /data/z6/fw; empty pieces are skipped.
    const QStringList pieces = levels.split(QLatin1Char(':'));
    QString current = QLatin1Char('/') + pieces.constFirst();
    bool ok = QFileInfo::exists(current) || QDir().mkdir(current);
    // mkdir makes a single level and needs its parent, so levels are made from the top down, and
    // the first failure ends the loop.
    for (int i = 1; ok && i < pieces.size(); ++i) {
        if (pieces.at(i).isEmpty())
            continue;
        current = QDir(current).filePath(pieces.at(i));
        ok = QFileInfo::exists(current) || QDir().mkdir(current);
    }
    // m_FolderPath has not been touched at this point, so the old folder stays in use. Levels
    // created before the failure are left on the disk.
    if (!ok) {
        MyMsgBox(QStringLiteral("Cannot create folder!\nInvalid Path!"));
        return;
    }
    QString stored = QDir(current).absolutePath();
    if (!stored.endsWith(QLatin1Char('/')))
        stored += QLatin1Char('/');
    Globals::m_FolderPath = stored;
    Checklocalfiles();
}

void Window1::GetRevButton_Action() {
    RadioGuard guard(QStringLiteral("Revision check"));
    if (!guard)
        return;
    // Disabled only after the guard is granted, so the early return above cannot leave the button
    // switched off.
    GetRevButton->setEnabled(false);
    Checklocalfiles();
    CheckZ6Revisions();
    CheckNewRevisions();
    GetRevButton->setEnabled(true);
}

bool Window1::ShowReleaseNotes() {
    const QString path = Globals::m_FolderPath + FirmwareScan::ReleaseNotesName;
    // The empty folder is tested separately because the path would then be a bare file name,
    // looked up in the process's working directory.
    if (Globals::m_FolderPath.isEmpty() || !QFileInfo(path).isFile()) {
        UserDialogs::MsgBox(QStringLiteral("ERROR: File not found! (hfwnotes.rtf)\n\nThe release notes come "
                                           "with the firmware files: \"Copy New Files from Zelmora\" on the "
                                           "Firmware tab fetches them."));
        return false;
    }
    // The path is one argument of the opener: no shell ever reads it.
    if (Testing.openFile)
        Testing.openFile(path);
    else
        QProcess::startDetached(QStringLiteral("xdg-open"), {path});
    return true;
}
