#pragma once
// Shared by the loader tests: a simulated radio on a pseudo-terminal opened through the
// program's serial port service, recording status, progress and dialog sinks, the Firmware
// tab's labels, a temporary firmware folder, and a small Intel HEX writer of the tests'
// own (the files are built from the bytes the radio must end up holding).

#include "app/Globals.h"
#include "app/Progress.h"
#include "app/UserDialogs.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/RevisionedFilename.h"
#include "radio/SerialPortService.h"

#include "PtyRadio.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct RecordingStatus : StatusSink {
    QStringList lines;
    void SetStatus() override { lines << Globals::m_StatusMsg; }
    void ShowLogEnd() override {}
};

struct RecordingProgress : ProgressSink {
    QStringList log;
    QVector<qint64> values, maxima;
    qint64 max = 100, value = 0;
    bool closeEnabled = false;
    void SetActivityLog(const QString& s) override { log << s; }
    void SetMaximum(qint64 m) override {
        max = m;
        maxima << m;
    }
    void SetValue(qint64 v) override {
        value = v;
        values << v;
    }
    qint64 Maximum() const override { return max; }
    qint64 Value() const override { return value; }
    void SetTitle(const QString&) override {}
    void SetCloseEnabled(bool e) override { closeEnabled = e; }
    bool CloseEnabled() const override { return closeEnabled; }
    void Close() override {}
};

// ---- Intel HEX written by the tests ------------------------------------------------------
namespace Hex {
inline QByteArray record(quint8 type, quint16 address, const QByteArray& data, bool lower = false) {
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    int sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    bytes.append(char((256 - sum % 256) % 256));
    QByteArray text = ":" + bytes.toHex();
    return (lower ? text : text.toUpper()) + "\r\n";
}
inline QByteArray eof() {
    return record(1, 0, QByteArray());
}
inline QByteArray linear(quint16 upper) {
    return record(4, 0, QByteArray(1, char(upper >> 8)) + char(upper & 0xFF));
}
// Data records of `size` bytes for a map of address -> bytes, led by a type 04 record and
// with one more wherever the upper address changes.
inline QByteArray data(const QMap<quint32, QByteArray>& image, int size = 16) {
    QByteArray text;
    int upper = -1;
    for (auto it = image.cbegin(); it != image.cend(); ++it) {
        for (int off = 0; off < it.value().size(); off += size) {
            const quint32 a = it.key() + quint32(off);
            if (int(a >> 16) != upper) {
                upper = int(a >> 16);
                text += linear(quint16(upper));
            }
            text += record(0, quint16(a & 0xFFFF), it.value().mid(off, size));
        }
    }
    return text;
}
inline QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(g.bounded(256));
    return b;
}
} // namespace Hex

// ---- MCU images ------------------------------------------------------------------------
struct McuImage {
    QMap<quint32, QByteArray> blocks; // 64 bytes each, from 0x800 up
    quint16 word = 0;                 // the image checksum word as the radio stores it
};
inline quint16 wordsOf(const QMap<quint32, QByteArray>& blocks, bool skipFirst) {
    quint16 sum = 0;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
        for (int j = (skipFirst && it.key() == 0x800) ? 2 : 0; j < 64; j += 2)
            sum = quint16(sum + quint8(it.value()[j]) * 256 + quint8(it.value()[j + 1]));
    return sum;
}
// `count` blocks of random data; the file's first word completes the image (non-zero) or,
// with zeroWord, is 0 so that the loader computes it.
inline McuImage makeMcuImage(int count, quint32 seed, bool zeroWord = false) {
    McuImage m;
    for (int i = 0; i < count; ++i)
        m.blocks[0x800 + quint32(i) * 64] = Hex::randomBytes(64, seed + quint32(i));
    QByteArray& first = m.blocks[0x800];
    first[0] = first[1] = 0;
    quint16 w = quint16(65536 - wordsOf(m.blocks, true));
    if (w == 0) { // keep the word non-zero
        first[2] = char(quint8(first[2]) + 1);
        w = quint16(65536 - wordsOf(m.blocks, true));
    }
    m.word = w;
    if (!zeroWord) {
        first[0] = char(w >> 8);
        first[1] = char(w & 0xFF);
    }
    return m;
}

struct LoaderFixture {
    std::unique_ptr<PtyRadio> radio;
    RecordingStatus status;
    RecordingProgress progress;
    LoaderLabels labels;
    QVector<DialogRequest> dialogs;
    QTemporaryDir dir;
    SerialPortService& port = SerialPortService::instance();

    template <class F> bool start(F setup) {
        stop();
        radio = std::make_unique<PtyRadio>();
        radio->withRadio(setup);
        if (!radio->start())
            return false;
        Globals::setStatusSink(&status);
        Progress::SetCurrent(&progress);
        LoaderDisplay::Install(&labels);
        UserDialogs::setHandler([this](const DialogRequest& r) {
            dialogs << r;
            return 0;
        });
        Globals::m_FolderPath = dir.path() + QLatin1Char('/');
        port.SetBaudRate(38400);
        port.SetPort(radio->slavePath());
        return port.Open();
    }
    bool start() {
        return start([](SimRadio&) {});
    }
    void stop() {
        port.Close();
        radio.reset();
        Globals::setStatusSink(nullptr);
        Progress::SetCurrent(nullptr);
        LoaderDisplay::Install(nullptr);
        UserDialogs::setHandler(nullptr);
        status.lines.clear();
        progress = RecordingProgress();
        labels = LoaderLabels();
        dialogs.clear();
    }
    ~LoaderFixture() { stop(); }

    bool write(const QString& name, const QByteArray& content) {
        QFile f(Globals::m_FolderPath + name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    }
    QStringList dialogTexts() const {
        QStringList t;
        for (const DialogRequest& r : dialogs)
            t << r.message;
        return t;
    }
    QByteArray received() const { return radio->receivedBytes(); }

    // Globals as after an identification of a radio in its main firmware.
    static void setMain(qint64 mcuRevision = 460) {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwMcuRevision = mcuRevision;
        Globals::m_strMcuRevision = QStringLiteral("%1.%2")
                                        .arg(mcuRevision / 100, 2, 10, QLatin1Char('0'))
                                        .arg(mcuRevision % 100, 2, 10, QLatin1Char('0'));
        Globals::m_dwBaudRate = 38400;
        Globals::m_TraceMode = false;
        Globals::m_Verbose = true;
        Globals::m_LoadDataTable = false;
    }
};
