#pragma once
// What the macro tests share: the simulated radio on the program's line, the 128-byte
// macro records as the simulated EEPROM holds them, and an editor closed between cases.

#include "PtyRadio.h"
#include "app/Globals.h"
#include "macros/CommandMacroWin1.h"
#include "radio/SerialPortService.h"

#include <QCoreApplication>
#include <QEvent>

namespace MacroFixture {

// Opens the program's line on the started radio as firmware `revision` in main mode,
// with nothing received yet. False when the port does not open.
inline bool OpenLine(PtyRadio& radio, qint64 revision) {
    SerialPortService::instance().SetPort(radio.slavePath());
    if (!SerialPortService::instance().Open())
        return false;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwMcuRevision = revision;
    radio.clearReceived();
    return true;
}

// Macro i's record (0..15): two a page from page 117.
inline QByteArray Record(PtyRadio& radio, int i) {
    return radio.withRadio([i](SimRadio& r) {
        QByteArray b;
        for (int k = 0; k < 128; ++k)
            b.append(char(r.eeprom[117 + i / 2][128 * (i % 2) + k]));
        return b;
    });
}

// Closes an editor a case left open without its questions, and deletes it.
inline void CloseEditor() {
    if (CommandMacroWin1* e = CommandMacroWin1::instance()) {
        e->m_pCurrentState = e->m_finalstate;
        e->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ends a case: the editor closed as above, then the main window's fixture and the radio
// deleted, in that order (the editor belongs to the window, the line to the radio).
template <class Fixture> void TearDown(Fixture*& fx, PtyRadio*& radio) {
    CloseEditor();
    delete fx;
    fx = nullptr;
    delete radio;
    radio = nullptr;
}

} // namespace MacroFixture
