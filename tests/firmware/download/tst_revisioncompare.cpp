// Which parts count as newer than the radio's, which files a send needs, and which parts
// the main send loads with or without the DSP data table.

#include "firmware/download/RevisionCompare.h"

#include <QTest>

using namespace RevisionCompare;

// Qt Test runs each private slot once per row of the table that its _data partner fills, and
// QFETCH reads the columns by name. The rows hold inputs and expected answers, while the slots
// turn them into an Inputs, Files or MainSendInputs struct, call the function under test and
// compare. Each run builds a fresh struct, so rows can't affect one another and may be added or
// reordered freely. Revisions are passed as text, which lets rows use values such as N/A, missing,
// -- and 99.99 beside real numbers.
class TestRevisionCompare : public QObject {
    Q_OBJECT

    static Inputs baseline() {
        // Installed equals available for all four parts, and the local data table 0103 is the same
        // revision as the radio's 01.03, written without the dot. With nothing newer at the start,
        // a flag that appears in a row comes from what that row changes.
        Inputs in;
        in.mcuAvailable = in.mcuInstalled = "04.52";
        in.fpfAvailable = in.fpfInstalled = "01.20";
        in.dsp1Available = in.dsp1Installed = "02.41";
        in.dsp2Available = in.dsp2Installed = "02.41";
        in.localDtblRevision = "0103";
        in.radioDtbl1 = "01.03";
        in.firmwareStatus = "Main";
        in.isZ6 = true;
        return in;
    }

private slots:
    // field names the input that value replaces, and an empty field leaves the baseline as it is.
    // newer lists the flags that must be set; those left out must be clear, so a row also proves
    // that its change doesn't leak into other parts.
    void compare_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("isZ6");
        QTest::addColumn<QString>("newer"); // flags set, e.g. "MCU"
        QTest::addColumn<bool>("announce");

