// The program's own pictures: every entry of the two image lists and the program's icon has one
// that renders, and the inactive looks are grey where their active twins have colour.
#include "ui/images.h"

#include <QImage>
#include <QTest>

using namespace qm;

namespace {

QImage rendered(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(24, 24, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

int opaquePixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

bool allGrey(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (qAlpha(c) > 0 && (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)))
                return false;
        }
    return true;
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void everyEntryHasAPicture();
    void inactiveLooksAreGrey();
};

void PicturesTest::everyEntryHasAPicture()
{
    struct List { const char* name; int count; QIcon (*own)(int); QIcon (*shown)(int); };
    for (const List& list : {List{"toolbar", kToolbarImageCount, drawnToolbarImage, toolbarImage},
                             List{"tree", kTreeImageCount, drawnTreeImage, treeImage}}) {
        for (int i = 1; i <= list.count; ++i) {
            const QByteArray where = QByteArray(list.name) + ' ' + QByteArray::number(i);
            QVERIFY2(!list.own(i).isNull(), where);
            QVERIFY2(!list.shown(i).isNull(), where);
            // A picture fills a good part of its square, not a stray pixel.
            QVERIFY2(opaquePixels(rendered(list.own(i))) > 24 * 24 / 8, where);
        }
        for (int outside : {0, list.count + 1}) {
            QVERIFY(list.own(outside).isNull());
            QVERIFY(list.shown(outside).isNull());
        }
    }
    for (const QIcon& icon : {applicationImage(), unlistedFileImage()}) {
        QVERIFY(!icon.isNull());
        QVERIFY(opaquePixels(rendered(icon)) > 24 * 24 / 8);
    }
}

void PicturesTest::inactiveLooksAreGrey()
{
    // 20 to 23 are Import File, Add Task, Edit Task and Run Task unavailable.
    const int active[] = {5, 6, 15, 8};
    for (int k = 0; k < 4; ++k) {
        const QByteArray where = QByteArray::number(20 + k);
        QVERIFY2(!allGrey(rendered(drawnToolbarImage(active[k]))), where);
        QVERIFY2(allGrey(rendered(drawnToolbarImage(20 + k))), where);
        QVERIFY2(allGrey(rendered(drawnToolbarImage(active[k]), QIcon::Disabled)), where);
    }
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
