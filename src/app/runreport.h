// SPDX-License-Identifier: MIT
// The end of Run Task: what the run reported, gathered as it arrives (RunReport), and the window
// that shows it (RunReportWindow): "Vell down!" on its top line, how the run ended, then each
// file with what it wrote and the problems that name it. The window scrolls, never grows past
// the screen, its text can be selected and copied, and a click on a path shows its folder in
// the file manager.
#pragma once

#include "engine/run.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QTextBrowser;
class QUrl;

namespace qm {

class RunReport {
public:
    // A run that could not start: "Vell down!" and why.
    static RunReport notStarted(const QString& problem);

    // In the order the run reports them.
    void problem(const QString& message);
    void fileDone(const FileReport& report);
    void mergeFile(const QString& path) { m_mergeFile = path; }
    void folderNotOpened(const QString& message) { m_folderNotOpened = message; }
    void finish(const RunSummary& summary, int fileCount);

    // A piece of a line; a path is linked to itself.
    struct Span {
        QString text;
        QString path;
    };
    struct Line {
        QList<Span> spans;
        bool problem = false;
    };
    // The report's lines, "Vell down!" first; an empty line parts the sections.
    QList<Line> lines() const;
    bool hasProblems() const { return m_problems > 0; }

private:
    void takeLoose();

    QString m_mergeFile;
    QString m_folderNotOpened;
    QString m_stopped;
    QStringList m_loose;  // problems not (yet) known to belong to a file
    QStringList m_taskProblems;
    QList<Line> m_files;
    int m_problems = 0;
};

class RunReportWindow final : public QDialog {
    Q_OBJECT
public:
    explicit RunReportWindow(QWidget* parent);

    // The lines shown; a longer report says how many more there are, and Copy takes them all.
    static constexpr qsizetype kShownLines = 1000;

    // Shows `report` (replacing an earlier one), sized to its text within the screen.
    void showReport(const RunReport& report);
    // The whole report as plain text, what Copy puts on the clipboard.
    QString text() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    void openLink(const QUrl& url);
    // Sized for a text of `text` pixels, within the screen.
    void fitToText(const QSize& text);

    QTextBrowser* m_browser = nullptr;
    QList<RunReport::Line> m_lines;
};

} // namespace qm
