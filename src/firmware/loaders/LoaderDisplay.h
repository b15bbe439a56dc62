#pragma once
// What the firmware loaders read from and write to the main window's Firmware tab: the
// revision labels of the newest local files ("available"), the labels of the revisions
// installed in the radio ("installed", which read "Loading" during a load), the revision
// texts of the chosen MCU files, the system beep and the main window's repaint. The
// main window implements it and installs itself; until then (and in tests) a plain
// holder of texts stands in, so the loaders build and run without any window.

#include <QString>

class LoaderDisplay {
public:
    enum Part { MCU, FPF, DSP1, DSP2 };
    virtual ~LoaderDisplay() = default;

    virtual QString AvailableText(Part part) const = 0;
    virtual QString InstalledText(Part part) const = 0;
    virtual void SetInstalledText(Part part, const QString& text) = 0;
    // Revision texts of the chosen plain-or-"a" MCU file and of the newest "b" MCU file,
    // as the local scan took them from the names ("0518"; empty when none).
    virtual QString McuFileRevision() const = 0;
    virtual QString McuFileRevisionB() const = 0;
    virtual void Beep() = 0;
    virtual void RefreshMainWindow() {}

    // The installed display, or the plain holder when none is installed.
    static LoaderDisplay& Get();
    // nullptr puts the plain holder back.
    static void Install(LoaderDisplay* display);
};

// The plain holder: texts set by whoever fills them (tests, the scan before the window
// exists); counts the beeps.
class LoaderLabels : public LoaderDisplay {
public:
    QString available[4] = {QStringLiteral("missing"), QStringLiteral("missing"), QStringLiteral("missing"),
                            QStringLiteral("missing")};
    QString installed[4] = {QStringLiteral("??.??"), QStringLiteral("??.??"), QStringLiteral("??.??"),
                            QStringLiteral("??.??")};
    QString hMcuRevision, hMcuRevisionB;
    int beeps = 0;

    QString AvailableText(Part part) const override { return available[part]; }
    QString InstalledText(Part part) const override { return installed[part]; }
    void SetInstalledText(Part part, const QString& text) override { installed[part] = text; }
    QString McuFileRevision() const override { return hMcuRevision; }
    QString McuFileRevisionB() const override { return hMcuRevisionB; }
    void Beep() override { ++beeps; }
};
