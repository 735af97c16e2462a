// Every command of the main window as one QAction, named as the program's vocabulary names it
// (mnuSave, RunTask, mLastFile0...), and the menus built from them: the menu bar, the tree's
// context menu mnuTree and the text pane's context menu mnuTxt.
#pragma once

#include <QHash>
#include <QByteArray>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace qm {

class BookActions {
public:
    // Creates every action as a child of `owner` (the window, so that shortcuts of items that are
    // never visible still reach it through the window).
    explicit BookActions(QWidget* owner);

    // The action of that name, or nullptr for a name that does not exist.
    QAction* action(const char* name) const;
    QAction* operator[](const char* name) const { return action(name); }

    // Fills the menu bar: File, Edit, Control, option, Help.
    void buildMenuBar(QMenuBar* bar);
    QMenu* treeMenu() const { return m_treeMenu; }
    QMenu* txtMenu() const { return m_txtMenu; }

    // Every name, in menu order (the menus' items first, then the two context menus).
    const QList<QByteArray>& names() const { return m_names; }

private:
    QAction* make(const QByteArray& name, const QString& caption, const QString& shortcut = {},
                  bool checkable = false);

    QWidget* m_owner;
    QHash<QByteArray, QAction*> m_actions;
    QList<QByteArray> m_names;
    QMenu* m_treeMenu = nullptr;
    QMenu* m_txtMenu = nullptr;
};

// A command's availability. Qt reports an item that is never visible as disabled, so the state
// the rules gave it is kept beside it; its shortcut (if any) follows that state.
void setOffered(QAction* action, bool offered);
bool isOffered(const QAction* action);

} // namespace qm
