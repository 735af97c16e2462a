// The viewer's side of the main window (see viewerhooks.h): the pane's loading and caret panel,
// the find commands, preferences, recent files and the shell commands.
#include "app/viewerhooks.h"

#include "app/booklayout.h"
#include "ui/dialogs.h"
#include "app/documentcommands.h"
#include "app/frmbook.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "viewer/ui/frmfind.h"
#include "viewer/ui/loadtext.h"
#include "viewer/ui/recentmenu.h"
#include "viewer/ui/settingsstore.h"
#include "viewer/ui/shell.h"
#include "viewer/ui/textpane.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <cmath>

namespace qm::viewer {
namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// What the viewer keeps for one window; a child of it, so it lives and dies with it.
class ViewerParts final : public QObject {
public:
    ViewerParts(frmBook& book, TextPane& pane)
        : QObject(&book),
          finder(pane, &book),
          recent(store, {book.action("mLastFile0"), book.action("mLastFile1"), book.action("mLastFile2"),
                         book.action("mLastFile3")})
    {
        setObjectName(QStringLiteral("viewerParts"));
    }

    SettingsStore store;
    FindCommands finder;
    RecentFilesMenu recent;
    QString TempHtmlFile;
    // The values as loaded, so that saving keeps what the window does not show.
    Preferences prefs;
};

ViewerParts& parts(frmBook& book)
{
    return *static_cast<ViewerParts*>(book.findChild<QObject*>(QStringLiteral("viewerParts"),
                                                                Qt::FindDirectChildrenOnly));
}

TextPane& pane(frmBook& book)
{
    return *static_cast<TextPane*>(book.txtMain());
}

void chooseRecent(frmBook& book, int index)
{
    ViewerParts& p = parts(book);
    const QString path = p.recent.pathAt(index);
    if (path.isEmpty())
        return;
    if (!book.documents().openRecent(path.toStdString()))
        return;
    // Saving first under a new name may have entered that name and moved this entry down (or
    // out), so the entry is found again by its path rather than trusted to be where it was.
    p.recent.RecordRecentFile(path);
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

} // namespace

void attach(frmBook& book)
{
    TextPane& txt = pane(book);
    auto* p = new ViewerParts(book, txt);
    auto on = [&book](const char* name, auto fn) {
        QObject::connect(book.action(name), &QAction::triggered, &book, fn);
    };
    on("mnuFind", [p] { p->finder.Find(); });
    on("mnuFindNext", [p] { p->finder.FindNext(); });
    on("mnuSearch", [p, &book] { p->finder.FindInAllFile(book.tree()); });
    on("mnuDefBrowse", [&book] {
        QString chosen = qs(book.DefBrowse);
        ChooseProgram(&book, chosen);
        book.DefBrowse = chosen.toStdString();
    });
    on("mnuHelp", [&book] { OpenHelp(&book); });
    on("mnuHomepage", [&book] { OpenHomePage(&book); });
    on("mnuAbout", [&book] { ShowAbout(&book); });
    for (int i = 0; i < 4; ++i)
        on(QByteArray("mLastFile" + QByteArray::number(i)).constData(), [&book, i] { chooseRecent(book, i); });

    QObject::connect(&txt, &TextPane::cursorPosRefresh, &book,
                     [&book, &txt] { book.sbMain()->setPanelText(3, txt.cursorPanelText()); });
}

void LoadSet(frmBook& book)
{
    ViewerParts& p = parts(book);
    TextPane& txt = pane(book);
    Preferences& prefs = p.prefs;
    prefs = DefaultPreferences(programFolder().toStdString());
    // Start from what the window shows, so that an unreadable value leaves it as it is.
    const QFont current = txt.font();
    prefs.fontName = current.family().toStdString();
    prefs.fontSize = current.pointSizeF() > 0 ? current.pointSizeF() : prefs.fontSize;
    prefs.addFileInSub = book.action("mnuAFSon")->isChecked();
    prefs.showHtml = book.action("mnuHtml")->isChecked();
    prefs.dragSameLevel = book.action("mnuSun")->isChecked();
    prefs.drag = book.action("mnuDrag")->isChecked();
    prefs.unixLines = book.action("mnuUnixLines")->isChecked();
    prefs.split = book.layoutParts().splitLeft();
    p.store.readPreferences(prefs, programFolder());

    QFont font(qs(prefs.fontName));
    font.setPointSizeF(prefs.fontSize);
    font.setBold(prefs.fontBold);
    font.setItalic(prefs.fontItalic);
    font.setUnderline(prefs.fontUnderline);
    txt.setFont(font);

    book.action("mnuAFSon")->setChecked(prefs.addFileInSub);
    book.action("mnuHtml")->setChecked(prefs.showHtml);
    book.action("mnuSun")->setChecked(prefs.dragSameLevel);
    book.action("mnuDrag")->setChecked(prefs.drag);
    book.action("mnuUnixLines")->setChecked(prefs.unixLines);
    if (QAction* b17 = book.tbMain()->button(17))
        b17->setChecked(prefs.dragSameLevel);
    if (QAction* b18 = book.tbMain()->button(18))
        b18->setChecked(prefs.showHtml);

    book.BOIPath = prefs.BOIPath;
    book.DataPath = prefs.DataPath;
    book.layoutParts().setSplitLeft(static_cast<int>(std::lround(prefs.split)));
    book.DefBrowse = prefs.DefBrowse;
    p.TempHtmlFile = computeTempHtmlFile();
    p.recent.ShowRecentFiles();

    const int current_state = book.isMaximized() ? kWindowMaximized : kWindowNormal;
    switch (StartupWindowState(prefs.windowState, current_state)) {
    case kWindowMaximized: book.setWindowState(book.windowState() | Qt::WindowMaximized); break;
    case kWindowNormal: book.setWindowState(book.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized)); break;
    default: break;
    }
}

