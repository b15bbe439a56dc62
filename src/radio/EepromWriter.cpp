#include "radio/EepromWriter.h"

#include "app/Globals.h"
#include "app/Revisions.h"
#include "radio/ConfigFile.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

namespace EepromWriter {

namespace {

RadioLine& port() {
    return RadioGuard::HeldLine();
}

bool isMain() {
    return Globals::m_FirmwareStatus.compare(QLatin1String("Main"), Qt::CaseInsensitive) == 0;
}

QString d3(int v) {
    return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
}

QString byteWriteCommand(int bank, int offset, quint8 value) {
    return QStringLiteral("LDPW") + d3(bank) + QLatin1Char('.') + d3(offset) + QLatin1Char('.') + d3(value) +
           QLatin1Char(';');
}

// One piece the transport moves at a time: a block of up to 64 bytes, or one byte.
struct Piece {
    int change = 0; // index in the caller's list
    quint8 bank = 0, offset = 0;
    QByteArray bytes, old;
    bool sent = false;
    bool known = false; // `holds` is what a read-back showed
    QByteArray holds;

    bool acknowledged = false; // the last write of it was acknowledged (byte path: sent)

    bool isNew() const { return known && holds == bytes; }
    bool isOld() const { return known && !old.isEmpty() && holds == old; }
    // The first address that does not hold its new value (the piece's start when unknown).
    int firstWrong() const {
        if (known)
            for (int i = 0; i < bytes.size(); ++i)
                if (holds.at(i) != bytes.at(i))
                    return offset + i;
        return offset;
    }
};

// A block read with up to `requests` tries; false when none was answered correctly. A radio
// silent twice is not listening.
bool readBlock(quint8 bank, quint8 offset, quint8 count, QByteArray& data, int requests) {
    return EepromBlocks::ReadBlockTries(bank, offset, count, data, requests, true);
}

constexpr int ByteWriteAttempts = 3;

// One byte: written with "LDPW" and read back, up to three writes while it reads back
// otherwise. `holds` gets what the radio read back; false when it could not be read.
bool writeByte(quint8 bank, quint8 offset, quint8 value, quint8& holds, int settleMs) {
    for (int attempt = 0; attempt < ByteWriteAttempts; ++attempt) {
        if (port().LineLost())
            return false;
        port().Write(byteWriteCommand(bank, offset, value));
        if (!port().XmitWait())
            return false;
        if (settleMs > 0)
            RadioGuard::HeldLine().ScaledPause(settleMs);
        if (!PromIO::ReadByte(bank, offset, holds))
            return false;
        if (holds == value)
            return true;
    }
    return true; // read back, but not as written
}

// Writes every piece's `data` (the new bytes, or for a put-back the old ones) on one
// transport and reads it back into `holds`. Returns false at the first piece that did
// not end holding `data`, with `at` its index.
struct Pass {
    bool blocks = true;
    const Options* options = nullptr;
    bool honourCancel = true;
    bool putBack = false;
    Result* result = nullptr;
    int done = 0, total = 0;
};

const QByteArray& target(const Piece& p, bool putBack) {
    return putBack ? p.old : p.bytes;
}

bool stopAsked(const Pass& pass) {
    return pass.honourCancel && pass.options->cancelled && pass.options->cancelled();
}

void advance(Pass& pass, int bytes) {
    pass.done += bytes;
    if (!pass.putBack && pass.options->progress)
        pass.options->progress(pass.done, pass.total);
}

// Block path: write every piece, reading back at once one whose acknowledgement did not
// come right; then read back all others. False at the first failure (index in `at`).
bool blockPass(QVector<Piece>& pieces, Pass& pass, int& at) {
    Result& r = *pass.result;
    QVector<int> toVerify;
    bool failed = false;
    // Stopped early: the blocks acknowledged so far are read back, so that the result says
    // what the radio holds (a radio that has gone is not asked).
    auto stopHere = [&] {
        if (!pass.putBack && !r.lineLost && !r.silent)
            for (int i : toVerify) {
                Piece& p = pieces[i];
                QByteArray back;
                if (readBlock(p.bank, p.offset, quint8(p.bytes.size()), back, 6)) {
                    p.known = true;
                    p.holds = back;
                }
            }
        r.lineLost = r.lineLost || port().LineLost();
        return false;
    };
    for (int i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        if (pass.putBack && !p.sent)
            continue;
        if (!failed)
            at = i;
        if (stopAsked(pass)) {
            r.cancelled = true;
            return stopHere();
        }
        if (port().LineLost()) {
            r.lineLost = true;
            return false;
        }
        const QByteArray& data = target(p, pass.putBack);
        p.sent = true;
        p.known = false;
        p.acknowledged = false;
        if (EepromBlocks::WriteBlock(p.bank, p.offset, data)) {
            p.acknowledged = true;
            toVerify.push_back(i);
            advance(pass, int(data.size()));
            continue;
        }
        if (port().LineLost()) {
            r.lineLost = true;
            return false;
        }
        // A damaged or missing acknowledgement does not mean the radio left the block
        // alone: its read-back tells. A radio that did not answer gets one short try.
        const bool unanswered = EepromBlocks::LastWriteUnanswered();
        if (pass.putBack && !unanswered)
            r.putBackRefused = true;
        QByteArray back;
        if (readBlock(p.bank, p.offset, quint8(data.size()), back, unanswered ? 1 : 6)) {
            p.known = true;
            p.holds = back;
        }
        if (!p.known || p.holds != data) {
            if (!p.known && (unanswered || port().LineLost()))
                r.silent = !port().LineLost();
            r.lineLost = port().LineLost();
            // A put-back goes on past a block the radio did not take, while it answers.
            if (pass.putBack && !r.lineLost && !r.silent) {
                failed = true;
                continue;
            }
            return stopHere();
        }
        advance(pass, int(data.size()));
    }
    for (int i : toVerify) {
        Piece& p = pieces[i];
        const QByteArray& data = target(p, pass.putBack);
        QByteArray back;
        if (readBlock(p.bank, p.offset, quint8(data.size()), back, 6)) {
            p.known = true;
            p.holds = back;
        }
        if (!p.known || p.holds != data) {
            if (!failed)
                at = i;
            r.lineLost = port().LineLost();
            if (pass.putBack && !r.lineLost) {
                failed = true;
                continue;
            }
            return false;
        }
    }
    return !failed;
}

// Byte path: each byte written and read back before the next.
bool bytePass(QVector<Piece>& pieces, Pass& pass, int& at) {
    Result& r = *pass.result;
    bool failed = false;
    for (int i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        if (pass.putBack && !p.sent)
            continue;
        if (!failed)
            at = i;
        if (stopAsked(pass)) {
            r.cancelled = true;
            return false;
        }
        if (port().LineLost()) {
            r.lineLost = true;
            return false;
        }
        const QByteArray& data = target(p, pass.putBack);
        p.sent = true;
        p.known = false;
        p.acknowledged = true;
        quint8 holds = 0;
        if (writeByte(p.bank, p.offset, quint8(data.at(0)), holds, pass.options->byteWriteMs)) {
            p.known = true;
            p.holds = QByteArray(1, char(holds));
        }
        if (!p.known || p.holds != data) {
            r.lineLost = port().LineLost();
            // A put-back goes on past a byte that reads back otherwise, but stops at one
            // that cannot be read at all: the radio is not listening any more.
            if (pass.putBack && p.known) {
                failed = true;
                continue;
            }
            return false;
        }
        advance(pass, 1);
    }
    return !failed;
}

QVector<Piece> split(const QVector<Change>& changes, bool blocks) {
    QVector<Piece> pieces;
    const int size = blocks ? 64 : 1;
    for (int c = 0; c < changes.size(); ++c) {
        const Change& ch = changes[c];
        for (int i = 0; i < ch.bytes.size(); i += size) {
            Piece p;
            p.change = c;
            p.bank = ch.bank;
            p.offset = quint8(ch.offset + i);
            p.bytes = ch.bytes.mid(i, size);
            p.old = ch.old.mid(i, size);
            pieces.push_back(p);
        }
    }
    return pieces;
}

bool validChange(const Change& c, QString& why, int& badOffset) {
    if (c.bytes.isEmpty() || (!c.old.isEmpty() && c.bytes.size() != c.old.size()) ||
        c.offset + c.bytes.size() > 256) {
        why = QStringLiteral("a change at EEPROM address %1 is malformed")
                  .arg(ConfigFile::Address(c.bank, c.offset));
        badOffset = c.offset;
        return false;
    }
    for (int i = 0; i < c.bytes.size(); ++i)
        if (!IsWritable(c.bank, c.offset + i)) {
            badOffset = c.offset + i;
            why = QStringLiteral("EEPROM address %1 is not one a tool may write")
                      .arg(ConfigFile::Address(c.bank, badOffset));
            return false;
        }
    return true;
}

} // namespace

bool UsesBlocks(Transport t) {
    if (t == Transport::Auto)
        return Globals::m_dwMcuRevision >= Revisions::EepromBlocks;
    return t == Transport::Blocks;
}

QVector<Change> Difference(quint8 bank, quint8 offset, const QByteArray& before, const QByteArray& after,
                           int joinGap, int maxRun) {
    QVector<Change> out;
    const int n = int(qMin(before.size(), after.size()));
    maxRun = qBound(1, maxRun, 256);
    auto changed = [&](int k) { return before.at(k) != after.at(k); };
    int i = 0;
    while (i < n) {
        if (!changed(i)) {
            ++i;
            continue;
        }
        int last = i; // the last changed byte of the run
        int j = i + 1;
        while (j < n && j - i < maxRun) {
            if (changed(j)) {
                last = j++;
                continue;
            }
            int k = j; // over a gap of unchanged bytes to the next changed one
            while (k < n && !changed(k))
                ++k;
            if (k >= n || k - j > joinGap || k - i >= maxRun)
                break;
            j = k;
        }
        out.push_back({bank, quint8(offset + i), after.mid(i, last - i + 1), before.mid(i, last - i + 1)});
        i = last + 1;
    }
    return out;
}

bool IsWritable(int bank, int offset) {
    if (bank < 0 || bank > 255 || offset < 0 || offset > 255)
        return false;
    if (bank <= 3)
        return SaveRestoreZ6Config::IsValidAddress(quint8(bank), quint8(offset));
    if (bank >= 4 && bank <= 11)
        return true; // CW memories
    if (bank == 77)
        return true; // RF gain tables
    if (bank >= 117 && bank <= 124)
        return true; // macros
    if (bank == 131)
        return offset >= 224 && offset <= 246; // banner and its terminator
    return false;
}

Result Write(const QVector<Change>& changes, const Options& options) {
    Result r;
    r.written = QVector<bool>(changes.size(), false);
    if (changes.isEmpty())
        return r;
    if (!isMain()) {
        r.outcome = Outcome::NotWritten;
        r.detail = QStringLiteral("the Z6 is not running its main firmware");
        return r;
    }
    for (const Change& c : changes) {
        int bad = 0;
        if (!validChange(c, r.detail, bad)) {
            r.outcome = Outcome::NotWritten;
            r.failedBank = c.bank;
            r.failedOffset = bad;
            return r;
        }
    }

    const bool blocks = UsesBlocks(options.transport);
    QVector<Piece> pieces = split(changes, blocks);
    Pass pass;
    pass.blocks = blocks;
    pass.options = &options;
    pass.result = &r;
    for (const Piece& p : pieces)
        pass.total += int(p.bytes.size());

    const bool manageMode = !blocks && options.enterHiddenMode;
    if (manageMode)
        EnterHiddenMode();

    int at = -1;
    const bool ok = blocks ? blockPass(pieces, pass, at) : bytePass(pieces, pass, at);

    // Which changes read back whole with their new values.
    auto markWritten = [&] {
        QVector<bool> whole(changes.size(), true);
        for (const Piece& p : pieces)
            if (!p.isNew())
                whole[p.change] = false;
        r.written = whole;
    };
    markWritten();
    if (ok) {
        if (options.confirmed)
            for (int c = 0; c < changes.size(); ++c)
                options.confirmed(c);
        r.outcome = Outcome::Written;
    } else {
        if (!r.cancelled && at >= 0) {
            const Piece& p = pieces[at];
            r.failedBank = p.bank;
            r.failedOffset = p.firstWrong();
            r.failedHolds = p.known ? int(quint8(p.holds.at(r.failedOffset - p.offset))) : -1;
            r.failedAcknowledged = p.acknowledged;
        }
        if (options.confirmed)
            for (int c = 0; c < changes.size(); ++c)
                if (r.written[c])
                    options.confirmed(c);
        bool anySent = false;
        for (const Piece& p : pieces)
            anySent = anySent || p.sent;
        // A radio that has gone silent, or a lost line, takes no put-back.
        bool knowOld = true;
        for (const Piece& p : pieces)
            knowOld = knowOld && !p.old.isEmpty();
        if (options.putBack && knowOld && anySent && !r.lineLost && !r.silent) {
            Pass back = pass;
            back.putBack = true;
            back.honourCancel = false; // a put-back runs to its end
            Result scratch;
            back.result = &scratch;
            int backAt = -1;
            r.putBack = blocks ? blockPass(pieces, back, backAt) : bytePass(pieces, back, backAt);
            r.lineLost = r.lineLost || scratch.lineLost;
            r.putBackRefused = scratch.putBackRefused;
        }
        bool allOld = true;
        for (const Piece& p : pieces)
            if (p.sent && !p.isOld())
                allOld = false;
        r.outcome = allOld ? Outcome::NotWritten : Outcome::MayBePartial;
        if (r.lineLost)
            r.detail = QStringLiteral("the line to the Z6 was lost");
        else if (r.cancelled)
            r.detail = QStringLiteral("the write was stopped");
        else if (r.failedBank >= 0)
            r.detail = QStringLiteral("EEPROM address %1 %2")
                           .arg(ConfigFile::Address(r.failedBank, r.failedOffset),
                                r.silent ? QStringLiteral("got no answer from the Z6")
                                         : QStringLiteral("did not take its new value"));
        if (r.putBackRefused)
            r.detail += QStringLiteral("; the Z6 refused the write-back of the earlier values");
        else if (r.putBack)
            r.detail += QStringLiteral("; the earlier values were written back");
    }

    if (manageMode && !r.lineLost) {
        r.hiddenModeLeft = LeaveHiddenMode(options.leaveText);
        if (!r.hiddenModeLeft) {
            if (!r.detail.isEmpty())
                r.detail += QStringLiteral("; ");
            r.detail += QStringLiteral("the Z6 did not confirm leaving its hidden command mode");
        }
    } else if (manageMode) {
        r.hiddenModeLeft = false;
    }
    return r;
}

QString Reason(const Result& r) {
    if (r.outcome == Outcome::Written)
        return QString();
    if (r.lineLost)
        return QStringLiteral("the line to the Z6 was lost");
    if (r.cancelled)
        return QStringLiteral("the write was stopped");
    if (r.silent)
        return QStringLiteral("the Z6 did not answer");
    if (r.failedBank >= 0)
        return QStringLiteral("EEPROM address %1 did not take its new value")
            .arg(ConfigFile::Address(r.failedBank, r.failedOffset));
    return r.detail;
}

QString Describe(const Result& r, const QString& what, const QString& button) {
    const QString again = QStringLiteral(" Press %1 to try again.").arg(button);
    const QString why = Reason(r);
    const QString because = why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')');
    QString text;
    switch (r.outcome) {
    case Outcome::Written:
        text = QStringLiteral("The Z6 now holds the new %1.").arg(what);
        break;
    case Outcome::NotWritten:
        text = QStringLiteral("The new %1 was not written: the Z6 still holds its earlier values%2.")
                   .arg(what, because) +
               again;
        break;
    case Outcome::MayBePartial:
        text = QStringLiteral("The Z6 may now hold part of the new %1%2.").arg(what, because) + again;
        break;
    }
    if (!r.hiddenModeLeft && !r.lineLost)
        text += QStringLiteral(" The Z6 did not confirm leaving its hidden command mode; if it does not "
                               "answer as usual, switch it off and on again.");
    return text;
}

