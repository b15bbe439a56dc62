// The radio's side of the link: the ";" probe and rate sensing, the boot loader's "." echo and
// "I;" answer, the revision queries, the DSP data-table queries, the option string, the rate
// switch, the auto-information, command-mode and test-mode settings, and a V8 panadapter that
// may sit in the serial path. Written from the radio's side only.

#include "SimRadio.h"

namespace {

bool isMain(const SimRadio& r) {
    return r.firmware == SimRadio::Firmware::Main;
}

// "4.60" or "04.60" as the five characters the radio puts after the query letters.
QByteArray revisionField(const QByteArray& rev) {
    QByteArray s = rev;
    while (s.size() < 5)
        s.prepend('0');
    return s;
}

// "1.03" -> {1, 3}; "255.255" -> {255, 255}.
void splitTableRevision(const QByteArray& rev, int& high, int& low) {
    const int dot = rev.indexOf('.');
    high = dot < 0 ? rev.toInt() : rev.left(dot).toInt();
    low = dot < 0 ? 0 : rev.mid(dot + 1).toInt();
}

QByteArray hexByte(int v) {
    return QByteArray::number(v & 0xff, 16).rightJustified(2, '0').toUpper();
}

// The body between the letters and ';' of a setting command: "AI1;" -> "1".
QByteArray argument(const QByteArray& command, int letters) {
    return command.mid(letters, command.size() - letters - 1);
}

// The DSP answers a data-table query with 16 characters: the query's nine, then the low byte,
// two zeros, the high byte as hexadecimal pairs, and ";".
QByteArray tableReply(const QByteArray& command, const QByteArray& rev) {
    int high = 0, low = 0;
    splitTableRevision(rev, high, low);
    return command.left(9) + hexByte(low) + "00" + hexByte(high) + ";";
}

bool v8Receive(SimRadio& r, quint8 byte, SimOutput& out) {
    SimRadio::Panadapter& v8 = r.v8;
    if (!v8.present || v8.passThrough)
        return false;
    if (!v8.command.isEmpty()) {
        v8.command.append(char(byte));
        if (byte != ';')
            return true;
        const QByteArray cmd = v8.command.toUpper();
        v8.command.clear();
        if (cmd == "#RVM;")
            out.send("#RVM" + v8.revision + ";");
        else if (cmd == "#PT;")
            v8.passThrough = true;
        return true;
    }
    if (byte == '=') {
        out.send("V8");
        return true;
    }
    if (byte == '#') {
        v8.command = "#";
        return true;
    }
    return false;
}

} // namespace

void installLinkCommands(SimRadio& radio) {
    // The V8 sits in the serial path ahead of the radio.
    radio.setInterceptor("V8",
                         [](SimRadio& r, quint8 byte, SimOutput& out) { return v8Receive(r, byte, out); });
    // Only the boot loader echoes "."; the main firmware collects it into a command. (An
    // interceptor, so a boot-loader family's own raw receiver leaves it in place.)
    radio.setInterceptor("boot loader echo", [](SimRadio& r, quint8 byte, SimOutput& out) {
        // In block mode (SimBootMcu.cpp) a "." is a byte of the image.
        if (r.firmware != SimRadio::Firmware::BootLoader || byte != '.' || r.loads.mcuBlockMode)
            return false;
        out.send(".");
        return true;
    });

    // The probe: an empty command (or one of only dots, the main firmware's view of the boot
    // loader test) is answered with ";" by either firmware.
    const auto probe = [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        for (char c : command.left(command.size() - 1))
            if (c != '.')
                return false;
        Q_UNUSED(r);
        out.send(";");
        return true;
    };
    radio.registerCommand(";", probe);
    radio.registerCommand(".", probe);

    radio.registerCommand("I;", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (isMain(r) || command.size() != 2)
            return false;
        if (!r.bootLoaderId.isEmpty())
            out.send(r.bootLoaderId);
        return true;
    });

    struct Rev {
        const char* letters;
        QByteArray SimRadio::*field;
    };
    for (const Rev& rev :
         {Rev{"RVM", &SimRadio::mcuRev}, Rev{"RVD", &SimRadio::dspRev}, Rev{"RVA", &SimRadio::auxRev},
          Rev{"RVR", &SimRadio::dvrRev}, Rev{"RVF", &SimRadio::fpfRev}}) {
        const QByteArray letters = rev.letters;
        const auto field = rev.field;
        radio.registerCommand(letters,
                              [letters, field](SimRadio& r, const QByteArray& command, SimOutput& out) {
                                  if (!isMain(r) || command.size() != 4)
                                      return false;
                                  out.send(letters + revisionField(r.*field) + ";");
                                  return true;
                              });
    }

    radio.registerCommand("!0F000000;", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r))
            return false;
        out.send(tableReply(command, r.dtbl1Rev));
        return true;
    });
    radio.registerCommand("@0F000000;", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r))
            return false;
        out.send(tableReply(command, r.dtbl2Rev));
        return true;
    });

    radio.registerCommand("OM;", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        if (!isMain(r) || command.size() != 3)
            return false;
        out.send(r.optionString);
        return true;
    });

    // "BRn;": the radio answers nothing and listens at the new rate from the next byte on.
    radio.registerCommand("BR", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        static const int rates[4] = {4800, 9600, 19200, 38400};
        const QByteArray arg = argument(command, 2);
        if (!isMain(r) || arg.size() != 1 || arg[0] < '0' || arg[0] > '3')
            return false;
        r.baud = rates[arg[0] - '0'];
        return true;
    });

    radio.registerCommand("AI", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argument(command, 2);
        if (!isMain(r) || arg.size() > 1)
            return false;
        if (arg.isEmpty())
            out.send("AI" + r.autoInfo + ";");
        else if (arg[0] >= '0' && arg[0] <= '9')
            r.autoInfo = arg;
        else
            return false;
        return true;
    });

    radio.registerCommand("Z6", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argument(command, 2);
        if (!isMain(r) || arg.size() > 1)
            return false;
        if (arg.isEmpty()) {
            out.send("Z6" + r.z6Mode + ";");
        } else if (arg[0] >= '0' && arg[0] <= '9') {
            r.z6Mode = arg;
            r.hiddenMode = false; // setting the command mode leaves the hidden one
        } else {
            return false;
        }
        return true;
    });
    radio.registerCommand("Z6H;", [](SimRadio& r, const QByteArray& command, SimOutput&) {
        if (!isMain(r) || command.size() != 4)
            return false;
        r.hiddenMode = true;
        return true;
    });

    radio.registerCommand("TT", [](SimRadio& r, const QByteArray& command, SimOutput& out) {
        const QByteArray arg = argument(command, 2);
        if (!isMain(r) || arg.size() > 1)
            return false;
        if (arg.isEmpty())
            out.send("TT" + r.testMode + ";");
        else if (arg == "0" || arg == "1")
            r.testMode = arg;
        else
            return false;
        return true;
    });
}
