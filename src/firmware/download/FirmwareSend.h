#pragma once
// The Firmware tab's send (either button) as a tool operation: a run lasts from the held
// line to the rate brought back and the radio looked at again; it finishes Failed when a
// part's load failed or the run stopped before loading, Done otherwise. The progress
// window the send writes to is tied to it, so that no close but the send's own ends the
// window during the run.

class ToolOperation;

namespace FirmwareSend {
ToolOperation& Operation();
} // namespace FirmwareSend
