// SPDX-License-Identifier: MIT
#include "engine/ui/previewmodel.h"

#include "engine/report.h"
#include "engine/runcontext.h"

#include <QColor>
#include <QFileInfo>

namespace qm {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

QString fileName(const std::string& path)
{
    return QFileInfo(text(path)).fileName();
}

// The singular is for exactly one: 0 gives "0 files", 1 gives "1 file".
QString count(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

QString size(std::uint64_t bytes)
{
    return text(SizeText(bytes));
}

// The family of what the task does to a file, for the words of the detail.
enum class Family { Numbers, Replace, Insert, FilterKept, Filter, Other };

// Only filter code "6" gets the wording of kept lines; the other filter codes are described by the
// lines before and after.
Family familyOf(const TaskSettings& settings)
{
    switch (ChooseOperation(ChooseBranch(settings), settings)) {
    case Operation::Calculate:
        return Family::Numbers;
    case Operation::Replace:
        return Family::Replace;
    case Operation::InsertDate:
    case Operation::InsertString:
    case Operation::InsertFile:
        return Family::Insert;
    case Operation::Filter:
        return settings.insertFilterCode == "6" ? Family::FilterKept : Family::Filter;
    default:
        return Family::Other;
    }
}

// An empty merge path means there is no merge. `position` counts from 1 and is set only when a
// piece is found; for an input that occurs twice, the first piece is the one returned.
const MergePiece* pieceOf(const MergePreview& merge, const std::string& input, int& position)
{
    if (merge.path.empty())
        return nullptr;
    for (std::size_t i = 0; i < merge.pieces.size(); ++i)
        if (merge.pieces[i].input == input) {
            position = static_cast<int>(i) + 1;
            return &merge.pieces[i];
        }
    return nullptr;
}

MarkedText plain(const QString& s)
{
    MarkedText t;
    t.text = s;
    return t;
}

} // namespace

// Spans count bytes of the line, while marks count UTF-16 units of the QString, so a table
// translates between them. For "aéb" in UTF-8 the table is 0, 1, 1, 2 and 3 for the end: a span of
// 2 bytes at offset 1 becomes a mark of length 1 at 1.
MarkedText MarkedLine(std::string_view line, const TextEncoding& encoding, const std::vector<TextSpan>& spans)
{
    MarkedText out;
    // Where each byte's character begins in the QString, and the end.
    std::vector<int> at(line.size() + 1, 0);
    for (std::size_t pos = 0; pos < line.size();) {
        std::size_t length = 1;
        char32_t c = encoding.decode(line, pos, length);
        // Stray bytes, lone surrogates and values beyond Unicode are shown as the replacement
        // character, so the QString stays well formed and each still has a place for a mark.
        if (c == TextEncoding::kStray || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        // Every byte of a character maps to the character's start, so a span that begins inside
        // one is marked from its beginning.
        for (std::size_t i = 0; i < length && pos + i < line.size(); ++i)
            at[pos + i] = static_cast<int>(out.text.size());
        if (c < 0x10000) {
            out.text += QChar(static_cast<char16_t>(c));
        } else {
            // A character above 0xFFFF takes two units, which moves all later marks by one more.
            out.text += QChar(QChar::highSurrogate(c));
            out.text += QChar(QChar::lowSurrogate(c));
        }
        // At least one byte is passed each time, so the loop ends even if a length of 0 comes
        // back.
        pos += std::max<std::size_t>(length, 1);
    }
    at[line.size()] = static_cast<int>(out.text.size());
    for (const TextSpan& span : spans) {
        // Both ends are clamped to the line, whose end has its own entry in the table; a span
        // reaching past it is cut there.
        const int start = at[std::min(span.offset, line.size())];
        const int end = at[std::min(span.offset + span.size, line.size())];
        out.marks.append({start, end - start});
    }
    return out;
}

// `preview` must not be null: the methods below use it without a check.
PreviewModel::PreviewModel(std::shared_ptr<const RunPreview> preview, const TaskSettings& settings, QObject* parent)
    : QAbstractTableModel(parent), m_preview(std::move(preview)), m_settings(settings)
{
}

int PreviewModel::rowCount(const QModelIndex& parent) const
{
    // The cells of a table have no children, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_preview->files().size()) + (m_preview->merge().path.empty() ? 0 : 1);
}

int PreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int PreviewModel::mergeRow() const
{
    // The merge file's row comes after all the files: with 3 files it is row 3. -1 says that there
    // is no merge.
    return m_preview->merge().path.empty() ? -1 : static_cast<int>(m_preview->files().size());
}

const FilePreview* PreviewModel::fileAt(int row) const
{
    // Null for the merge row as well as for rows out of range, so callers ask mergeRow() or check
    // the range before they take null to mean the merge.
    const auto& files = m_preview->files();
    return row >= 0 && row < static_cast<int>(files.size()) ? &files[static_cast<std::size_t>(row)] : nullptr;
}

bool PreviewModel::wouldWrite(int row) const
{
    if (row == mergeRow())
        return true;
    const FilePreview* file = fileAt(row);
    int position = 0;
    // A file that only goes into the merge counts too, as its text ends up in a result.
    return file && (file->written() || pieceOf(m_preview->merge(), file->input, position));
}

qint64 PreviewModel::changedLines(int row) const
{
    const FilePreview* file = fileAt(row);
    // -1 means that no modified copy would be written, as for a divided file or the merge row; 0
    // means a copy in which no line changes.
    return file && !file->copyPath.empty() ? file->changedLines : -1;
}

QString PreviewModel::resultText(int row) const
{
    // The first case that fits gives the text: merge row, copy, parts, piece of the merge,
    // nothing. detail() asks in the same order, so a change to one belongs in the other, or the
    // row and its detail will disagree.
    const MergePreview& merge = m_preview->merge();
    if (row == mergeRow())
        return QStringLiteral("would join %1 into %2").arg(count(qint64(merge.pieces.size()), "file", "files"),
                                                          fileName(merge.path));
    const FilePreview* file = fileAt(row);
    if (!file)
        return {};
    if (!file->copyPath.empty())
        return QStringLiteral("would write %1").arg(fileName(file->copyPath));
    if (!file->parts.empty())
        return QStringLiteral("would divide into %1").arg(count(qint64(file->parts.size()), "part", "parts"));
    int position = 0;
    if (pieceOf(merge, file->input, position))
        return QStringLiteral("would be file %1 of the merge").arg(position);
    return QStringLiteral("nothing would be written");
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const
{
    // Past this check a row without a file can only be the merge row, which is why the code below
    // turns to the merge when `file` is null.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const FilePreview* file = fileAt(row);
    if (role == Qt::ToolTipRole && index.column() == FileColumn)
        return text(file ? file->input : m_preview->merge().path);
    // Rows that lead to no result are greyed in every column.
    if (role == Qt::ForegroundRole && !wouldWrite(row))
        return QVariant::fromValue(QColor(Qt::gray));
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case FileColumn:
        return file ? fileName(file->input) : QStringLiteral("(merge file) %1").arg(fileName(m_preview->merge().path));
    case ResultColumn:
        return resultText(row);
    case ChangesColumn:
        // Changed lines out of the lines of the input, such as "3 of 120".
        if (file && !file->copyPath.empty())
            return QStringLiteral("%1 of %2").arg(file->changedLines).arg(file->inputLines);
        if (file && !file->parts.empty()) {
            // A divided file shows the lines of its parts added up: parts of 100, 100 and 40 lines
            // give "240 lines".
            qint64 lines = 0;
            for (const PreviewPart& part : file->parts)
                lines += part.lines;
            return count(lines, "line", "lines");
        }
        if (row == mergeRow())
            return count(m_preview->merge().lines, "line", "lines");
        return {};
    default:
        return {};
    }
}

QVariant PreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case FileColumn: return QStringLiteral("File");
    case ResultColumn: return QStringLiteral("Would be written");
    case ChangesColumn: return QStringLiteral("Lines changed");
    default: return {};
    }
}

