/*
 * Moves the radio's macros between `Macro` values and the Z6's EEPROM, over whichever of two
 * command sets is used: 64-byte hex blocks, or single bytes. Text is first held to printable
 * ASCII, then laid out as label and command records, two to a page. The direct read and write
 * functions retry each command and tell a refused answer, which costs one macro, from silence,
 * which ends the transfer. `Store` instead reads the old records, sends only the differences
 * through the EEPROM writer, and then works out what each macro holds, which `Describe` puts into
 * words. Progress and cancelling go through the optional hooks.
 */
#include "macros/RadioMacros.h"

#include "app/Globals.h"
#include "radio/EepromBlocks.h"
#include "radio/PromIO.h"
#include "radio/RadioGuard.h"
#include "radio/SaveRestoreZ6Config.h"

#include <QStringList>

#include <algorithm>

namespace RadioMacros {

namespace {

// The transfer must already hold the radio guard when it gets here: the line is the guard's, and
// nothing below takes or opens the port itself.
RadioLine& port() {
    return RadioGuard::HeldLine();
}

constexpr int BlockSize = 64;
constexpr int BlockAttempts = 3;
constexpr int ByteAttempts = 11;

// Keeps only the low eight bits of each character, so U+0141 would come out as 0x41, an "A". The
// writing functions therefore check `IsStorable` before they build any bytes.
QByteArray toBytes(const QString& s) {
    QByteArray b;
    b.reserve(s.size());
    for (QChar c : s)
        b.append(char(c.unicode() & 0xff));
    return b;
}

// The cast to `quint8` keeps bytes from 0x80 up positive where `char` is signed: 0xE9 becomes
// U+00E9.
QString fromBytes(const QByteArray& b) {
    QString s;
    s.reserve(b.size());
    for (char c : b)
        s.append(QChar(quint8(c)));
    return s;
}

// The characters of `bytes` up to (not including) the first end byte.
QString untilEnd(const QByteArray& bytes) {
    // A field with no end byte is taken whole; the size test keeps the scan inside the array.
    int n = 0;
    while (n < bytes.size() && !IsEnd(quint8(bytes.at(n))))
        ++n;
    return fromBytes(bytes.left(n));
}

// Pads to three digits, so 7 gives "007". The width is a minimum: a value above 999 would come out
// longer and spoil the command's fixed layout.
QString dec3(int v) {
    return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
}

// Hooks are optional. One that is not set is never called, and here it means the transfer goes on.
bool cancelled(const Hooks& h) {
    return h.cancelled && h.cancelled();
}

void done(const Hooks& h, int i) {
    if (h.macroDone)
        h.macroDone(i);
}

// Everything from macro `from` on counts as not transferred.
void failRest(Result& r, int from) {
    // Marks the macros from `from` to the end, passing over those already listed so that no number
    // appears twice. `handled` stays as it is, since these macros were given up and not finished.
    for (int i = from; i < Count; ++i)
        if (!r.failed.contains(i))
            r.failed << i;
    r.silent = true;
}

// Refused means that something came back but no attempt gave a valid answer; Silent means that no
// attempt brought any answer. Callers go on to the next macro after the first and stop the whole
// transfer after the second.
enum class Outcome { Ok, Refused, Silent };

// One "ER" block, tried up to three times.
Outcome readBlock(int page, int offset, QByteArray& data) {
    const QString command = SaveRestoreZ6Config::FormatERCommand(quint8(page), quint8(offset), BlockSize);
    bool answered = false;
    // The line is tested before every attempt. If it is lost before the first one, nothing is sent
    // and the result is Silent, which makes the caller stop.
    for (int attempt = 0; attempt < BlockAttempts && !port().LineLost(); ++attempt) {
        const QString reply = Exchange(command);
        answered = answered || !reply.isEmpty();
        // A reply that does not parse uses up an attempt but has already been counted as an
        // answer, so three bad replies give Refused and not Silent.
        if (!SaveRestoreZ6Config::ParseResponse(quint8(page), BlockSize, quint8(offset), command, reply))
            continue;
        data.resize(BlockSize);
        for (int k = 0; k < BlockSize; ++k) {
            quint8 b = 0;
            // The data starts at character 8 with two hex digits a byte: byte 0 is at characters
            // 8-9, byte 63 at 134-135.
            SaveRestoreZ6Config::HexPairToBin(reply.mid(8 + 2 * k, 2), b);
            data[k] = char(b);
        }
        return Outcome::Ok;
    }
    return answered ? Outcome::Refused : Outcome::Silent;
}

// One "EW" piece, sent up to three times until the radio acknowledges it.
Outcome writePiece(int page, int offset, const QByteArray& piece) {
    const QString command =
        SaveRestoreZ6Config::FormatEWCommand(quint8(page), quint8(offset), quint8(piece.size()), piece);
    bool answered = false;
    for (int attempt = 0; attempt < BlockAttempts && !port().LineLost(); ++attempt) {
        const QString reply = Exchange(command);
        answered = answered || !reply.isEmpty();
        // The acknowledgement alone settles the piece here; `writeByte` has none to go by and
        // reads its byte back instead.
        if (EepromBlocks::IsEWReplyValid(command, reply))
            return Outcome::Ok;
    }
    return answered ? Outcome::Refused : Outcome::Silent;
}

// One byte read with "LDPR", up to eleven attempts.
Outcome readByte(int page, int offset, quint8& value) {
    const QString command = ReadByteCommand(page, offset);
    bool answered = false;
    for (int attempt = 0; attempt < ByteAttempts && !port().LineLost(); ++attempt) {
        const QString reply = Exchange(command);
        answered = answered || !reply.isEmpty();
        if (PromIO::ParseReadResponse(command, reply, value))
            return Outcome::Ok;
    }
    return answered ? Outcome::Refused : Outcome::Silent;
}

// One byte written with "LDPW" and read back, up to eleven attempts.
Outcome writeByte(int page, int offset, quint8 value) {
    const QString set = WriteByteCommand(page, offset, value);
    const QString get = ReadByteCommand(page, offset);
    // The answer to a read repeats the command with the value before the semicolon. For page 12,
    // offset 3 and value 65, "LDPR012.003;" must bring back "LDPR012.003.065;".
    const QString expected = get.left(get.size() - 1) + QLatin1Char('.') + dec3(value) + QLatin1Char(';');
    bool answered = false;
    for (int attempt = 0; attempt < ByteAttempts && !port().LineLost(); ++attempt) {
        // The write command has no reply, so only the read that follows shows whether it arrived.
        // Each attempt repeats both, because reading again would not mend a write that was lost.
        SendNoReply(set);
        const QString reply = Exchange(get);
        answered = answered || !reply.isEmpty();
        if (reply.compare(expected, Qt::CaseInsensitive) == 0)
            return Outcome::Ok;
    }
    return answered ? Outcome::Refused : Outcome::Silent;
}

} // namespace

// Macros are counted from 0 and share a page in pairs: 0 and 1 are on `FirstPage`, 2 and 3 on the
// next, 15 on `FirstPage` + 7.
int Page(int i) {
    return FirstPage + i / 2;
}

int Base(int i) {
    return RecordSize * (i % 2);
}

bool IsStorable(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
}

// An empty text passes, as `all_of` is true for no characters; an empty label or command can thus
// be written.
bool IsStorable(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return IsStorable(c); });
}

