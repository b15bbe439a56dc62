// The program's open and save dialogs, through the dialog layer the program installs: they
// open large enough that a folder's names, sizes, kinds and dates show whole.

#include "app/Dialogs.h"
#include "app/UserDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

class TestFileDialogs : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    struct Seen {
        bool found = false;
        QSize size;
        QStringList cut; // columns narrower than what they show
        int columnsWidth = 0;
        int viewWidth = 0;
        int rows = 0;
    };

    // Opens the dialog for `request` and looks at it once its folder has been read.
    Seen look(const FileRequest& request) {
        Seen seen;
        QTimer poll;
        int tries = 0;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            const QModelIndex root = view->rootIndex();
            if ((view->model()->rowCount(root) < 3 || ++tries < 20) && tries < 200)
                return; // the folder is still being read, and the columns fitted after it
            poll.stop();
            seen.found = true;
            seen.size = dialog->size();
            seen.rows = view->model()->rowCount(root);
            seen.viewWidth = view->viewport()->width();
            QHeaderView* header = view->header();
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                seen.columnsWidth += header->sectionSize(c);
                if (header->sectionSize(c) < static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c))
                    seen.cut << view->model()->headerData(c, Qt::Horizontal).toString();
            }
            dialog->reject();
        });
        poll.start(10);
        UserDialogs::chooseFile(request);
        return seen;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        for (const char* name : {"SN00123.20261221T235959.Z6Config",
                                 "Before the firmware update, SN00123.Z6Config", "Z6 Tx Gain SN 00123.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(123456, 'x'));
        }
        Dialogs::install();
    }

    void dialogsShowEveryColumnWhole_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << int(FileRequest::Open);
        QTest::newRow("save") << int(FileRequest::Save);
    }
    void dialogsShowEveryColumnWhole() {
        QFETCH(int, kind);
        FileRequest r;
        r.kind = FileRequest::Kind(kind);
        r.title = QStringLiteral("Restore Z6 Configuration");
        r.folder = dir.path();
        r.suggestedName = QStringLiteral("new.Z6Config");
        const Seen seen = look(r);
        QVERIFY(seen.found);
        QCOMPARE(seen.rows, 3);
        QVERIFY2(seen.cut.isEmpty(), qPrintable(seen.cut.join(QLatin1String(", "))));
        QVERIFY2(seen.columnsWidth <= seen.viewWidth,
                 qPrintable(QStringLiteral("%1 > %2").arg(seen.columnsWidth).arg(seen.viewWidth)));
        QVERIFY(seen.size.width() >= 800 && seen.size.height() >= 450);
    }
};

// On the screen of a usual laptop (1366 x 768) rather than the headless platform's default
// 800 x 600, which no desktop has.
int main(int argc, char** argv) {
    QTemporaryDir config;
    QFile screens(config.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly))
        return 2;
    screens.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    TestFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filedialogs.moc"