// Builds the table of changed lines for a file that gets a modified copy, one row per recorded
// change. The settings only choose the wording; the lines themselves come from the preview.
PreviewDetail PreviewModel::changesDetail(const FilePreview& file) const
{
    PreviewDetail d;
    const Family family = familyOf(m_settings);
    const char* what = family == Family::Numbers ? "the numbers before and after"
        : family == Family::Insert              ? "where the text goes"
        : family == Family::FilterKept          ? "the lines kept"
                                                : "the lines before and after";
    d.heading = QStringLiteral("%1 would be written: %2 of %3 would change (%4 in the copy); %5")
                    .arg(text(file.copyPath))
                    .arg(file.changedLines)
                    .arg(count(file.inputLines, "line", "lines"), count(file.copyLines, "line", "lines"),
                         QString::fromLatin1(what));
    d.columns = {QStringLiteral("Line"), QStringLiteral("Before"),
                 family == Family::FilterKept ? QStringLiteral("Kept") : QStringLiteral("After")};
    // The lines are held as bytes, so both finding the changed places and showing them need the
    // file's encoding; UTF-8 serves when none is recorded.
    const TextEncoding& encoding = file.encoding ? *file.encoding : Utf8Encoding();
    for (const PreviewChange& change : file.changes) {
        std::vector<TextSpan> before, after;
        // Places are compared only when the line exists on both sides. A line that was added or
        // removed gets no marks, and its other side is shown as absent.
        if (change.before && change.after)
            for (const ChangedPlace& place : FindChangedPlaces(*change.before, *change.after, encoding)) {
                before.push_back(place.before);
                after.push_back(place.after);
            }
        const auto side = [&](const std::optional<std::string>& line, const std::vector<TextSpan>& spans) {
            if (!line) {
                MarkedText none;
                // Sets a line that does not exist apart from one that is there but empty.
                none.absent = true;
                return none;
            }
            return MarkedLine(*line, encoding, spans);
        };
        d.rows.append({plain(QString::number(change.row)), side(change.before, before), side(change.after, after)});
    }
    // The preview may hold fewer changes than it counted: with 1000 changed lines and 200 held,
    // the note speaks of 800 more.
    const qint64 more = file.changedLines - static_cast<qint64>(file.changes.size());
    if (more > 0)
        d.more = QStringLiteral("and %1, not shown").arg(count(more, "more changed line", "more changed lines"));
    return d;
}

