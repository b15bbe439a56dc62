/*
 * Lets the Terminal engine run without a window: it reads the typed text, caret and memories
 * through the overrides, and what it shows or writes collects in public fields for a test to
 * inspect. Construction installs the object in the engine's global state and destruction takes it
 * out again, so two of them must not live at once.
 */
#pragma once
// A Terminal tab in memory: the transmit pane as a text with a caret and a colour per
// character, the receive pane as coloured runs, and the commands the engine wrote.

#include "terminal/Terminal.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>

struct FakeTerminalHost : Terminal::Host {
    qint64 mode = Terminal::CW;
    QStringList memories[3] = {QStringList(16, QString()), QStringList(16, QString()),
                               QStringList(16, QString())};
    QString input;
    // Runs parallel to input, one colour per UTF-16 unit, so every change to the text must change
    // both.
    QVector<Terminal::Rgb> inputColours;
    int caret = 0;
    QList<QPair<QString, Terminal::Rgb>> output;
    QString status, caption;
    QList<QByteArray> written;
    bool lineFree = true;
    int pauses = 0, resumes = 0;
    // Nothing here advances the clock; a test moves time by assigning this.
    quint32 now = 1000;

    FakeTerminalHost() {
        Terminal::ResetState();
        Terminal::setHost(this);
        Terminal::ClockMs = [this] { return now; };
        Terminal::m_fCommunicating = true;
        Terminal::m_dwIdleTimeout = 3000;
        // Comes last, once the host, clock and idle timeout are in place.
        Terminal::InitializeTerminal();
    }
    ~FakeTerminalHost() override {
        // The host pointer and the clock's lambda both refer to this object and would dangle after
        // it.
        Terminal::setHost(nullptr);
        Terminal::ClockMs = nullptr;
        Terminal::ResetState();
    }

    qint64 dataMode() const override { return mode; }
    QString memoryText(qint64 m, int index) const override {
        // A mode outside 0 to 2 reads the third set, so -1 and 7 both give memories[2]; index must
        // be 0 to 15.
        return memories[m < 0 || m > 2 ? 2 : m].at(index);
    }
    int inputCaret() const override { return caret; }
    int inputLength() const override { return static_cast<int>(input.size()); }
    QString inputMid(int position, int count) const override { return input.mid(position, count); }
    void protectInput(int position, int count) override {
        for (int i = position; i < position + count; ++i)
            inputColours[i] = Terminal::m_charFormatProtected;
        caret = static_cast<int>(input.size());
    }
    void appendInput(const QString& text) override {
        input += text;
        // Fills only the added places, so protected characters keep their colour.
        inputColours.resize(input.size(), Terminal::m_charFormatNormal);
        caret = static_cast<int>(input.size());
    }
    void appendOutput(const QString& text, Terminal::Rgb colour) override {
        // Text in the last run's colour extends that run, so the number of runs counts colour
        // changes, not calls.
        if (!output.isEmpty() && output.last().second == colour)
            output.last().first += text;
        else
            output.append({text, colour});
    }
    void setStatus(const QString& text) override { status = text; }
    void setTransmitCaption(const QString& c) override { caption = c; }
    void pauseTimers() override { ++pauses; }
    void resumeTimers() override { ++resumes; }
    bool canWrite() const override { return lineFree; }
    bool writeCommand(const QByteArray& command) override {
        if (!lineFree)
            return false;
        written << command;
        return true;
    }

    // Typing: text goes in at the caret, the caret after it.
    void type(const QString& text) {
        input.insert(caret, text);
        // Typing "ab" at caret 1 of "XY" gives "XabY", with two normal colours inserted at 1 and
        // the caret at 3.
        inputColours.insert(caret, text.size(), Terminal::m_charFormatNormal);
        caret += static_cast<int>(text.size());
    }
    QString shown() const {
        QString s;
        for (const auto& run : output)
            s += run.first;
        return s;
    }
    // The received text in the echo colour only, and in the normal colour only.
    QString shownIn(Terminal::Rgb colour) const {
        QString s;
        for (const auto& run : output)
            if (run.second == colour)
                s += run.first;
        return s;
    }
    QByteArray writtenJoined() const {
        QByteArray b;
        for (const QByteArray& w : written)
            b += w;
        return b;
    }
};
