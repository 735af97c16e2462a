/*
 * Creates the main window's commands as QAction objects and arranges them in menus. The
 * constructor makes the actions first, then moves the keys of the never visible ones to the
 * window, adds pictures and builds the two context menus. buildMenuBar later puts the same action
 * objects into the bar, so a change to one shows wherever it appears. The tree menu instead has
 * actions of its own, which carry no shortcuts. Availability goes through setOffered and
 * isOffered, because Qt's enabled state alone cannot answer for an invisible action.
 */
#include "app/actions.h"

#include "base/encoding.h"
#include "engine/run.h"
#include "ui/images.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace qm {
namespace {

// The owner becomes the Qt parent and deletes the action with itself. Being a child does not make
// a shortcut work: for that the action must also be added to a widget, which happens through a
// menu or, for RunCancel, directly.
QAction* make(QWidget* owner, const char* name, const QString& caption, const char* shortcut = nullptr,
              bool checkable = false)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut != nullptr)
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    a->setCheckable(checkable);
    // Menu-bar shortcuts only; the context menus' copies must not compete with them.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

// An item that is never visible. Its shortcut, if it has one, is given to the window directly:
// the shortcut of an invisible action does not fire.
void hide(QWidget* owner, QAction* a)
{
    a->setVisible(false);
    // Read before the action's shortcut is cleared below, since the new QShortcut takes these keys
    // over. Ctrl+M of mnuMatch ends up in an object named "mnuMatchShortcut".
    const QKeySequence keys = a->shortcut();
    if (keys.isEmpty())
        return;
    a->setShortcut({});
    auto* shortcut = new QShortcut(keys, owner);
    shortcut->setObjectName(a->objectName() + QStringLiteral("Shortcut"));
    // The action is the context object of the connection, so the connection ends if the action is
    // destroyed first.
    QObject::connect(shortcut, &QShortcut::activated, a, [a] { a->trigger(); });
}

// A null entry stands for a separator. Lists that end in null do so because a submenu is added
// after them.
void fill(QMenu* menu, std::initializer_list<QAction*> items)
{
    for (QAction* a : items) {
        if (a == nullptr)
            menu->addSeparator();
        else
            menu->addAction(a);
    }
}

QMenu* menu(QWidget* owner, const char* name, const QString& title)
{
    auto* m = new QMenu(title, owner);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

} // namespace

