// The serial receive dispatcher: only the Terminal tab and the Command Tester tab (while
// the macro editor is closed) take what the radio sends as it comes, and never during
// start-up nor while the radio guard is held: then the bytes belong to the exchange that
// holds the line. In every other state they stay in the port for the synchronous readers.

#include "mainwindow/Window1.h"
#include "radio/RadioGuard.h"

QString Window1::HighAsciiToHex(const QByteArray& s) {
    QString out;
    out.reserve(s.size());
    for (char ch : s) {
        const quint8 b = quint8(ch);
        if (b < 32 || b > 126)
            out += QStringLiteral("\\x") + QString::number(b, 16).toUpper();
        else
            out += QLatin1Char(char(b));
    }
    return out;
}

void Window1::Serial1_DataAvailable() {
    if (Globals::mstartup || RadioGuard::Busy())
        return;
    if (Globals::m_TabPanel == 5) {
        Terminal_Receive();
        return;
    }
    if (Globals::m_TabPanel == 4 && !mEditingMacros)
        Tester_DataAvailable();
}
