// The item model over the core tree, checked by Qt's model tester while the tree changes in
// every way it can: the model must follow each change without a copy of its own.
#include "workspace/ui/tasktreemodel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

using namespace qm;

// Qt Test runs each private slot as a separate test function. Every slot builds its own tree and
// model, with the tree declared first so that it outlives the model that refers to it.
class TaskTreeModelTest : public QObject {
    Q_OBJECT
private slots:
    void followsEveryChange()
    {
        TaskTree tree;
        TaskTreeModel model(tree);
        // Attached while the tree is still empty, so the tester checks the model's signals and
        // indexes on every later change and reports a violation as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        TaskNode* a = tree.addTopLevel("Task A", kGroupImage, kGroupSelectedImage);
        TaskNode* f1 = tree.addLastChild(a, "f1", 11);
        TaskNode* f2 = tree.addLastChild(a, "f2", 11);
        TaskNode* b = tree.addNextSibling(a, "Task B");
        tree.addLastChild(b, "g1");
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(model.indexOf(a)), 2);
        QCOMPARE(model.index(1, 0, model.indexOf(a)).data().toString(), QStringLiteral("f2"));
        QCOMPARE(model.parent(model.indexOf(f1)), model.indexOf(a));

        // A persistent index must follow its node through sorts and moves, which a plain
        // QModelIndex does not. f1 starts at row 0; once f2 is renamed e0 and sorted ahead of it,
        // the same index has to report row 1 and still lead to f1.
        QPersistentModelIndex keep(model.indexOf(f1));
        tree.setText(f2, "e0");
        tree.sortChildren(a);
        QCOMPARE(model.index(0, 0, model.indexOf(a)).data().toString(), QStringLiteral("e0"));
        QCOMPARE(keep.row(), 1);
        QCOMPARE(model.node(keep), f1);

        QVERIFY(tree.moveToLastChild(f1, b));
        QCOMPARE(model.rowCount(model.indexOf(b)), 2);
        QCOMPARE(model.node(keep), f1);
        QCOMPARE(keep.parent(), model.indexOf(b));
        QVERIFY(!tree.moveToLastChild(b, f1)); // onto its own descendant: refused

        QVERIFY(tree.moveToLastChild(f1, nullptr)); // to the top level
        QCOMPARE(model.rowCount(), 3);

        // B takes g1 with it, which leaves A and the f1 moved up before: two rows.
        tree.remove(b);
        QCOMPARE(model.rowCount(), 2);
        tree.clear();
        QCOMPARE(model.rowCount(), 0);

        // Nodes added inside the reset get no insert notices, so the model has to show C and its
        // child from the tree itself once the reset ends.
        tree.beginReset();
        TaskNode* c = tree.addTopLevel("C");
        tree.addLastChild(c, "c1");
        tree.endReset();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.rowCount(model.index(0, 0)), 1);
    }

    void editReportsTheTextAndLeavesTheTreeToTheWindow()
    {
        TaskTree tree;
        TaskTreeModel model(tree);
        TaskNode* a = tree.addTopLevel("Task A");
        QSignalSpy edited(&model, &TaskTreeModel::textEdited);
        // setData accepts the edit but only emits textEdited, with the new text as second
        // argument. The node keeps its old text until a receiver of the signal changes the tree.
        QVERIFY(model.setData(model.indexOf(a), QStringLiteral("Renamed")));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.at(0).at(1).toString(), QStringLiteral("Renamed"));
        QCOMPARE(a->Text(), std::string("Task A"));
    }

    void selectedNodeShowsItsSelectedImage()
    {
        TaskTree tree;
        TaskTreeModel model(tree);
        TaskNode* a = tree.addTopLevel("Task A", kGroupImage, kGroupSelectedImage);
        TaskNode* f = tree.addLastChild(a, "f", 11, 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Fetched before the selection changes, to have something to compare with. The icons are
        // compared as rendered images because QIcon has no equality operator.
        const QIcon normal = model.indexOf(a).data(Qt::DecorationRole).value<QIcon>();
        tree.select(a);
        // Views repaint only when told, so selecting must emit dataChanged; the exact number of
        // signals is left open.
        QVERIFY(changed.count() >= 1);
        const QIcon selected = model.indexOf(a).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(normal.pixmap(16).toImage() != selected.pixmap(16).toImage());
        // Without a selected image of its own a node keeps its image while selected.
        const QImage fileImage = model.indexOf(f).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
        tree.select(f);
        QCOMPARE(model.indexOf(f).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage(), fileImage);
    }

    void dragCarriesTheNodeId()
    {
        TaskTree tree;
        TaskTreeModel model(tree);
        TaskNode* a = tree.addTopLevel("Task A");
        // The caller owns the object returned by mimeData, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(model.mimeData({model.indexOf(a)}));
        QVERIFY(data);
        QCOMPARE(TaskTreeModel::nodeIdFrom(data.get()), a->id());
        QMimeData other;
        // Data from another source yields 0, which therefore means "no node" to a drop handler.
        QCOMPARE(TaskTreeModel::nodeIdFrom(&other), std::uint64_t(0));
    }
};

// Supplies main() with the application object that icons and pixmaps need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TaskTreeModelTest)
#include "tasktreemodel_test.moc"
