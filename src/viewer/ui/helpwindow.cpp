// SPDX-License-Identifier: MIT
#include "viewer/ui/helpwindow.h"

#include "ui/dialogs.h"
#include "viewer/ui/shell.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {

// The Qt::Window flag makes this a window of its own even when it has a parent, while the parent
// still owns and deletes it. The widgets made here belong to this window in turn, so the raw
// member pointers stay good for as long as it lives.
HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Quillmere Help"));
    setObjectName(QStringLiteral("helpWindow"));

    m_browser = new QTextBrowser(this);
    // Every link comes to followLink: the page's own go into the browser, others to the desktop.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);

    auto* back = new QToolButton(this);
    back->setText(QStringLiteral("Back"));
    // There is no history to go back to yet; from here on the browser's backwardAvailable signal
    // switches the button.
    back->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Find in help"));
    m_search->setClearButtonEnabled(true);
    auto* previous = new QToolButton(this);
    previous->setText(QStringLiteral("Previous"));
    auto* next = new QToolButton(this);
    next->setText(QStringLiteral("Next"));
    m_status = new QLabel(this);

    // Typing searches from the start of the page; Enter and Next go on, Previous goes back.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Without the jump to the start, each typed letter would search on from the last match.
        // Typing "a" and then "ab" finds the first "a" and then the first "ab" of the page, even
        // if that lies further up.
        m_browser->moveCursor(QTextCursor::Start);
        find(text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(m_search->text()); });
    connect(next, &QToolButton::clicked, this, [this] { find(m_search->text()); });
    connect(previous, &QToolButton::clicked, this, [this] { find(m_search->text(), true); });
    auto* focusSearch = new QShortcut(QKeySequence::Find, this);
    connect(focusSearch, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(m_search, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(m_status);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(760, 640);
}

// The file is checked first, so a folder or an unreadable path leaves the browser on its present
// page. A page that loads but holds no text also counts as a failure.
bool HelpWindow::openPage(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return false;
    // The absolute address matters later: followLink resolves the page's relative links against
    // this source.
    m_browser->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    return !m_browser->toPlainText().isEmpty();
}

// The search starts at the browser's cursor, so calling it again with the same text moves on to
// the next match. An empty text clears the status and selects nothing.
bool HelpWindow::find(const QString& text, bool backward)
{
    m_status->clear();
    if (text.isEmpty())
        return false;
    // Neither flag value asks for case or whole words, so "help" also matches inside "Helpful".
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_browser->find(text, flags))
        return true;
    // Round the end (or the start) of the page once.
    const QTextCursor kept = m_browser->textCursor();
    // Second try from the far end. If the page's only match is already selected, this finds it
    // again and the call still returns true.
    m_browser->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (m_browser->find(text, flags))
        return true;
    // The jump to the page's end has moved the cursor, so a failed search puts the reader's
    // selection back.
    m_browser->setTextCursor(kept);
    m_status->setText(QStringLiteral("Not found"));
    return false;
}

void HelpWindow::followLink(const QUrl& link)
{
    const QUrl target = m_browser->source().resolved(link);
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        m_browser->setSource(target);
        return;
    }
    if (!launcher().openUrl(target))
        dialogs().message(this, QStringLiteral("Can't open \"%1\": no program to open it with was found.")
                                    .arg(target.toString()));
}

} // namespace qm
