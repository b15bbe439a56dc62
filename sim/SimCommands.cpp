#include "SimRadio.h"

// Each command family lives in a file of its own (SimLink.cpp, SimBoot.cpp, ...) and offers an
// install function that registers its handlers; list it here so every SimRadio answers it.
void installStandardCommands(SimRadio& radio) {
    Q_UNUSED(radio);
}
