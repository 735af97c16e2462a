// The task editor at a large scale on a small screen (150 % of 800 by 600 here, less room than
// 150 % on a 768-pixel screen): the dialog fits, ok and cancel stay on the screen, and the pages
// scroll instead.
#include "../../support/scripteddialogs.h"
#include "taskdef/ui/taskedit.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using namespace qm;

class TaskEditScaleTest : public QObject {
    Q_OBJECT
private slots:
    void okAndCancelStayOnTheScreen()
    {
        test::ScriptedDialogs script;
        TaskEdit dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect screen = dlg.screen()->availableGeometry();
        QVERIFY2(screen.contains(dlg.frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                   .arg(dlg.width()).arg(dlg.height())
                                                                   .arg(screen.width()).arg(screen.height())));
        for (const char* name : {"ok", "cancel"}) {
            auto* b = dlg.findChild<QPushButton*>(name);
            QVERIFY(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())));
        }
        // A page taller than its room scrolls.
        auto* area = qobject_cast<QScrollArea*>(dlg.tabs()->widget(4));
        QVERIFY(area);
        dlg.tabs()->setCurrentIndex(4);
        QTRY_VERIFY(area->widget()->minimumSizeHint().height() <= area->viewport()->height()
                    || area->verticalScrollBar()->maximum() > 0);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TaskEditScaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "taskeditscale_test.moc"