// Order matters here: actions must have their shortcuts before hide moves them, and must exist
// before the lists of pictures and menus read the members.
BookActions::BookActions(QWidget* owner)
{
    // Two shorthands for make, for plain and for checkable items. In captions "&" marks the letter
    // that Alt or a key press in the open menu selects.
    auto m = [owner](const char* name, const char* caption, const char* shortcut = nullptr) {
        return make(owner, name, QString::fromUtf8(caption), shortcut);
    };
    auto check = [owner](const char* name, const char* caption) {
        return make(owner, name, QString::fromUtf8(caption), nullptr, true);
    };

    mnuNew = m("mnuNew", "&NewTask");
    mnuOpen = m("mnuOpen", "&OpenTask");
    mnuSave = m("mnuSave", "&SaveTask", "Ctrl+S");
    mnuSaveAs = m("mnuSaveAs", "Save&AsTask");
    // Named mLastFile0 to mLastFile3 and created with empty captions. The temporary name string
    // lives until the call returns, and make copies it into a QString.
    for (int i = 0; i < 4; ++i)
        mLastFile[std::size_t(i)] = m(("mLastFile" + std::to_string(i)).c_str(), "");
    mnuExit = m("mnuExit", "E&xit");

    mnuCopy = m("mnuCopy", "&Copy", "Ctrl+C");
    mnuFind = m("mnuFind", "&Find", "Ctrl+F");
    mnuFindNext = m("mnuFindNext", "Find &Next", "F3");
    mnuSearch = m("mnuSearch", "Find In &All File", "Ctrl+L");

    mnuAddfile = m("mnuAddfile", "&Import File", "F5");
    mnuEditCap = m("mnuEditCap", "&Edit Task", "F6");
    RunTask = m("RunTask", "&Run Task", "F7");
    PreviewTask = m("PreviewTask", "&Preview Task", "F9");
    mnuRuns = m("mnuRuns", "R&uns Of Task");
    mnuDeleteFile = m("mnuDeleteFile", "&Delete Task Or File", "F8");
    mnuAddPoint = m("mnuAddPoint", "&Add Task");
    mnuSort = m("mnuSort", "&File Sort");
    mnuMatch = m("mnuMatch", "&Match File", "Ctrl+M");
    mnuClearLink = m("mnuClearLink", "&Cancel Match", "Ctrl+D");
    mnuExec = m("mnuExec", "&Open In Default");
    RunCancel = m("RunCancel", "Cancel", "Escape");
    RunCancel->setToolTip(QStringLiteral("Stop the run after the block in hand (Esc)"));
    RunCancel->setEnabled(false);
    // This action is in no menu, so without being added to the window its Escape key would never
    // reach it.
    owner->addAction(RunCancel);

    mnuTool = check("mnuTool", "&Tool bars");
    mnuStatus = check("mnuStatus", "&Status bar");
    mnuFont = m("mnuFont", "&Font");
    mnuDefBrowse = m("mnuDefBrowse", "&Choose exploer");
    mnuSun = check("mnuSun", "Drag in the same level");
    mnuHtml = check("mnuHtml", "Show Html");
    mnuAFSon = check("mnuAFSon", "Add File In Sub");
    mnuDrag = check("mnuDrag", "Drag");
    mnuPath = check("mnuPath", "Relative Path");
    mnuLineEndsAuto = check("mnuLineEndsAuto", "As Each File Has Them");
    mnuLineEndsCrLf = check("mnuLineEndsCrLf", "Windows CR LF");
    mnuLineEndsLf = check("mnuLineEndsLf", "Unix LF");
    // Exclusive, so checking one item clears the other two. None is checked here.
    auto* lineEnds = new QActionGroup(owner);
    lineEnds->setExclusive(true);
    for (QAction* a : {mnuLineEndsAuto, mnuLineEndsCrLf, mnuLineEndsLf})
        lineEnds->addAction(a);

    mnuJobs = menu(owner, "mnuJobs", QStringLiteral("&Jobs"));
    auto* jobs = new QActionGroup(owner);
    jobs->setExclusive(true);
    // The number travels in data(), so readers need not parse the caption, which for 0 reads "One
    // per core (8)" if AvailableCores() returns 8. All items share one object name and can be told
    // apart only by data() or their place in mnuJobsItems.
    for (const int n : {0, 1, 2, 4, 8, 16}) {
        const QString caption = n == 0 ? QStringLiteral("One per core (%1)").arg(AvailableCores())
                                       : n == 1 ? QStringLiteral("1 (one file after another)")
                                                : QString::number(n);
        QAction* a = make(owner, "mnuJobsItem", caption, nullptr, true);
        a->setData(n);
        jobs->addAction(a);
        mnuJobs->addAction(a);
        mnuJobsItems.push_back(a);
    }

    mnuHelp = m("mnuHelp", "Quillmere &Help", "F1");
    mnuHomepage = m("mnuHomepage", "Quillmere Home&page");
    mnuAbout = m("mnuAbout", "&About");

    // Go by the captions here, not the names: mnuTDelete is "Edit Task" and mnuSplit8 is "Run
    // Task", and they get the same pictures as mnuEditCap and RunTask. mnuTDeleteFile is the one
    // that deletes.
    mnuTAddFile = m("mnuTAddFile", "&Improt File");
    mnuTDelete = m("mnuTDelete", "&Edit Task");
    mnuSplit8 = m("mnuSplit8", "&Run Task");
    mnuTPreview = m("mnuTPreview", "&Preview Task");
    mnuTRuns = m("mnuTRuns", "R&uns Of Task");
    mnuTDeleteFile = m("mnuTDeleteFile", "&Delete Task Or File");
    mnuTAddPoint = m("mnuTAddPoint", "&Add New Task");
    mnuTExec = m("mnuTExec", "&Open File in other window");

    mnuWrap = m("mnuWrap", "&Wrap");
    mnuWrapCancel = m("mnuWrapCancel", "&Cancel Wrap");
    mnuXCap = m("mnuXCap", "&Set to Title");
    mnuXFont = m("mnuXFont", "&Font");
    mnuXExec = m("mnuXExec", "&Open File in other window");

    // The two bars are shown at every start.
    mnuTool->setChecked(true);
    mnuStatus->setChecked(true);

    // Of these only mnuMatch and mnuClearLink have shortcuts to move. The actions still go into
    // their menus below, where Qt leaves them out of the display.
    for (QAction* a : {mnuAddPoint, mnuMatch, mnuClearLink, mnuSun, mnuHtml, mnuAFSon, mnuDrag, mnuPath,
                       mnuTAddPoint})
        hide(owner, a);

    // The menus show the toolbar's pictures beside the commands the toolbar also offers.
    for (const auto& [a, image] : std::initializer_list<std::pair<QAction*, int>>{
             {mnuNew, 1}, {mnuOpen, 2}, {mnuSave, 3}, {mnuSaveAs, 4}, {mnuCopy, 7},
             {mnuFind, 10}, {mnuAddfile, 5}, {mnuEditCap, 15}, {RunTask, 8},
             {mnuDeleteFile, 9}, {mnuSort, 25}, {mnuExec, 12}, {mnuFont, 11},
             {mnuHelp, 17}, {mnuHomepage, 18}, {mnuAbout, 19}, {mnuTAddFile, 5},
             {mnuTDelete, 15}, {mnuSplit8, 8}, {mnuTDeleteFile, 9}, {mnuTExec, 12},
             {mnuWrap, 16}, {mnuXCap, 26}, {mnuXFont, 11}, {mnuXExec, 12}})
        a->setIcon(toolbarImage(image));
    for (QAction* a : {PreviewTask, mnuTPreview})
        a->setIcon(previewImage());
    PreviewTask->setToolTip(QStringLiteral("Preview Task: what Run Task would write, without writing it"));

    mnuTree = menu(owner, "mnuTree", QStringLiteral("Tree"));
    fill(mnuTree, {mnuTAddFile, mnuTDelete, mnuSplit8, mnuTPreview, mnuTRuns, mnuTDeleteFile, mnuTAddPoint, mnuTExec});
    mnuTxt = menu(owner, "mnuTxt", QStringLiteral("txt"));
    fill(mnuTxt, {mnuWrap, mnuWrapCancel, mnuXCap, mnuXFont, nullptr, mnuXExec, nullptr});
    mnuXReload = menu(owner, "mnuXReload", QStringLiteral("Reload with encoding"));
    // As with the jobs, the items share an object name and are told apart by data(), which holds
    // the encoding's name unchanged.
    for (const std::string& name : EncodingNames()) {
        QAction* a = make(owner, "mnuXReloadEncoding", QString::fromStdString(name));
        a->setData(QString::fromStdString(name));
        mnuXReload->addAction(a);
        mnuXReloadEncodings.push_back(a);
    }
    // Added after fill, so the submenu stands below the separator that ends the list.
    mnuTxt->addMenu(mnuXReload);
}

