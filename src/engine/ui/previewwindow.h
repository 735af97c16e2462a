// SPDX-License-Identifier: MIT
// The window Preview Task opens: the files of the task on the left, each with what would be
// written for it and how many lines would change; on the right the selected file's detail, its
// first changed lines side by side with the changed characters marked, its parts or the merge's
// order. It only shows a finished preview; nothing in it writes.
#pragma once

#include "engine/ui/previewmodel.h"

#include <QDialog>

class QLabel;
class QTableView;
class QTextBrowser;

namespace qm {

class PreviewWindow final : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(const QString& task, std::shared_ptr<const RunPreview> preview, const TaskSettings& settings,
                  const QStringList& problems, QWidget* parent = nullptr);

    PreviewModel* model() const { return m_model; }
    QTableView* files() const { return m_files; }
    QTextBrowser* details() const { return m_details; }
    // Shows the detail of row `row` of the model.
    void showRow(int row);

private:
    PreviewModel* m_model = nullptr;
    QTableView* m_files = nullptr;
    QTextBrowser* m_details = nullptr;
};

// The detail as HTML: a heading, a table whose marked characters have a background of their
// own (removed: red, added: green, an empty mark a green bar where text goes), and the count
// of lines not shown.
QString PreviewDetailHtml(const PreviewDetail& detail);

} // namespace qm