// Characters are added to `refused` without clearing it, so one string can collect the losses of
// several texts, each character once. With a null `refused` the text is only filtered, and both
// halves of a surrogate pair drop out one by one.
QString StorableText(const QString& text, QString* refused) {
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsStorable(c)) {
            kept.append(c);
            continue;
        }
        if (!refused)
            continue;
        // A character outside the basic plane is one pair: it is refused whole.
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            one.append(text.at(++i));
        if (!refused->contains(one))
            refused->append(one);
    }
    return kept;
}

QString NamedCharacter(const QString& one) {
    if (one.isEmpty())
        return QString();
    const char32_t code = one.size() > 1 && one.at(0).isHighSurrogate() && one.at(1).isLowSurrogate()
                              ? QChar::surrogateToUcs4(one.at(0), one.at(1))
                              : one.at(0).unicode();
    // The width is a minimum: four digits up to U+FFFF, as in U+00E9, and five above it, as in
    // U+1F600; a six-digit code still comes out whole.
    const QString name =
        QStringLiteral("U+%1").arg(uint(code), code > 0xffff ? 5 : 4, 16, QLatin1Char('0')).toUpper();
    // A character with a face of its own is shown too; a blank, a control, a format or a
    // combining character (which would lean on its neighbour) is named by its code alone.
    const QChar::Category cat = QChar::category(code);
    const bool faceless = !QChar::isPrint(code) || QChar::isSpace(code) || cat == QChar::Mark_NonSpacing ||
                          cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
    return faceless ? name : one + QStringLiteral(" (") + name + QLatin1Char(')');
}

