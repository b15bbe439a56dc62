#pragma once
// The Command Tester's send (a typed command or a macro button's) as a tool operation: a
// run is one send, from the held line to the written command; it never waits for a reply
// (the receive dispatcher shows what comes back). Refused sends do not start it.

class ToolOperation;

namespace TesterSend {
ToolOperation& Operation();
} // namespace TesterSend
