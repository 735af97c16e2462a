// SPDX-License-Identifier: MIT
// The help window: the page with its pictures, its own links followed, others handed to the
// desktop, and the search box.
#include "viewer/ui/helpwindow.h"

#include "../../support/scripteddialogs.h"
#include "viewer/ui/shell.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace qm;

namespace {

// Stands in for the desktop while it is in scope: it registers itself on construction, notes each
// address and returns a settable answer, so no real browser or mail program opens.
class RecordingLauncher final : public Launcher {
public:
    RecordingLauncher() { setLauncher(this); }
    // Unregisters before the object goes away, or later calls would reach a dead launcher.
    ~RecordingLauncher() override { setLauncher(nullptr); }
    QList<QUrl> urls;
    bool answer = true;
    bool openUrl(const QUrl& url) override { urls << url; return answer; }
};

// QVERIFY returns from this helper alone, so after a failed open the calling test still runs on,
// though it is marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and writes the pages and picture afresh into the shared folder.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QByteArray page = "<html><head><title>Quillmere Help</title></head><body><h1>Quillmere Help</h1>"
                          "<p><a href=\"#far\">far away</a> <a href=\"other.html\">other</a> "
                          "<a href=\"https://quillmere.org/\">home</a> <a href=\"mailto:a@b.c\">mail</a></p>"
                          "<p><img src=\"pictures/dot.png\" width=\"40\" height=\"30\"></p>";
        // Two hundred paragraphs make the page taller than the window, so reaching "far" has to
        // move the scroll bar.
        for (int i = 0; i < 200; ++i)
            page += "<p>filler line</p>";
        page += "<h2 id=\"far\">Divide Or Merge</h2><p>divide by row, divide by column</p></body></html>";
        writeFile(m_dir.filePath(QStringLiteral("help.html")), page);
        writeFile(m_dir.filePath(QStringLiteral("other.html")), "<html><body><p>the other page</p></body></html>");
        // QImage::save does not create folders, so this one has to exist first.
        QDir(m_dir.path()).mkpath(QStringLiteral("pictures"));
        QImage dot(4, 3, QImage::Format_RGB32);
        dot.fill(Qt::red);
        QVERIFY(dot.save(m_dir.filePath(QStringLiteral("pictures/dot.png"))));
    }

    void showsThePageAndFollowsItsOwnLinks()
    {
        HelpWindow window;
        QVERIFY(window.openPage(m_dir.filePath(QStringLiteral("help.html"))));
        window.show();
        QTextBrowser* browser = window.browser();
        // The title comes from the page's head and shows which page is loaded, here and after
        // going back.
        QCOMPARE(browser->documentTitle(), QStringLiteral("Quillmere Help"));
        // The picture beside the page was found.
        const QVariant picture = browser->document()->resource(QTextDocument::ImageResource,
                                                               browser->source().resolved(QUrl("pictures/dot.png")));
        QVERIFY(picture.isValid());

        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // Emitting the signal stands for a click and spares the test from finding the link's place
        // on screen.
        emit browser->anchorClicked(QUrl(QStringLiteral("#far")));
        // Polls instead of checking once, since the scrolling may take effect only after events
        // are processed.
        QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);

        RecordingLauncher rec;
        emit browser->anchorClicked(QUrl(QStringLiteral("https://quillmere.org/")));
        emit browser->anchorClicked(QUrl(QStringLiteral("mailto:a@b.c")));
        QCOMPARE(rec.urls, (QList<QUrl>{QUrl(QStringLiteral("https://quillmere.org/")), QUrl(QStringLiteral("mailto:a@b.c"))}));
        // Handing a link to the desktop leaves the help page in place.
        QCOMPARE(browser->source().fileName(), QStringLiteral("help.html"));

        // A relative name is resolved against the folder of the current page and shown in the
        // window, so the launcher still has two addresses.
        emit browser->anchorClicked(QUrl(QStringLiteral("other.html")));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("the other page")));
        QVERIFY(rec.urls.size() == 2);
        // Following the link went into the browser's history, so one step back returns to the help
        // page.
        browser->backward();
        QCOMPARE(browser->documentTitle(), QStringLiteral("Quillmere Help"));

        // A link the desktop cannot open is said, naming it.
        test::ScriptedDialogs dialogs;
        // Makes the launcher report failure, which the window must turn into one message.
        rec.answer = false;
        emit browser->anchorClicked(QUrl(QStringLiteral("https://quillmere.org/")));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages[0].text.contains(QStringLiteral("https://quillmere.org/")));
    }

    void theSearchBoxFindsTextGoingRoundTheEnd()
    {
        HelpWindow window;
        QVERIFY(window.openPage(m_dir.filePath(QStringLiteral("help.html"))));
        QTextBrowser* browser = window.browser();
        QLineEdit* box = window.searchBox();

        // Typing finds from the start; letter case does not count.
        QTest::keyClicks(box, QStringLiteral("DIVIDE"));
        // The selection has the page's own spelling, "Divide" from the heading, although capitals
        // were typed.
        QCOMPARE(browser->textCursor().selectedText(), QStringLiteral("Divide"));
        const int first = browser->textCursor().selectionStart();
        // The word occurs three times, in the heading and twice in the paragraph after it. Typing
        // selects the first, this Return the second, and the next two the third and then the first
        // again.
        QTest::keyClick(box, Qt::Key_Return);
        const int second = browser->textCursor().selectionStart();
        QVERIFY(second > first);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Return); // round the end to the first place again
        QCOMPARE(browser->textCursor().selectionStart(), first);
        QVERIFY(window.searchStatus()->text().isEmpty());
        // Going back from the first match wraps to the third, which lies beyond the second.
        QVERIFY(window.find(QStringLiteral("divide"), true)); // backward, round the start
        QVERIFY(browser->textCursor().selectionStart() > second);

        box->clear();
        // Each key searches again, so the status after the last one speaks for the whole phrase.
        QTest::keyClicks(box, QStringLiteral("no such words"));
        QCOMPARE(window.searchStatus()->text(), QStringLiteral("Not found"));
        QVERIFY(!browser->textCursor().hasSelection() || browser->textCursor().selectedText() != QStringLiteral("no such words"));
    }

    void aMissingPageIsNotShown()
    {
        HelpWindow window;
        // The caller learns of the missing page from the result, false.
        QVERIFY(!window.openPage(m_dir.filePath(QStringLiteral("none.html"))));
    }

private:
    // Shared by the tests and deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(HelpWindowTest)
#include "helpwindow_test.moc"