void SaveSet(frmBook& book)
{
    ViewerParts& p = parts(book);
    TextPane& txt = pane(book);
    Preferences prefs = p.prefs;
    const QFont font = txt.font();
    prefs.fontName = font.family().toStdString();
    if (font.pointSizeF() > 0)
        prefs.fontSize = font.pointSizeF();
    prefs.fontBold = font.bold();
    prefs.fontItalic = font.italic();
    prefs.fontUnderline = font.underline();
    prefs.dragSameLevel = book.action("mnuSun")->isChecked();
    prefs.addFileInSub = book.action("mnuAFSon")->isChecked();
    prefs.showHtml = book.action("mnuHtml")->isChecked();
    prefs.drag = book.action("mnuDrag")->isChecked();
    prefs.unixLines = book.action("mnuUnixLines")->isChecked();
    prefs.split = book.layoutParts().splitLeft();
    prefs.windowState = book.isMinimized() ? kWindowMinimized
                        : book.isMaximized() ? kWindowMaximized
                                             : kWindowNormal;
    prefs.DefBrowse = book.DefBrowse;
    prefs.BOIPath = book.BOIPath;
    prefs.DataPath = book.DataPath;
    p.store.writePreferences(prefs, QDir::currentPath());
    p.prefs = prefs;
}

void loadtext(frmBook& book, const std::string& tag)
{
    ViewerParts& p = parts(book);
    // A cleaner of the temporary folder may have taken the private folder away since start-up.
    if (p.TempHtmlFile.isEmpty() || !QFileInfo(QFileInfo(p.TempHtmlFile).path()).isDir())
        p.TempHtmlFile = computeTempHtmlFile();
    QString shown = qs(book.ShownFile);
    if (qm::loadtext(pane(book), &book, qs(tag), book.action("mnuHtml")->isChecked(), p.TempHtmlFile, shown))
        book.ShownFile = shown.toStdString();
}

void EnterRecentFile(frmBook& book, const std::string& path)
{
    parts(book).recent.RecordRecentFile(qs(path));
}

void OpenInDefault(frmBook& book)
{
    qm::OpenInDefault(&book, qs(book.ShownFile), qs(book.DefBrowse));
}

void ShowHtmlClicked(frmBook& book, bool pressed)
{
    book.action("mnuHtml")->setChecked(pressed);
    book.ShownFile.clear();
    book.NodeSelection(book.tree().selected());
}

void Feedback(frmBook& book)
{
    SendFeedback(&book);
}

} // namespace qm::viewer