        QTest::newRow("nothing newer") << ""
                                       << ""
                                       << "Main" << true << "" << false;
        QTest::newRow("MCU newer") << "mcuInstalled"
                                   << "04.50"
                                   << "Main" << true << "MCU" << true;
        QTest::newRow("equal is not newer") << "mcuAvailable"
                                            << "04.52"
                                            << "Main" << true << "" << false;
        QTest::newRow("MCU N/A never newer") << "mcuInstalled"
                                             << "N/A"
                                             << "Main" << true << "" << false;
        // N/A doesn't mean the same for each part. An installed FPF of N/A counts as 0, so 01.20
        // is newer, while N/A for the MCU or DSP2 keeps that flag clear.
        QTest::newRow("FPF N/A counts 0") << "fpfInstalled"
                                          << "N/A"
                                          << "Main" << true << "FPF" << true;
        QTest::newRow("missing never newer") << "dsp1Available"
                                             << "missing"
                                             << "Main" << true << "" << false;
        QTest::newRow("DSP2 newer") << "dsp2Installed"
                                    << "02.40"
                                    << "Main" << true << "DSP2" << true;
        QTest::newRow("DSP2 N/A") << "dsp2Installed"
                                  << "N/A"
                                  << "Main" << true << "" << false;
        QTest::newRow("data table newer") << "radioDtbl1"
                                          << "01.02"
                                          << "Main" << true << "DTBL" << true;
        // 99.99 stands for a table revision that couldn't be read from the radio, and it leaves
        // the flag clear.
        QTest::newRow("data table unreadable") << "radioDtbl1"
                                               << "99.99"
                                               << "Main" << true << "" << false;
        // The data table revisions are compared as numbers whatever their length: 452 without its
        // leading zero is above the radio's 103, and so is 10001 in the next row.
        QTest::newRow("three-digit data table by number") << "localDtblRevision"
                                                          << "452"
                                                          << "Main" << true << "DTBL" << true;
        QTest::newRow("five-digit data table") << "localDtblRevision"
                                               << "10001"
                                               << "Main" << true << "DTBL" << true;
        // The flag and the announcement are separate answers. 04.52 over 04.50 still sets newMCU,
        // but announce stays false when the status is Unknown or, as in the next row, when the
        // radio isn't a Z6.
        QTest::newRow("unknown status: flag, no announce") << "mcuInstalled"
                                                           << "04.50"
                                                           << "Unknown" << true << "MCU" << false;
        QTest::newRow("not a Z6") << "mcuInstalled"
                                  << "04.50"
                                  << "Main" << false << "MCU" << false;
        // Installed and available are both 04.52 here, so the MCU flag comes from the boot loader
        // status alone, and it is not announced.
        QTest::newRow("boot loader forces MCU") << ""
                                                << ""
                                                << "Bootloader" << true << "MCU" << false;
        // Unlike N/A, an installed revision of -- makes all four parts newer. DTBL is not expected
        // because radioDtbl1 keeps its baseline 01.03.
        QTest::newRow("unidentified: every part newer") << "all installed"
                                                        << "--"
                                                        << "Main" << true << "MCU FPF DSP1 DSP2" << true;
    }
    void compare() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, status);
        QFETCH(bool, isZ6);
        QFETCH(QString, newer);
        QFETCH(bool, announce);
        Inputs in = baseline();
        in.firmwareStatus = status;
        in.isZ6 = isZ6;
        // fields and names run in parallel: entry i of one must belong to entry i of the other,
        // and the loop bound of 7 must grow with them. A row whose field is in neither array would
        // silently test the plain baseline.
        QString* fields[] = {&in.mcuAvailable,  &in.mcuInstalled, &in.fpfInstalled,     &in.dsp1Available,
                             &in.dsp2Installed, &in.radioDtbl1,   &in.localDtblRevision};
        const char* names[] = {"mcuAvailable",  "mcuInstalled", "fpfInstalled",     "dsp1Available",
                               "dsp2Installed", "radioDtbl1",   "localDtblRevision"};
        for (int i = 0; i < 7; ++i)
            if (field == names[i])
                *fields[i] = value;
        // This pseudo-field matches no entry in names, so the loop above leaves the struct alone
        // and the four installed revisions are set together here.
        if (field == "all installed")
            in.mcuInstalled = in.fpfInstalled = in.dsp1Installed = in.dsp2Installed = value;
        const Flags f = Compare(in);
        // SkipEmptyParts turns an empty newer into an empty list, so that every flag is then
        // expected to be false.
        const QStringList want = newer.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(f.newMCU, want.contains("MCU"));
        QCOMPARE(f.newFPF, want.contains("FPF"));
        QCOMPARE(f.newDSP1, want.contains("DSP1"));
        QCOMPARE(f.newDSP2, want.contains("DSP2"));
        QCOMPARE(f.newDTBL1, want.contains("DTBL"));
        QCOMPARE(f.announce, announce);
        // The expected value is worked out from the row instead of having its own column. The
        // comparison ignores case, so the row's Bootloader counts as BootLoader, and the radio
        // must also be a Z6.
        QCOMPARE(f.bootLoaderMcu, status.compare("BootLoader", Qt::CaseInsensitive) == 0 && isZ6);
    }

    // A file name of - means that no file was found. The rows sit in pairs on both sides of a
    // limit, so moving a limit in HasRequiredFiles breaks one row of the pair.
    void requiredFiles_data() {
        QTest::addColumn<QString>("mcu");
        QTest::addColumn<qint64>("rev");
        QTest::addColumn<QString>("mcuB");
        QTest::addColumn<bool>("tboot");
        QTest::addColumn<bool>("dtbl");
        QTest::addColumn<bool>("fpf");
        QTest::addColumn<bool>("ok");
        // The revision is cast to qint64 because the type streamed in must match the column's type
        // exactly; a plain int would stop the test.
        QTest::newRow("1.36 without data table")
            << "hmcu0136.hex" << qint64(136) << "-" << true << false << false << true;
        // From 137 on a data table is needed. FPF is absent too, but the 1.78 row passes without
        // it, so only the missing table can explain this failure.
        QTest::newRow("1.37 without data table")
            << "hmcu0137.hex" << qint64(137) << "-" << true << false << false << false;
        QTest::newRow("1.78 without FPF")
            << "hmcu0178.hex" << qint64(178) << "-" << true << true << false << true;
        // From 179 on the FPF file is needed as well; the data table is present here, which leaves
        // FPF as the only gap.
        QTest::newRow("1.79 without FPF")
            << "hmcu0179.hex" << qint64(179) << "-" << true << true << false << false;
        QTest::newRow("no boot file")
            << "hmcu0136.hex" << qint64(136) << "-" << false << true << true << false;
        QTest::newRow("no MCU file") << "-" << qint64(0) << "-" << true << true << true << false;
        // An MCU file whose name ends in a is half of a pair and needs its b file. Everything else
        // is present, so the next row differs only in mcuB.
        QTest::newRow("a without b") << "hmcu0452a.hex" << qint64(452) << "-" << true << true << true
                                     << false;
        QTest::newRow("a with b") << "hmcu0452a.hex" << qint64(452) << "hmcu0452b.hex" << true << true << true
                                  << true;
    }
    void requiredFiles() {
        QFETCH(QString, mcu);
        QFETCH(qint64, rev);
        QFETCH(QString, mcuB);
        QFETCH(bool, tboot);
        QFETCH(bool, dtbl);
        QFETCH(bool, fpf);
        QFETCH(bool, ok);
        Files f;
        f.mcu = mcu;
        f.mcuRevision = rev;
        f.mcuB = mcuB;
        f.tboot = tboot ? "tboot0102.hex" : "-";
        f.dsp1 = "hdsp0241.hex";
        f.dsp2 = "-"; // never required
        f.dtbl = dtbl ? "dtbl0103.hex" : "-";
        f.fpf = fpf ? "hfpf0120.hex" : "-";
        QCOMPARE(HasRequiredFiles(f), ok);
    }

    // Without advanced the ticks are ignored and the radio decides; with advanced the ticks alone
    // decide. DSP2 shows both: an aux revision of N/A drops it from a full send, yet a ticked DSP2
    // is still sent.
    void partChoice_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("aux");
        QTest::addColumn<QString>("fpfFile");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("fpfSkipped");
        QTest::newRow("all, radio with DSP2") << false << ""
                                              << "02.41"
                                              << "hfpf0120.hex"
                                              << "MCU FPF DSP1 DSP2" << false;
        QTest::newRow("all, radio without DSP2") << false << ""
                                                 << "N/A"
                                                 << "hfpf0120.hex"
                                                 << "MCU FPF DSP1" << false;
        QTest::newRow("advanced, only DSP2 ticked, N/A") << true << "DSP2"
                                                         << "N/A"
                                                         << "hfpf0120.hex"
                                                         << "DSP2" << false;
        QTest::newRow("advanced, MCU and DSP1") << true << "MCU DSP1"
                                                << "02.41"
                                                << "hfpf0120.hex"
                                                << "MCU DSP1" << false;
        // A missing FPF file doesn't take FPF out of the chosen parts. MainSendChoosesPart still
        // says yes, and MainSendSkipsFpf reports the skip separately.
        QTest::newRow("all, no FPF file: skipped") << false << ""
                                                   << "02.41"
                                                   << "-"
                                                   << "MCU FPF DSP1 DSP2" << true;
    }
    void partChoice() {
        QFETCH(bool, advanced);
        QFETCH(QString, ticked);
        QFETCH(QString, aux);
        QFETCH(QString, fpfFile);
        QFETCH(QString, sent);
        QFETCH(bool, fpfSkipped);
        MainSendInputs in;
        in.advanced = advanced;
        // This is a substring search on the whole text, unlike the list lookup used for sent. It
        // works as long as no part name is contained in another.
        in.mcuTicked = ticked.contains("MCU");
        in.fpfTicked = ticked.contains("FPF");
        in.dsp1Ticked = ticked.contains("DSP1");
        in.dsp2Ticked = ticked.contains("DSP2");
        in.auxRevision = aux;
        in.fpfFile = fpfFile;
        const QStringList want = sent.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(MainSendChoosesPart(Part::MCU, in), want.contains("MCU"));
        QCOMPARE(MainSendChoosesPart(Part::FPF, in), want.contains("FPF"));
        QCOMPARE(MainSendChoosesPart(Part::DSP1, in), want.contains("DSP1"));
        QCOMPARE(MainSendChoosesPart(Part::DSP2, in), want.contains("DSP2"));
        QCOMPARE(MainSendSkipsFpf(in), fpfSkipped);
    }

    // The local tables are fixed at 0452 in the test body, so radioDtbl decides whether they are
    // newer. Both tables get the same values, and a difference between dsp1 and dsp2 can only come
    // from the part asked about.
    void dataTable_data() {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("radioDtbl");
        QTest::addColumn<QString>("dspRev");
        QTest::addColumn<QString>("dsp1Available");
        QTest::addColumn<bool>("dsp1");
        QTest::addColumn<bool>("dsp2");
        // Tables are equal and nothing is ticked, yet both parts load the table, since a send that
        // isn't advanced takes it regardless.
        QTest::newRow("not advanced: always") << false << false << "04.52"
                                              << "02.41"
                                              << "02.41" << true << true;
        QTest::newRow("advanced, ticked") << true << true << "04.52"
                                          << "02.41"
                                          << "02.41" << true << true;
        QTest::newRow("advanced, local newer") << true << false << "04.50"
                                               << "02.41"
                                               << "02.41" << true << true;
        QTest::newRow("advanced, equal") << true << false << "04.52"
                                         << "02.41"
                                         << "02.41" << false << false;
        QTest::newRow("advanced, unreadable") << true << false << "99.99"
                                              << "02.41"
                                              << "02.41" << false << false;
        // The tables are equal, so the usual comparison would say no. With the DSP revision at
        // N/A, a DSP1 file above 1.37 still brings the table, for DSP1 only; the next row shows
        // that 01.37 itself is not enough.
        QTest::newRow("advanced, DSP N/A, file above 1.37") << true << false << "04.52"
                                                            << "N/A"
                                                            << "01.38" << true << false;
        QTest::newRow("advanced, DSP N/A, file 1.37") << true << false << "04.52"
                                                      << "N/A"
                                                      << "01.37" << false << false;
    }
    void dataTable() {
        QFETCH(bool, advanced);
        QFETCH(bool, ticked);
        QFETCH(QString, radioDtbl);
        QFETCH(QString, dspRev);
        QFETCH(QString, dsp1Available);
        QFETCH(bool, dsp1);
        QFETCH(bool, dsp2);
        MainSendInputs in;
        in.advanced = advanced;
        in.dataTableTicked = ticked;
        in.dtbl1Revision = in.dtbl2Revision = "0452";
        in.radioDtbl1 = in.radioDtbl2 = radioDtbl;
        in.dspRevision = dspRev;
        in.dsp1Available = dsp1Available;
        QCOMPARE(MainSendLoadsDataTable(Part::DSP1, in), dsp1);
        QCOMPARE(MainSendLoadsDataTable(Part::DSP2, in), dsp2);
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The moc output has to be
// included after the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestRevisionCompare)
#include "tst_revisioncompare.moc"
