// SPDX-License-Identifier: MIT
// The help document in a window of the program itself: a text browser on the help page that
// follows the page's own links, hands web and mail links to the desktop, and finds text typed
// into its search box.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QUrl;

namespace qm {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page at `path`; false when it cannot be read.
    bool openPage(const QString& path);

    // Selects the next (or previous) place of `text` after (before) the selection, going round
    // the end of the page; false when the page does not hold it.
    bool find(const QString& text, bool backward = false);

    QTextBrowser* browser() const { return m_browser; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* searchStatus() const { return m_status; }

private:
    void followLink(const QUrl& link);

    QTextBrowser* m_browser;
    QLineEdit* m_search;
    QLabel* m_status;
};

} // namespace qm
