// Puts the window's parts where ControlSize says, in pixels, and runs the splitter drag: the
// bar's limits, live following with the "Drag" option, or one layout when the button comes up.
#pragma once

#include "app/layout.h"

#include <QObject>

namespace qm {

class frmBook;

class BookLayout final : public QObject {
    Q_OBJECT
public:
    explicit BookLayout(frmBook& book);

    int splitLeft() const { return m_splitLeft; }
    // Sets the bar's left edge (twips) without limits; ControlSize places the parts.
    void setSplitLeft(int twips) { m_splitLeft = twips; }

    LayoutInput input() const;
    void ControlSize();
    // The start-up move: a left-button move at position 0 applies the limits to the stored left.
    void applySplitLimits() { splitMove(Qt::LeftButton, 0); }

    void splitDown(Qt::MouseButton button, int xTwips);
    void splitMove(Qt::MouseButtons buttons, int xTwips);
    void splitUp(Qt::MouseButton button, int xTwips);

    int toPixels(int twips) const;
    int toTwips(int pixels) const;

private:
    void place(const LayoutResult& r, bool horizontalOnly);

    frmBook& m_book;
    int m_splitLeft = 2700;
    int m_grab = 0;
};

} // namespace qm
