#pragma once
// Waits until every byte the program has handed to its serial line has reached the
// simulated radio, so that what the radio received is all of it: an expected command is
// there, and "nothing sent" means nothing was written, not nothing yet.

#include "PtyRadio.h"
#include "radio/SerialPortService.h"

#include <QTest>

class LineSettle {
public:
    // Taken while nothing is on its way to `radio` (just after the port opened on it).
    void mark(PtyRadio& radio) {
        m_radio = &radio;
        m_offset = SerialPortService::instance().BytesWritten() - radio.receivedTotal();
    }
    [[nodiscard]] bool wait(int ms = 5000) const {
        return m_radio && QTest::qWaitFor(
                              [this] {
                                  return m_radio->receivedTotal() + m_offset >=
                                         SerialPortService::instance().BytesWritten();
                              },
                              ms);
    }

private:
    PtyRadio* m_radio = nullptr;
    qint64 m_offset = 0;
};
