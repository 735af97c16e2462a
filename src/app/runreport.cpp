// SPDX-License-Identifier: MIT
#include "app/runreport.h"

#include "engine/report.h"
#include "ui/dialogs.h"
#include "viewer/ui/shell.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {
namespace {

// Paths in an engine report line are put between these two bytes, then cut out as links.
constexpr char kPathStart = '\x01';
constexpr char kPathEnd = '\x02';

// Handed to FileReportLine and FinalOutputLine as their path formatter; spansOf then cuts the
// marked line apart.
std::string markPath(const std::string& path)
{
    // A name that holds a marker byte itself stays plain text.
    if (path.find(kPathStart) != std::string::npos || path.find(kPathEnd) != std::string::npos)
        return path;
    return kPathStart + path + kPathEnd;
}

// Splits a marked line into spans in reading order. The text "a", a marked path "/x" and the text
// "b" give three spans, of which only the middle one has a path and so becomes a link.
RunReport::Line spansOf(const std::string& marked)
{
    RunReport::Line line;
    std::size_t at = 0;
    while (at < marked.size()) {
        const std::size_t start = marked.find(kPathStart, at);
        if (start == std::string::npos) {
            line.spans.append({QString::fromStdString(marked.substr(at)), {}});
            break;
        }
        const std::size_t end = marked.find(kPathEnd, start);
        // A path at the start of the line, or directly after another path, gets no empty span
        // before it.
        if (start > at)
            line.spans.append({QString::fromStdString(marked.substr(at, start - at)), {}});
        const QString path = QString::fromStdString(marked.substr(start + 1, end - start - 1));
        line.spans.append({path, path});
        at = end + 1;
    }
    return line;
}

RunReport::Line plain(const QString& text, bool problem = false)
{
    return {{{text, {}}}, problem};
}

} // namespace

// The members are set directly because problem() would also put the message among the loose ones,
// and it would then be listed in two places.
RunReport RunReport::notStarted(const QString& problem)
{
    RunReport report;
    report.m_taskProblems << problem;
    report.m_problems = 1;
    return report;
}

// The message waits in m_loose until fileDone or finish settles where it is listed. It is counted
// here, so moving it later does not change the total.
void RunReport::problem(const QString& message)
{
    m_loose << message;
    ++m_problems;
}

void RunReport::fileDone(const FileReport& report)
{
    // The file's own problems arrived just before it; the others stand on their own lines.
    QStringList own;
    for (const std::string& p : report.problems)
        own << QString::fromStdString(p);
    // removeOne takes out a single match, so an equal message from elsewhere keeps its line. With
    // A, B, B waiting and B reported by the file, A and one B stand alone, then comes the file's
    // line, then B indented.
    for (const QString& p : own)
        m_loose.removeOne(p);
    // Done before the file's line is added, so that the lines keep the order in which things
    // happened.
    takeLoose();
    m_files.append(spansOf(FileReportLine(report, markPath)));
    for (const QString& p : own)
        m_files.append(plain(QStringLiteral("    ") + p, true));
}

void RunReport::takeLoose()
{
    for (const QString& p : std::as_const(m_loose))
        m_files.append(plain(p, true));
    m_loose.clear();
}

// Call this last: it places the problems still waiting and adds the final outputs after all the
// files.
void RunReport::finish(const RunSummary& summary, int fileCount)
{
    if (!summary.taskProblem.empty()) {
        const QString problem = QString::fromStdString(summary.taskProblem);
        // The task's problem may also have arrived through problem(); taken out of the loose ones,
        // it is listed once, in the head.
        m_loose.removeOne(problem);
        m_taskProblems << problem;
    }
    takeLoose();
    for (const OutputFile& output : summary.finalOutputs)
        m_files.append(spansOf(FinalOutputLine(output, markPath)));
    if (summary.stopped)
        m_stopped = QString::fromStdString(StoppedLine(summary.files, fileCount));
}

QList<RunReport::Line> RunReport::lines() const
{
    QList<Line> out{plain(QStringLiteral("Vell down!"))};
    QList<Line> head;
    if (!m_stopped.isEmpty())
        head.append(plain(m_stopped));
    if (m_problems > 0)
        head.append(plain(m_problems == 1 ? QStringLiteral("1 problem") : QStringLiteral("%1 problems").arg(m_problems), true));
    if (!m_mergeFile.isEmpty())
        head.append({{{QStringLiteral("Merged into "), {}}, {m_mergeFile, m_mergeFile}}, false});
    if (!m_folderNotOpened.isEmpty())
        head.append(plain(m_folderNotOpened, true));
    for (const QString& p : m_taskProblems)
        head.append(plain(p, true));
    // In this const method &m_files points to a const list while &head does not; the cast gives
    // the braced list the single type it needs.
    for (const QList<Line>* section : {static_cast<const QList<Line>*>(&head), &m_files}) {
        if (section->isEmpty())
            continue;
        out.append(Line{});
        out.append(*section);
    }
    return out;
}

