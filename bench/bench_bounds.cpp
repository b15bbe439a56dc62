// Times the terminal's work on large input at 1x, 2x and 4x a base size and prints how the
// time grows (linear work doubles with the input: a ratio near 2 per step, not 4):
// - recall: a memory text of 1 MB (1x), of words and then of one unbroken run, put
//   into the transmit pane by its memory button and laid out, then one pacing step's
//   greying of the next six characters (the pane lays out again only the paragraph it
//   greys, and its paragraphs are of bounded length: the step need not grow at all);
// - receive: line noise without ";" fed to the text-buffer receive path in 20-byte reads,
//   2000 kB (1x), then the same with a reply after each 2 kB of noise.
// Arguments: the base sizes in kB (default 1024 and 2000; below about 1 MB the caches make
// the recall's steps uneven). Exit code 1 when a time grows by three times or more from
// one size to the next (the work is not linear).

#include "app/Globals.h"
#include "mainwindow/Window1.h"
#include "terminal/Terminal.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>

namespace {

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// The pane laid out whole (the layout of a large text goes on in later events) and painted.
void settle(Window1* w) {
    QApplication::processEvents();
    (void)w->InputText->document()->documentLayout()->documentSize();
    QApplication::processEvents();
}

struct Times {
    double recall = 0, step = 0;
};

Times recall(Window1* w, int chars, const QString& words) {
    QString text;
    text.reserve(chars);
    while (text.size() < chars)
        text += words;
    text.truncate(chars);
    w->ClearButton_Action();
    w->mCWmemoriesCommandText[0] = text;
    w->m_DataMode = Terminal::CW;
    QApplication::processEvents();
    Times t;
    QElapsedTimer clock;
    clock.start();
    w->MemButton_Action(0);
    settle(w);
    t.recall = seconds(clock);
    clock.restart();
    Terminal::host()->protectInput(0, Terminal::ChunkLimit);
    settle(w);
    t.step = seconds(clock);
    return t;
}

double receive(int bytes, bool withReplies) {
    Terminal::m_TBdata.clear();
    QByteArray noise(20, 'x');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char('A' + (i * 7) % 26);
    const QByteArray reply = QByteArrayLiteral("TB000;");
    QElapsedTimer clock;
    clock.start();
    for (int sent = 0; sent < bytes; sent += int(noise.size())) {
        Terminal::Receive(noise, 389);
        if (withReplies && sent % 2000 == 0)
            Terminal::Receive(reply, 389);
    }
    return seconds(clock);
}

bool linear(const char* what, const double (&t)[3]) {
    const double r1 = t[1] / qMax(t[0], 1e-6), r2 = t[2] / qMax(t[1], 1e-6);
    const bool ok = r1 < 3.0 && r2 < 3.0;
    std::printf("%-28s 1x %8.4f s  2x %8.4f s  4x %8.4f s  growth %.2f, %.2f  %s\n", what, t[0], t[1], t[2],
                r1, r2, ok ? "linear" : "NOT LINEAR");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home, prefs;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int recallKb = argc > 1 ? QByteArray(argv[1]).toInt() : 1024;
    const int receiveKb = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;

    Window1* w = Window1::instance();
    w->show();
    w->LoadTerminalMemories();
    w->TabPanel1->setCurrentIndex(5);
    Terminal::InitializeTerminal();
    QApplication::processEvents();

    // Words wrap at their blanks; one unbroken run (noise, a pasted blob) is what made the
    // pane's layout grow with the square of the text.
    const QString texts[] = {QStringLiteral("CQ CQ DE Z6TEST Z6TEST K "), QStringLiteral("X")};
    const char* names[][2] = {{"memory recall, words", "one greying step, words"},
                              {"memory recall, unbroken", "one greying step, unbroken"}};
    bool ok = true;
    std::printf("recall from %d kB, receive from %d kB:\n", recallKb, receiveKb);
    for (int k = 0; k < 2; ++k) {
        double recallTimes[3], stepTimes[3];
        for (int i = 0; i < 3; ++i) {
            recallTimes[i] = stepTimes[i] = 1e9;
            for (int rep = 0; rep < 3; ++rep) { // the best of three, as below
                const Times t = recall(w, (recallKb << i) * 1024, texts[k]);
                recallTimes[i] = qMin(recallTimes[i], t.recall);
                stepTimes[i] = qMin(stepTimes[i], t.step);
            }
        }
        ok = linear(names[k][0], recallTimes) && ok;
        ok = linear(names[k][1], stepTimes) && ok;
    }
    double noiseTimes[3], mixedTimes[3];
    for (int i = 0; i < 3; ++i) {
        // The best of three: the receive times are short enough for the machine's load to
        // show in a single one.
        noiseTimes[i] = mixedTimes[i] = 1e9;
        for (int k = 0; k < 3; ++k) {
            noiseTimes[i] = qMin(noiseTimes[i], receive((receiveKb << i) * 1000, false));
            mixedTimes[i] = qMin(mixedTimes[i], receive((receiveKb << i) * 1000, true));
        }
    }
    ok = linear("receive, noise only", noiseTimes) && ok;
    ok = linear("receive, noise and replies", mixedTimes) && ok;
    std::printf("receive buffer after the noise: %lld characters\n",
                static_cast<long long>(Terminal::m_TBdata.size()));
    delete w;
    return ok ? 0 : 1;
}
