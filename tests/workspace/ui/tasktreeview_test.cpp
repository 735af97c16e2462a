// The tree view's one column: as wide as the view when the names are short (a selected row is
// highlighted across it), wider than the longest name otherwise, so that the view scrolls
// sideways instead of cutting the name's last letters.
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

using namespace qm;

class TaskTreeViewTest : public QObject {
    Q_OBJECT
private slots:
    void theColumnCoversTheViewAndTheLongestName()
    {
        TaskTree tree;
        TaskTreeModel model(tree);
        TaskTreeView view(&model);
        TaskNode* task = tree.addTopLevel("Task", kGroupImage, kGroupSelectedImage);
        tree.addLastChild(task, "a", 11);
        view.resize(200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.header()->sectionSize(0) >= view.viewport()->width());

        const std::string longName = "Merge monthly reports of the northern region";
        TaskNode* wide = tree.addTopLevel(longName, kGroupImage, kGroupSelectedImage);
        const QModelIndex i = model.indexOf(wide);
        const int textEnd = view.visualRect(i).left() + view.iconSize().width()
                            + view.fontMetrics().horizontalAdvance(QString::fromStdString(longName));
        QTRY_VERIFY(view.header()->sectionSize(0) > textEnd);
        QTRY_VERIFY(view.horizontalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(TaskTreeViewTest)
#include "tasktreeview_test.moc"
