#pragma once
// The loader tests' fixture: the radio fixture with recording progress and the Firmware
// tab's labels, a temporary firmware folder, and MCU images built from random blocks.

#include "common/IntelHex.h"
#include "common/RadioFixture.h"

#include "app/Revisions.h"
#include "firmware/loaders/LoaderDisplay.h"
#include "firmware/loaders/RevisionedFilename.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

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

struct LoaderFixture : RadioFixture {
    RecordingProgress progress;
    LoaderLabels labels;
    QTemporaryDir dir;

    ~LoaderFixture() override { LoaderFixture::stop(); }

    void stop() override {
        RadioFixture::stop();
        Progress::SetCurrent(nullptr);
        LoaderDisplay::Install(nullptr);
        progress = RecordingProgress();
        labels = LoaderLabels();
    }

    bool write(const QString& name, const QByteArray& content) {
        QFile f(Globals::m_FolderPath + name);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
    }

    // Globals as after an identification of a radio in its main firmware.
    static void setMain(qint64 mcuRevision = 460) {
        RadioFixture::setMain(mcuRevision, 38400);
        Globals::m_strMcuRevision = Revisions::Format(mcuRevision);
        Globals::m_TraceMode = false;
        Globals::m_Verbose = true;
        Globals::m_LoadDataTable = false;
    }

protected:
    void started() override {
        Progress::SetCurrent(&progress);
        LoaderDisplay::Install(&labels);
        Globals::m_FolderPath = dir.path() + QLatin1Char('/');
    }
};
