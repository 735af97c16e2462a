#include "app/viewerhooks.h"

#include "app/actions.h"
#include "app/booklayout.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/options.h"
#include "app/pane.h"
#include "app/runtaskcommand.h"
#include "app/statusbar.h"
#include "viewer/ui/loadtext.h"
#include "viewer/ui/shell.h"
#include "viewer/ui/textpane.h"
#include "taskdef/tasksettings.h"
#include "workspace/tasktree.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <cmath>

namespace qm {
namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

BookViewer::BookViewer(frmBook& book)
    : m_book(book), m_finder(*book.txtMain(), &book), m_recent(m_store, book.actions().mLastFile)
{
    const BookActions& a = book.actions();
    auto on = [&book](QAction* item, auto fn) { QObject::connect(item, &QAction::triggered, &book, fn); };
    on(a.mnuFind, [this] { m_finder.Find(); });
    on(a.mnuFindNext, [this] { m_finder.FindNext(); });
    on(a.mnuSearch, [this] {
        m_book.commitTreeEdit();
        m_finder.FindInAllFile(m_book.tree());
    });
    on(a.mnuDefBrowse, [this] {
        QString chosen = qs(m_book.options().value().DefBrowse);
        ChooseProgram(&m_book, chosen);
        m_book.options().set(&Preferences::DefBrowse, chosen.toStdString());
    });
    on(a.mnuHelp, [this] { OpenHelp(&m_book); });
    on(a.mnuHomepage, [this] { OpenHomePage(&m_book); });
    on(a.mnuAbout, [this] { ShowAbout(&m_book); });
    for (int i = 0; i < 4; ++i)
        on(a.mLastFile[std::size_t(i)], [this, i] { chooseRecent(i); });

    TextPane* txt = book.txtMain();
    QObject::connect(txt, &TextPane::loadingChanged, &book,
                     [this](bool loading) { m_book.sbMain()->setLoading(loading); });
    QObject::connect(txt, &TextPane::cursorPosRefresh, &book,
                     [this, txt] { m_book.sbMain()->setPanelText(3, txt->cursorPanelText()); });
}

void BookViewer::chooseRecent(int index)
{
    const QString path = m_recent.pathAt(index);
    if (path.isEmpty())
        return;
    if (!m_book.documents().openRecent(path.toStdString()))
        return;
    // Saving first under a new name may have entered that name and moved this entry down (or
    // out), so the entry is found again by its path rather than trusted to be where it was.
    m_recent.RecordRecentFile(path);
}

void BookViewer::LoadSet()
{
    // An item the store holds no readable value for keeps the value the window starts with.
    Preferences prefs = m_book.options().value();
    m_store.readPreferences(prefs, programFolder());
    m_book.options().setValue(prefs);

    applyFont();
    m_book.layoutParts().setSplitLeft(static_cast<int>(std::lround(prefs.split)));
    m_TempHtmlFile = computeTempHtmlFile();
    m_recent.ShowRecentFiles();

    const int current = m_book.isMaximized() ? kWindowMaximized : kWindowNormal;
    switch (StartupWindowState(prefs.windowState, current)) {
    case kWindowMaximized: m_book.setWindowState(m_book.windowState() | Qt::WindowMaximized); break;
    case kWindowNormal:
        m_book.setWindowState(m_book.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
        break;
    default: break;
    }
}

void BookViewer::SaveSet()
{
    BookOptions& options = m_book.options();
    // The splitter and the window's state are the layout's; they join the value when it is stored.
    options.set(&Preferences::split, double(m_book.layoutParts().splitLeft()));
    options.set(&Preferences::windowState, m_book.isMinimized()   ? int(kWindowMinimized)
                                           : m_book.isMaximized() ? int(kWindowMaximized)
                                                                  : int(kWindowNormal));
    m_store.writePreferences(options.value(), QDir::currentPath());
}

void BookViewer::applyFont()
{
    const Preferences& prefs = m_book.options().value();
    QFont font(qs(prefs.fontName));
    font.setPointSizeF(prefs.fontSize);
    font.setBold(prefs.fontBold);
    font.setItalic(prefs.fontItalic);
    font.setUnderline(prefs.fontUnderline);
    m_book.txtMain()->setFont(font);
}

void BookViewer::chooseFont()
{
    if (!m_book.pane().chooseFont())
        return;
    // The pane keeps all six properties the dialog gave; strikethrough is not stored.
    const QFont font = m_book.txtMain()->font();
    BookOptions& options = m_book.options();
    options.set(&Preferences::fontName, font.family().toStdString());
    if (font.pointSizeF() > 0)
        options.set(&Preferences::fontSize, font.pointSizeF());
    options.set(&Preferences::fontBold, font.bold());
    options.set(&Preferences::fontItalic, font.italic());
    options.set(&Preferences::fontUnderline, font.underline());
}

void BookViewer::loadtext(const std::string& tag, const TaskNode* node)
{
    show(tag, taskEncoding(node));
}

bool BookViewer::show(const std::string& tag, const QString& encoding)
{
    // A cleaner of the temporary folder may have taken the private folder away since start-up.
    if (m_TempHtmlFile.isEmpty() || !QFileInfo(QFileInfo(m_TempHtmlFile).path()).isDir())
        m_TempHtmlFile = computeTempHtmlFile();
    QString shown = qs(m_book.ShownFile);
    PaneReading reading;
    reading.lineEnds = m_book.options().value().lineEnds;
    reading.encoding = encoding;
    if (!qm::loadtext(*m_book.txtMain(), &m_book, qs(tag), m_book.options().value().showHtml, m_TempHtmlFile,
                      shown, reading))
        return false;
    m_book.ShownFile = shown.toStdString();
    m_shownTag = tag;
    return true;
}

// The encoding a file node's task chose, as its saved settings say; empty (UTF-8) for a node
// outside a task or a task whose settings are not complete.
QString BookViewer::taskEncoding(const TaskNode* node)
{
    const TaskNode* task = node ? node->parent() : nullptr;
    if (task == nullptr)
        return {};
    TaskSettings settings;
    std::string error;
    const std::string stem = TaskFileStem(m_book.runTask().dataFolder(), task->Text());
    if (!ReadTaskSettings(stem + ".ttp", settings, error))
        return {};
    return qs(settings.encoding);
}

void BookViewer::reloadWithEncoding(const QString& encoding)
{
    if (m_book.ShownFile.empty() || m_shownTag.empty())
        return;
    show(m_shownTag, encoding);
}

void BookViewer::reshow()
{
    ShowHtmlChanged();
}

void BookViewer::EnterRecentFile(const std::string& path)
{
    m_recent.RecordRecentFile(qs(path));
}

void BookViewer::ShowRecentFiles()
{
    m_recent.ShowRecentFiles();
}

void BookViewer::OpenInDefault()
{
    qm::OpenInDefault(&m_book, qs(m_book.ShownFile), qs(m_book.options().value().DefBrowse));
}

void BookViewer::OpenSelectedInDefault()
{
    if (const TaskNode* node = m_book.tree().selected())
        qm::OpenInDefault(&m_book, qs(LinkPath(*node)), qs(m_book.options().value().DefBrowse));
}

void BookViewer::ShowHtmlChanged()
{
    m_book.ShownFile.clear();
    m_book.NodeSelection(m_book.tree().selected());
}

void BookViewer::Feedback()
{
    SendFeedback(&m_book);
}

} // namespace qm
