// The Firmware tab's layout: the firmware folder, the buttons that check for and copy new
// files, the table of installed and available revisions with the part check boxes and the
// send buttons. The status log at the bottom of the page is the main window's
// (Window1Status.cpp). Only the controls are created, placed and named here, and shown or
// hidden for the advanced mode; their handlers belong to the firmware tab.

#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

namespace {
const char* const kHeadingStyle = "color: #0046D7;";
} // namespace

// All coordinates are measured from the page, even for controls whose parent is a group box.
// SendZ6Button at top 268 belongs to DownloadGroup, which starts at 224 and is 125 high, so it
// appears 44 below the group's top edge. ConnectFirmwareTab uses the controls made here, so this
// must run before it.
void Window1::CreateFirmwarePage() {
    QWidget* page = TabPage[1];
    // A size of 0 or less keeps the inherited text size. Headings also get the colour and may wrap
    // within the given width. The object name repeats the member's name, so a control can be found
    // by it.
    auto label = [this](QWidget* parent, const char* name, const char* text, int l, int t, int w, int h,
                        const char* locks, int size, bool heading = false) {
        auto* lab = new QLabel(QString::fromLatin1(text), parent);
        lab->setObjectName(QString::fromLatin1(name));
        if (size > 0)
            WindowKit::SetTextSize(lab, size);
        if (heading) {
            lab->setStyleSheet(QString::fromLatin1(kHeadingStyle));
            lab->setWordWrap(true);
        }
        Layout.place(lab, l, t, w, h, locks);
        return lab;
    };
    auto button = [this](QWidget* parent, const char* name, const char* text, int l, int t, int w, int h,
                         const char* locks) {
        auto* b = new QPushButton(QString::fromLatin1(text), parent);
        b->setObjectName(QString::fromLatin1(name));
        // In a QDialog, an auto-default button can be pressed by Return typed in another control.
        // Return in the folder field must commit the path and not start one of these actions.
        b->setAutoDefault(false);
        Layout.place(b, l, t, w, h, locks);
        return b;
    };
    auto check = [this](QWidget* parent, const char* name, const char* text, int l, int t, int w, int h,
                        const char* locks, int size) {
        auto* c = new QCheckBox(QString::fromLatin1(text), parent);
        c->setObjectName(QString::fromLatin1(name));
        WindowKit::SetTextSize(c, size);
        // A caption wider than its box (box and text together) is set a size smaller
        // until it fits, so it is never cut off at the group's edge.
        for (QFont f = c->font(); !c->text().isEmpty() && c->sizeHint().width() > w && f.pixelSize() > 8;) {
            // The width hint is measured again after each step, and the loop ends at 8 pixels even
            // if the caption is still too wide. It depends on the font having a pixel size: a font
            // set in points reports -1 and would skip the loop.
            f.setPixelSize(f.pixelSize() - 1);
            c->setFont(f);
        }
        Layout.place(c, l, t, w, h, locks);
        return c;
    };
    auto group = [this](QWidget* parent, const char* name, int l, int t, int w, int h, const char* locks) {
        auto* g = new QGroupBox(parent);
        g->setObjectName(QString::fromLatin1(name));
        Layout.place(g, l, t, w, h, locks);
        return g;
    };

    // Folder Location
    StaticText1 = label(page, "StaticText1", "Folder Location", 37, 37, 149, 20, "-", 12, true);
    GroupBox2 = group(page, "GroupBox2", 27, 52, 546, 74, "LR");
    DefaultButton = button(GroupBox2, "DefaultButton", "Default", 380, 63, 80, 20, "TR");
    BrowseButton = button(GroupBox2, "BrowseButton", "Browse", 479, 63, 80, 20, "TR");
    // The field is a child of the page but lies within GroupBox2's area. Being created after the
    // group, it is stacked above it; created earlier, it would be covered by the box, which would
    // take its mouse clicks. The caption below follows the same rule.
    FolderPath = new QLineEdit(page);
    FolderPath->setObjectName(QStringLiteral("FolderPath"));
    Layout.place(FolderPath, 37, 92, 522, 22, "LTR");
    StaticText21 = label(page, "StaticText21", "Local folder for firmware files:", 37, 69, 213, 20, "-", 12);

    // Check for New Files
    StaticText22 = label(page, "StaticText22", "Check for New Files", 37, 128, 149, 20, "-", 12, true);
    CheckNewFilesGroup = group(page, "CheckNewFilesGroup", 27, 143, 546, 62, "LR");
    AutoAlertCheck = check(CheckNewFilesGroup, "AutoAlertCheck", "Check Revisions every 6 hours", 353, 177,
                           210, 25, "TR", 12);
    GetRevButton = button(CheckNewFilesGroup, "GetRevButton", "Check Revisions Now", 37, 163, 192, 20, "LT");
    GetRevButton->setToolTip(QStringLiteral("Check Revisions now"));
    CopyNewFilesButton = button(CheckNewFilesGroup, "CopyNewFilesButton", "Copy New Files from Zelmora", 349,
                                154, 210, 20, "TR");

    // Firmware Revisions
    FirmwareRevisionstext =
        label(page, "FirmwareRevisionstext", "Firmware Revisions", 37, 208, 176, 20, "-", 12, true);
    DownloadGroup = group(page, "DownloadGroup", 27, 224, 546, 125, "LR");
    QWidget* g = DownloadGroup;
    SendZ6Button = button(g, "SendZ6Button", "Send All Firmware to Z6", 349, 268, 210, 20, "TR");
    // Both send buttons start disabled, since neither the folder nor the radio has been looked at
    // when the page is built.
    SendZ6Button->setEnabled(false);
    SendZ6AllButton = button(g, "SendZ6AllButton", "Send All New Firmware to Z6", 349, 308, 210, 20, "TR");
    SendZ6AllButton->setEnabled(false);
    // The rows of the table are 20 apart: MCU at 247, FPF at 267, DSP1 at 287, DSP2 at 307 and DVR
    // at 327. Names, revisions, boxes and captions are separate controls, so moving a row means
    // changing the same top value in each column.
    LoadMCUText = label(g, "LoadMCUText", "MCU", 285, 247, 36, 20, "LT", 12);
    LoadFPFText = label(g, "LoadFPFText", "FPF", 285, 267, 36, 20, "LT", 12);
    LoadDSP1Text = label(g, "LoadDSP1Text", "DSP1", 285, 287, 36, 20, "LT", 12);
    LoadDSP2Text = label(g, "LoadDSP2Text", "DSP2", 285, 307, 36, 20, "LT", 12);
    DSP2check = check(g, "DSP2check", "", 263, 307, 20, 20, "LT", 12);
    DSP1check = check(g, "DSP1check", "", 263, 287, 20, 20, "LT", 12);
    FPFcheck = check(g, "FPFcheck", "", 263, 267, 20, 20, "LT", 12);
    MCUcheck = check(g, "MCUcheck", "", 263, 247, 20, 20, "LT", 12);
    // A box becomes usable when Checklocalfiles finds a file for its part, and is disabled again
    // when a later scan does not.
    for (QCheckBox* c : {DSP2check, DSP1check, FPFcheck, MCUcheck})
        c->setEnabled(false);
    // "missing" is the state before the first scan. Checklocalfiles replaces these four texts, and
    // CheckNewRevisions reads them back as the available revisions.
    DSP2availableText = label(g, "DSP2availableText", "missing", 202, 307, 55, 20, "LT", 12);
    DSP1availableText = label(g, "DSP1availableText", "missing", 202, 287, 55, 20, "LT", 12);
    FPFavailableText = label(g, "FPFavailableText", "missing", 202, 267, 55, 20, "LT", 12);
    MCUavailableText = label(g, "MCUavailableText", "missing", 202, 247, 55, 20, "LT", 12);
    StaticText6 = label(g, "StaticText6", "Available", 197, 229, 70, 20, "LT", 12);
    // DVR has an installed revision only: there is no available label and no check box for it, and
    // CheckNewRevisions does not compare it.
    DVRinstalledText = label(g, "DVRinstalledText", "??.??", 91, 327, 66, 20, "LT", 12);
    DSP2installedText = label(g, "DSP2installedText", "??.??", 91, 307, 66, 20, "LT", 12);
    DSP1installedText = label(g, "DSP1installedText", "??.??", 91, 287, 66, 20, "LT", 12);
    FPFinstalledText = label(g, "FPFinstalledText", "??.??", 91, 267, 66, 20, "LT", 12);
    MCUinstalledText = label(g, "MCUinstalledText", "??.??", 91, 247, 66, 20, "LT", 12);
    for (QLabel* l :
         {DVRinstalledText, DSP2installedText, DSP1installedText, FPFinstalledText, MCUinstalledText})
        l->setAlignment(Qt::AlignCenter);
    StaticText5 = label(g, "StaticText5", "Installed in Z6", 84, 228, 101, 20, "LT", 12);
    StaticText17 = label(g, "StaticText17", "DVR", 46, 327, 50, 20, "LT", 12);
    StaticText4 = label(g, "StaticText4", "DSP2", 46, 307, 50, 20, "LT", 12);
    StaticText3 = label(g, "StaticText3", "DSP1", 46, 287, 50, 20, "LT", 12);
    StaticText2 = label(g, "StaticText2", "MCU", 46, 247, 50, 20, "LT", 12);
    StaticText20 = label(g, "StaticText20", "FPF", 46, 267, 50, 20, "LT", 12);
    DataTableCheck =
        check(page, "DataTableCheck", "Always load DSP data tables", 366, 242, 196, 20, "LT", 10);
    // Ticked and then hidden; SetAdvancedControls does not list it, so switching to advanced mode
    // does not bring it up.
    DataTableCheck->setChecked(true);
    DataTableCheck->hide();
}

