// The window's geometry rules as plain arithmetic: ControlSize and the splitter's limits.
#include "app/layout.h"

#include <QTest>

using namespace qm;

// Checks the geometry functions with integers in twips: each test passes sizes to ControlSize,
// SplitterDragLeft or the unit conversions and compares the numbers that come back. No window is
// created, so the tests run without an application object. The expected values are often written
// as sums, which show the bar heights, gaps and margins they are made of. The tests share no
// state, so their order does not matter.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    void designedParts()
    {
        // Only the two sizes are set, so the numbers below also pin the defaults of LayoutInput:
        // both bars shown and the splitter at 2700.
        LayoutInput in;
        in.windowWidth = 12000;
        in.innerHeight = 8000;
        const LayoutResult r = ControlSize(in);
        QCOMPARE(r.pane.left, 2735);
        QCOMPARE(r.caption.left, 2750);
        QCOMPARE(r.tree, (TwipsRect{0, 390, 2700, 8000 - 390 - 300}));
        QCOMPARE(r.split, (TwipsRect{2700, 390, 50, 7310}));
        QCOMPARE(r.pane.width, 12000 - 2735 - 90);
        QCOMPARE(r.caption.width, r.pane.width - 60);
        QCOMPARE(r.caption.top, 390);
        QCOMPARE(r.pane.top, 390 + 315 + 45);
        // Caption, gap and pane together fill the tree's height: the pane runs from 750 for 6950
        // and ends at 7700, where the tree ends too.
        QCOMPARE(r.pane.height, 7310 - 315 - 45);
        QCOMPARE(r.panel2Width, 12000 - 5500);
    }

    void barsHidden_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("status");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::newRow("both shown") << true << true << 390 << 8000 - 390 - 300;
        QTest::newRow("tool bar hidden") << false << true << 0 << 8000 - 300;
        QTest::newRow("status bar hidden") << true << false << 390 << 8000 - 390;
        QTest::newRow("both hidden") << false << false << 0 << 8000;
    }
    void barsHidden()
    {
        QFETCH(bool, toolbar);
        QFETCH(bool, status);
        QFETCH(int, top);
        QFETCH(int, height);
        LayoutInput in;
        in.windowWidth = 12000;
        in.innerHeight = 8000;
        in.toolbarShown = toolbar;
        in.statusShown = status;
        const LayoutResult r = ControlSize(in);
        QCOMPARE(r.tree.top, top);
        QCOMPARE(r.tree.height, height);
        QCOMPARE(r.caption.top, top);
        // Whichever bars are hidden, pane and tree must share a bottom edge; with both hidden that
        // is 8000, the full inner height.
        QCOMPARE(r.pane.top + r.pane.height, top + height);
    }

    // A tiny window: the parts whose size would be negative keep their place, the rest move.
    void tinyWindowSkipsOnlyRefusedParts()
    {
        LayoutInput in;
        in.windowWidth = 3500;
        in.innerHeight = 500;
        const LayoutResult r = ControlSize(in);
        QVERIFY(!r.paneValid);      // 3500 - 2735 - 90 > 0, but the height is negative
        // The caption is 615 wide here, and the short height does not count against it.
        QVERIFY(r.captionValid);
        QVERIFY(!r.treeValid);      // negative height
        QVERIFY(!r.panel2Valid);    // 3500 - 5500 < 0
        // Now the height is ample and the width short: 2000 - 2735 - 90 is -825, which rules out
        // pane and caption. The tree's width does not depend on the window's, so it stays valid.
        in.innerHeight = 8000;
        in.windowWidth = 2000;
        const LayoutResult narrow = ControlSize(in);
        QVERIFY(!narrow.paneValid);
        QVERIFY(!narrow.captionValid);
        QVERIFY(narrow.treeValid);
    }

    void splitterLimits_data()
    {
        QTest::addColumn<int>("barLeft");
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("grab");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expected");
        // The new left is barLeft + pointer - grab, here 2700 + 400 - 25 = 3075, before the limits
        // apply.
        QTest::newRow("follows the pointer") << 2700 << 400 << 25 << 12000 << 3075;
        QTest::newRow("far left stops at 1000") << 2700 << -5000 << 25 << 12000 << 1000;
        QTest::newRow("far right stops at W - 2000") << 2700 << 20000 << 25 << 12000 << 10000;
        QTest::newRow("start-up move keeps a fitting left") << 2700 << 0 << 0 << 12000 << 2700;
        QTest::newRow("start-up move pulls a stored left in") << 15000 << 0 << 0 << 12000 << 10000;
        // At width 2500 the right limit is 500, below the left limit of 1000. The right one has to
        // be applied last; the other order would give 1000.
        QTest::newRow("both limits: the right one wins") << 2700 << 0 << 0 << 2500 << 500;
    }
    void splitterLimits()
    {
        QFETCH(int, barLeft);
        QFETCH(int, pointer);
        QFETCH(int, grab);
        QFETCH(int, width);
        QFETCH(int, expected);
        QCOMPARE(SplitterDragLeft(barLeft, pointer, grab, width), expected);
    }

    void twips()
    {
        // 1440 twips make an inch, so 2700 * 96 / 1440 = 180.
        QCOMPARE(twipsToPixels(2700, 96), 180);
        QCOMPARE(pixelsToTwips(180, 96), 2700);
        QCOMPARE(twipsToPixels(1440, 192), 192);
        QCOMPARE(pixelsToTwips(0, 0), 0); // no dpi reported: 96 assumed
    }
};

QTEST_APPLESS_MAIN(LayoutTest)
#include "layout_test.moc"
