/*
 * Lays out three panels from the left and two permanent labels, loading and run, that stay hidden
 * until they have something to show. Panel access by number goes through panel(), which answers
 * null for a number out of range, so reads give an empty string and writes do nothing. Setters
 * that change a width or the run label's visibility also invalidate the layout, so that the
 * neighbours are placed again.
 */
#include "app/statusbar.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

namespace qm {

BookStatusBar::BookStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("sbMain"));
    setSizeGripEnabled(true);
    // Entry 0 is a filler, so that a text's index equals its panel number; m_panels[0] stays null
    // in the same way.
    const QString texts[4] = {{}, QStringLiteral("Feedback"), QStringLiteral("status"),
                              QStringLiteral("row:             column:")};
    for (int i = 1; i <= 3; ++i) {
        auto* label = new QLabel(texts[i], this);
        label->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        label->setToolTip(texts[i]);
        label->setContentsMargins(4, 0, 4, 0);
        label->setTextFormat(Qt::PlainText);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        m_panels[i] = label;
    }
    m_panels[1]->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so eventFilter() picks the click out of the label's events.
    m_panels[1]->installEventFilter(this);
    // The path may be long; it is cut at the panel's edge rather than widening the window.
    m_panels[2]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Measured on a sample with long numbers, so the panel need not grow as the caret moves; the 8
    // covers the 4 pixel margins on both sides.
    m_panels[3]->setMinimumWidth(m_panels[3]->fontMetrics().horizontalAdvance(
                                     QStringLiteral("row: 00,000,000  column:00,000")) + 8);
    addWidget(m_panels[1]);
    addWidget(m_panels[2]);
    addWidget(m_panels[3], 1);
    m_loading = new QLabel(QStringLiteral("loading \u2026"), this);
    m_loading->setObjectName(QStringLiteral("sbLoading"));
    m_loading->setContentsMargins(4, 0, 4, 0);
    m_loading->hide();
    addPermanentWidget(m_loading);
    m_run = new QLabel(this);
    m_run->setObjectName(QStringLiteral("sbRun"));
    m_run->setTextFormat(Qt::PlainText);
    m_run->setContentsMargins(4, 0, 4, 0);
    // Wide enough for a file name, the count and the time left; panel 2 makes room for it.
    m_run->setFixedWidth(m_run->fontMetrics().averageCharWidth() * 52 + 8);
    m_run->hide();
    addPermanentWidget(m_run);
}

void BookStatusBar::setRunText(const QString& text)
{
    // A long file name is cut in its middle; the count and the time left stay whole.
    m_run->setText(m_run->fontMetrics().elidedText(text, Qt::ElideMiddle, m_run->contentsRect().width()));
    m_run->setToolTip(text);
    // True only when the visibility has to change: hidden with a text to show, or shown with an
    // empty one. While a run replaces one file name by the next, the layout is left alone.
    if (m_run->isHidden() == !text.isEmpty()) {
        m_run->setVisible(!text.isEmpty());
        if (layout() != nullptr)
            layout()->invalidate();
    }
}

void BookStatusBar::setLoading(bool loading)
{
    m_loading->setVisible(loading);
    // Paints at once instead of waiting for the event loop, which work following this call may
    // hold up.
    if (loading)
        m_loading->repaint();
}

QLabel* BookStatusBar::panel(int index) const
{
    return index >= 1 && index <= 3 ? m_panels[index] : nullptr;
}

QString BookStatusBar::panelText(int index) const
{
    QLabel* p = panel(index);
    return p ? p->text() : QString();
}

void BookStatusBar::setPanelText(int index, const QString& text)
{
    if (QLabel* p = panel(index)) {
        p->setText(text);
        if (index == 2)
            p->setToolTip(text);
    }
}

void BookStatusBar::setPanel2Width(int pixels)
{
    // The minimum is compared too, because the layout may have given the panel this width without
    // it being fixed.
    if (m_panels[2]->width() == pixels && m_panels[2]->minimumWidth() == pixels)
        return;
    m_panels[2]->setFixedWidth(std::max(1, pixels));
    if (layout() != nullptr)
        layout()->invalidate();
}

bool BookStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_panels[1] && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit feedbackClicked();
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

} // namespace qm
