#include "taskdef/ui/keyfilter.h"

#include <QKeyEvent>
#include <QWidget>

namespace qm {

KeyFilter::KeyFilter(QWidget* box, Rule rule, QWidget* next)
    : QObject(box)
    , m_rule(std::move(rule))
    , m_next(next)
{
}

KeyFilter* KeyFilter::install(QWidget* box, Rule rule, QWidget* next)
{
    auto* filter = new KeyFilter(box, std::move(rule), next);
    box->installEventFilter(filter);
    return filter;
}

namespace {

// The character a key press types, as a form's key-press event sees it; 0 for keys that type
// nothing.
char32_t typedCharacter(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // Focus moves and the dialog's Cancel belong to the dialog, not to the box.
        return 0;
    default:
        break;
    }
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return static_cast<char32_t>(key->key() - Qt::Key_A + 1);
    const QList<uint> text = key->text().toUcs4();
    return text.isEmpty() ? 0 : static_cast<char32_t>(text.front());
}

} // namespace

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const char32_t c = typedCharacter(static_cast<QKeyEvent*>(event));
    if (c == 0)
        return false;
    switch (m_rule(c)) {
    case Action::Pass:
        return false;
    case Action::Swallow:
        return true;
    case Action::FocusNext:
        if (m_next)
            m_next->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

} // namespace qm
