/*
 * Paints the bar and reports mouse events with x measured from the bar's own left edge. Nothing
 * here changes the bar's position; setDragLook only changes its colour and stacking.
 */
#include "app/splitbar.h"

#include "app/layout.h"

#include <QMouseEvent>
#include <QPainter>

namespace qm {

SplitBar::SplitBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picSplit"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int SplitBar::twips(int px) const
{
    // A twip is 1/1440 inch, so at 96 dpi one pixel is 15 twips.
    return pixelsToTwips(px, logicalDpiX());
}

void SplitBar::setDragLook(bool dragging)
{
    m_dragLook = dragging;
    if (dragging)
        raise();
    update();
}

void SplitBar::mousePressEvent(QMouseEvent* event)
{
    emit buttonDown(event->button(), twips(qRound(event->position().x())));
}

void SplitBar::mouseMoveEvent(QMouseEvent* event)
{
    // Passes the set of buttons held down, because in a move event button() is NoButton.
    emit moved(event->buttons(), twips(qRound(event->position().x())));
}

void SplitBar::mouseReleaseEvent(QMouseEvent* event)
{
    emit buttonUp(event->button(), twips(qRound(event->position().x())));
}

void SplitBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_dragLook ? palette().color(QPalette::Highlight)
                                  : palette().color(QPalette::Window));
}

} // namespace qm
