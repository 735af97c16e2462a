// SPDX-License-Identifier: MIT
// What the preview window shows of a real run's preview: per file what would be written and
// the lines that would change, the changed characters marked for each family of operation, the
// cut after 200 changed lines, the parts of a divide and the order of a merge.
#include "engine/run.h"
#include "engine/ui/previewmodel.h"
#include "../../support/qtfiles.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QTest>

using namespace qm;

namespace {

// The marked pieces of a text, as "[piece]", "^" for a place where the other side has text.
QString marked(const MarkedText& t)
{
    // The marks are joined by single spaces in the order they are stored, so a line with two
    // pieces cut and one place where text is added reads "[ab ] [cd ] ^". A text without marks
    // gives an empty string.
    QStringList pieces;
    for (const auto& [start, length] : t.marks)
        pieces << (length == 0 ? QStringLiteral("^") : QLatin1Char('[') + t.text.mid(start, length) + QLatin1Char(']'));
    return pieces.join(QLatin1Char(' '));
}

} // namespace

// The tests share one temporary folder, filled once before the first of them. Each runs the real
// engine with a RunPreview as its sink, hands the result to a PreviewModel and compares the texts
// the model gives, so a change of wording in the model has to be matched here.
class PreviewModelTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The preview of a run of `settings` over `files` (names in the test's folder).
    std::shared_ptr<const RunPreview> preview(const TaskSettings& settings, const QStringList& files)
    {
        TaskFileList list;
        for (const QString& f : files)
            list.push_back(path(f).toStdString());
        // Just a path inside the folder: no test creates it, and the last test checks that the
        // runs did not either.
        const std::string data = path(QStringLiteral("data")).toStdString();
        // The sink is handed over as a raw pointer, so p must stay alive until RunTaskFiles
        // returns. The order of `files` becomes the row order of the model.
        auto p = std::make_shared<RunPreview>(list, data, LineEnds::Auto, Utf8Encoding());
        RunOptions options;
        options.sink = p.get();
        RunTaskFiles(settings, list, data, static_cast<int>(list.size()), options, {});
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Later checks depend on these exact bytes: with their line ends the lines take 11 + 12 +
        // 7 = 30 bytes, the size the merge shows, and three lines divide into parts of 2 and 1.
        QVERIFY(test::writeFile(path("f.txt"), "12 apples\r\nab 7 cd 30\r\nplain\r\n"));
        QByteArray many;
        for (int i = 1; i <= 250; ++i)
            many += "x lorem " + QByteArray::number(i) + "\r\n";
        QVERIFY(test::writeFile(path("many.txt"), many));
    }

    void eachFamilyMarksWhatChanged_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("rows"); // "line: before marks | after marks"
        // The steps +5 and *2 with two decimals turn 12 into (12 + 5) * 2 = 34.00. The other lines
        // do not begin with a number and count as 0, which gives 10.00.
        QTest::newRow("calculation: the old and new numbers")
            << "3" << "" << "the numbers before and after"
            << QStringList{"1: [12 apples] | [34.00]", "2: [ab 7 cd 30] | [10.00]", "3: [plain] | [10.00]"};
        // The range 3-3 picks the third character of each line: a space, a space and the "a" of
        // "plain".
        QTest::newRow("insertion: where the text goes")
            << "5" << "2" << "where the text goes"
            << QStringList{"1: [ ] | [>>]", "2: [ ] | [>>]", "3: [a] | [>>]"};
        // The matches of [0-9]+ are each followed by a space, so "ab 7 cd 30" becomes "7 30 ": two
        // pieces go and a space is added at the end. "plain" has no match and gives no row.
        QTest::newRow("filter output: the lines kept")
            << "5" << "6" << "the lines kept" << QStringList{"1: [apples] | ^", "2: [ab ] [cd ] ^ | ^ ^ [ ]"};
    }

    void eachFamilyMarksWhatChanged()
    {
        QFETCH(QString, page);
        QFETCH(QString, code);
        QFETCH(QString, heading);
        QFETCH(QStringList, rows);
        TaskSettings s;
        s.pageCode = page.toStdString();
        if (page == "3") {
            s.calcSteps = "+5,*2,";
            s.decimalPlaces = "2";
        } else {
            s.insertFilterCode = code.toStdString();
            s.insertString = ">>";
            s.rangeMode = "2";
            s.columnRanges = "3-3";
            s.filterPattern = "[0-9]+";
        }
        // Must come after the block above, which sets "2" for both page 5 cases.
        if (code == "6")
            s.rangeMode = "1";
        PreviewModel model(preview(s, {"f.txt"}), s);
        QAbstractItemModelTester tester(&model);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.wouldWrite(0));
        // Holds because these cases stay below the cut of 200; past it the count goes on while the
        // detail rows stop.
        QCOMPARE(model.changedLines(0), qint64(rows.size()));
        QCOMPARE(model.data(model.index(0, PreviewModel::ResultColumn)).toString(), QStringLiteral("would write f.txt.modify"));
        const PreviewDetail d = model.detail(0);
        QVERIFY2(d.heading.endsWith(heading), qPrintable(d.heading));
        QStringList shown;
        // A row has three cells: the line number, the text before and the text after.
        for (const QList<MarkedText>& row : d.rows)
            shown << row[0].text + ": " + marked(row[1]) + " | " + marked(row[2]);
        QCOMPARE(shown, rows);
        QVERIFY(d.more.isEmpty());
    }

    void aLongFileStopsAfter200ChangedLines()
    {
        TaskSettings s;
        s.pageCode = "4";
        s.find1 = "lorem";
        s.replace1 = "LOREM";
        // missing.txt is never written, so the second row stands for a file that cannot be opened.
        PreviewModel model(preview(s, {"many.txt", "missing.txt"}), s);
        QCOMPARE(model.changedLines(0), qint64(250));
        QCOMPARE(model.data(model.index(0, PreviewModel::ChangesColumn)).toString(), QStringLiteral("250 of 250"));
        const PreviewDetail d = model.detail(0);
        QCOMPARE(d.rows.size(), 200);
        QCOMPARE(d.rows.last()[0].text, QStringLiteral("200"));
        QCOMPARE(d.rows[0][1].text, QStringLiteral("x lorem 1"));
        QCOMPARE(marked(d.rows[0][1]) + " " + marked(d.rows[0][2]), QStringLiteral("[lorem] [LOREM]"));
        QCOMPARE(d.more, QStringLiteral("and 50 more changed lines, not shown"));
        // A file that cannot be read would give nothing.
        QVERIFY(!model.wouldWrite(1));
        QCOMPARE(model.data(model.index(1, PreviewModel::ResultColumn)).toString(),
                 QStringLiteral("nothing would be written"));
        QCOMPARE(model.summary(), QStringLiteral("2 files: 1 would be written, 250 lines would change. Nothing has been written."));
    }

    void divideShowsItsPartsAndMergeItsOrder()
    {
        TaskSettings divide;
        divide.pageCode = "6";
        divide.divideMergeCode = "1";
        divide.rowsPerFile = "2";
        PreviewModel parts(preview(divide, {"f.txt"}), divide);
        QCOMPARE(parts.data(parts.index(0, PreviewModel::ResultColumn)).toString(), QStringLiteral("would divide into 2 parts"));
        PreviewDetail d = parts.detail(0);
        QCOMPARE(d.columns, (QStringList{"Part file", "Lines", "Size"}));
        QCOMPARE(d.rows.size(), 2);
        // With two rows per file, f.txt's three lines split 2 and 1; cell 1 is the "Lines" column.
        QCOMPARE(d.rows[0][1].text + "," + d.rows[1][1].text, QStringLiteral("2,1"));
        QVERIFY2(d.heading.endsWith(QStringLiteral("(a new folder)")), qPrintable(d.heading));

        TaskSettings merge;
        merge.pageCode = "6";
        merge.divideMergeCode = "5";
        PreviewModel joined(preview(merge, {"many.txt", "f.txt"}), merge);
        // Two input files plus one extra row for the merged file, which comes last at index 2.
        QCOMPARE(joined.rowCount(), 3);
        QCOMPARE(joined.mergeRow(), 2);
        QCOMPARE(joined.data(joined.index(1, PreviewModel::ResultColumn)).toString(),
                 QStringLiteral("would be file 2 of the merge"));
        d = joined.detail(2);
        QCOMPARE(d.columns, (QStringList{"#", "File", "Lines", "Size"}));
        QCOMPARE(d.rows.size(), 2);
        QCOMPARE(d.rows[0][1].text, path("many.txt"));
        QCOMPARE(d.rows[1][1].text + " " + d.rows[1][2].text + " " + d.rows[1][3].text,
                 path("f.txt") + " 3 30 bytes");
        QVERIFY(!QFileInfo::exists(path("data")));
    }
};

QTEST_MAIN(PreviewModelTest)
#include "previewmodel_test.moc"