QString NamedCharacters(const QString& refused) {
    QStringList names;
    for (int i = 0; i < refused.size(); ++i) {
        QString one(refused.at(i));
        if (refused.at(i).isHighSurrogate() && i + 1 < refused.size() && refused.at(i + 1).isLowSurrogate())
            one.append(refused.at(++i));
        names << NamedCharacter(one);
    }
    // No names give an empty string and one name stands alone. From two on the last is joined with
    // "and": "A and B", "A, B and C".
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString StorableRule() {
    return QStringLiteral("the Z6 stores only plain ASCII letters, digits, blanks and punctuation");
}

QString RefusedText(const QString& refused, const QString& where) {
    // All three parts go in with one `arg` call, so a percent sign followed by a digit in `where`
    // is not taken for a place marker. An empty `where` also drops the blank before it.
    return QStringLiteral("Not taken: %1%2 (%3).")
        .arg(NamedCharacters(refused), where.isEmpty() ? QString() : QLatin1Char(' ') + where,
             StorableRule());
}

QString ButtonCaption(const QString& label) {
    // Qt reads a single "&" in a button's caption as the mark of a shortcut key and hides it;
    // doubled, it is shown. "R&B" must be set as "R&&B".
    return StorableText(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// From 10 up to `Count` the blank is left out, so "Macro 9" and "Macro10" are both seven
// characters long. Numbers above `Count` have the blank again.
QString DefaultLabel(int n) {
    return n >= 10 && n <= Count ? QStringLiteral("Macro%1").arg(n) : QStringLiteral("Macro %1").arg(n);
}

// Only a stored label that is exactly the spaced default is changed, for example "Macro 12" to
// "Macro12"; any other text comes back untouched.
QString LabelFromPrefs(int n, const QString& stored) {
    if (n >= 10 && n <= Count && stored == QStringLiteral("Macro %1").arg(n))
        return DefaultLabel(n);
    return stored;
}

// Changes a-z only and never the length. `QString::toUpper` can lengthen a text ("ß" becomes
// "SS"), which would shift whatever follows it in a record.
QString AsciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString FitLabel(const QString& label) {
    return label.left(LabelMax);
}

QByteArray BlockImage(const Macro& m) {
    // Padding puts the label's zero at byte `LabelMax` whatever the label's length, so the text
    // begins at `LabelMax` + 1. `DecodeRecord` looks for it at `TextOffset`, so these constants
    // must agree. This path also stores capitals, while `LabelBytes` and `TextBytes` keep the
    // case.
    const QString label = FitLabel(m.label).leftJustified(LabelMax, QLatin1Char(' '));
    QByteArray image = toBytes(AsciiUpper(label));
    image.append('\0');
    image.append(toBytes(AsciiUpper(m.text.left(TextMax))));
    image.append('\0');
    return image;
}

// The label is not padded: "CQ" gives three bytes with its zero. That zero has to be written too,
// as it cuts off what remains of a longer earlier label.
QByteArray LabelBytes(const QString& label) {
    return toBytes(FitLabel(label)) + QByteArray(1, '\0');
}

QByteArray TextBytes(const QString& text) {
    return toBytes(text.left(TextMax)) + QByteArray(1, '\0');
}

Macro DecodeRecord(const QByteArray& record) {
    Macro m;
    // Trimming takes off the blanks that `BlockImage` pads with. The command text is left
    // untrimmed, so blanks at its ends survive.
    m.label = untilEnd(record.left(TextOffset)).trimmed();
    m.text = untilEnd(record.mid(TextOffset, RecordSize - TextOffset));
    return m;
}

QString ReadByteCommand(int page, int offset) {
    return QStringLiteral("LDPR") + dec3(page) + QLatin1Char('.') + dec3(offset) + QLatin1Char(';');
}

QString WriteByteCommand(int page, int offset, quint8 value) {
    return QStringLiteral("LDPW") + dec3(page) + QLatin1Char('.') + dec3(offset) + QLatin1Char('.') +
           dec3(value) + QLatin1Char(';');
}

QString Exchange(const QString& command) {
    if (command.isEmpty())
        return QString();
    RadioLine& p = port();
    // Flushing before the write keeps a late answer to an earlier attempt from being read as the
    // answer to this one.
    p.Flush();
    p.Write(command);
    QByteArray reply;
    // The longest answer is an "ER" block's 139 characters.
    if (p.ReadUntil(
            reply, ReplyTimeoutMs, [](const QByteArray& b) { return b.endsWith(';'); },
            int(command.size()) + 139))
        return QString::fromLatin1(reply);
    // An answer that does not reach its semicolon within the time or length limit is dropped
    // whole; callers see an empty string and count it as silence.
    return QString();
}

void SendNoReply(const QString& command) {
    if (command.isEmpty())
        return;
    port().Write(command);
    port().XmitWait();
}

// `isDigit` also accepts digits of other scripts, hence the further test for a code below 128.
bool IsZ6ModeReply(const QString& reply) {
    return reply.size() == 4 && reply.startsWith(QLatin1String("Z6")) && reply.at(2).isDigit() &&
           reply.at(2).unicode() < 128 && reply.at(3) == QLatin1Char(';');
}

Result ReadBlocks(QVector<Macro>& macros, const Hooks& hooks) {
    Result r;
    // Resizing keeps the entries already there, so a macro that cannot be read stays as the caller
    // passed it.
    macros.resize(Count);
    for (int first = 0; first < Count; first += 2) {
        if (cancelled(hooks)) {
            r.cancelled = true;
            return r;
        }
        const int page = Page(first);
        QByteArray bytes(2 * RecordSize, '\0');
        bool ok[2] = {true, true};
        auto finishRecord = [&](int i, bool whole) {
            if (whole)
                macros[i] = DecodeRecord(bytes.mid(RecordSize * (i % 2), RecordSize));
            else
                r.failed << i;
            ++r.handled;
            done(hooks, i);
        };
        for (int j = 0; j < 4; ++j) {
            QByteArray data;
            const Outcome o = readBlock(page, BlockSize * j, data);
            if (o == Outcome::Silent) {
                // The even record may be whole already; everything after it is lost.
                if (j >= 2)
                    finishRecord(first, ok[0]);
                // Blocks 0 and 1 belong to the even record, 2 and 3 to the odd one. On the page of
                // macros 4 and 5, silence at block 1 fails everything from 4; at block 2 or 3,
                // macro 4 is finished first and the failures start at 5.
                failRest(r, first + j / 2);
                return r;
            }
            // A refused block spoils only its own record; the remaining blocks are still read, so
            // the other macro of the page can succeed.
            if (o == Outcome::Ok)
                bytes.replace(BlockSize * j, BlockSize, data);
            else
                ok[j / 2] = false;
        }
        finishRecord(first, ok[0]);
        finishRecord(first + 1, ok[1]);
    }
    return r;
}

Result WriteBlocks(const QVector<Macro>& macros, const Hooks& hooks) {
    Result r;
    for (int i = 0; i < Count && i < macros.size(); ++i) {
        if (cancelled(hooks)) {
            r.cancelled = true;
            return r;
        }
        // This test must come before the image is built, since `toBytes` would turn an unstorable
        // character into a different one without notice.
        if (!IsStorable(macros.at(i).label) || !IsStorable(macros.at(i).text)) {
            r.failed << i;
            ++r.handled;
            done(hooks, i);
            continue;
        }
        const QByteArray image = BlockImage(macros.at(i));
        bool ok = true;
        // Only the image is sent, not the full record: 100 bytes go as pieces of 64 and 36. A
        // refused piece ends this macro, and the loop goes on with the next.
        for (int at = 0; at < image.size() && ok; at += BlockSize) {
            const Outcome o = writePiece(Page(i), Base(i) + at, image.mid(at, BlockSize));
            if (o == Outcome::Silent) {
                failRest(r, i);
                return r;
            }
            ok = o == Outcome::Ok;
        }
        if (!ok)
            r.failed << i;
        ++r.handled;
        done(hooks, i);
    }
    return r;
}

// The single-byte path runs two passes, labels then texts, as the radio's own tools do;
// a macro that failed in the label pass is not tried again in the text pass.
Result ReadBytes(QVector<Macro>& macros, const Hooks& hooks) {
    Result r;
    macros.resize(Count);
    QVector<QByteArray> labels(Count);
    for (int pass = 0; pass < 2; ++pass) {
        const int first = pass == 0 ? 0 : TextOffset;
        // `last` is inclusive. Reading normally stops sooner, at the end byte, which is not kept;
        // the bound serves a field that has none.
        const int last = pass == 0 ? TextOffset - 1 : RecordSize - 1;
        for (int i = 0; i < Count; ++i) {
            if (r.failed.contains(i))
                continue;
            QByteArray got;
            bool ok = true;
            for (int k = first; k <= last; ++k) {
                quint8 v = 0;
                const Outcome o = readByte(Page(i), Base(i) + k, v);
                if (o == Outcome::Silent) {
                    failRest(r, i);
                    return r;
                }
                if (o != Outcome::Ok) {
                    ok = false;
                    break;
                }
                // Cancelling is looked at after every byte, as a macro takes many exchanges on
                // this path.
                if (cancelled(hooks)) {
                    r.cancelled = true;
                    return r;
                }
                if (IsEnd(v))
                    break;
                got.append(char(v));
            }
            if (!ok) {
                r.failed << i;
                continue;
            }
            if (pass == 0) {
                labels[i] = got;
            } else {
                // Label and text are set together, once both are read. A stop or failure before
                // this point leaves the caller's macro wholly as it was.
                macros[i].label = fromBytes(labels.at(i)).trimmed();
                macros[i].text = fromBytes(got);
                ++r.handled;
                done(hooks, i);
            }
        }
    }
    // Two passes can list failures out of order: a label failure of macro 9 followed by a text
    // failure of macro 3 gives 9, 3 until sorted.
    std::sort(r.failed.begin(), r.failed.end());
    return r;
}

Result WriteBytes(const QVector<Macro>& macros, const Hooks& hooks) {
    Result r;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < Count && i < macros.size(); ++i) {
            if (r.failed.contains(i))
                continue;
            if (!IsStorable(macros.at(i).label) || !IsStorable(macros.at(i).text)) {
                r.failed << i;
                continue;
            }
            const QByteArray bytes =
                pass == 0 ? LabelBytes(macros.at(i).label) : TextBytes(macros.at(i).text);
            const int offset = Base(i) + (pass == 0 ? 0 : TextOffset);
            bool ok = true;
            for (int k = 0; k < bytes.size(); ++k) {
                const Outcome o = writeByte(Page(i), offset + k, quint8(bytes.at(k)));
                if (o == Outcome::Silent) {
                    failRest(r, i);
                    return r;
                }
                if (o != Outcome::Ok) {
                    ok = false;
                    break;
                }
                if (cancelled(hooks)) {
                    r.cancelled = true;
                    return r;
                }
            }
            if (!ok) {
                r.failed << i;
                continue;
            }
            if (pass == 1) {
                ++r.handled;
                done(hooks, i);
            }
        }
    }
    std::sort(r.failed.begin(), r.failed.end());
    return r;
}

// ---- Writing through the EEPROM writer ------------------------------------------------

namespace {

// A stretch of macro `macro`'s record that a transport writes, from record byte `offset`.
struct Span {
    int macro = 0;
    int offset = 0;
    QByteArray bytes;
};

// The block form is one stretch, padding included. The byte form is two, so the bytes between the
// label's zero and `TextOffset` are neither compared nor written.
QVector<Span> spansOf(int i, const Macro& m, bool blocks) {
    if (blocks)
        return {{i, 0, BlockImage(m)}};
    return {{i, 0, LabelBytes(m.label)}, {i, TextOffset, TextBytes(m.text)}};
}

// Turns indexes into the numbers the user sees: 0 and 4 become "1, 5".
QString numbers(const QVector<int>& macros) {
    QStringList n;
    for (int i : macros)
        n << QString::number(i + 1);
    return n.join(QStringLiteral(", "));
}

} // namespace

QVector<int> StoreResult::in(MacroState s) const {
    QVector<int> out;
    for (int i = 0; i < macros.size(); ++i)
        if (macros.at(i) == s)
            out << i;
    return out;
}

StoreResult Store(const QVector<Macro>& macros, const Hooks& hooks, EepromWriter::Transport transport) {
    using EepromWriter::Outcome;
    // The transport is settled once, because the layout of the spans, the reads, the write and the
    // read-back must all use the same one.
    const bool blocks = EepromWriter::UsesBlocks(transport);
    const EepromWriter::Transport t =
        blocks ? EepromWriter::Transport::Blocks : EepromWriter::Transport::Bytes;
    StoreResult r;
    // New is the starting state because a macro whose record already matches yields no change and
    // is not touched again below: the radio holds its new text without any write.
    r.macros = QVector<MacroState>(Count, MacroState::New);
    // Every way out passes through here, so the hook hears of all `Count` macros at the end, also
    // when nothing was written.
    auto finish = [&]() -> StoreResult& {
        for (int i = 0; i < Count; ++i)
            done(hooks, i);
        return r;
    };
    // For use only before the writer has run: it declares every macro Old, which holds just as
    // long as nothing has been sent.
    auto notSent = [&](const QString& why) -> StoreResult& {
        r.writer.outcome = Outcome::NotWritten;
        r.writer.lineLost = port().LineLost();
        r.writer.detail = why;
        for (int i = 0; i < Count; ++i)
            r.macros[i] = MacroState::Old;
        return finish();
    };

    // What the radio holds where the new records go: nothing is written unless all of it
    // could be read, so that every outcome below is known.
    QVector<EepromWriter::Change> changes;
    // Runs parallel to `changes`: entry c is the macro that change c belongs to. Both must be
    // appended together.
    QVector<int> changeMacro;
    for (int i = 0; i < Count && i < macros.size(); ++i) {
        const Macro& m = macros.at(i);
        if (!IsStorable(m.label) || !IsStorable(m.text)) {
            r.unstorable << i;
            r.macros[i] = MacroState::Old;
            continue;
        }
        if (cancelled(hooks)) {
            r.writer.cancelled = true;
            return notSent(QStringLiteral("the write was stopped"));
        }
        for (const Span& span : spansOf(i, m, blocks)) {
            QByteArray old;
            // Reads exactly as many bytes as the span would write, so old and new can be compared
            // byte for byte.
            if (!EepromWriter::Read(quint8(Page(i)), quint8(Base(i) + span.offset), int(span.bytes.size()),
                                    old, t)) {
                r.unreadable = true;
                return notSent(port().LineLost()
                                   ? QStringLiteral("the line to the Z6 was lost")
                                   : QStringLiteral("macro %1 could not be read from the Z6 before the write")
                                         .arg(i + 1));
            }
            for (const EepromWriter::Change& c : EepromWriter::Difference(
                     quint8(Page(i)), quint8(Base(i) + span.offset), old, span.bytes, 0, BlockSize)) {
                changes << c;
                changeMacro << i;
            }
        }
    }
    // With no differences nothing is sent. If macros were left out as unstorable, the result still
    // must not read as a success.
    if (changes.isEmpty()) {
        if (!r.unstorable.isEmpty()) {
            r.writer.outcome = Outcome::NotWritten;
            r.writer.detail = QStringLiteral("characters the Z6 cannot store");
        }
        return finish();
    }

    EepromWriter::Options options;
    options.transport = t;
    options.enterHiddenMode = false;
    int handled = 0; // bytes written (and, on the byte path, read back) in order
    options.progress = [&handled](int done, int) { handled = done; };
    // A stop waits for the record in hand: every record is then either whole new or whole
    // old, and only a fault of the line can leave one mixed.
    QVector<int> changeStart;
    // Each entry is the total size of the changes before it: sizes 10, 64 and 5 give starts 0, 10
    // and 74, to be compared with `handled`.
    for (int c = 0, at = 0; c < changes.size(); at += int(changes.at(c).bytes.size()), ++c)
        changeStart << at;
    // Agrees to stop only where the next change belongs to another macro. With starts 0, 10 and 74
    // for macros 2, 2 and 3, a cancel at 10 waits, since macro 2 is half done, and is granted at
    // 74.
    options.cancelled = [&]() {
        if (!cancelled(hooks))
            return false;
        for (int c = 0; c < changes.size(); ++c)
            if (changeStart.at(c) == handled)
                return c == 0 || changeMacro.at(c - 1) != changeMacro.at(c);
        return false; // within a change: go on to its end
    };
    r.writer = EepromWriter::Write(changes, options);

    // Each change: its new bytes read back, never sent, or to be read back now.
    enum { IsNew, IsOld, IsPart };
    QVector<int> state(changes.size(), IsNew);
    if (!r.writer.ok()) {
        // The piece in flight when the writer failed may have reached the radio. With 10 bytes
        // handled and blocks of 64, bytes 10 to 73 are in doubt and a change starting at 74 is
        // surely old. After a cancel nothing is in flight, so a change starting at `handled` is
        // old too.
        const int piece = blocks ? BlockSize : 1;
        const bool canRead = !port().LineLost() && !r.writer.silent;
        int start = 0;
        for (int c = 0; c < changes.size(); ++c) {
            const EepromWriter::Change& ch = changes.at(c);
            if (r.writer.written.value(c)) {
                state[c] = IsNew;
            } else if (start > handled + piece - 1 || (r.writer.cancelled && start >= handled)) {
                state[c] = IsOld; // the writer stopped before it
            } else {
                QByteArray holds;
                // What is in doubt is read back and compared with both versions. If it matches
                // neither, or cannot be read, it counts as partly written, so the report never
                // claims more than is known.
                if (canRead && EepromWriter::Read(ch.bank, ch.offset, int(ch.bytes.size()), holds, t))
                    state[c] = holds == ch.bytes ? IsNew : holds == ch.old ? IsOld : IsPart;
                else
                    state[c] = IsPart;
            }
            start += int(ch.bytes.size());
        }
    }
    QVector<bool> changed(Count, false);
    for (int c = 0; c < changes.size(); ++c) {
        const int i = changeMacro.at(c);
        const MacroState s = state[c] == IsNew   ? MacroState::New
                             : state[c] == IsOld ? MacroState::Old
                                                 : MacroState::Part;
        // The first change replaces the starting state and later ones must agree with it: a label
        // that is New and a text that is Old make the macro Part, and Part stays Part.
        if (!changed[i])
            r.macros[i] = s;
        else if (r.macros[i] != s)
            r.macros[i] = MacroState::Part;
        changed[i] = true;
    }
    // The whole, from what each macro holds.
    bool anyNew = false, anyOld = !r.unstorable.isEmpty(), anyPart = false;
    // Macros without a change are passed over: they already held their new text, and counting them
    // as New would make a write that failed entirely look partial.
    for (int i = 0; i < Count; ++i) {
        if (!changed[i])
            continue;
        anyNew = anyNew || r.macros[i] == MacroState::New;
        anyOld = anyOld || r.macros[i] == MacroState::Old;
        anyPart = anyPart || r.macros[i] == MacroState::Part;
    }
    // This replaces the writer's own outcome, so a write that reported a fault still counts as
    // written if everything reads back new. One unstorable macro beside written ones gives
    // MayBePartial.
    if (!anyOld && !anyPart)
        r.writer.outcome = Outcome::Written;
    else if (!anyNew && !anyPart)
        r.writer.outcome = Outcome::NotWritten;
    else
        r.writer.outcome = Outcome::MayBePartial;
    return finish();
}

QString Describe(const StoreResult& r) {
    const QString why = EepromWriter::Reason(r.writer);
    const QString because = why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')');
    const QString again = QStringLiteral(" Press Write to Z6 to try again.");
    QString text;
    switch (r.writer.outcome) {
    case EepromWriter::Outcome::Written:
        text = QStringLiteral("The Z6 now holds the new macros.");
        break;
    case EepromWriter::Outcome::NotWritten:
        text = QStringLiteral("The new macros were not written: the Z6 still holds its earlier macros%1.")
                   .arg(because) +
               again;
        break;
    case EepromWriter::Outcome::MayBePartial:
        text = QStringLiteral("The Z6 may now hold part of the new macros%1.").arg(because) + again;
        break;
    }
    // With the line lost no confirmation could have come, so the hint is left out.
    if (!r.writer.hiddenModeLeft && !r.writer.lineLost)
        text +=
            QStringLiteral(" The Z6 did not confirm leaving its hidden command mode; if it does not answer "
                           "as usual, switch it off and on again.");
    if (r.writer.ok())
        return text;
    const QVector<int> part = r.in(MacroState::Part), old = r.in(MacroState::Old),
                       fresh = r.in(MacroState::New);
    // The lists appear only when they tell macros apart; if all are still old, the opening
    // sentence has said so.
    if (!fresh.isEmpty() && (!part.isEmpty() || !old.isEmpty()))
        text += QStringLiteral("\n\nThese macros hold their new text: %1.").arg(numbers(fresh));
    if (!part.isEmpty())
        text += QStringLiteral("\n\nThese macros may hold part of their new text: %1.").arg(numbers(part));
    if (!old.isEmpty() && (!fresh.isEmpty() || !part.isEmpty()))
        text += QStringLiteral("\n\nThese macros still hold their earlier text: %1.").arg(numbers(old));
    // These macros are also in the Old state, so they can appear in the list above as well; this
    // one gives the reason.
    if (!r.unstorable.isEmpty())
        text +=
            QStringLiteral("\n\nThese macros hold characters the Z6 cannot store and were not written: %1.")
                .arg(numbers(r.unstorable));
    return text;
}

} // namespace RadioMacros
