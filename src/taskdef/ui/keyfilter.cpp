#include "taskdef/ui/keyfilter.h"

#include <QKeyEvent>
#include <QWidget>

namespace qm {

KeyFilter::KeyFilter(QWidget* box, Accepts accepts, QWidget* next)
    : QObject(box)
    , m_accepts(std::move(accepts))
    , m_next(next)
{
}

KeyFilter* KeyFilter::install(QWidget* box, Accepts accepts, QWidget* next)
{
    auto* filter = new KeyFilter(box, std::move(accepts), next);
    box->installEventFilter(filter);
    return filter;
}

namespace {

// The character a key press types, as a form's key-press event sees it; 0 for keys that type
// nothing.
char16_t typedCharacter(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u'\r';
    case Qt::Key_Backspace:
        return u'\b';
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return static_cast<char16_t>(key->key() - Qt::Key_A + 1);
    const QString text = key->text();
    return text.isEmpty() ? 0 : text.front().unicode();
}

} // namespace

bool KeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const char16_t c = typedCharacter(key);
    if (c == 0)
        return false;
    if (c == u'\r' && m_next) {
        m_next->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (!m_accepts)
        return false;
    return !m_accepts(c);
}

} // namespace qm
