#pragma once

// The simulated Z6: its state and the command parser of its main firmware. It is written from the
// radio's side of every exchange and shares no code with the program. `PtyRadio` feeds it the bytes
// that reach the radio; each command family registers its handlers here (see SimCommands.cpp).

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <array>
#include <functional>
#include <utility>

class SimRadio;

// The value of one hexadecimal digit, either case; -1 for any other character.
inline int simHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// What the radio answers to one received byte: a list of chunks, each sent after an optional pause.
// Each chunk counts as one reply for fault injection.
struct SimOutput {
    struct Chunk {
        QByteArray bytes;
        int delayMs = 0; // pause before the chunk, after the previous output or after the command
        int baud = 0;    // the radio's rate when the chunk was queued (0: whatever the line has)
    };
    QVector<Chunk> chunks;
    bool hangupRequested = false;
    const SimRadio* radio = nullptr; // set by the caller so chunks carry the rate they were sent at

    // Queue `bytes` to go out `delayMs` after the previous chunk (or after the command arrived).
    void send(QByteArray bytes, int delayMs = 0);
    // Cut the line once everything queued before has gone out (a radio that powers down).
    void hangup() { hangupRequested = true; }
    bool isEmpty() const { return chunks.isEmpty() && !hangupRequested; }
    QByteArray allBytes() const;
};

class SimRadio {
public:
    enum class Firmware { Main, BootLoader };

    // full ';'-terminated command as received, e.g. "RVM;". Returns false to let a shorter prefix try.
    using CommandHandler = std::function<bool(SimRadio&, const QByteArray& command, SimOutput&)>;
    // Sees every byte before the command parser; returns false to hand the byte on to the parser.
    using RawReceiver = std::function<bool(SimRadio&, quint8 byte, SimOutput&)>;
    // Called about every 5 ms by the line's thread, for radio-side timers (a reset, a boot-loader time-out).
    using Ticker = std::function<void(SimRadio&, qint64 nowMs, SimOutput&)>;

    // Bare: only the parser and "?;", for tests of the parser itself and of the line.
    enum class Setup { Standard, Bare };
    explicit SimRadio(Setup setup = Setup::Standard);

    Firmware firmware = Firmware::Main;
    int baud = 38400; // the radio's own rate; bytes arriving at another rate are lost
    std::array<std::array<quint8, 256>, 256> eeprom{}; // eeprom[page][offset]
    QByteArray mcuRev = "4.60", dspRev = "2.41", auxRev = "2.41", dvrRev = "1.05", fpfRev = "1.20";
    QByteArray dtbl1Rev = "1.03", dtbl2Rev = "1.03";
    // The whole reply to "OM;": letters, 15 option characters, ";". Counted from 1, positions 4 to 8
    // are the tuner, 100 W amplifier, transverter, sub receiver and voice recorder ("-" = not fitted);
    // position 15 is "-" on a Z6.
    QByteArray optionString = "OM-APXSR---------;";
    // What an unknown or unhandled command gets back; empty = no answer at all.
    QByteArray unknownReply = "?;";

    // The serial number lives in the EEPROM, page 131: offset 250 the high byte, 251 the low byte.
    static constexpr int SerialPage = 131, SerialHighOffset = 250, SerialLowOffset = 251;
    int serialNumber() const;
    void setSerialNumber(int number); // 0..65535

    // Called for every byte the radio accepts; appends what the radio answers to `out`.
    void receive(quint8 byte, SimOutput& out);
    // Called by the line's thread about every 5 ms; runs the registered tickers.
    void tick(qint64 nowMs, SimOutput& out);

