#pragma once
// The line faults of a firmware load as one value a test table can hold: which fault, where
// in the load, and how; apply() sets the simulated radio's switches for it. Block numbers
// count the blocks the radio has acknowledged so far in the load.
//
//     QTest::addColumn<LoaderFault>("fault");
//     QTest::newRow("bytes lost") << LoaderFault::drop(4, 3, 12) << ...;
//     ...
//     QFETCH(LoaderFault, fault);
//     f.radio->withRadio([&](SimRadio& r) { fault.apply(r.loads); });

#include "SimRadio.h"

#include <QByteArray>
#include <QMetaType>

struct LoaderFault {
    enum Kind { Drop, Corrupt, Late, LowerCase, Noise, Silence, WrongEnd, NoRestart, OtherRevision };
    using Loads = SimRadio::FirmwareLoads;

    Kind kind = LowerCase;
    int block = -1;  // Drop, Corrupt, Late, Noise: the block hit; Silence: the first unanswered one
    int count = 0;   // Drop: bytes lost; Late: milliseconds
    int offset = 0;  // Drop, Corrupt: the first byte of the block hit
    QByteArray text; // WrongEnd: the answer to the last block; OtherRevision: the new revision
    QByteArray Loads::*revision = nullptr; // OtherRevision: the revision the radio comes back with

    static LoaderFault drop(int block, int count, int offset) { return make(Drop, block, count, offset); }
    static LoaderFault corrupt(int block, int offset) { return make(Corrupt, block, 0, offset); }
    static LoaderFault late(int block, int ms) { return make(Late, block, ms); }
    static LoaderFault lowerCase() { return make(LowerCase); }
    static LoaderFault noise(int block) { return make(Noise, block); }
    static LoaderFault silence(int fromBlock) { return make(Silence, fromBlock); }
    static LoaderFault wrongEnd(const QByteArray& reply) { return make(WrongEnd, -1, 0, 0, reply); }
    static LoaderFault noRestart() { return make(NoRestart); }
    // The radio restarts with `revision` (empty: with none) in the given image's field.
    static LoaderFault otherRevision(QByteArray Loads::*field, const QByteArray& revision) {
        LoaderFault f = make(OtherRevision, -1, 0, 0, revision);
        f.revision = field;
        return f;
    }

    static LoaderFault make(Kind kind, int block = -1, int count = 0, int offset = 0,
                            const QByteArray& text = {}) {
        LoaderFault f;
        f.kind = kind, f.block = block, f.count = count, f.offset = offset, f.text = text;
        return f;
    }

    void apply(Loads& l) const {
        switch (kind) {
        case Drop:
            l.dropBlock = block, l.dropCount = count, l.dropOffset = offset;
            break;
        case Corrupt:
            l.corruptBlock = block, l.corruptOffset = offset;
            break;
        case Late:
            l.lateBlock = block, l.lateMs = count;
            break;
        case LowerCase:
            l.lowerCaseAcks = true;
            break;
        case Noise:
            l.noiseBlock = block;
            break;
        case Silence:
            l.silentFromBlock = block;
            break;
        case WrongEnd:
            l.endReply = text;
            break;
        case NoRestart:
            l.noRestart = true;
            break;
        case OtherRevision:
            l.*revision = text;
            break;
        }
    }
};
Q_DECLARE_METATYPE(LoaderFault)
