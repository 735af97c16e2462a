#include "ui/images.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <functional>

namespace qm {
namespace {

using Draw = void (*)(QPainter&);

// Tango palette: reads well on light and dark panels at 16 to 32 pixels.
const QColor kOutline(0x55, 0x57, 0x53);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kLines(0xa0, 0xa4, 0x9c);
const QColor kGreen(0x4e, 0x9a, 0x06);
const QColor kGreenDark(0x2f, 0x62, 0x02);
const QColor kBlue(0x34, 0x65, 0xa4);
const QColor kBlueDark(0x20, 0x4a, 0x87);
const QColor kBlueLight(0x72, 0x9f, 0xcf);
const QColor kRed(0xcc, 0x00, 0x00);
const QColor kRedDark(0xa4, 0x00, 0x00);
const QColor kYellow(0xfc, 0xe9, 0x4f);
const QColor kFolder(0xe9, 0xb9, 0x6e);
const QColor kFolderDark(0x8f, 0x59, 0x02);
const QColor kOrange(0xf5, 0x79, 0x00);
const QColor kGrey(0x88, 0x8a, 0x85);
const QColor kPurple(0x75, 0x50, 0x7b);

QPen pen(const QColor& c, qreal w = 1.0)
{
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A closed triangle in the current pen and brush (arrowheads, pointers).
void drawTriangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.drawPath(path);
}

// A sheet of paper with a folded corner, in the 24-unit grid every picture is drawn on.
void page(QPainter& p, bool lines = true, qreal right = 19.5)
{
    QPainterPath sheet;
    sheet.moveTo(4.5, 1.5);
    sheet.lineTo(right - 5, 1.5);
    sheet.lineTo(right, 6.5);
    sheet.lineTo(right, 22.5);
    sheet.lineTo(4.5, 22.5);
    sheet.closeSubpath();
    QLinearGradient g(0, 0, 0, 24);
    g.setColorAt(0, kPaper);
    g.setColorAt(1, QColor(0xee, 0xee, 0xec));
    p.setPen(pen(kOutline));
    p.setBrush(g);
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(right - 5, 1.5);
    fold.lineTo(right - 5, 6.5);
    fold.lineTo(right, 6.5);
    p.setBrush(QColor(0xd3, 0xd7, 0xcf));
    p.drawPath(fold);
    if (lines) {
        p.setPen(pen(kLines, 1.2));
        for (qreal y = 9.5; y <= 19.5; y += 2.5)
            p.drawLine(QPointF(7.5, y), QPointF(right - 3.5, y));
    }
}

void badge(QPainter& p, const QColor& fill, const QColor& edge, qreal cx = 17.5, qreal cy = 17.5)
{
    p.setPen(pen(edge));
    p.setBrush(fill);
    p.drawEllipse(QPointF(cx, cy), 5.5, 5.5);
}

void plusBadge(QPainter& p)
{
    badge(p, kGreen, kGreenDark);
    p.setPen(pen(Qt::white, 2.0));
    p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
    p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
}

void folder(QPainter& p, bool open)
{
    QPainterPath back;
    back.moveTo(1.5, 4.5);
    back.lineTo(8.5, 4.5);
    back.lineTo(10.5, 6.5);
    back.lineTo(21.5, 6.5);
    back.lineTo(21.5, 19.5);
    back.lineTo(1.5, 19.5);
    back.closeSubpath();
    p.setPen(pen(kFolderDark));
    p.setBrush(QColor(0xc1, 0x7d, 0x11));
    p.drawPath(back);
    QLinearGradient g(0, 7, 0, 20);
    g.setColorAt(0, QColor(0xfc, 0xe0, 0x94));
    g.setColorAt(1, kFolder);
    p.setBrush(g);
    if (open) {
        QPainterPath flap;
        flap.moveTo(4.5, 10.5);
        flap.lineTo(23.0, 10.5);
        flap.lineTo(20.0, 19.5);
        flap.lineTo(1.5, 19.5);
        flap.closeSubpath();
        p.drawPath(flap);
    } else {
        p.drawRoundedRect(QRectF(1.5, 8.5, 20, 11), 1, 1);
    }
}

void drawNew(QPainter& p)
{
    page(p, false);
    // A spark in the corner marks the fresh document.
    p.setPen(pen(QColor(0xc4, 0xa0, 0x00)));
    p.setBrush(kYellow);
    QPainterPath star;
    const QPointF c(8.5, 16.5);
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? 5.5 : 2.3;
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

void drawOpen(QPainter& p) { folder(p, true); }

void floppy(QPainter& p)
{
    p.setPen(pen(kBlueDark));
    QLinearGradient g(0, 2, 0, 22);
    g.setColorAt(0, kBlueLight);
    g.setColorAt(1, kBlue);
    p.setBrush(g);
    QPainterPath body;
    body.moveTo(2.5, 2.5);
    body.lineTo(18.5, 2.5);
    body.lineTo(21.5, 5.5);
    body.lineTo(21.5, 21.5);
    body.lineTo(2.5, 21.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(pen(QColor(0x88, 0x8a, 0x85)));
    p.setBrush(QColor(0xee, 0xee, 0xec));
    p.drawRect(QRectF(6.5, 2.5, 10, 6));
    p.setBrush(kBlueDark);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(12.5, 3.5, 2.5, 4));
    p.setPen(pen(kOutline));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(5.5, 12.5, 13, 9), 1, 1);
    p.setPen(pen(kLines, 1.2));
    p.drawLine(QPointF(7.5, 15.5), QPointF(16.5, 15.5));
    p.drawLine(QPointF(7.5, 18.5), QPointF(16.5, 18.5));
}

void drawSave(QPainter& p) { floppy(p); }

void pencil(QPainter& p)
{
    p.save();
    p.translate(15, 15);
    p.rotate(45);
    p.setPen(pen(QColor(0xce, 0x5c, 0x00)));
    p.setBrush(QColor(0xfc, 0xaf, 0x3e));
    p.drawRect(QRectF(-2.2, -10, 4.4, 13));
    p.setBrush(QColor(0xe9, 0xb9, 0x6e));
    drawTriangle(p, QPointF(-2.2, 3), QPointF(2.2, 3), QPointF(0, 7.5));
    p.setBrush(kGrey);
    p.drawRect(QRectF(-2.2, -12, 4.4, 2));
    p.restore();
}

void drawSaveAs(QPainter& p)
{
    floppy(p);
    pencil(p);
}

void drawImport(QPainter& p)
{
    page(p);
    plusBadge(p);
}

void drawAddTask(QPainter& p)
{
    folder(p, false);
    plusBadge(p);
}

void drawCopy(QPainter& p)
{
    p.save();
    p.translate(-2.5, -1);
    p.scale(0.85, 0.85);
    page(p);
    p.restore();
    p.save();
    p.translate(4.5, 4);
    p.scale(0.8, 0.8);
    page(p);
    p.restore();
}

void drawRun(QPainter& p)
{
    p.setPen(pen(kGreenDark));
    QRadialGradient g(QPointF(10, 8), 14);
    g.setColorAt(0, QColor(0x8a, 0xe2, 0x34));
    g.setColorAt(1, kGreen);
    p.setBrush(g);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    p.setPen(pen(QColor(0xf0, 0xf0, 0xf0), 0.5));
    p.setBrush(Qt::white);
    drawTriangle(p, QPointF(9.0, 6.5), QPointF(18.0, 12.0), QPointF(9.0, 17.5));
}

void drawDelete(QPainter& p)
{
    p.setPen(pen(kRedDark, 5.0));
    p.drawLine(QPointF(5.5, 5.5), QPointF(18.5, 18.5));
    p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
    p.setPen(pen(QColor(0xef, 0x29, 0x29), 3.0));
    p.drawLine(QPointF(5.5, 5.5), QPointF(18.5, 18.5));
    p.drawLine(QPointF(18.5, 5.5), QPointF(5.5, 18.5));
}

void drawFind(QPainter& p)
{
    p.setPen(pen(kOutline, 3.0));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
    p.setPen(pen(kOutline, 1.5));
    p.setBrush(QColor(0xdd, 0xe8, 0xf5));
    p.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
}

void drawFont(QPainter& p)
{
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kBlueDark);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
}

void openWindow(QPainter& p)
{
    p.setPen(pen(kOutline));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 6.5, 15, 15));
    p.setBrush(kBlue);
    p.drawRect(QRectF(2.5, 6.5, 15, 3));
}