// Each call adds a full set of menus to the bar, so it is meant to be called once per bar. The
// menus belong to the bar, while the actions stay children of the owner.
void BookActions::buildMenuBar(QMenuBar* bar) const
{
    auto add = [bar](const char* name, const char* title, std::initializer_list<QAction*> items) {
        QMenu* m = bar->addMenu(QString::fromLatin1(title));
        m->setObjectName(QString::fromLatin1(name));
        fill(m, items);
        return m;
    };
    add("mnuFile", "File(&F)",
        {mnuNew, mnuOpen, mnuSave, mnuSaveAs, nullptr, mLastFile[0], mLastFile[1], mLastFile[2], mLastFile[3],
         nullptr, mnuExit});
    add("mnuEdit", "Edit(&E)", {mnuCopy, nullptr, mnuFind, mnuFindNext, mnuSearch});
    add("mnuManage", "Control(&C)",
        {mnuAddfile, mnuEditCap, RunTask, PreviewTask, mnuRuns, mnuDeleteFile, mnuAddPoint, nullptr, mnuSort, mnuMatch,
         mnuClearLink, nullptr, mnuExec});
    // Kept so that the Jobs submenu, built in the constructor, can be added after the closing
    // separator.
    QMenu* option = add("mnuOption", "option(&O)",
        {mnuTool, mnuStatus, mnuFont, mnuDefBrowse, nullptr, mnuSun, mnuHtml, mnuAFSon, mnuDrag, mnuPath,
         nullptr, mnuLineEndsAuto, mnuLineEndsCrLf, mnuLineEndsLf, nullptr});
    option->addMenu(mnuJobs);
    add("mnuHlp", "Help(&H)", {mnuHelp, mnuHomepage, mnuAbout});
}

// Writes the state twice: Qt's enabled flag serves visible actions, and the property keeps the
// answer for those Qt reports as disabled because they are invisible.
void setOffered(QAction* action, bool offered)
{
    action->setEnabled(offered);
    action->setProperty("offered", offered);
}

bool isOffered(const QAction* action)
{
    // For a visible action Qt's flag is enough, so a direct setEnabled, as on RunCancel, is seen
    // too. For an invisible one only setOffered counts.
    if (action->isVisible())
        return action->isEnabled();
    const QVariant offered = action->property("offered");
    // An invisible action that no rule has judged yet counts as offered: mnuMatch gives true until
    // setOffered(mnuMatch, false) is called.
    return offered.isValid() ? offered.toBool() : true;
}

} // namespace qm