    // ---- Extension points for the command families ----
    // The longest prefix matching the start of a command wins (letters compared without regard to
    // case); a handler that returns false passes the command to the next shorter matching prefix.
    // Registering a prefix again replaces its handler.
    void registerCommand(const QByteArray& prefix, CommandHandler handler);
    void unregisterCommand(const QByteArray& prefix);
    void setRawReceiver(RawReceiver receiver) { m_rawReceiver = std::move(receiver); }
    void clearRawReceiver() { m_rawReceiver = nullptr; }
    bool hasRawReceiver() const { return bool(m_rawReceiver); }
    RawReceiver rawReceiver() const { return m_rawReceiver; } // to chain a family's receiver
    void addTicker(Ticker ticker) { m_tickers.push_back(std::move(ticker)); }
    // A device in the serial path ahead of the radio sees each byte before the raw receiver and the
    // parser, and keeps it by returning true. Several can be installed, by name; the first installed
    // sees the byte first. Installing a name again replaces that interceptor in its place.
    void setInterceptor(const QByteArray& name, RawReceiver interceptor);
    void removeInterceptor(const QByteArray& name);

    // Runs a complete command through the handlers as if it had arrived (";" included).
    void dispatch(const QByteArray& command, SimOutput& out);
    // Bytes of the command being collected (what arrived since the last ';').
    const QByteArray& pendingCommand() const { return m_command; }
    void clearPendingCommand() { m_command.clear(); }

    // Longest command the parser collects; a longer run without ';' is thrown away as line noise.
    static constexpr int MaxCommandLength = 4096;

    // ---- State of the command families: add members below in a commented section of your own ----

    // ---- Radio link (SimLink.cpp, SimEeprom.cpp) ----
    // Mode settings the program reads, changes and writes back around its EEPROM work.
    QByteArray autoInfo = "0"; // "AIn;"
    QByteArray z6Mode = "0";   // "Z6n;"; "Z6H;" enters the hidden command mode
    QByteArray testMode = "0"; // "TTn;"
    bool hiddenMode = false;   // "LDPR"/"LDPW" are answered only in it
    // The boot loader's answer to "I;" (a Z6's boot loader gives "Z6A;" or "Z6B;").
    QByteArray bootLoaderId = "Z6A;";
    // A flaky EEPROM line: the next this-many "LDPR" answers carry a wrong value.
    int disagreeingReads = 0;
    // The V8 panadapter in the serial path (SimLink's interceptor "V8" answers for it while it is
    // present and not passing through).
    struct Panadapter {
        bool present = false;
        QByteArray revision = "00.36"; // five characters after "#RVM"
        bool passThrough = false;      // after "#PT;" every byte goes to the radio
        QByteArray command;            // a "#..." command being collected
    } v8;
    QVector<QByteArray> eepromWrites; // every "LDPW"/"EW" the radio took, in order

    // ---- Boot loaders and firmware loads (SimBootMcu.cpp, SimBootLoads.cpp) ----
    struct FirmwareLoads {
        // MCU boot loader: "LDM;" enters it, "D" opens block mode (68-byte blocks).
        bool mcuBlockMode = false;
        QByteArray mcuBlock;                // bytes of the block being collected
        QMap<quint32, QByteArray> mcuFlash; // the 64 data bytes of every block written, by address
        int mcuEndBlocks = 0;               // end blocks accepted
        QByteArray mcuNewRevision;          // the MCU revision of the image being loaded ("5.18")
        // DSP and FPF loads through the main firmware: "LDD2;", "LDA2;" (or without the "2"),
        // "LDF2;" start one; text-framed blocks follow.
        enum class Target { None, Dsp1, Dsp2, Fpf };
        Target target = Target::None;
        QByteArray prefix;   // "LDD2", "LDD", "LDA2", "LDA", "LDF2"
        QByteArray header;   // header characters collected so far
        QByteArray data;     // data bytes collected so far
        int dataWanted = -1; // data bytes the header announced (-1: in the header)
        int dataSum = 0, dataFlag = 0;
        struct Block {
            Target target;
            QByteArray data;
            int flag; // 0x80 on the FPF checksum block
        };
        QVector<Block> blocks;        // every block acknowledged, in order
        QVector<QByteArray> commands; // the load commands received ("LDD2;", "LDF2;", ...)
        QByteArray dspNewRevision, auxNewRevision, fpfNewRevision; // revisions of the images
        quint16 fpfSum = 0;                                        // words of the FPF image received so far
        bool fpfChecksumOk = false; // the last FPF load's image checksum came out right
        int restarts = 0;           // MCU restarts after a load
        bool dead = false;          // hung: takes every byte and answers nothing
        int acked = 0;              // blocks acknowledged in the current load (fault index)
        int txOffset = 0;           // bytes of the current block seen on the line so far
        // Fault switches; block numbers count the blocks acknowledged so far in the load.
        int dropBlock = -1, dropCount = 0, dropOffset = 0; // lose bytes of one block, once
        int corruptBlock = -1, corruptOffset = 0;          // damage one byte of a block, once
        int lateBlock = -1, lateMs = 0;                    // answer one block late, once
        bool lowerCaseAcks = false;                        // "a" instead of "A" ("b" for "B")
        int noiseBlock = -1;                               // stray bytes before one answer, once
        QByteArray noise = "x?";
        int silentFromBlock = -1; // from this block on the radio answers nothing
        QByteArray endReply;      // answer to a load's last block instead of its ack; stays waiting
        bool noRestart = false;   // after the last block the radio does not come back
    } loads;

