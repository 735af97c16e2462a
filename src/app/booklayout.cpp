#include "app/booklayout.h"

#include "app/actions.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/pane.h"
#include "app/splitbar.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "viewer/ui/textpane.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>

namespace qm {

BookLayout::BookLayout(frmBook& book) : QObject(&book), m_book(book) {}

int BookLayout::toPixels(int twips) const
{
    return twipsToPixels(twips, m_book.logicalDpiX());
}

int BookLayout::toTwips(int pixels) const
{
    return pixelsToTwips(pixels, m_book.logicalDpiX());
}

LayoutInput BookLayout::input() const
{
    LayoutInput in;
    int width = m_book.frameGeometry().width();
    // Before the window is first shown, a maximized state it is about to take has not sized it
    // yet; the splitter's limits at start-up must hold for the width it will have.
    if (!m_book.isVisible() && (m_book.windowState() & Qt::WindowMaximized))
        if (const QScreen* screen = m_book.screen())
            width = std::max(width, screen->availableGeometry().width());
    in.windowWidth = toTwips(width);
    const int menu = m_book.menuBar()->isVisible() ? m_book.menuBar()->height() : 0;
    in.innerHeight = toTwips(m_book.height() - menu);
    in.splitLeft = m_splitLeft;
    in.toolbarShown = m_book.actions().mnuTool->isChecked();
    in.statusShown = m_book.actions().mnuStatus->isChecked();
    in.toolbarHeight = toTwips(m_book.tbMain()->sizeHint().height());
    in.statusHeight = toTwips(m_book.sbMain()->sizeHint().height());
    return in;
}

void BookLayout::ControlSize()
{
    place(qm::ControlSize(input()), false);
}

void BookLayout::place(const LayoutResult& r, bool horizontalOnly)
{
    // The parts live in the central widget, whose top edge is the splitter's top.
    const int top = toPixels(r.split.top);
    auto rect = [&](const TwipsRect& t) {
        return QRect(toPixels(t.left), toPixels(t.top) - top, toPixels(t.width), toPixels(t.height));
    };
    auto apply = [&](QWidget* w, bool valid, const TwipsRect& t) {
        if (!valid)
            return;
        QRect g = rect(t);
        if (horizontalOnly)
            g = QRect(g.left(), w->y(), g.width(), w->height());
        w->setGeometry(g);
    };
    apply(m_book.tvMain(), r.treeValid, r.tree);
    apply(m_book.picSplit(), r.splitValid, r.split);
    apply(m_book.lbCaption(), r.captionValid, r.caption);
    apply(m_book.txtMain(), r.paneValid, r.pane);
    if (!horizontalOnly && r.panel2Valid) {
        int panel2 = toPixels(r.panel2Width);
        // During a run the status bar also names the file in hand; panel 2 gives it room.
        if (const QLabel* run = m_book.sbMain()->runLabel(); !run->isHidden())
            panel2 = std::max(1, panel2 - run->width() - 6);
        m_book.sbMain()->setPanel2Width(panel2);
    }
    m_book.picSplit()->raise();

    QWidget* central = m_book.centralWidget();
    QProgressBar* progress = m_book.ProgressBar1();
    QToolButton* cancel = m_book.RunCancelButton();
    int h = std::max(toPixels(135), 6);
    int barWidth = central->width();
    // During a run the bar and its Cancel button share a strip as high as the button.
    if (!cancel->isHidden()) {
        const QSize button = cancel->sizeHint();
        h = std::max(h, button.height());
        barWidth = std::max(central->width() - button.width(), 0);
        cancel->setGeometry(barWidth, central->height() - h, central->width() - barWidth, h);
        cancel->raise();
    }
    progress->setGeometry(0, central->height() - h, barWidth, h);
    progress->raise();
}

void BookLayout::splitDown(Qt::MouseButton, int xTwips)
{
    m_grab = xTwips;
    if (!m_book.options().value().drag)
        m_book.picSplit()->setDragLook(true);
}

void BookLayout::splitMove(Qt::MouseButtons buttons, int xTwips)
{
    if (buttons != Qt::LeftButton)
        return;
    const LayoutInput in = input();
    m_splitLeft = SplitterDragLeft(m_splitLeft, xTwips, m_grab, in.windowWidth);
    SplitBar* bar = m_book.picSplit();
    bar->move(toPixels(m_splitLeft), bar->y());
    if (m_book.options().value().drag) {
        LayoutInput moved = in;
        moved.splitLeft = m_splitLeft;
        place(qm::ControlSize(moved), true);
    }
}

void BookLayout::splitUp(Qt::MouseButton, int)
{
    m_grab = 0;
    if (!m_book.options().value().drag) {
        m_book.picSplit()->setDragLook(false);
        ControlSize();
    }
}

} // namespace qm
