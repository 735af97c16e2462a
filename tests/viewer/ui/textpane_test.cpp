/*
 * Drives a TextPane as its owner and its user would: gives it text or a file, sends keys and mouse
 * buttons, then compares the text it keeps, the row and column of the caret and the signals it
 * sends. Offsets count UTF-16 units from 0 in the text after its line ends are converted, while
 * GetCursorPos counts rows and columns from 1. A long text or a file may arrive in slices while
 * the event loop runs, with the pane read-only meanwhile, so a test that needs the whole text
 * waits for loadFinished. The tests build their own panes and share just the default locale.
 */
#include "viewer/ui/textpane.h"

#include <QKeyEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

class TextPaneTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test slot. The fixed locale settles the group separator in the
    // panel text, so that column 1235 is compared as "1,235" on a machine with other regional
    // settings too.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void lineEndsAndSelection()
    {
        TextPane pane;
        pane.setText(QStringLiteral("ab\r\ncd\ref\ngh"));
        // CR LF, a lone CR and a lone LF all become one LF, so the offsets below refer to 11
        // characters, not to the 12 that were passed in.
        QCOMPARE(pane.text(), QStringLiteral("ab\ncd\nef\ngh"));
        QCOMPARE(pane.toPlainText(), pane.text());
        // Offset 3 is the "c" after "ab" and its LF. Four characters from there are "cd", the LF
        // and "e", which puts the end at 3 + 4 = 7.
        pane.setSelStart(3);
        pane.setSelLength(4);
        QCOMPARE(pane.selStart(), 3);
        QCOMPARE(pane.selLength(), 4);
        QCOMPARE(pane.selectedText(), QStringLiteral("cd\ne"));
        QCOMPARE(pane.selectionEnd(), 7);
        pane.setSelLength(100);   // clipped at the end of the text
        QCOMPARE(pane.selectionEnd(), pane.text().size());

        // Typing makes the kept text follow the document.
        pane.setSelStart(0);
        // Setting the start must have dropped the old selection from 3 to 11, or the typed letter
        // would replace it instead of going in front of "ab".
        QTest::keyClicks(&pane, QStringLiteral("Z"));
        QCOMPARE(pane.text(), QStringLiteral("Zab\ncd\nef\ngh"));
    }

    void cursorPositionRowAndColumn()
    {
        TextPane pane;
        pane.setText(QStringLiteral("first\nsecond line\nthird"));
        pane.setSelStart(0);
        std::int32_t row = 0, col = 0;
        GetCursorPos(pane, row, col);
        QCOMPARE(row, 1);
        QCOMPARE(col, 1);
        QCOMPARE(pane.cursorPanelText(), QStringLiteral("row: 1  column:1"));
        // The second row starts at offset 6, after "first" and its LF. Seven characters further
        // on, the column is 7 + 1 = 8.
        pane.setSelStart(6 + 7);   // "second " -> caret before "line"
        GetCursorPos(pane, row, col);
        QCOMPARE(row, 2);
        QCOMPARE(col, 8);
        // With a selection, the end of it is the caret.
        pane.selectSpan(1, 20);
        // The second argument of selectSpan is a length: the span ends at 1 + 20 = 21. "third"
        // starts at 18, so the caret is in row 3, column 21 - 18 + 1 = 4.
        GetCursorPos(pane, row, col);
        QCOMPARE(row, 3);
        QCOMPARE(col, 4);

        // A character beyond the Basic Multilingual Plane is one column, as a run counts it.
        pane.setText(QStringLiteral("a\U0001F600b\U00020000c"));
        // The two characters outside the plane take two UTF-16 units each, so the offset is 6
        // although just four characters stand before the caret. The column is therefore 5, not 7.
        pane.setSelStart(1 + 2 + 1 + 2);   // before "c"
        GetCursorPos(pane, row, col);
        QCOMPARE(row, 1);
        QCOMPARE(col, 5);

        TextPane wide;
        // There is no line end and wrapping is not switched on, so offset 1234 stays in row 1 and
        // gives a column large enough to need a group separator.
        wide.setText(QString(2000, QLatin1Char('x')));
        wide.setSelStart(1234);
        QCOMPARE(wide.cursorPanelText(), QStringLiteral("row: 1  column:1,235"));
    }

    void wrappedLinesCountAsDisplayed()
    {
        TextPane pane;
        pane.resize(200, 300);
        pane.show();
        // Where lines wrap depends on the real width of the pane, so it has to be on screen before
        // wrapped lines are counted.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QString words = QStringLiteral("word ").repeated(100);
        pane.setText(words + QStringLiteral("\nnext"));
        const qint64 next = words.size() + 1;
        QCOMPARE(pane.lineFromChar(next), 1);
        pane.SetWrap(true);
        QVERIFY(pane.isWrapped());
        // Pending layout work gets a chance to run before the displayed lines are counted again.
        QCoreApplication::processEvents();
        const qint64 line = pane.lineFromChar(next);
        QVERIFY2(line > 2, qPrintable(QString::number(line)));
        // The column counts from the start of the displayed line.
        const qint64 mid = words.size() / 2;
        pane.setSelStart(mid);
        std::int32_t row = 0, col = 0;
        GetCursorPos(pane, row, col);
        QVERIFY(row > 1);
        QCOMPARE(qint64(col), 1 + mid - pane.lineStartOf(mid));
        // Counted from the start of the paragraph the column would be mid + 1 = 251. A smaller
        // value shows that it restarts with the displayed line.
        QVERIFY(col < mid);
        pane.SetWrap(false);
        QCoreApplication::processEvents();
        QCOMPARE(pane.lineFromChar(next), 1);
    }

    void wrappedLinesCountWhereThePaneHasNotBeen()
    {
        TextPane pane;
        pane.resize(200, 100);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.SetWrap(true);
        QStringList paragraphs;
        for (int i = 0; i < 200; ++i)
            paragraphs << QStringLiteral("word ").repeated(40);
        // Each of the 200 paragraphs has 200 characters, far too many for one line in a pane 200
        // pixels wide.
        pane.setText(paragraphs.join(QLatin1Char('\n')));
        QCoreApplication::processEvents();
        // Straight to the last paragraph, never showing the ones between.
        const qint64 last = pane.text().size() - 2;
        // If paragraphs not yet displayed counted as one line each, the result would be little
        // more than 200. Passing 400 requires their wrapped heights to be worked out although the
        // pane never scrolled there.
        const qint64 line = pane.lineFromChar(last);
        QVERIFY2(line > 2 * 200, qPrintable(QString::number(line)));
    }

    void refreshOnlyOnCaretKeysAndButtons()
    {
        TextPane pane;
        pane.setText(QStringLiteral("abc\ndef"));
        QSignalSpy spy(&pane, &TextPane::cursorPosRefresh);

        // Down: the press shows the row before the move, the release the row after.
        QStringList seen;
        // The panel text is taken inside the slot, at the moment of the signal. Read after the key
        // events, it would show the final row for both entries.
        connect(&pane, &TextPane::cursorPosRefresh, this, [&] { seen << pane.cursorPanelText(); });
        // This comes after the connection, so the two entries expected in seen also show that
        // moving the caret from code sends no signal.
        pane.setSelStart(0);
        QTest::keyPress(&pane, Qt::Key_Down);
        QTest::keyRelease(&pane, Qt::Key_Down);
        QCOMPARE(seen, QStringList({QStringLiteral("row: 1  column:1"), QStringLiteral("row: 2  column:1")}));

        spy.clear();
        QTest::keyClick(&pane, Qt::Key_A);        // typing leaves the panel alone
        QTest::keyPress(&pane, Qt::Key_Return);
        QTest::keyRelease(&pane, Qt::Key_Return);
        QCOMPARE(spy.count(), 0);
        QTest::keyPress(&pane, Qt::Key_End);      // Home and End refresh on release only
        QCOMPARE(spy.count(), 0);
        QTest::keyRelease(&pane, Qt::Key_End);
        QCOMPARE(spy.count(), 1);
        // The press and the release of the button refresh once each, which takes the count from
        // the 1 left by End to 3.
        QTest::mousePress(pane.viewport(), Qt::LeftButton);
        QTest::mouseRelease(pane.viewport(), Qt::LeftButton);
        QCOMPARE(spy.count(), 3);
    }

    void aLongTextArrivesInSlices()
    {
        TextPane pane;
        QString text;
        for (int i = 0; i < 40000; ++i)
            text += QStringLiteral("line %1 of the long text\r\n").arg(i);
        pane.setText(text);
        // setText has returned with just part of the text in place. The pane is read-only for now,
        // so that typing cannot mix with the slices still to come.
        QVERIFY(pane.isLoading());
        QVERIFY(pane.isReadOnly());
        QVERIFY(pane.textView().size() < text.size());
        // The spy can be attached after setText because the remaining slices arrive while wait
        // runs the event loop.
        QSignalSpy done(&pane, &TextPane::loadFinished);
        QVERIFY(done.wait(10000));
        QVERIFY(!pane.isLoading());
        QVERIFY(!pane.isReadOnly());
        QString expected = text;
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(pane.text(), expected);
        QCOMPARE(pane.toPlainText(), expected);

        // Replaced while arriving: the rest of the old text never follows.
        pane.setText(text);
        QVERIFY(pane.isLoading());
        pane.setPlainText(QStringLiteral("Can't find file - x"));
        // Running the event loop for a while gives a slice still pending from the old text its
        // chance to turn up after the replacement.
        QTest::qWait(50);
        QVERIFY(!pane.isLoading());
        QCOMPARE(pane.toPlainText(), QStringLiteral("Can't find file - x"));
        QCOMPARE(pane.text(), QStringLiteral("Can't find file - x"));
        QVERIFY(!pane.isReadOnly());
    }

    void aFileArrivesExactlyWhereverTheSlicesEnd()
    {
        // Characters of two to four bytes in stretches without ASCII, CR LF and lone CRs, a byte
        // order mark at the start and one inside, bytes that are not UTF-8 between ASCII, and a
        // character cut off by the end of the file.
        const QByteArray bytes = "\xEF\xBB\xBF" "a\r\n\xC3\xBC\xE6\x97\xA5\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xE6\x97\xA5"
                                 "\r\r\n\rb\r\xEF\xBB\xBF\xE6\x97\xA5\r\nq\xE6\x97q\xFF\r\x80\n\n\xF0\x9F";
        // Every line end a row's end, or, as Run Task reads this file (its first line end is
        // CR LF), a lone LF a break inside its row.
        QString unix = QString::fromUtf8(bytes);
        unix.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        QString asItIs = unix;
        // The order of these steps matters. CR LF is already a single CR, so any LF still here
        // stands alone and becomes a line separator. Were CR turned into LF first, row ends and
        // lone LFs could no longer be told apart.
        asItIs.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        asItIs.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        unix.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("slices.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        // Going through the small sizes moves the slice ends across the whole content, so that
        // some fall inside a character of several bytes and some between CR and LF.
        for (int first = 1; first <= 8; ++first) {
            for (int step = 1; step <= 8; ++step) {
              for (const LineEndChoice choice : {LineEndChoice::UnixLf, LineEndChoice::AsEachFileHasThem}) {
                const QString sizes = QStringLiteral("first %1, step %2").arg(first).arg(step);
                const QString& expected = choice == LineEndChoice::UnixLf ? unix : asItIs;
                TextPane pane;
                pane.setSliceSizes(first, step);
                QString error;
                PaneReading reading;
                reading.lineEnds = choice;
                QVERIFY(pane.loadPlainTextFile(path, error, reading));
                if (pane.isLoading()) {
                    QVERIFY2(pane.isReadOnly(), qPrintable(sizes));
                    // What is shown during the load must already be final: a character cut by the
                    // slice end or a CR whose LF may follow must not appear in a form that the
                    // next slice would have to correct.
                    QVERIFY2(expected.startsWith(pane.text()), qPrintable(sizes));
                    QSignalSpy done(&pane, &TextPane::loadFinished);
                    QVERIFY2(done.wait(5000), qPrintable(sizes));
                }
                QVERIFY2(!pane.isLoading() && !pane.isReadOnly(), qPrintable(sizes));
                QCOMPARE(pane.text(), expected);
                // Qt's toPlainText returns a line separator as a plain LF, so with the other
                // choice it cannot equal the expected text. text() is compared for both.
                if (choice == LineEndChoice::UnixLf)
                    QCOMPARE(pane.toPlainText(), expected);
              }
            }
        }

        // Replaced while the file arrives: the rest of it never follows.
        {
            TextPane pane;
            pane.setSliceSizes(4, 4);
            QString error;
            QVERIFY(pane.loadPlainTextFile(path, error));
            QVERIFY(pane.isLoading());
            pane.setPlainText(QStringLiteral("other"));
            QTest::qWait(50);
            QVERIFY(!pane.isLoading() && !pane.isReadOnly());
            QCOMPARE(pane.text(), QStringLiteral("other"));
        }

        // A no-break space and a line separator stay as they are in the text the find reads.
        const QString odd = QStringLiteral("a") + QChar(QChar::Nbsp) + QStringLiteral("b") + QChar(QChar::LineSeparator)
                            + QStringLiteral("c\nd");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(odd.toUtf8());
        f.close();
        TextPane pane;
        pane.setSliceSizes(2, 2);
        QString error;
        QVERIFY(pane.loadPlainTextFile(path, error));
        QSignalSpy done(&pane, &TextPane::loadFinished);
        QVERIFY(done.wait(5000));
        // textView is compared here because toPlainText would give the no-break space as a space
        // and the line separator as LF.
        QCOMPARE(pane.textView(), odd);
    }

    // A file is shown as Run Task reads it: its rows by the line-end choice, its characters by
    // its task's encoding or its byte-order mark; the status bar counts rows as a range does.
    void rowsAndEncodingsAsTheRunReadsThem()
    {
        struct Case {
            const char* name;
            QByteArray bytes;
            LineEndChoice lineEnds;
            const char* encoding;
            QString shown;
            qint64 offset; // where the caret goes
            int row, column;
        };
        const QChar ls(QChar::LineSeparator);
        // A line separator takes a column but starts no row: in the first case the second row
        // begins at offset 2, so offset 4, the "c", is row 2, column 3. The UTF-16 bytes are given
        // with their length, 10, because they contain zeros at which a plain C string would end.
        const Case cases[] = {
            {"CR LF first", "a\r\nb\nc\r\nd", LineEndChoice::AsEachFileHasThem, "",
             QStringLiteral("a\nb") + ls + QStringLiteral("c\nd"), 4, 2, 3},
            {"LF first", "a\nb\r\nc\rd", LineEndChoice::AsEachFileHasThem, "", QStringLiteral("a\nb\nc\nd"), 6, 4, 1},
            {"forced CR LF on LF lines", "a\nb\n", LineEndChoice::WindowsCrLf, "",
             QStringLiteral("a") + ls + QStringLiteral("b") + ls, 2, 1, 3},
            {"forced LF", "a\r\nb\nc", LineEndChoice::UnixLf, "", QStringLiteral("a\nb\nc"), 4, 3, 1},
            {"GBK", "\xD6\xD0\xCE\xC4\r\nx", LineEndChoice::AsEachFileHasThem, "GBK",
             QStringLiteral("\u4E2D\u6587\nx"), 1, 1, 2},
            {"Windows-1252", "caf\xE9 \x80", LineEndChoice::AsEachFileHasThem, "Windows-1252",
             QStringLiteral("caf\u00E9 \u20AC"), 4, 1, 5},
            {"Shift_JIS backslash", "\x83\x41\\", LineEndChoice::AsEachFileHasThem, "Shift_JIS",
             QStringLiteral("\u30A2\\"), 1, 1, 2},
            {"UTF-16 by its mark", QByteArray("\xFF\xFE" "a\0\r\0\n\0\xE9\0", 10), LineEndChoice::AsEachFileHasThem, "",
             QStringLiteral("a\n\u00E9"), 2, 2, 1},
            {"a UTF-8 mark decides over the task's encoding", "\xEF\xBB\xBF\xC3\xA9", LineEndChoice::AsEachFileHasThem,
             "GBK", QStringLiteral("\u00E9"), 0, 1, 1},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        for (const Case& c : cases) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            f.close();
            // The small size makes the content arrive in pieces, the large one takes it at once.
            // Both ways must show the same text, and waiting for the signal is right just where a
            // load is still running.
            for (int slice : {2, 1 << 20}) {
                TextPane pane;
                pane.setSliceSizes(slice, slice);
                PaneReading reading;
                reading.lineEnds = c.lineEnds;
                reading.encoding = QString::fromLatin1(c.encoding);
                QString error;
                QVERIFY(pane.loadPlainTextFile(path, error, reading));
                if (pane.isLoading()) {
                    QSignalSpy done(&pane, &TextPane::loadFinished);
                    QVERIFY(done.wait(5000));
                }
                QVERIFY2(pane.text() == c.shown, c.name);
                // The caret is placed after the load has ended, since its offset may lie in a part
                // that arrives late.
                pane.setSelStart(c.offset);
                std::int32_t row = 0, column = 0;
                GetCursorPos(pane, row, column);
                QVERIFY2(row == c.row && column == c.column,
                         qPrintable(QStringLiteral("%1: row %2 column %3").arg(QLatin1String(c.name)).arg(row).arg(column)));
            }
        }
    }

    void loadsAFileAsPlainText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<b>not bold</b>\r\n{\\rtf1 raw}\r\nüñí");
        f.close();
        TextPane pane;
        QString error;
        // The file is small enough for the first slice at the default sizes, so the text can be
        // compared without waiting. Markup that looks like HTML or RTF has to stay as literal
        // characters.
        QVERIFY(pane.loadPlainTextFile(path, error));
        QCOMPARE(pane.text(), QStringLiteral("<b>not bold</b>\n{\\rtf1 raw}\nüñí"));
        QCOMPARE(pane.selStart(), 0);

        // A failed load returns false, names the file in the error and leaves the text shown
        // before in place.
        QVERIFY(!pane.loadPlainTextFile(dir.filePath(QStringLiteral("missing.txt")), error));
        QVERIFY(error.contains(QStringLiteral("missing.txt")));
        QCOMPARE(pane.text(), QStringLiteral("<b>not bold</b>\n{\\rtf1 raw}\nüñí"));
    }
};

// The test class is declared in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included below, after the class is known.
QTEST_MAIN(TextPaneTest)
#include "textpane_test.moc"