void drawOpenIt(QPainter& p)
{
    openWindow(p);
    p.setPen(pen(kGreenDark, 2.4));
    p.drawLine(QPointF(9.5, 14.5), QPointF(20.0, 4.0));
    p.setBrush(kGreenDark);
    p.setPen(pen(kGreenDark, 1.0));
    drawTriangle(p, QPointF(21.5, 2.5), QPointF(21.5, 9.5), QPointF(14.5, 2.5));
}

// Two tasks side by side at one level, the arrow keeping the moved one beside its target.
void drawStrictDrag(QPainter& p)
{
    p.setPen(pen(kGrey, 1.2));
    p.drawLine(QPointF(4.5, 3.5), QPointF(4.5, 17.5));
    p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    p.drawLine(QPointF(4.5, 17.5), QPointF(8.5, 17.5));
    p.setPen(pen(kBlueDark));
    p.setBrush(kBlueLight);
    p.drawRoundedRect(QRectF(8.5, 3.5, 12, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(8.5, 14.5, 12, 6), 1.5, 1.5);
    p.setPen(pen(kOrange, 2.0));
    p.drawLine(QPointF(14.5, 10.5), QPointF(14.5, 13.0));
    p.setBrush(kOrange);
    p.setPen(pen(kOrange, 1.0));
    drawTriangle(p, QPointF(11.5, 11.5), QPointF(17.5, 11.5), QPointF(14.5, 14.5));
}

void htmlBrackets(QPainter& p, qreal y, qreal scale, const QColor& c)
{
    p.setPen(pen(c, 2.0 * scale));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(12 - 4.5 * scale, y - 4 * scale), QPointF(12 - 9 * scale, y),
                              QPointF(12 - 4.5 * scale, y + 4 * scale)}));
    p.drawPolyline(QPolygonF({QPointF(12 + 4.5 * scale, y - 4 * scale), QPointF(12 + 9 * scale, y),
                              QPointF(12 + 4.5 * scale, y + 4 * scale)}));
    p.drawLine(QPointF(12 + 1.8 * scale, y - 5 * scale), QPointF(12 - 1.8 * scale, y + 5 * scale));
}

