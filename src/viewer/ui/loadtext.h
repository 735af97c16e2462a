// Putting a node's file into the text pane: non-text files described, HTML optionally stripped
// of its tags through the scratch file, everything else loaded as plain text.
#pragma once

#include "viewer/ui/textpane.h"

#include <QString>

class QWidget;

namespace qm {

class TextPane;

// Shows the file of the link text `link` (remark, NUL, path; or a bare path) in `pane`. Sets
// `ShownFile` to the path and resets the find position. A file that cannot be read, or a scratch
// file that cannot be written, is reported in a message box naming it, and the pane and
// `ShownFile` stay as they were. Returns true when the pane shows the file.
// The file is read as `reading` says.
bool loadtext(TextPane& pane, QWidget* parent, const QString& link, bool showHtml,
              const QString& TempHtmlFile, QString& ShownFile, const PaneReading& reading = PaneReading());

// The scratch file's path: "zendaloft.tmp" in a private folder of the temporary folder; empty
// when no such folder can be made.
QString computeTempHtmlFile();

} // namespace qm
