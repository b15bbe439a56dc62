#pragma once
// Lets the program's shortened waits (Z6_WAIT_SCALE) see the simulated radio's state: a wait
// that ends while the radio still has work in hand goes on until it is done, so a loaded
// machine that holds the radio's thread back cannot turn a prompt answer into a time-out,
// while a silent radio, or one whose answer is not due yet, still times out at once.
// Held for as long as the radio lives (destroyed first).

#include "PtyRadio.h"
#include "radio/SerialPortService.h"

#include <QElapsedTimer>

#include <memory>

class RadioAtWork {
public:
    // Taken while nothing is on its way to `radio` (just after the port opened on it).
    explicit RadioAtWork(PtyRadio& radio) {
        auto state = std::make_shared<State>();
        state->radio = &radio;
        state->mark();
        m_state = state;
        SerialPortService::SetFarEndBusyForTests([state](int waitedMs) { return state->busy(waitedMs); });
    }
    ~RadioAtWork() { SerialPortService::SetFarEndBusyForTests(nullptr); }
    RadioAtWork(const RadioAtWork&) = delete;
    RadioAtWork& operator=(const RadioAtWork&) = delete;

    // The radio has work in hand now: bytes of ours it has not taken, or input or output
    // whose time has come. A test waits for this to end before it reads the radio's state.
    bool busy() const { return m_state->busy(0); }

private:
    struct State {
        PtyRadio* radio = nullptr;
        qint64 offset = 0;     // bytes handed to the line before the mark, less the radio's
        qint64 lastTaken = -1; // the radio's count when its taking last moved
        QElapsedTimer stalled; // since then
        int linesLost = 0;
        void mark() {
            offset = SerialPortService::instance().BytesWritten() - radio->receivedTotal();
            lastTaken = -1;
            linesLost = SerialPortService::LinesLost();
        }
        bool busy(int waitedMs) {
            if (radio->isHungUp() || SerialPortService::LinesLost() != linesLost) {
                mark(); // what was sent into the cut never arrives
                return radio->atWork(waitedMs);
            }
            if (radio->atWork(waitedMs))
                return true;
            // Bytes of ours the radio has not taken yet (in the port's buffer or the
            // kernel's). Bytes that never arrive (dropped with a port closed under them)
            // stop counting once the radio has taken nothing for a second.
            const qint64 taken = radio->receivedTotal();
            if (SerialPortService::instance().BytesWritten() - offset <= taken)
                return false;
            if (taken != lastTaken) {
                lastTaken = taken;
                stalled.start();
            } else if (stalled.elapsed() > 1000) {
                mark();
                return false;
            }
            return true;
        }
    };
    std::shared_ptr<State> m_state;
};
