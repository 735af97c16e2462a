// The text pane txtMain: a QPlainTextEdit with the operations the rest of the window asks of it
// (whole text, plain-text file loading, selection by offset, displayed lines, wrap, font) and the
// row and column refresh on the keys and buttons that move the caret.
#pragma once

#include "viewer/preferences.h"

#include <QPlainTextEdit>
#include <QString>

#include <cstdint>
#include <memory>


namespace qm {

struct FileSlices;

// How a file is read into the pane, as Run Task reads it: which line ends end its rows (a lone LF
// that ends no row is shown as a line break inside its row, which the row count does not count),
// and its encoding.
struct PaneReading {
    LineEndChoice lineEnds = LineEndChoice::AsEachFileHasThem;
    // A name of EncodingNames(); empty or unknown is UTF-8. A UTF-8 or UTF-16 byte-order mark
    // at the file's start decides over it.
    QString encoding;
};

class TextPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextPane(QWidget* parent = nullptr);
    ~TextPane() override;

    // Replaces the whole content; CR LF and a lone CR end lines as LF does. A long text shows
    // its beginning at once and the rest arrives in slices while the window keeps running; the
    // pane is read-only until it is complete.
    void setText(QString text);
    // The whole content as loaded so far, lines separated by LF.
    QString text() const;
    // The same without a copy; valid until the pane's content next changes. After a long file
    // has been loaded the pane keeps no text beside its document, so the first call makes one.
    QStringView textView() const;
    // Replaces the content with the file read as plain text, as `reading` says. A long file is
    // read a slice at a time as the slices are added, so no copy of the whole file is held
    // beside the document. On failure to open or start reading, the pane is unchanged and
    // `error` names the file; a read that fails later stops the loading with a message naming
    // the file.
    bool loadPlainTextFile(const QString& path, QString& error, const PaneReading& reading = PaneReading());
    // True while the rest of a long text is still being added.
    bool isLoading() const { return m_loading; }
    // Adds the rest of a long text at once, with a busy cursor: for commands that need the whole
    // text (find, copy). Nothing happens when the pane is complete.
    void finishLoading();
    // How much is shown at once and how much each later step adds: bytes of a file, characters
    // of a text. Small sizes let tests put slice boundaries where they want them.
    void setSliceSizes(qsizetype first, qsizetype step);

    // Offsets count characters from the start of the text, from 0; a line end counts as one.
    qint64 selStart() const;
    qint64 selLength() const;
    // Places the caret at `start` (no selection).
    void setSelStart(qint64 start);
    // Selects `length` characters from the current selection start.
    void setSelLength(qint64 length);
    void selectSpan(qint64 start, qint64 length);
    // The selected characters, line ends as LF; empty when nothing is selected.
    QString selectedText() const;
    qint64 selectionEnd() const;
    // The line that holds `offset`, counted from 0 as displayed: with wrapping on, every
    // displayed line counts.
    qint64 lineFromChar(qint64 offset) const;
    // The offset of the first character of the displayed line that holds `offset`.
    qint64 lineStartOf(qint64 offset) const;

    void SetWrap(bool on);
    bool isWrapped() const;

    // "row: " … "  column:" … for the caret, with the locale's thousands separator.
    QString cursorPanelText() const;

signals:
    // A caret-moving key or a mouse button: the row and column panel should be refreshed.
    void cursorPosRefresh();
    // A long text has been added completely.
    void loadFinished();
    // A long text started or stopped arriving.
    void loadingChanged(bool loading);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startLoading(const QString& first);
    void appendNextSlice();
    // Adds slices for up to `budgetMs` (all of them when negative).
    void appendSlices(qint64 budgetMs);
    void stopLoading();

    mutable QString m_text;
    mutable bool m_textValid = true;
    qsizetype m_firstSlice;
    qsizetype m_slice;
    // A long text being added: the whole of it, and how much of it the document holds.
    QString m_source;
    qsizetype m_loaded = 0;
    // A long file being added, read a slice at a time.
    std::unique_ptr<FileSlices> m_file;
    bool m_loading = false;
    bool m_appending = false;
    bool m_wasReadOnly = false;
};

// The caret's 1-based row and column within it: rows as Run Task counts them, or with wrapping on
// the displayed lines.
void GetCursorPos(const TextPane& hwnd5, std::int32_t& LineNo, std::int32_t& ColNo);

} // namespace qm
