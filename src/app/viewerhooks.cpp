// Stand-ins for the viewer's side (see viewerhooks.h): enough for the window to work, replaced
// by the viewer's own code.
#include "app/viewerhooks.h"

#include "app/frmbook.h"
#include "engine/fileio.h"

#include <QAction>
#include <QPlainTextEdit>

namespace qm::viewer {

void attach(frmBook&) {}

void LoadSet(frmBook&) {}

void SaveSet(frmBook&) {}

void loadtext(frmBook& book, const std::string& tag)
{
    const std::string path = LinkPath(tag);
    std::string data, error;
    if (!ReadWholeFile(path, data, error))
        return;
    book.txtMain()->setPlainText(QString::fromUtf8(data.data(), qsizetype(data.size())));
    book.ShownFile = path;
}

void EnterRecentFile(frmBook&, const std::string&) {}

void OpenInDefault(frmBook&) {}

void ShowHtmlClicked(frmBook& book, bool pressed)
{
    book.action("mnuHtml")->setChecked(pressed);
    book.ShownFile.clear();
    book.NodeSelection(book.tree().selected());
}

void Feedback(frmBook&) {}

} // namespace qm::viewer