void drawShowHtml(QPainter& p) { htmlBrackets(p, 12, 1.0, kOrange); }

void drawEditTask(QPainter& p)
{
    page(p);
    pencil(p);
}

void drawWrap(QPainter& p)
{
    p.setPen(pen(kOutline, 1.6));
    p.drawLine(QPointF(3.5, 5.5), QPointF(20.5, 5.5));
    p.drawLine(QPointF(3.5, 18.5), QPointF(10.5, 18.5));
    p.setPen(pen(kBlue, 1.8));
    QPainterPath hook;
    hook.moveTo(3.5, 11.5);
    hook.lineTo(17.0, 11.5);
    hook.arcTo(QRectF(14.0, 11.5, 7, 7), 90, -180);
    hook.lineTo(14.5, 18.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setBrush(kBlue);
    drawTriangle(p, QPointF(16.0, 15.5), QPointF(12.5, 18.5), QPointF(16.0, 21.5));
}

void circleGlyph(QPainter& p, const QColor& fill, const QColor& edge, const QString& glyph)
{
    p.setPen(pen(edge));
    p.setBrush(fill);
    p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, glyph);
}

void drawHelp(QPainter& p) { circleGlyph(p, kBlue, kBlueDark, QStringLiteral("?")); }
void drawAbout(QPainter& p) { circleGlyph(p, kBlueLight, kBlue, QStringLiteral("i")); }