    // ---- Menus and the front-panel display (SimMenus.cpp) ----
    // "MNnnn;" selects menu entry nnn ("MN255;" leaves the menu; letters in either case).
    // "DS;" answers 13 bytes: "DS", the eight display bytes, two status bytes, ";". With an
    // entry selected the display shows that entry; otherwise `vfoDisplay`. "UP;"/"DN;" step
    // the selected entry; "MPnnn;" sets its parameter and "MP;" answers "MP" + three digits
    // + ";". A digit after the display's decimal point is sent with bit 7 set (0xB0-0xB9):
    // a display callback returns the bytes exactly as the radio sends them.
    struct MenuEntry {
        std::function<QByteArray(const SimRadio&)> display;     // eight bytes; default "@@@@@@@@"
        std::function<void(SimRadio&, int direction)> step;     // +1 for "UP;", -1 for "DN;"
        int parameter = 0;                                      // "MP" value
        std::function<void(SimRadio&, int value)> parameterSet; // after "MPnnn;" stored it
    };
    QMap<int, MenuEntry> menus;            // by menu number; families register theirs
    int menu = -1;                         // the selected entry; -1 outside the menu
    QByteArray vfoDisplay = "@14.0250";    // eight display bytes outside the menu
    std::array<quint8, 2> displayStatus{}; // reply bytes 11 and 12 (status flags)
    // The status bytes as another Z6 may send them: plain bits, bit 7 clear, so that a
    // status byte may be a ";" (0x3B: RX antenna, tuner, CW tune and both notch bits on).
    bool displayPlainBits = false;
    QVector<QByteArray> menuCommands; // every MN/UP/DN/MP command taken, in order
    // The eight display bytes the radio shows now.
    QByteArray displayBytes() const;

