#include "SimRadio.h"

// Each command family lives in a file of its own (SimLink.cpp, SimBoot.cpp, ...) and offers an
// install function that registers its handlers; list it here so every SimRadio answers it.
void installLinkCommands(SimRadio& radio);     // SimLink.cpp
void installEepromCommands(SimRadio& radio);   // SimEeprom.cpp
void installBootCommands(SimRadio& radio);     // SimBootMcu.cpp, SimBootLoads.cpp
void installMenuCommands(SimRadio& radio);     // SimMenus.cpp
void installRxCalCommands(SimRadio& radio);    // SimRxCal.cpp
void installClockCommands(SimRadio& radio);    // SimClock.cpp
void installTxCalCommands(SimRadio& radio);    // SimTxCal.cpp
void installMemoryDefaults(SimRadio& radio);   // SimMemories.cpp: the text memories' factory contents
void installTerminalCommands(SimRadio& radio); // SimTerminal.cpp

void installStandardCommands(SimRadio& radio) {
    installLinkCommands(radio);
    installEepromCommands(radio);
    installBootCommands(radio); // after the link: it chains the link's raw receiver
    installMenuCommands(radio);
    installRxCalCommands(radio); // after the boot loads: it chains their raw receiver
    installClockCommands(radio); // registers its entries in the menus
    installTxCalCommands(radio); // registers its menu entries
    installMemoryDefaults(radio);
    installTerminalCommands(radio);
}
