// The transmitter gain summary viewer: a summary is shown as written; a file far larger
// than any summary (50 MB, sparse, so the test costs no disk) or one that is no regular
// file is refused with a message that names it, without being read.

#include "app/Globals.h"
#include "app/TextFileDisplayWindow.h"
#include "app/UserDialogs.h"
#include "calibration/transmitter/TxGainSummary.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {
// What make() leaves at the path: Missing means that nothing is there. The values cross the data
// tables as int and are cast back in readForView().
enum Kind { Regular, Missing, Folder, Fifo };
} // namespace

// Qt Test runs a test slot once for each row its _data slot adds. The temporary folder outlives
// the rows, so files of one row are still there when the next begins.
class TstTxGainSummary : public QObject {
    Q_OBJECT
    QTemporaryDir folder;

    QString pathOf(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // A file of `size` bytes that begins with `head`; the rest is a hole in the file.
    QString make(const QString& name, Kind kind, const QByteArray& head, qint64 size) const {
        // The rows of readForView() share one file name, so the leftover of the row before has to
        // go first: remove() takes a file or FIFO, rmdir() an empty folder, and the call that does
        // not fit fails harmlessly. Otherwise the Missing row would find an old file and mkdir()
        // or mkfifo() would fail on a taken name.
        const QString path = pathOf(name);
        QFile::remove(path);
        QDir(folder.path()).rmdir(name);
        if (kind == Folder)
            QDir(folder.path()).mkdir(name);
        else if (kind == Fifo)
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        else if (kind == Regular) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) {
                f.write(head);
                // The larger value wins, so a size of 0 means "just the head": 12 bytes with size
                // 0 stay 12 bytes instead of being cut to none.
                f.resize(qMax<qint64>(size, head.size()));
            }
        }
        return path;
    }

private slots:
    void readForView_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        const QByteArray summary = "Z6 Tx Gain Calibration data written on 2026/01/02 03:04:05\n"
                                   "Z6 Serial Number 01234\n01900 LP 26\n";
        // Taken from the class, so the two rows around the limit move with it.
        const qint64 max = TxGainSummary::MaxViewBytes;
        QTest::newRow("summary") << int(Regular) << summary << qint64(0)
                                 << int(TxGainSummary::ViewText::Shown) << QString::fromLatin1(summary);
        QTest::newRow("CR LF lines") << int(Regular) << QByteArray("a\r\nb\r\n") << qint64(0)
                                     << int(TxGainSummary::ViewText::Shown) << QStringLiteral("a\nb\n");
        // An empty file counts as shown, so only the status tells it from a refusal, whose text is
        // empty too.
        QTest::newRow("empty") << int(Regular) << QByteArray() << qint64(0)
                               << int(TxGainSummary::ViewText::Shown) << QString();
        // The limit itself is still allowed. All the bytes are really written here, because the
        // text is compared in full and a hole would read as zero bytes.
        QTest::newRow("at the limit")
            << int(Regular) << QByteArray(max, 'x') << max << int(TxGainSummary::ViewText::Shown)
            << QString(max, QLatin1Char('x'));
        QTest::newRow("one byte over") << int(Regular) << QByteArray("x") << max + 1
                                       << int(TxGainSummary::ViewText::TooLarge) << QString();
        QTest::newRow("50 MB") << int(Regular) << summary << qint64(50) * 1000 * 1000
                               << int(TxGainSummary::ViewText::TooLarge) << QString();
        QTest::newRow("missing") << int(Missing) << QByteArray() << qint64(0)
                                 << int(TxGainSummary::ViewText::NotFound) << QString();
        QTest::newRow("folder") << int(Folder) << QByteArray() << qint64(0)
                                << int(TxGainSummary::ViewText::NotFound) << QString();
        // Opening a FIFO would wait for a writer for ever.
        QTest::newRow("FIFO") << int(Fifo) << QByteArray() << qint64(0)
                              << int(TxGainSummary::ViewText::NotFound) << QString();
    }
    void readForView() {
        QFETCH(int, kind);
        QFETCH(QByteArray, head);
        QFETCH(qint64, size);
        const QString path = make(QStringLiteral("summary.txt"), Kind(kind), head, size);
        const TxGainSummary::ViewText view = TxGainSummary::ReadForView(path);
        QTEST(int(view.status), "status");
        QTEST(view.text, "text");
        // Only here does the size column hold the file's true length; rows that give 0 take their
        // length from the head.
        if (view.status == TxGainSummary::ViewText::TooLarge)
            QCOMPARE(view.size, size);
    }

    // From the Calibration tab's button: a summary opens the viewer with its text; a
    // 50 MB file gives one message naming the file and its size, and no viewer.
    void viewerButton_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("summary") << qint64(0) << true;
        QTest::newRow("50 MB") << qint64(50) * 1000 * 1000 << false;
    }
    void viewerButton() {
        QFETCH(qint64, size);
        QFETCH(bool, shown);
        QTemporaryDir prefs;
        // Both variables are set before the window is made, so that a lookup through them ends in
        // the temporary folder and not in the user's own.
        qputenv("Z6_PREFS_DIR", prefs.path().toLocal8Bit());
        qputenv("HOME", prefs.path().toLocal8Bit());
        Globals::Reset();
        Globals::m_TxGainFolderPath = folder.path() + QLatin1Char('/');
        Globals::m_SerialNumber = 1234;
        const QString name = TxGainSummary::FileName(1234);
        make(name, Regular, "01900 LP 26\n", size);
        QStringList messages;
        // Collects each message instead of putting up a box that would wait for a click.
        UserDialogs::setHandler([&messages](const DialogRequest& r) {
            messages << r.message;
            return 0;
        });
        QString viewed;
        Window1::Testing = {};
        // Takes the place of running the dialog. A dialog of another type leaves the viewed text
        // empty, which is what the refused row expects.
        Window1::Testing.execDialog = [&viewed](QDialog* d) {
            if (auto* v = qobject_cast<TextFileDisplayWindow*>(d))
                viewed = v->EditField1->toPlainText();
            d->close();
        };
        Window1* main = Window1::instance();
        main->TxGainSummaryButton_Action();
        // The hook and the handler refer to local variables, so both are dropped before these go.
        // This and the deletion come ahead of the checks because a failing check returns at once.
        Window1::Testing = {};
        UserDialogs::setHandler(nullptr);
        delete main;
        if (shown) {
            QCOMPARE(viewed, QStringLiteral("01900 LP 26\n"));
            QVERIFY(messages.isEmpty());
        } else {
            QVERIFY(viewed.isEmpty());
            QCOMPARE(messages.size(), 1);
            // The size is looked for as plain digits, 50000000, without separators.
            QVERIFY2(messages.at(0).contains(name) && messages.at(0).contains(QString::number(size)),
                     qPrintable(messages.at(0)));
        }
    }
};

QTEST_MAIN(TstTxGainSummary)
#include "tst_txgainsummary.moc"
