#pragma once
// The simulated radio's front panel for a person at the keyboard: what the program's
// wizards ask the owner to do on the radio itself (switch TX TEST off to TX NORM, stop a
// transmission, hold or tap a key), typed as short commands. z6sim reads them from its
// standard input; `make run` hands it the terminal it was started from.

#include "SimRadio.h"

#include <QByteArray>
#include <QString>

namespace SimPanel {

// Carries out one typed line on the radio (under its lock): a key puts nothing on the line.
// Returns what to tell the person.
QString run(SimRadio& radio, const QString& line);

// The commands, one a line, for "help".
QString help();

} // namespace SimPanel
