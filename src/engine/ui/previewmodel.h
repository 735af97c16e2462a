// SPDX-License-Identifier: MIT
// What Preview Task shows, as a table model over a finished RunPreview: one row per listed file
// (and one for the merge file) saying whether it would be written and how many lines would
// change, and for each row its detail, a small table of marked texts: the first changed lines
// before and after with the changed characters marked (the old and new numbers of a
// calculation, the place an insertion goes, the lines a filter keeps), the parts a divide would
// make with their line counts, or the files a merge would join in order with their sizes.
#pragma once

#include "engine/changedspans.h"
#include "engine/preview.h"
#include "taskdef/tasksettings.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace qm {

// A text with marked characters: each mark is (start, length) in the QString; a length of 0
// is a place where the other side has text.
struct MarkedText {
    QString text;
    QList<QPair<int, int>> marks;
    bool absent = false; // no line on this side (the copy is longer or shorter)
};

struct PreviewDetail {
    QString heading;
    QStringList columns;
    QList<QList<MarkedText>> rows;
    QString more; // how many changed lines are not shown, when some are not
};

class PreviewModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileColumn, ResultColumn, ChangesColumn, ColumnCount };

    PreviewModel(std::shared_ptr<const RunPreview> preview, const TaskSettings& settings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of the merge file, or -1 when no merge would be written.
    int mergeRow() const;
    bool wouldWrite(int row) const;
    // Lines that would change in the row's copy; -1 for a row without a modified copy.
    qint64 changedLines(int row) const;
    PreviewDetail detail(int row) const;
    // One line over everything: files, those that would be written, lines that would change.
    QString summary() const;

private:
    const FilePreview* fileAt(int row) const;
    QString resultText(int row) const;
    PreviewDetail changesDetail(const FilePreview& file) const;

    std::shared_ptr<const RunPreview> m_preview;
    TaskSettings m_settings;
};

// The bytes of a line in `encoding` as a QString, with the byte spans `spans` as marks.
MarkedText MarkedLine(std::string_view line, const TextEncoding& encoding, const std::vector<TextSpan>& spans);

} // namespace qm