// The per-part check boxes and their labels show only in advanced mode; the send button
// then sends the ticked parts, otherwise everything.
void Window1::SetAdvancedControls(bool advanced) {
    // The list type is spelled out because check boxes and labels are mixed, and a plain braced
    // list could not deduce a common type. Hiding a box does not clear its tick, so earlier
    // choices count again when advanced mode returns.
    for (QWidget* w : std::initializer_list<QWidget*>{MCUcheck, FPFcheck, DSP1check, DSP2check, LoadMCUText,
                                                      LoadFPFText, LoadDSP1Text, LoadDSP2Text})
        w->setVisible(advanced);
    // Any status other than "Unknown" counts as known, "BootLoader" included.
    const bool known = Globals::m_FirmwareStatus.compare(QLatin1String("Unknown"), Qt::CaseInsensitive) != 0;
    if (advanced) {
        SendZ6Button->setText(QStringLiteral("Send Checked Items To Z6"));
        const bool anyPart = MCUcheck->isChecked() || FPFcheck->isChecked() || DSP1check->isChecked() ||
                             DSP2check->isChecked();
        // Sets the button outright, on or off, overriding its earlier state; code that needs
        // another state must set it after this call. Two ticks with an unknown status still give a
        // disabled button, as does a known status without a tick.
        SendZ6Button->setEnabled(anyPart && known && Globals::m_isZ6);
    } else {
        SendZ6Button->setText(QStringLiteral("Send All Firmware To Z6"));
        // Ticks play no part here, since the boxes are hidden and everything is sent.
        SendZ6Button->setEnabled(known && Globals::m_isZ6);
    }
}
