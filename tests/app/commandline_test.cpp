// The command line is one document path: the whole argument text, blanks kept.
#include "app/commandline.h"

#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void wholeArgumentText_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{"quillmere"} << QString();
        QTest::newRow("one path") << QStringList{"quillmere", "/home/u/my doc.tsk"} << "/home/u/my doc.tsk";
        QTest::newRow("unquoted path with blanks")
            << QStringList{"quillmere", "/home/u/my", "doc.tsk"} << "/home/u/my doc.tsk";
        QTest::newRow("quotes kept") << QStringList{"quillmere", "\"a.tsk\""} << "\"a.tsk\"";
    }
    void wholeArgumentText()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, text);
        QCOMPARE(qm::CommandLineText(arguments), text);
    }
};

QTEST_APPLESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
