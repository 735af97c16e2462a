#include "app/actions.h"

#include "ui/images.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>
#include <initializer_list>
#include <utility>

namespace qm {

BookActions::BookActions(QWidget* owner) : m_owner(owner)
{
    // File
    make("mnuNew", QStringLiteral("&NewTask"));
    make("mnuOpen", QStringLiteral("&OpenTask"));
    make("mnuSave", QStringLiteral("&SaveTask"), QStringLiteral("Ctrl+S"));
    make("mnuSaveAs", QStringLiteral("Save&AsTask"));
    for (int i = 0; i < 4; ++i)
        make(QByteArray("mLastFile") + QByteArray::number(i), QString());
    make("mnuExit", QStringLiteral("E&xit"));
    // Edit
    make("mnuCopy", QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    make("mnuFind", QStringLiteral("&Find"), QStringLiteral("Ctrl+F"));
    make("mnuFindNext", QStringLiteral("Find &Next"), QStringLiteral("F3"));
    make("mnuSearch", QStringLiteral("Find In &All File"), QStringLiteral("Ctrl+L"));
    // Control
    make("mnuAddfile", QStringLiteral("&Import File"), QStringLiteral("F5"));
    make("mnuEditCap", QStringLiteral("&Edit Task"), QStringLiteral("F6"));
    make("RunTask", QStringLiteral("&Run Task"), QStringLiteral("F7"));
    make("mnuDeleteFile", QStringLiteral("&Delete Task Or File"), QStringLiteral("F8"));
    make("mnuAddPoint", QStringLiteral("&Add Task"));
    make("mnuSort", QStringLiteral("&File Sort"));
    make("mnuMatch", QStringLiteral("&Match File"), QStringLiteral("Ctrl+M"));
    make("mnuClearLink", QStringLiteral("&Cancel Match"), QStringLiteral("Ctrl+D"));
    make("mnuExec", QStringLiteral("&Open In Default"));
    // option
    make("mnuTool", QStringLiteral("&Tool bars"), {}, true)->setChecked(true);
    make("mnuStatus", QStringLiteral("&Status bar"), {}, true)->setChecked(true);
    make("mnuFont", QStringLiteral("&Font"));
    make("mnuDefBrowse", QStringLiteral("&Choose exploer"));
    make("mnuSun", QStringLiteral("Drag in the same level"), {}, true)->setChecked(true);
    make("mnuHtml", QStringLiteral("Show Html"), {}, true)->setChecked(true);
    make("mnuAFSon", QStringLiteral("Add File In Sub"), {}, true)->setChecked(true);
    make("mnuDrag", QStringLiteral("Drag"), {}, true);
    make("mnuPath", QStringLiteral("Relative Path"), {}, true);
    make("mnuUnixLines", QStringLiteral("Unix Line Ends"), {}, true);
    // Help
    make("mnuHelp", QStringLiteral("Quillmere &Help"), QStringLiteral("F1"));
    make("mnuHomepage", QStringLiteral("Quillmere Home&page"));
    make("mnuAbout", QStringLiteral("&About"));
    // Tree (context menu)
    make("mnuTAddFile", QStringLiteral("&Improt File"));
    make("mnuTDelete", QStringLiteral("&Edit Task"));
    make("mnuSplit8", QStringLiteral("&Run Task"));
    make("mnuTDeleteFile", QStringLiteral("&Delete Task Or File"));
    make("mnuTAddPoint", QStringLiteral("&Add New Task"));
    make("mnuTExec", QStringLiteral("&Open File in other window"));
    // txt (context menu)
    make("mnuWrap", QStringLiteral("&Wrap"));
    make("mnuWrapCancel", QStringLiteral("&Cancel Wrap"));
    make("mnuXCap", QStringLiteral("&Set to Title"));
    make("mnuXFont", QStringLiteral("&Font"));
    make("mnuXExec", QStringLiteral("&Open File in other window"));

    // Items that are never visible. Their check marks carry options; two of them keep a
    // shortcut of their own, given to the window directly because an invisible action's
    // shortcut does not fire.
    for (const char* hidden : {"mnuAddPoint", "mnuMatch", "mnuClearLink", "mnuSun", "mnuHtml",
                               "mnuAFSon", "mnuDrag", "mnuPath", "mnuTAddPoint"}) {
        QAction* a = action(hidden);
        a->setVisible(false);
        const QKeySequence keys = a->shortcut();
        if (!keys.isEmpty()) {
            a->setShortcut({});
            a->setProperty("hiddenShortcut", keys);
            auto* shortcut = new QShortcut(keys, owner);
            shortcut->setObjectName(QString::fromLatin1(hidden) + QStringLiteral("Shortcut"));
            QObject::connect(shortcut, &QShortcut::activated, a, [a] { a->trigger(); });
        }
    }

    // The menus show the toolbar's pictures beside the commands the toolbar also offers.
    for (const auto& [name, image] : std::initializer_list<std::pair<const char*, int>>{
             {"mnuNew", 1}, {"mnuOpen", 2}, {"mnuSave", 3}, {"mnuSaveAs", 4}, {"mnuCopy", 7},
             {"mnuFind", 10}, {"mnuAddfile", 5}, {"mnuEditCap", 15}, {"RunTask", 8},
             {"mnuDeleteFile", 9}, {"mnuSort", 25}, {"mnuExec", 12}, {"mnuFont", 11},
             {"mnuHelp", 17}, {"mnuHomepage", 18}, {"mnuAbout", 19}, {"mnuTAddFile", 5},
             {"mnuTDelete", 15}, {"mnuSplit8", 8}, {"mnuTDeleteFile", 9}, {"mnuTExec", 12},
             {"mnuWrap", 16}, {"mnuXCap", 26}, {"mnuXFont", 11}, {"mnuXExec", 12}})
        action(name)->setIcon(toolbarImage(image));

    m_treeMenu = new QMenu(QStringLiteral("Tree"), owner);
    m_treeMenu->setObjectName(QStringLiteral("mnuTree"));
    for (const char* n : {"mnuTAddFile", "mnuTDelete", "mnuSplit8", "mnuTDeleteFile", "mnuTAddPoint",
                          "mnuTExec"})
        m_treeMenu->addAction(action(n));

    m_txtMenu = new QMenu(QStringLiteral("txt"), owner);
    m_txtMenu->setObjectName(QStringLiteral("mnuTxt"));
    for (const char* n : {"mnuWrap", "mnuWrapCancel", "mnuXCap", "mnuXFont"})
        m_txtMenu->addAction(action(n));
    m_txtMenu->addSeparator();
    m_txtMenu->addAction(action("mnuXExec"));
}

QAction* BookActions::make(const QByteArray& name, const QString& caption,
                           const QString& shortcut, bool checkable)
{
    auto* a = new QAction(caption, m_owner);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    a->setCheckable(checkable);
    // Menu-bar shortcuts only; the context menus' copies must not compete with them.
    a->setShortcutContext(Qt::WindowShortcut);
    m_actions.insert(name, a);
    m_names.append(name);
    return a;
}

QAction* BookActions::action(const char* name) const
{
    return m_actions.value(QByteArray(name), nullptr);
}

void BookActions::buildMenuBar(QMenuBar* bar)
{
    auto add = [this](QMenu* menu, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (n == nullptr)
                menu->addSeparator();
            else
                menu->addAction(action(n));
        }
    };

    QMenu* file = bar->addMenu(QStringLiteral("File(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    add(file, {"mnuNew", "mnuOpen", "mnuSave", "mnuSaveAs", nullptr, "mLastFile0", "mLastFile1",
               "mLastFile2", "mLastFile3", nullptr, "mnuExit"});

    QMenu* edit = bar->addMenu(QStringLiteral("Edit(&E)"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    add(edit, {"mnuCopy", nullptr, "mnuFind", "mnuFindNext", "mnuSearch"});

    QMenu* control = bar->addMenu(QStringLiteral("Control(&C)"));
    control->setObjectName(QStringLiteral("mnuManage"));
    add(control, {"mnuAddfile", "mnuEditCap", "RunTask", "mnuDeleteFile", "mnuAddPoint", nullptr,
                  "mnuSort", "mnuMatch", "mnuClearLink", nullptr, "mnuExec"});

    QMenu* option = bar->addMenu(QStringLiteral("option(&O)"));
    option->setObjectName(QStringLiteral("mnuOption"));
    add(option, {"mnuTool", "mnuStatus", "mnuFont", "mnuDefBrowse", nullptr, "mnuSun", "mnuHtml",
                 "mnuAFSon", "mnuDrag", "mnuPath", "mnuUnixLines"});

    QMenu* help = bar->addMenu(QStringLiteral("Help(&H)"));
    help->setObjectName(QStringLiteral("mnuHlp"));
    add(help, {"mnuHelp", "mnuHomepage", "mnuAbout"});
}

void setOffered(QAction* action, bool offered)
{
    action->setEnabled(offered);
    action->setProperty("offered", offered);
}

bool isOffered(const QAction* action)
{
    if (action->isVisible())
        return action->isEnabled();
    const QVariant offered = action->property("offered");
    return offered.isValid() ? offered.toBool() : true;
}

} // namespace qm