RunReportWindow::RunReportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RunReport"));
    setWindowTitle(kAppTitle);
    setSizeGripEnabled(true);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("RunReportText"));
    // The browser would otherwise try to load a clicked file into itself. It still emits
    // anchorClicked, which openLink handles.
    m_browser->setOpenLinks(false);
    m_browser->setLineWrapMode(QTextEdit::NoWrap);
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &RunReportWindow::openLink);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("RunReportCopy"));
    // Dialog buttons are auto-default, so Enter would press Copy while it has the focus; this way
    // Enter stays with OK.
    copy->setAutoDefault(false);
    // text() reads m_lines and not the browser, so a report cut short on the screen is still
    // copied whole.
    connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
}

void RunReportWindow::showReport(const RunReport& report)
{
    m_lines = report.lines();
    const QList<RunReport::Line>& lines = m_lines;

    // Filled apart from the view and handed to it whole (a view that lays out every insertion
    // takes minutes over a long report), and no longer than a view shows at once in good time.
    auto* doc = new QTextDocument(m_browser);
    doc->setDefaultFont(m_browser->font());
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    QTextCharFormat normal;
    QTextCharFormat problem;
    problem.setForeground(QColor(160, 0, 0));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setForeground(palette().color(QPalette::Link));
    link.setFontUnderline(true);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    const QFontMetrics metrics(m_browser->font());
    const qsizetype shown = std::min<qsizetype>(lines.size(), kShownLines);
    int widest = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        const RunReport::Line& line = lines[i];
        // A new document already has one empty block, which takes the first line.
        if (i > 0)
            cursor.insertBlock();
        QString whole;
        for (const RunReport::Span& span : line.spans) {
            if (span.path.isEmpty()) {
                cursor.insertText(span.text, i == 0 ? title : line.problem ? problem : normal);
            } else {
                // One link format serves all paths, so its address and tool tip must be set again
                // before each insertion.
                link.setAnchorHref(QUrl::fromLocalFile(span.path).toString());
                link.setToolTip(span.path);
                cursor.insertText(span.text, link);
            }
            whole += span.text;
        }
        widest = std::max(widest, metrics.horizontalAdvance(whole));
    }
    if (shown < lines.size()) {
        // The first block stays empty and separates the note from the report; the second holds the
        // note.
        cursor.insertBlock();
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("\u2026 %1 more lines: Copy takes the whole report").arg(lines.size() - shown),
                          title);
    }
    cursor.endEditBlock();
    // The view deletes a document of its own making; one made here is deleted here.
    QTextDocument* old = m_browser->document();
    // Read before setDocument, which may delete the old document and leave `old` dangling. At the
    // first report the view's own document is replaced, so this is false; from the second on it is
    // the one made here by the previous call.
    const bool ours = old->parent() == m_browser;
    m_browser->setDocument(doc);
    if (ours)
        delete old;
    m_browser->moveCursor(QTextCursor::Start);
    // The document margin counts on both sides: 10 blocks of 16 pixels with a margin of 4 ask for
    // a height of 168.
    fitToText(QSize(widest, int(doc->blockCount()) * metrics.lineSpacing()) + QSize(2, 2) * int(doc->documentMargin()));
    // The window is reused for later reports, and one that is already open is brought to the front
    // instead.
    if (isVisible()) {
        raise();
        activateWindow();
    } else {
        show();
    }
}

QString RunReportWindow::text() const
{
    QString text;
    for (const RunReport::Line& line : m_lines) {
        // The second test adds the break even while the text is still empty, so an empty first
        // line is not lost: "" and "a" give a break followed by "a".
        if (!text.isEmpty() || &line != &m_lines.front())
            text += QLatin1Char('\n');
        for (const RunReport::Span& span : line.spans)
            text += span.text;
    }
    return text;
}

void RunReportWindow::openLink(const QUrl& url)
{
    // The file manager shows folders: a file's link opens the folder that holds it.
    const QFileInfo info(url.toLocalFile());
    // absolutePath works on the name alone, so the link of a file that has since been removed
    // still leads to its folder.
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    if (!launcher().openUrl(QUrl::fromLocalFile(folder)))
        dialogs().message(this, NoLauncherMessage(folder), {}, Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
}

void RunReportWindow::fitToText(const QSize& text)
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int frame = 2 * m_browser->frameWidth() + m_browser->verticalScrollBar()->sizeHint().width() + 8;
    // What the dialog needs around the browser, such as the buttons and margins, is the difference
    // of the two size hints.
    const QSize chrome = sizeHint() - m_browser->sizeHint();
    // The frame the window manager adds is not known before the window is shown; a tenth of the
    // screen is kept free for it and for the panels the available area may still overlap.
    const int width = std::clamp(text.width() + frame + chrome.width(), 420, available.width() * 9 / 10);
    // With 1000 pixels available the height stays between 200 and 900, and a longer report
    // scrolls.
    const int height = std::clamp(text.height() + frame + chrome.height(), 200, available.height() * 9 / 10);
    resize(width, height);
    if (parentWidget() != nullptr) {
        const QRect owner = parentWidget()->frameGeometry();
        QRect placed(QPoint(0, 0), QSize(width, height));
        placed.moveCenter(owner.center());
        // Centring over an owner near the screen's edge can push the window past it. Only the top
        // and left are corrected, which keeps the upper left corner from lying above or left of
        // the available area.
        placed.moveTop(std::max(placed.top(), available.top()));
        placed.moveLeft(std::max(placed.left(), available.left()));
        move(placed.topLeft());
    }
}

} // namespace qm
