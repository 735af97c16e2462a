// Per-character key filters for the task editor's text boxes, the way the boxes of a form
// swallow the characters they do not take, and Enter moving the focus on to the next box.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace qm {

// Installed as an event filter on one box. Every key press that types a character goes to the
// box's rule (Backspace arrives as 8, Enter as 13, Ctrl with a letter as its control
// character, as the copy, cut and paste shortcuts do). Keys that type nothing (arrows, Home,
// End, Delete) always reach the box, and Tab and Escape reach the dialog.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    enum class Action {
        Pass,       // the box takes the character
        Swallow,    // the character is dropped
        FocusNext,  // the character is dropped and the focus moves to the next box
    };
    using Rule = std::function<Action(char32_t)>;

    // Filters `box`'s characters by `rule`; `next` is where FocusNext moves the focus.
    static KeyFilter* install(QWidget* box, Rule rule, QWidget* next = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QWidget* box, Rule rule, QWidget* next);

    Rule m_rule;
    QWidget* m_next;
};

} // namespace qm
