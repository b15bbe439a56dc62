// z6sim: serves a simulated Z6 on a pseudo-terminal so the program can be used without a radio.
// The first line of output is the terminal's path; it runs until SIGINT or SIGTERM.

#include "PtyRadio.h"
#include "SimPanel.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

// Turns the command line into a configured radio, serves it on a pseudo-terminal and then waits
// for a stop signal. The options are checked and stored in the radio before the line starts, so a
// program that connects meets a radio that is already set up. A bad option value ends the run with
// 2, and a terminal or link that cannot be made ends it with 1. The radio is reached through
// withRadio(), both for the setup and for the front-panel thread's commands. Traces, panel answers
// and errors go to standard error, which keeps the path the first line on standard output.
int main(int argc, char** argv) {
    // Block the stop signals before any thread starts, so only sigwait() below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this one call covers them all.
    // A blocked signal stays pending instead of ending the process by its default action, which
    // would skip line.stop().
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("z6sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Z6 transceiver on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption baudOption(QStringLiteral("baud"),
                                        QStringLiteral("The radio's rate (4800, 9600, 19200, 38400)."),
                                        QStringLiteral("rate"), QStringLiteral("38400"));
    const QCommandLineOption bootOption(QStringLiteral("boot-loader"),
                                        QStringLiteral("Start in the boot loader."));
    const QCommandLineOption serialOption(
        QStringLiteral("serial"), QStringLiteral("The radio's serial number."), QStringLiteral("number"));
    const QCommandLineOption pacingOption(QStringLiteral("pacing"),
                                          QStringLiteral("Deliver bytes no faster than the line's rate."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"), QStringLiteral("Show on standard error what the radio hears and says."));
    const QCommandLineOption newRevisionsOption(
        QStringLiteral("new-revisions"),
        QStringLiteral("Revisions the radio reports after a load of its MCU, FPF, DSP1 and DSP2, "
                       "e.g. \"4.62,1.25,2.45,2.46\" (an empty field keeps the old one)."),
        QStringLiteral("mcu,fpf,dsp1,dsp2"));
    const QCommandLineOption mcuOption(QStringLiteral("mcu-revision"),
                                       QStringLiteral("The MCU revision the radio reports, e.g. \"3.88\"."),
                                       QStringLiteral("revision"));
    const QCommandLineOption terminalRateOption(
        QStringLiteral("terminal-rate"), QStringLiteral("Characters a second the terminal puts on the air."),
        QStringLiteral("rate"), QStringLiteral("50"));
    const QCommandLineOption terminalTextOption(
        QStringLiteral("terminal-text"),
        QStringLiteral("Text the radio receives from another station, handed to the terminal once."),
        QStringLiteral("text"));
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Serve the radio at this path too (a symbolic link that stays across \"cut\" and "
                       "\"back\", as a USB adapter keeps its name when it is plugged back in); it is "
                       "printed in place of the pseudo-terminal's."),
        QStringLiteral("path"));
    const QCommandLineOption iconBytesOption(
        QStringLiteral("icon-flag-bytes"),
        QStringLiteral("Flag bytes in the radio's answer to \"IC;\" (5, the default, or more)."),
        QStringLiteral("count"), QStringLiteral("5"));
    const QCommandLineOption iconPlainOption(
        QStringLiteral("icon-plain-bits"),
        QStringLiteral("Send the \"IC;\" answer's flag bytes as plain bits, without bit 7 set."));
    const QCommandLineOption displayPlainOption(
        QStringLiteral("display-plain-bits"),
        QStringLiteral("Send the \"DS;\" answer's two status bytes as plain bits, without bit 7 set (a "
                       "status byte may then be a \";\")."));
    parser.addOptions({baudOption, bootOption, serialOption, pacingOption, traceOption, newRevisionsOption,
                       mcuOption, terminalRateOption, terminalTextOption, linkOption, iconBytesOption,
                       iconPlainOption, displayPlainOption});
    // process() ends the program itself for --help, an unknown option or a missing value. The
    // checks below therefore deal only with values that are present but may be wrong.
    parser.process(app);

    PtyRadio line;
    bool ok = true;
    // Text that is no number clears ok, and the list then refuses numbers in between: "fast" fails
    // the first test, "19201" the second.
    const int baud = parser.value(baudOption).toInt(&ok);
    if (!ok || !QList<int>{4800, 9600, 19200, 38400}.contains(baud)) {
        std::fprintf(stderr, "z6sim: bad rate \"%s\"\n", qPrintable(parser.value(baudOption)));
        return 2;
    }
    // -1 stands for "not given", because 0 is a serial number a user may ask for. Only a value of
    // 0 or more is passed to the radio below.
    int serial = -1;
    if (parser.isSet(serialOption)) {
        serial = parser.value(serialOption).toInt(&ok);
        if (!ok || serial < 0 || serial > 65535) {
            std::fprintf(stderr, "z6sim: bad serial number \"%s\"\n", qPrintable(parser.value(serialOption)));
            return 2;
        }
    }
    // The option's default goes through the same test, so no isSet() is needed here. The accepted
    // range is 5 to 64, both included.
    const int iconBytes = parser.value(iconBytesOption).toInt(&ok);
    if (!ok || iconBytes < 5 || iconBytes > 64) {
        std::fprintf(stderr, "z6sim: bad flag byte count \"%s\" (5 to 64)\n",
                     qPrintable(parser.value(iconBytesOption)));
        return 2;
    }
    // Without the option this splits an empty string into one empty field, which is why the count
    // is checked only when the option was given. Empty fields are kept by split(): "4.62,,2.45,"
    // gives four, the second and the last of them empty.
    QList<QByteArray> newRevisions = parser.value(newRevisionsOption).toLatin1().split(',');
    if (parser.isSet(newRevisionsOption) && newRevisions.size() != 4) {
        std::fprintf(stderr, "z6sim: --new-revisions takes four fields\n");
        return 2;
    }
    // Fills up the list when the option is absent, as at(0) to at(3) below need four entries.
    while (newRevisions.size() < 4)
        newRevisions.append(QByteArray());
    line.withRadio([&](SimRadio& radio) {
        radio.baud = baud;
        // The fields follow the order mcu, fpf, dsp1, dsp2, and the last two land in the dsp and
        // aux members. trimmed() allows a space after a comma, as in "4.62, 1.25".
        radio.loads.mcuNewRevision = newRevisions.at(0).trimmed();
        radio.loads.fpfNewRevision = newRevisions.at(1).trimmed();
        radio.loads.dspNewRevision = newRevisions.at(2).trimmed();
        radio.loads.auxNewRevision = newRevisions.at(3).trimmed();
        if (parser.isSet(bootOption))
            radio.firmware = SimRadio::Firmware::BootLoader;
        // Left out when no number was given, so the radio keeps the one it starts with.
        if (serial >= 0)
            radio.setSerialNumber(serial);
        // Crystal filters as a radio with the sub receiver leaves the factory: main 13.00 (FM),
        // 6.00, 2.70, 1.80 and 0.50 kHz, sub 2.70 and 1.80 kHz; CW and SSB transmit on the
        // 2.70 kHz filter, AM on the 6.00 kHz one.
        const quint8 filters[42] = {255,  120,  54,   36,   10,   54,   36,   0,    0,    0,    0,
                                    0,    0xE7, 0xE2, 0xD8, 0xEC, 0xF6, 0,    0,    0,    0x1C, 0x06,
                                    0x06, 0x0C, 0x03, 0x01, 0x03, 0x01, 0x01, 0x03, 0x01, 0x01, 0,
                                    1,    2,    3,    4,    5,    6,    0,    0,    0};
        // Copies the table to offsets 0 to 41 of block 3. The loop bound and the array size must
        // change together.
        for (int i = 0; i < 42; ++i)
            radio.eeprom[3][i] = filters[i];
        radio.eeprom[0][0x26] = 2;
        radio.eeprom[0][0x2D] = 2;
        radio.eeprom[0][0x5C] = 1;
        // Sets one bit and keeps the other seven of this byte as they were.
        radio.eeprom[0][15] |= 0x08; // the sub receiver option
        if (parser.isSet(mcuOption))
            radio.mcuRev = parser.value(mcuOption).toLatin1();
        radio.terminal.drainCharsPerSecond = parser.value(terminalRateOption).toDouble();
        radio.terminal.incoming = parser.value(terminalTextOption).toLatin1();
        // iconBytes has already been checked, so a value from 5 to 64 arrives here.
        radio.rxcal.iconFlagBytes = iconBytes;
        radio.rxcal.iconPlainBits = parser.isSet(iconPlainOption);
        radio.displayPlainBits = parser.isSet(displayPlainOption);
    });
    line.setPacing(parser.isSet(pacingOption));
    if (parser.isSet(traceOption)) {
        // Set before start(), so the trace can show the traffic from its first byte.
        line.setMonitor([](bool fromProgram, const QByteArray& bytes) {
            // Printable text as it is, anything else as \xNN, so binary blocks stay readable.
            QByteArray shown;
            for (const char c : bytes) {
                // char may be signed: byte 0xE7 would then be -25, and neither the range test nor
                // the hex conversion would work on the byte's real value.
                const auto u = quint8(c);
                // The backslash is escaped too, as \x5c, so a "\x" in the trace can only be the
                // start of an escaped byte. The bytes of "IC;" followed by 0x0A show as IC;\x0a.
                if (u >= 0x20 && u < 0x7f && u != '\\')
                    shown.append(c);
                else
                    shown.append("\\x" + QByteArray::number(u, 16).rightJustified(2, '0'));
            }
            // "<<" marks what the program sent to the radio, ">>" what went the other way.
            std::fprintf(stderr, "%s %s\n", fromProgram ? "<<" : ">>", shown.constData());
        });
    }
    if (!line.start()) {
        std::fprintf(stderr, "z6sim: %s\n", qPrintable(line.errorString()));
        return 1;
    }
    // Comes after start(), when there is a terminal for the link to lead to. On failure the run
    // ends before any path is printed, so a launcher is not given one that does not work.
    if (parser.isSet(linkOption) && !line.setLinkPath(parser.value(linkOption))) {
        std::fprintf(stderr, "z6sim: cannot make the link %s\n", qPrintable(parser.value(linkOption)));
        return 1;
    }
    std::printf("%s\n", qPrintable(line.linkPath().isEmpty() ? line.slavePath() : line.linkPath()));
    // Output to a pipe is held in a buffer, and the program does not end by itself. Without the
    // flush, a launcher reading the pipe would wait for the path until the simulator stops.
    std::fflush(stdout);

    // The front panel: commands typed on standard input (answers on standard error, as the
    // first line of standard output is the path a launcher reads).
    if (::isatty(STDIN_FILENO))
        std::fprintf(stderr, "z6sim: front panel ready; type \"help\" for its commands.\n");
    // Reading needs its own thread because getline() blocks while the main thread waits for a
    // signal. It is detached because a join at exit could wait forever for another line of input.
    // The end of standard input ends only this loop: the radio is served on.
    std::thread([&line] {
        std::string text;
        while (std::getline(std::cin, text)) {
            // The line itself, not the radio: pull the cable and plug it back in.
            if (text == "cut") {
                // "cut" and "back" are handled here and skip SimPanel, since they act on the line
                // and not on the radio behind it.
                line.hangup();
                std::fprintf(stderr, "the line is cut; \"back\" plugs it in again\n");
                continue;
            }
            if (text == "back") {
                // comeBack() tells whether there was a cut to undo, so a "back" without a "cut"
                // before it only gets a message.
                std::fprintf(stderr, "%s\n", line.comeBack() ? "the line is back" : "the line was not cut");
                continue;
            }
            // The command runs inside withRadio(), like the setup above, and its answer is printed
            // only after that call has returned. An empty answer prints nothing.
            const QString answer = line.withRadio(
                [&](SimRadio& r) { return SimPanel::run(r, QString::fromLocal8Bit(text.c_str())); });
            if (!answer.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(answer));
        }
    }).detach();

    int signal = 0;
    // Takes the pending signal in ordinary code on this thread, so stop() can run without the
    // limits of a signal handler. Which of the two signals came makes no difference: both end with
    // 0.
    sigwait(&stopSignals, &signal);
    line.stop();
    return 0;
}