void drawHome(QPainter& p)
{
    p.setPen(pen(kOutline));
    p.setBrush(kPaper);
    QPainterPath house;
    house.moveTo(4.5, 11.5);
    house.lineTo(4.5, 21.5);
    house.lineTo(19.5, 21.5);
    house.lineTo(19.5, 11.5);
    p.drawPath(house);
    p.setBrush(QColor(0xc1, 0x7d, 0x11));
    p.drawRect(QRectF(10, 15.5, 4, 6));
    p.setPen(pen(kRedDark, 1.0));
    p.setBrush(kRed);
    drawTriangle(p, QPointF(1.5, 12.5), QPointF(12, 2.5), QPointF(22.5, 12.5));
}

void drawPaste(QPainter& p)
{
    p.setPen(pen(kFolderDark));
    p.setBrush(QColor(0xc1, 0x7d, 0x11));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 19), 1.5, 1.5);
    p.setPen(pen(kOutline));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6.5, 6.5, 11, 13));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(8.5, 1.5, 7, 4), 1, 1);
}

void drawSort(QPainter& p)
{
    p.setPen(pen(kBlueDark, 2.2));
    p.drawLine(QPointF(3.5, 5.5), QPointF(8.5, 5.5));
    p.drawLine(QPointF(3.5, 10.5), QPointF(11.5, 10.5));
    p.drawLine(QPointF(3.5, 15.5), QPointF(14.5, 15.5));
    p.drawLine(QPointF(3.5, 20.5), QPointF(17.5, 20.5));
    p.setPen(pen(kGreenDark, 2.0));
    p.drawLine(QPointF(19.5, 3.5), QPointF(19.5, 13.5));
    p.setBrush(kGreenDark);
    p.setPen(pen(kGreenDark, 1.0));
    drawTriangle(p, QPointF(16.0, 12.0), QPointF(23.0, 12.0), QPointF(19.5, 17.0));
}

// A label field with a text caret: the node takes its title from the selected text.
void drawSetTitle(QPainter& p)
{
    p.setPen(pen(kBlueDark));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(1.5, 7.5, 21, 10), 2, 2);
    p.setPen(pen(kOutline, 2.0));
    p.drawLine(QPointF(4.5, 12.5), QPointF(12.5, 12.5));
    p.setPen(pen(Qt::black, 1.3));
    p.drawLine(QPointF(16.5, 5.0), QPointF(16.5, 20.0));
    p.drawLine(QPointF(14.5, 4.5), QPointF(18.5, 4.5));
    p.drawLine(QPointF(14.5, 20.5), QPointF(18.5, 20.5));
}

// File-type pictures of the tree.
void drawImageFile(QPainter& p)
{
    p.setPen(pen(kOutline));
    p.setBrush(QColor(0xdd, 0xe8, 0xf5));
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(16.5, 8.5), 2.5, 2.5);
    p.setBrush(kGreen);
    QPainterPath hills;
    hills.moveTo(2.0, 20.0);
    hills.lineTo(8.5, 10.5);
    hills.lineTo(13.5, 17.0);
    hills.lineTo(16.0, 14.0);
    hills.lineTo(22.0, 20.0);
    hills.closeSubpath();
    p.drawPath(hills);
}

void drawArchive(QPainter& p)
{
    p.setPen(pen(kFolderDark));
    QLinearGradient g(0, 3, 0, 22);
    g.setColorAt(0, QColor(0xe9, 0xb9, 0x6e));
    g.setColorAt(1, QColor(0xc1, 0x7d, 0x11));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(3.5, 2.5, 17, 20), 1.5, 1.5);
    p.setPen(pen(kOutline, 1.0));
    p.setBrush(QColor(0xee, 0xee, 0xec));
    for (qreal y = 3.5; y < 13; y += 3)
        p.drawRect(QRectF(10.5, y, 3, 1.5));
    p.drawRoundedRect(QRectF(9.5, 13.5, 5, 6), 1, 1);
}