    // ---- Data-mode terminal (SimTerminal.cpp) ----
    // "KY text;" queues text to transmit; the radio puts it on the air at
    // `drainCharsPerSecond` and, below revision 3.89 in test mode ("TT1;"), echoes each
    // character on the line as it goes out. "KY " + code 4 + ";" ends the transmission.
    // From 3.89 "TB;" answers "TB", the characters still queued (one digit, 9 at most),
    // the count of received characters (two digits), those characters and ";". Text
    // decoded from other stations is put in `incoming`: from 3.89 the next "TB;" hands it
    // over, below 3.89 it goes out on the line unasked while test mode is on.
    struct TerminalState {
        double drainCharsPerSecond = 50; // 0: nothing goes on the air
        QByteArray queue;                // taken, not transmitted yet
        QByteArray onAir;                // every character transmitted, in order
        QVector<QByteArray> kyTexts;     // the text of every "KY" command, in order
        int endOfTransmissions = 0;      // "KY \x04;" commands taken
        bool transmitting = false;       // on from the first text until the end command has drained
        QByteArray incoming;             // received from other stations, not handed over yet
        int polls = 0;                   // "TB;" commands answered
        int joinReplies = 0; // hold the next this-many "TB" replies back, then send them with the next one
        QByteArray heldReplies;
        qint64 firstOnAirMs = -1, lastOnAirMs = -1; // when the first and the last character went out
        bool endPending = false;
        double credit = 0;
        qint64 lastTickMs = -1;
    } terminal;
    // The MCU revision in hundredths ("4.60" gives 460).
    int mcuRevisionHundredths() const;
    // ---- Receiver RF gain calibration (SimRxCal.cpp) ----
    // The front-panel settings the wizard reads ("MD;"), sets with read-back ("MD3;MD;") and
    // restores, for the main receiver and, in the "$" forms ("MD$;"), the sub receiver; the
    // switch toggles "SWTnn;"/"SWHnn;"; the icon reply "IC;" ("IC" + five flag bytes + ";",
    // or as many more as `iconFlagBytes` asks); and the two DSPs' byte-echo sessions: "!" or
    // "@" and a command code, then one byte (two hexadecimal digits) at a time, each
    // answered "(hh)", then ";". The answer to the second byte is the ones' complement of the
    // code; from the third on the command's result. By default every flag byte has bit 7
    // set; with `iconPlainBits` none has, and the bits this radio uses never make a ";".
    struct RxCal {
        // IC flag bytes (index 0 is the reply's 3rd character) and their bits, kept with
        // bit 7 set whatever the answer carries.
        std::array<quint8, 5> icon{0x80, 0x80, 0x80, 0x80, 0x80};
        // The "IC;" answer as another Z6 may give it: this many flag bytes (those past the
        // five above hold no flag), and plain bits (bit 7 clear) in every one of them.
        int iconFlagBytes = 5;
        bool iconPlainBits = false;
        static constexpr int IcBset = 0x40, IcTxTest = 0x20;      // icon[0]
        static constexpr int IcSubOn = 0x01, IcSubAntMain = 0x08; // icon[1]
        static constexpr int IcSubNr = 0x04;                      // icon[4]
        // Bits of the "DS;" reply's 12th character (SimRadio::displayStatus[1]).
        static constexpr int DsNotch = 0x01, DsNr = 0x04, DsCwTune = 0x08, DsAtu = 0x10, DsRxAnt = 0x20;
        struct Receiver {
            int mode = 2, squelch = 0, preamp = 0, attenuator = 0, filterWidth = 240, rfGain = 250;
        };
        std::array<Receiver, 2> rx{}; // [0] main, [1] sub
        int link = 0, antenna = 1;
        QByteArray vfoBDisplay = "00"; // "DBnn;"
        QVector<QByteArray> switches;  // every SWT/SWH taken, in order
        QVector<QByteArray> settings;  // every setting command taken (with a value), in order
        struct Dsp {
            std::array<quint8, 128> table{}; // the table "bb" reads and "bc" loads
            int levelDbm = -73;              // what "bd" reports
            QVector<int> measured;           // the b8 steps taken since the last "bc"
            // Fault switches.
            bool silent = false;       // answers nothing at all
            bool neverFlushed = false; // the wake's second byte is never answered "(FD)"
            int wrongComplement = 0;   // this many commands get a wrong complement (-1: all)
            int malformedReplies = 0;  // this many data answers come as "(0G)" (-1: all)
        };
        std::array<Dsp, 2> dsp{};        // [0] "!" main, [1] "@" sub
        QVector<QByteArray> dspCommands; // every complete DSP command, e.g. "!bd0000;" ("!0202;": a wake)
        // The session being received.
        int target = -1;          // DSP of the command being received, -1 between commands
        QByteArray text;          // what arrived of it
        QVector<int> bytes;       // its bytes so far
        bool passThrough = false; // a "!"/"@" text for the command parser ("!0F000000;")
        bool garble = false;      // this command's answers are damaged
        bool badComplement = false;
    } rxcal;
    // ---- Radio clock (SimClock.cpp) ----
    // The clock shown in menu entry 73 (time: hours, minutes, seconds) and 29 (date: month,
    // day, year in the US order, day, month, year in the EU order); entry 30 shows the date
    // order ("US" or "EU" in display bytes 7 and 8), stepped by "UP;"/"DN;" or set by "MP000;"
    // (US) and "MP001;" (EU). In entries 73 and 29 "SWT11;" to "SWT13;" select the first to
    // third field and "UP;"/"DN;" step it by one, wrapping inside the field (no carry). The
    // clock runs by itself (a second per second, the date turning at midnight) unless stopped.
    struct Clock {
        int hour = 12, minute = 0, second = 0;
        int day = 15, month = 6, year = 24; // two-digit year
        bool euOrder = false;
        int field = 0;       // the selected field, 1 to 3
        int fieldMenu = -1;  // the entry in which `field` was selected
        bool running = true; // tests stop it to compare exact values
        qint64 lastSecondMs = -1;
        // Answer "DS;" in the clock's entries with this instead of the display (faults).
        QByteArray displayOverride;
        // Answer "DS;" in the time entry with this until a field is selected: a reading
        // damaged but well formed, from which a setting then steps.
        QByteArray timeDisplayUntilSet;
    } clock;
    static constexpr int ClockTimeMenu = 73, ClockDateMenu = 29, ClockOrderMenu = 30;
    // ---- Transmitter gain calibration (SimTxCal.cpp) ----
    // Frequency "FA", RIT "RT", XIT "XT", power "PC", "Z4", tune mode ("SWH16;" taps the TUNE
    // key, "RX;" ends it, "TQ;" tells whether the radio transmits) and, while keyed, the power
    // reading in the VFO B display ("DB;"), which settles `settleMs` after keying. The antenna
    // ("AN"), the VFO B display mode ("DBnn;") and the TX TEST flag of "IC;" are rxcal's.
    // Menus 023 (tuner), 051 (transverter output), 055 (amplifier), 058 (tune power), 072
    // (tech mode), 078 (TX ALC) and 079 (TX gain) are registered in `menus`.
    struct TxCal {
        QByteArray frequency = "00014025000"; // 11 digits
        QByteArray rit = "1", xit = "1";      // "RTn;", "XTn;"
        QByteArray power = "100";             // "PCnnn;"
        QByteArray z4 = "1";                  // "Z4n;"
        bool tuning = false;                  // keyed in tune mode
        qint64 tuneStartMs = 0;
        int keyings = 0;                   // how often tune mode was started
        QByteArray idleVfoDisplay;         // the display before keying
        int techMode = 0;                  // menu 072: 0 OFF, 1 ON
        int txAlc = 0;                     // menu 078: 0 OFF, 1 ON
        int transverter = 0;               // menu 051: 0 NQR (normal), 1 TEST (XVTR OUT), 2 OFF
        QByteArray amplifier = "PA@@@NQR"; // menu 055 display
        int dbReads = 0;
        // Faults and conditions.
        int settleMs = 0;              // the power reading varies for this long after keying
        bool neverSettles = false;     // ... or for ever
        QByteArray settledReading;     // a settled reading other than the set power's
        int swrTenths = 11;            // shown in the display while tuning
        QByteArray keyedDisplayReply;  // while tuning, "DS;" is answered with this instead
        int ignoredStops = 0;          // this many "RX;" while keyed are ignored; -1: all of them
        QVector<QByteArray> outOfBand; // frequencies (11 digits) the radio refuses to tune
        bool menusStuck = false;       // "UP;"/"DN;" change nothing
    } txcal;
    // The eight display bytes of the power reading now.
    QByteArray txPowerReading(qint64 nowMs) const;

private:
    struct Entry {
        QByteArray prefix; // upper case
        CommandHandler handler;
    };
    QVector<Entry> m_commands; // kept sorted longest prefix first
    RawReceiver m_rawReceiver;
    QVector<std::pair<QByteArray, RawReceiver>> m_interceptors;
    QVector<Ticker> m_tickers;
    QByteArray m_command;
};

// Installs the handlers of every command family (SimCommands.cpp); the constructor calls it.
void installStandardCommands(SimRadio& radio);
