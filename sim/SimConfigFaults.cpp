// Faults of the radio's EEPROM commands, written from the radio's side (see SimConfigFaults.h).

#include "SimConfigFaults.h"

#include <memory>

namespace {

// Two upper-case hexadecimal digits of the low byte, as in the block commands: 10 gives "0A".
QByteArray pair(int v) {
    return QByteArray::number(v & 0xff, 16).rightJustified(2, '0').toUpper();
}
// The single-byte commands write their addresses in decimal: 7 gives "007".
QByteArray dec3(int v) {
    return QByteArray::number(v).rightJustified(3, '0');
}

// Registers a handler that first lets `taken` matching commands through, then answers `times` of
// them with `reply`, then steps aside for good. With taken 1 and times 2 the first is written, the
// second and third are refused and the fourth is written. A negative `times` is never counted down
// and so never ends. The counters are shared pointers so that the handler can change them from
// call to call.
void refuse(SimRadio& radio, const QByteArray& prefix, int times, const QByteArray& reply, int taken = 0) {
    auto left = std::make_shared<int>(times);
    auto pass = std::make_shared<int>(taken);
    radio.registerCommand(prefix, [left, pass, reply](SimRadio& r, const QByteArray&, SimOutput& out) {
        if (r.firmware != SimRadio::Firmware::Main || *left == 0)
            return false; // the ordinary handler takes it
        if (*pass > 0) {
            --*pass;
            return false; // taken as usual
        }
        if (*left > 0)
            --*left;
        out.send(reply);
        return true;
    });
}

} // namespace

void refuseEepromBlock(SimRadio& radio, int bank, int offset, int times, const QByteArray& reply) {
    // Bank 1, offset 64 gives the prefix "EW0140"; the count field is not part of it, so blocks of
    // any length from that offset match.
    refuse(radio, "EW" + pair(bank) + pair(offset), times, reply);
}

void refuseEepromBlockAfter(SimRadio& radio, int bank, int offset, int taken, int times,
                            const QByteArray& reply) {
    refuse(radio, "EW" + pair(bank) + pair(offset), times, reply, taken);
}

// The command is dispatched a second time from within its own handler, with the answer caught in a
// separate output, so the ordinary handler does the write and only its acknowledgement is altered.
void damageEepromAck(SimRadio& radio, int bank, int offset, int times) {
    auto left = std::make_shared<int>(times);
    auto inside = std::make_shared<bool>(false);
    radio.registerCommand("EW" + pair(bank) + pair(offset),
                          [left, inside](SimRadio& r, const QByteArray& command, SimOutput& out) {
                              // The inner dispatch comes back to this handler; the flag makes it
                              // decline then, without which it would call itself endlessly.
                              if (*inside || r.firmware != SimRadio::Firmware::Main || *left == 0)
                                  return false; // the ordinary handler takes it
                              if (*left > 0)
                                  --*left;
                              SimOutput written;
                              written.radio = &r;
                              *inside = true;
                              r.dispatch(command, written); // written as usual
                              *inside = false;
                              QByteArray ack = written.allBytes();
                              // Index 4 is the first digit of the offset, after "EW" and the bank.
                              // A "0" becomes "1" and anything else "0", so the byte always
                              // changes; an answer of four bytes or fewer goes out as it is.
                              if (ack.size() > 4)
                                  ack[4] = ack[4] == '0' ? '1' : '0';
                              out.send(ack);
                              return true;
                          });
}

void refuseEepromRead(SimRadio& radio, int bank, int offset, int times, const QByteArray& reply) {
    refuse(radio, "ER" + pair(bank) + pair(offset), times, reply);
}

void stickEepromByte(SimRadio& radio, int bank, int offset) {
    radio.registerCommand(
        "LDPW" + dec3(bank) + "." + dec3(offset), [](SimRadio& r, const QByteArray& command, SimOutput&) {
            // The same form as the ordinary write, "LDPWbbb.ooo.vvv;"; whatever does not fit is
            // handed on. A write swallowed here is not recorded in eepromWrites either.
            if (r.firmware != SimRadio::Firmware::Main || !r.hiddenMode || command.size() != 16)
                return false;
            return true; // taken, but the cell keeps its old value
        });
}

// Watches the incoming bytes and gathers them up to each ";" to recognise the command. The prefix
// is compared with case.
void stopAnsweringAfter(SimRadio& radio, const QByteArray& prefix, bool hangUp) {
    struct State {
        QByteArray command;
        bool deaf = false;
    };
    auto st = std::make_shared<State>();
    radio.setInterceptor("stop answering", [st, prefix, hangUp](SimRadio&, quint8 byte, SimOutput& out) {
        if (st->deaf)
            return true; // swallowed: the radio is gone
        st->command += char(byte);
        if (byte == ';') {
            if (st->command.startsWith(prefix)) {
                // Takes effect from the next byte on; this ";" is still passed through below, so
                // the matching command gets its answer.
                st->deaf = true;
                if (hangUp)
                    out.hangup(); // after the answer to this command has gone out
            }
            st->command.clear();
        }
        return false;
    });
}

void refuseCommand(SimRadio& radio, const QByteArray& prefix, int times, const QByteArray& reply) {
    refuse(radio, prefix, times, reply);
}

// Holds back every byte and dispatches whole commands itself, since a byte can only be counted
// from the end once the end is known.
void loseByteOfCommand(SimRadio& radio, const QByteArray& prefix, int times, int position) {
    struct State {
        QByteArray command;
        int left = 0;
    };
    auto st = std::make_shared<State>();
    st->left = times;
    const QByteArray upper = prefix.toUpper();
    radio.setInterceptor("lose a byte of " + prefix,
                         [st, upper, position](SimRadio& r, quint8 byte, SimOutput& out) {
                             st->command += char(byte);
                             if (byte != ';') {
                                 // A run without ";" is dropped once it exceeds the limit, so the
                                 // buffer stays bounded.
                                 if (st->command.size() > SimRadio::MaxCommandLength)
                                     st->command.clear();
                                 return true; // held until the command is whole
                             }
                             QByteArray command;
                             // Swapping empties the buffer before the dispatch, so the next
                             // command starts afresh.
                             command.swap(st->command);
                             if (st->left != 0 && command.toUpper().startsWith(upper)) {
                                 if (st->left > 0)
                                     --st->left;
                                 // With position -2 an 11-byte "ER" command loses index 9, its
                                 // last checksum digit.
                                 const int at = position < 0 ? int(command.size()) + position : position;
                                 // A position outside the command removes nothing, though the
                                 // command still counts as one of `times`.
                                 if (at >= 0 && at < command.size())
                                     command.remove(at, 1);
                             }
                             r.dispatch(command, out);
                             return true;
                         });
}
