#pragma once
// A line that is cut in the middle of a tool's write and comes back on the same device
// path, as a USB adapter pulled and plugged back in: the port is opened through a link to
// the simulated radio's pseudo-terminal, which the radio moves to its fresh terminal when
// the line comes back. The tool window runs under one held operation for its whole life,
// as its launcher runs it.

#include "common/RadioFixture.h"
#include "radio/RadioGuard.h"

#include <QTemporaryDir>

#include <memory>

struct LineCut {
    QTemporaryDir dir;
    QString link;
    std::unique_ptr<RadioGuard> tool; // the launcher's guard, held for the window's life

    // After RadioFixture::start: the port opened again through the link, and the line free
    // of the fixture's own operation (the tool's launcher or its entry points take it).
    bool throughLink(RadioFixture& f) {
        f.letGo();
        link = dir.filePath(QStringLiteral("ttyZ6"));
        if (!dir.isValid() || !f.radio->setLinkPath(link))
            return false;
        f.port.SetPort(link);
        return f.port.Open();
    }
    // Takes the line for the tool, as Window1::RunRadioTool does.
    bool holdFor(const QString& what) {
        tool = std::make_unique<RadioGuard>(what);
        return tool->held();
    }
    void release() { tool.reset(); }

    // Cuts the line once `bytes` more bytes have reached the radio (the radio never hears
    // byte `bytes`); with `backAfterMs` >= 0 the line comes back by itself that much later.
    static void cutAfter(PtyRadio& radio, int bytes, int backAfterMs = -1) {
        PtyRadio::Faults faults;
        faults.hangupAfterRxBytes = bytes;
        faults.comeBackAfterMs = backAfterMs;
        radio.setFaults(faults);
    }
    // Cuts the line once the radio has heard `heard` and `bytes` bytes after it, wherever
    // the exchanges before it put that place (a retry of a late reply adds bytes).
    static void cutAfterHeard(PtyRadio& radio, const QByteArray& heard, int bytes = 0, int backAfterMs = -1) {
        PtyRadio::Faults faults;
        faults.hangupAfterHeard = heard;
        faults.hangupAfterHeardBytes = bytes;
        faults.comeBackAfterMs = backAfterMs;
        radio.setFaults(faults);
    }
    // The line back (the radio kept its state); false when it was never cut.
    static bool back(PtyRadio& radio) {
        if (!radio.isHungUp())
            return false;
        return radio.comeBack();
    }

    // The status log says the line was opened again on the same path.
    bool reopened(const RadioFixture& f) const {
        for (const QString& line : f.sink.lines)
            if (line.startsWith(QStringLiteral("The serial line to the Z6 was lost")) &&
                line.endsWith(link + QStringLiteral(" was opened again.")))
                return true;
        return false;
    }
};
