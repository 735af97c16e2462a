// Per-character key filters for the task editor's text boxes, the way the boxes of a form
// swallow the characters they do not take, and Enter moving the focus on to the next box.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qm {

// Installed as an event filter on one box. Every key press that produces a character goes to
// `accepts` (Backspace arrives as '\b'; Ctrl with a letter arrives as its control character,
// as the copy, cut and paste shortcuts do); a character it refuses is swallowed. Keys that
// produce no character (arrows, Home, End, Delete) always reach the box.
// Enter moves the focus to `next` when one is given; otherwise Enter counts as the character
// '\r' and is swallowed or passed like any other.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    using Accepts = std::function<bool(char16_t)>;

    // Filters `box`'s characters by `accepts` (empty: every character passes).
    static KeyFilter* install(QWidget* box, Accepts accepts, QWidget* next = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QWidget* box, Accepts accepts, QWidget* next);

    Accepts m_accepts;
    QWidget* m_next;
};

} // namespace qm
