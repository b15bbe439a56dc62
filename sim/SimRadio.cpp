/*
 * Gathers the bytes from the line into commands ending in ";" and hands each to the handlers
 * registered for it. receive() offers a byte to the interceptors, then to the raw receiver, and
 * only then adds it to the pending command. On ";" dispatch() tries the matching prefixes until a
 * handler returns true, and otherwise sends `unknownReply`. Answers collect in the caller's
 * SimOutput, and handlers share the radio's public state.
 */
#include "SimRadio.h"

#include <algorithm>

void SimOutput::send(QByteArray bytes, int delayMs) {
    // The rate is taken when the chunk is queued, so a handler that sends and then changes `baud`
    // still answers at the old rate. A negative delay counts as none.
    chunks.push_back(Chunk{std::move(bytes), std::max(0, delayMs), radio ? radio->baud : 0});
}

QByteArray SimOutput::allBytes() const {
    QByteArray all;
    for (const Chunk& c : chunks)
        all += c.bytes;
    return all;
}

SimRadio::SimRadio(Setup setup) {
    setSerialNumber(12345);
    if (setup == Setup::Standard)
        installStandardCommands(*this);
}

int SimRadio::serialNumber() const {
    const auto& page = eeprom[SerialPage];
    return page[SerialHighOffset] * 256 + page[SerialLowOffset];
}

// 12345 is stored as 48 and 57, since 48 * 256 + 57 = 12345. Numbers outside the range are
// clamped, not wrapped: 70000 becomes 65535.
void SimRadio::setSerialNumber(int number) {
    number = std::clamp(number, 0, 65535);
    eeprom[SerialPage][SerialHighOffset] = quint8(number >> 8);
    eeprom[SerialPage][SerialLowOffset] = quint8(number & 0xff);
}

void SimRadio::receive(quint8 byte, SimOutput& out) {
    if (!out.radio)
        out.radio = this;
    // Copies: an interceptor or receiver may remove or replace itself while it runs.
    const auto interceptors = m_interceptors;
    for (const auto& entry : interceptors)
        if (entry.second(*this, byte, out))
            return;
    // Looked up after the interceptors have run, so a receiver installed by one of them already
    // sees this byte.
    if (m_rawReceiver) {
        RawReceiver receiver = m_rawReceiver;
        if (receiver(*this, byte, out))
            return;
    }
    m_command.append(char(byte));
    if (byte == ';') {
        QByteArray command;
        // Empties the buffer before the handlers run, so they find no pending command and a byte
        // fed in meanwhile starts a new one.
        command.swap(m_command);
        dispatch(command, out);
    } else if (m_command.size() > MaxCommandLength) {
        // Reached at byte 4097 without a ";". What follows is collected as a new command.
        m_command.clear();
    }
}

void SimRadio::tick(qint64 nowMs, SimOutput& out) {
    if (!out.radio)
        out.radio = this;
    const QVector<Ticker> tickers = m_tickers;
    for (const Ticker& t : tickers)
        t(*this, nowMs, out);
}

void SimRadio::registerCommand(const QByteArray& prefix, CommandHandler handler) {
    const QByteArray key = prefix.toUpper();
    unregisterCommand(key);
    // Inserting before the first shorter prefix keeps the longest-first order that dispatch()
    // relies on: "Z6H;" lands ahead of "Z6" whichever was registered first.
    const auto pos = std::find_if(m_commands.begin(), m_commands.end(),
                                  [&](const Entry& e) { return e.prefix.size() < key.size(); });
    m_commands.insert(pos, Entry{key, std::move(handler)});
}

void SimRadio::setInterceptor(const QByteArray& name, RawReceiver interceptor) {
    for (auto& entry : m_interceptors) {
        if (entry.first == name) {
            entry.second = std::move(interceptor);
            return;
        }
    }
    m_interceptors.push_back({name, std::move(interceptor)});
}

void SimRadio::removeInterceptor(const QByteArray& name) {
    m_interceptors.removeIf([&](const auto& entry) { return entry.first == name; });
}

void SimRadio::unregisterCommand(const QByteArray& prefix) {
    const QByteArray key = prefix.toUpper();
    m_commands.removeIf([&](const Entry& e) { return e.prefix == key; });
}

void SimRadio::dispatch(const QByteArray& command, SimOutput& out) {
    if (!out.radio)
        out.radio = this;
    // Upper case serves the matching only; the handler gets the command as received, so letters in
    // its text keep their case.
    const QByteArray upper = command.toUpper();
    // Copies: a handler may register or remove commands while it runs.
    const QVector<Entry> entries = m_commands;
    for (const Entry& e : entries) {
        if (upper.startsWith(e.prefix) && e.handler(*this, command, out))
            return;
    }
    if (!unknownReply.isEmpty())
        out.send(unknownReply);
}
