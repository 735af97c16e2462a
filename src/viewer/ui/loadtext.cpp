/*
 * Chooses how a linked file reaches the pane: a description for a non-text path, a stripped
 * scratch copy for HTML when asked, or the file itself. Each failure ends in a message box and a
 * false result before ShownFile is touched. The scratch path is worked out separately and passed
 * in by the caller, and an empty one matters only when HTML has to be stripped.
 */
#include "viewer/ui/loadtext.h"

#include "base/message.h"
#include "ui/dialogs.h"
#include "viewer/find.h"
#include "viewer/ui/textpane.h"
#include "viewer/viewfile.h"
#include "workspace/tasktree.h"

#include <QDir>

namespace qm {

bool loadtext(TextPane& pane, QWidget* parent, const QString& link, bool showHtml,
              const QString& TempHtmlFile, QString& ShownFile, const PaneReading& reading)
{
    const std::string tag = link.toStdString();
    const std::string path = LinkPath(tag);
    const QString qpath = QString::fromStdString(path);

    if (IsNonTextPath(path)) {
        pane.setText(QString::fromStdString(NonTextDescription(path, LinkRemark(tag))));
        ShownFile = qpath;
        return true;
    }

    // What is read and what is reported can differ: source may become the scratch copy, while
    // ShownFile gets the original path.
    QString source = qpath;
    if (showHtml && IsHtmlPath(path)) {
        std::string error;
        if (TempHtmlFile.isEmpty()) {
            error = "no private temporary folder for the stripped copy of " + Quoted(path);
        } else if (HtmlToText(path, TempHtmlFile.toStdString(), error)) {
            source = TempHtmlFile;
            // The test below takes a non-empty error as failure, so nothing may be left in it
            // after a successful conversion.
            error.clear();
        }
        if (!error.empty()) {
            dialogs().message(parent, QString::fromStdString(error));
            return false;
        }
    }

    QString error;
    if (!pane.loadPlainTextFile(source, error, reading)) {
        dialogs().message(parent, error);
        return false;
    }
    ShownFile = qpath;
    ResetFindAfterLoad(findState());
    return true;
}

QString computeTempHtmlFile()
{
    std::string error;
    return QString::fromStdString(TempHtmlFilePath(QDir::tempPath().toStdString(), error));
}

} // namespace qm