void drawExecutable(QPainter& p)
{
    p.setPen(pen(kOutline));
    p.setBrush(QColor(0x2e, 0x34, 0x36));
    p.drawRoundedRect(QRectF(1.5, 3.5, 21, 17), 2, 2);
    p.setPen(pen(QColor(0x8a, 0xe2, 0x34), 1.8));
    p.drawPolyline(QPolygonF({QPointF(5.5, 8.5), QPointF(9.5, 12.0), QPointF(5.5, 15.5)}));
    p.drawLine(QPointF(11.5, 16.0), QPointF(17.5, 16.0));
}

void drawHelpBook(QPainter& p)
{
    p.setPen(pen(kBlueDark));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3.5, 1.5, 17, 21), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(5.5, 19.5, 15, 2));
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3.5, 1.5, 17, 17), Qt::AlignCenter, QStringLiteral("?"));
}

void drawAudio(QPainter& p)
{
    p.setPen(pen(kPurple, 1.2));
    p.setBrush(kPurple);
    p.drawEllipse(QPointF(7.0, 18.5), 3.5, 2.8);
    p.drawEllipse(QPointF(17.0, 16.5), 3.5, 2.8);
    p.setPen(pen(kPurple, 2.0));
    p.drawLine(QPointF(10.0, 18.0), QPointF(10.0, 4.5));
    p.drawLine(QPointF(20.0, 16.0), QPointF(20.0, 2.5));
    p.setPen(pen(kPurple, 3.0));
    p.drawLine(QPointF(10.0, 4.5), QPointF(20.0, 2.5));
}

void drawHtmlFile(QPainter& p)
{
    page(p, false);
    htmlBrackets(p, 14, 0.65, kOrange);
}

void drawTextFile(QPainter& p) { page(p); }
void drawFolder(QPainter& p) { folder(p, false); }
void drawFolderOpen(QPainter& p) { folder(p, true); }

class DrawnEngine final : public QIconEngine {
public:
    DrawnEngine(Draw draw, bool inactive) : m_draw(draw), m_inactive(inactive) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = render(rect.size() * dpr, mode);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return render(size, mode);
    }

    QIconEngine* clone() const override { return new DrawnEngine(m_draw, m_inactive); }

private:
    QPixmap render(const QSize& size, QIcon::Mode mode) const
    {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            const qreal side = std::min(size.width(), size.height());
            p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
            p.scale(side / 24.0, side / 24.0);
            m_draw(p);
        }
        if (m_inactive || mode == QIcon::Disabled)
            return QPixmap::fromImage(greyed(img));
        return QPixmap::fromImage(img);
    }

    Draw m_draw;
    bool m_inactive;

public:
    static QImage greyed(const QImage& source)
    {
        QImage img = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = line[x];
                const int g = 90 + qGray(c) * 130 / 255;
                line[x] = qRgba(g, g, g, qAlpha(c) * 55 / 100);
            }
        }
        return img;
    }
};

// A theme icon shown in its inactive look: greyed and faded, in every mode.
class InactiveThemeEngine final : public QIconEngine {
public:
    explicit InactiveThemeEngine(QIcon base) : m_base(std::move(base)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), QIcon::Normal, QIcon::Off));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(DrawnEngine::greyed(m_base.pixmap(size).toImage()));
    }
    QIconEngine* clone() const override { return new InactiveThemeEngine(m_base); }

private:
    QIcon m_base;
};

struct Picture {
    const char* theme; // freedesktop icon name; nullptr when no standard name fits
    Draw draw;
};

