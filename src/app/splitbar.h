// The vertical bar picSplit between the tree and the pane, which the user drags sideways. It
// reports button down, move and up with the pointer's position in the bar in twips; the window
// decides where the bar goes (SplitterDragLeft) and when the parts follow.
#pragma once

#include <QWidget>

namespace qm {

class SplitBar final : public QWidget {
    Q_OBJECT
public:
    explicit SplitBar(QWidget* parent = nullptr);

    // While a drag without live following is under way the bar shows itself in front.
    void setDragLook(bool dragging);

signals:
    void buttonDown(Qt::MouseButton button, int xTwips);
    void moved(Qt::MouseButtons buttons, int xTwips);
    void buttonUp(Qt::MouseButton button, int xTwips);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int twips(int px) const;
    bool m_dragLook = false;
};

} // namespace qm