// Gives the heading and table for one row; a row that is neither a file nor the merge gets an
// empty detail.
PreviewDetail PreviewModel::detail(int row) const
{
    const MergePreview& merge = m_preview->merge();
    PreviewDetail d;
    if (row == mergeRow()) {
        // All values go in with a single arg call, so a "%2" within a path is not taken for a
        // place to fill.
        d.heading = QStringLiteral("%1 would be written: %2 joined in this order, %3, %4")
                        .arg(text(merge.path), count(qint64(merge.pieces.size()), "file", "files"),
                             count(merge.lines, "line", "lines"), size(merge.bytes));
        d.columns = {QStringLiteral("#"), QStringLiteral("File"), QStringLiteral("Lines"), QStringLiteral("Size")};
        int position = 0;
        // The pieces are listed in the order they are joined, numbered from 1 just as pieceOf
        // numbers them, so this table and the text of each file's row agree.
        for (const MergePiece& piece : merge.pieces)
            d.rows.append({plain(QString::number(++position)), plain(text(piece.input)),
                           plain(QString::number(piece.lines)), plain(size(piece.bytes))});
        return d;
    }
    const FilePreview* file = fileAt(row);
    if (!file)
        return d;
    if (!file->copyPath.empty())
        return changesDetail(*file);
    if (!file->parts.empty()) {
        d.heading = QStringLiteral("%1 would be divided into %2 in %3%4")
                        .arg(text(file->input), count(qint64(file->parts.size()), "part", "parts"),
                             text(file->partFolder),
                             file->partFolderCreated ? QStringLiteral(" (a new folder)") : QString());
        d.columns = {QStringLiteral("Part file"), QStringLiteral("Lines"), QStringLiteral("Size")};
        for (const PreviewPart& part : file->parts)
            d.rows.append({plain(fileName(part.path)), plain(QString::number(part.lines)), plain(size(part.bytes))});
        return d;
    }
    int position = 0;
    // Only a heading here, without columns or rows: the table of pieces belongs to the merge row.
    if (const MergePiece* piece = pieceOf(merge, file->input, position)) {
        d.heading = QStringLiteral("%1 would be file %2 of %3 in the merge file %4: %5, %6")
                        .arg(text(file->input))
                        .arg(position)
                        .arg(merge.pieces.size())
                        .arg(text(merge.path), count(piece->lines, "line", "lines"), size(piece->bytes));
        return d;
    }
    d.heading = QStringLiteral("Nothing would be written for %1").arg(text(file->input));
    return d;
}

// Adds up the file rows for one closing sentence, for example "3 files: 2 would be written, 5
// lines would change. Nothing has been written."
QString PreviewModel::summary() const
{
    int written = 0;
    qint64 changed = 0;
    const auto& files = m_preview->files();
    for (const FilePreview& file : files) {
        written += file.written() ? 1 : 0;
        // Only files with a modified copy add changed lines, the same condition as in
        // changedLines(), so the total matches the rows.
        changed += file.copyPath.empty() ? 0 : file.changedLines;
    }
    QString line = QStringLiteral("%1: %2 would be written, %3 would change")
                       .arg(count(qint64(files.size()), "file", "files"))
                       .arg(written)
                       .arg(count(changed, "line", "lines"));
    // The merge gets a clause of its own, counting its pieces instead of the files listed.
    if (mergeRow() >= 0)
        line += QStringLiteral("; %1 would be joined into the merge file")
                    .arg(count(qint64(m_preview->merge().pieces.size()), "file", "files"));
    return line + QStringLiteral(". Nothing has been written.");
}

} // namespace qm