void EnterHiddenMode() {
    port().Write(QStringLiteral("Z6H;"));
    port().XmitWait();
}

bool LeaveHiddenMode(const QString& text) {
    const QString leave = text.isEmpty() ? SaveRestoreZ6Config::LeaveHiddenCommandText() : text;
    // A read the hidden mode would answer with a byte; outside it the radio refuses it.
    const QString probe = QStringLiteral("LDPR000.000;");
    for (int send = 0; send < 3; ++send) {
        if (port().LineLost())
            return false;
        port().Write(leave);
        port().XmitWait();
        // A damaged mode command may have drawn a reply of its own: it must not pass for
        // the probe's answer.
        port().DrainUntilQuiet(port().AnswerTimeoutMs(60, int(leave.size()) + 4),
                               port().AnswerTimeoutMs(600, 4 * int(leave.size())));
        QString answer;
        const bool whole = PromIO::SendMainCommandReadToSemicolon(probe, answer);
        if (whole && !PromIO::StartsWith(answer, QStringLiteral("LDPR")))
            return true;
        if (port().LineLost())
            return false;
    }
    return false;
}

bool Read(quint8 bank, quint8 offset, int count, QByteArray& data, Transport transport) {
    data.clear();
    if (count <= 0 || offset + count > 256)
        return count == 0;
    const bool blocks = UsesBlocks(transport);
    for (int i = 0; i < count;) {
        if (port().LineLost())
            return false;
        if (blocks) {
            const int n = qMin(64, count - i);
            QByteArray part;
            if (!EepromBlocks::ReadBlock(bank, quint8(offset + i), quint8(n), part))
                return false;
            data += part;
            i += n;
        } else {
            quint8 b = 0;
            if (!PromIO::ReadByte(bank, offset + i, b))
                return false;
            data += char(b);
            ++i;
        }
    }
    return true;
}

} // namespace EepromWriter