// Toolbar list. 20 to 23 repeat 5, 6, 15 and 8 in their inactive look.
const Picture kToolbar[kToolbarImageCount + 1] = {
    {nullptr, nullptr},
    {"document-new", drawNew},          // 1 New Task
    {"document-open", drawOpen},        // 2 Open Task
    {"document-save", drawSave},        // 3 Save Task
    {"document-save-as", drawSaveAs},   // 4
    {"document-import", drawImport},    // 5 Import File
    {"folder-new", drawAddTask},        // 6 Add Task
    {"edit-copy", drawCopy},            // 7
    {"media-playback-start", drawRun},  // 8 Run Task
    {"edit-delete", drawDelete},        // 9 Delete Task Or File
    {"edit-find", drawFind},            // 10
    {"preferences-desktop-font", drawFont}, // 11
    {"window-new", drawOpenIt},         // 12 Open It
    {nullptr, drawStrictDrag},          // 13 Strict Drag
    {"text-html", drawShowHtml},        // 14 Show Html
    {"document-properties", drawEditTask}, // 15 Edit Task
    {"format-justify-fill", drawWrap},  // 16
    {"help-contents", drawHelp},        // 17
    {"go-home", drawHome},              // 18
    {"help-about", drawAbout},          // 19
    {"document-import", drawImport},    // 20 Import File, inactive
    {"folder-new", drawAddTask},        // 21 Add Task, inactive
    {"document-properties", drawEditTask}, // 22 Edit Task, inactive
    {"media-playback-start", drawRun},  // 23 Run Task, inactive
    {"edit-paste", drawPaste},          // 24
    {"view-sort-ascending", drawSort},  // 25 Sort File
    {"edit-rename", drawSetTitle},      // 26 Select To Filename
};

const Picture kTree[kTreeImageCount + 1] = {
    {nullptr, nullptr},
    {"image-x-generic", drawImageFile},      // 1 .BMP
    {"package-x-generic", drawArchive},      // 2 .ZIP
    {"application-x-executable", drawExecutable}, // 3 .EXE
    {"help-browser", drawHelpBook},          // 4 .CHM
    {"image-x-generic", drawImageFile},      // 5 .JPG
    {"image-x-generic", drawImageFile},      // 6 .GIF
    {"audio-x-generic", drawAudio},          // 7 .MP3
    {"audio-x-generic", drawAudio},          // 8 .MID
    {"audio-x-generic", drawAudio},          // 9 .WAV
    {"text-html", drawHtmlFile},             // 10 .HTM, HTML
    {"text-x-generic", drawTextFile},        // 11 .TXT
    {"folder", drawFolder},                  // 12 group
    {"folder-open", drawFolderOpen},         // 13 group, selected
};

bool g_drawnOnly = qEnvironmentVariableIntValue("QUILLMERE_DRAWN_ICONS") == 1;

bool isInactiveImage(int index) { return index >= 20 && index <= 23; }

QIcon fromList(const Picture& pic, bool inactive)
{
    QIcon drawn(new DrawnEngine(pic.draw, inactive));
    if (g_drawnOnly || pic.theme == nullptr || !QIcon::hasThemeIcon(QString::fromLatin1(pic.theme)))
        return drawn;
    QIcon themed = QIcon::fromTheme(QString::fromLatin1(pic.theme));
    return inactive ? QIcon(new InactiveThemeEngine(themed)) : themed;
}

} // namespace

QIcon drawnToolbarImage(int index)
{
    if (index < 1 || index > kToolbarImageCount)
        return {};
    return QIcon(new DrawnEngine(kToolbar[index].draw, isInactiveImage(index)));
}

QIcon drawnTreeImage(int index)
{
    if (index < 1 || index > kTreeImageCount)
        return {};
    return QIcon(new DrawnEngine(kTree[index].draw, false));
}

QIcon toolbarImage(int index)
{
    if (index < 1 || index > kToolbarImageCount)
        return {};
    return fromList(kToolbar[index], isInactiveImage(index));
}

QIcon treeImage(int index)
{
    if (index < 1 || index > kTreeImageCount)
        return {};
    return fromList(kTree[index], false);
}

QIcon unlistedFileImage()
{
    static const QIcon icon = g_drawnOnly || !QIcon::hasThemeIcon(QStringLiteral("text-x-generic"))
        ? QIcon(new DrawnEngine([](QPainter& p) { page(p, false); }, false))
        : QIcon::fromTheme(QStringLiteral("text-x-generic"));
    return icon;
}

QIcon blankTreeImage()
{
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

void setUseDrawnImagesOnly(bool drawnOnly)
{
    g_drawnOnly = drawnOnly;
}

} // namespace qm
