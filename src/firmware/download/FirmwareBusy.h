#pragma once
// The one busy rule of the Firmware tab: a handler that would talk to the radio or run
// the downloader does not start while another such operation runs. Clicks and timers are
// delivered while a synchronous exchange waits for the radio (the waits keep the event
// loop running), so without this a second exchange would land between the bytes of the
// first.

#include "app/Globals.h"
#include "mainwindow/Window1.h"
#include "radio/SerialPortService.h"

namespace FirmwareBusy {

// Another radio or firmware operation is under way (held, or waiting for the radio).
inline bool OtherWorkRunning() {
    return Window1::s_radioOperations > 0 || SerialPortService::InWait();
}

// True, with a status line, when `what` must not start now.
inline bool Refuse(const QString& what) {
    if (!OtherWorkRunning())
        return false;
    Globals::SetStatusText(what + QStringLiteral(" not started: the radio is busy with another operation."),
                           false);
    return true;
}

} // namespace FirmwareBusy
