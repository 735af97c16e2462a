#include "app/pane.h"

#include "ui/dialogs.h"
#include "viewer/ui/textpane.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

namespace qm {

BookPane::BookPane(QWidget* parent) : QObject(parent)
{
    m_caption = new QLabel(parent);
    m_caption->setObjectName(QStringLiteral("lbCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setIndent(4);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);

    m_text = new TextPane(parent);
    m_text->setObjectName(QStringLiteral("txtMain"));
    m_text->setContextMenuPolicy(Qt::CustomContextMenu);
    m_text->setTabChangesFocus(false);
    m_text->installEventFilter(this);
}

void BookPane::copy()
{
    // The whole text is copied, never the part that has arrived so far.
    m_text->finishLoading();
    QString text = m_text->selectedText();
    if (text.isEmpty())
        text = m_text->toPlainText();
    QGuiApplication::clipboard()->setText(text);
}

bool BookPane::chooseFont()
{
    QFont font = m_text->font();
    if (!dialogs().chooseFont(m_text->window(), font))
        return false;
    m_text->setFont(font);
    return true;
}

void BookPane::setCaption(const QString& text)
{
    m_caption->setText(text);
}

bool BookPane::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+C belongs to the window's Copy command, which copies the whole text when nothing is
    // selected; the pane must not take the key for its own copy.
    if (watched == m_text && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm
