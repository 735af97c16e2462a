#include "viewer/ui/textpane.h"

#include "base/fileio.h"
#include "ui/dialogs.h"
#include "viewer/viewfile.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <unistd.h>
#include <optional>
#include <utility>

namespace qm {
namespace {

// Which line ends end a row: every one (CR LF, CR, LF), or those of Run Task for a file read
// with CR LF lines (CR LF and CR), and not yet known before the file's first line end.
enum class RowEnds { Undecided, All, CrLfAndCr };

// CR LF and lone CR become LF in place, so that offsets in the kept text match the document's; a
// lone LF becomes LF too, or, where it ends no row, the line separator U+2028, a line break
// inside a row. `afterCr` carries a CR at the end of one piece of a text to the next, whose LF
// then goes.
void normaliseLineEnds(QString& text, bool& afterCr, RowEnds& rows)
{
    if (text.isEmpty())
        return;
    if (rows == RowEnds::Undecided) {
        // The file's first line end decides, as Run Task takes it.
        const qsizetype cr = text.indexOf(QLatin1Char('\r'));
        const qsizetype lf = text.indexOf(QLatin1Char('\n'));
        if (cr >= 0 || lf >= 0)
            rows = lf >= 0 && (cr < 0 || lf < cr) ? RowEnds::All : RowEnds::CrLfAndCr;
    }
    const bool loneLfEndsRow = rows != RowEnds::CrLfAndCr;
    if (!afterCr && !text.contains(QLatin1Char('\r')) && (loneLfEndsRow || !text.contains(QLatin1Char('\n'))))
        return;
    QChar* d = text.data();
    const qsizetype n = text.size();
    qsizetype w = 0;
    bool cr = afterCr;
    for (qsizetype r = 0; r < n; ++r) {
        const QChar c = d[r];
        if (c == QLatin1Char('\r')) {
            d[w++] = QLatin1Char('\n');
            cr = true;
        } else if (c == QLatin1Char('\n')) {
            if (!cr)
                d[w++] = loneLfEndsRow ? c : QChar(QChar::LineSeparator);
            cr = false;
        } else {
            d[w++] = c;
            cr = false;
        }
    }
    afterCr = cr;
    text.truncate(w);
}

void normaliseLineEnds(QString& text)
{
    bool afterCr = false;
    RowEnds rows = RowEnds::All;
    normaliseLineEnds(text, afterCr, rows);
}

// Qt's names of the encodings a task may choose (Windows' own code pages where a name means one
// of several, as the run reads them).
QByteArray QtEncodingName(const QString& name)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"Windows-1252", "windows-1252"}, {"ISO-8859-1", "ISO-8859-1"}, {"ISO-8859-15", "ISO-8859-15"},
        {"Windows-1251", "windows-1251"}, {"GBK", "GBK"},               {"GB18030", "GB18030"},
        {"Big5", "windows-950"},          {"Shift_JIS", "windows-31j"}, {"EUC-KR", "windows-949"},
    };
    for (const auto& [ours, qt] : kNames)
        if (name.compare(QLatin1String(ours), Qt::CaseInsensitive) == 0)
            return qt;
    return {};
}

// The document's text with its block separators as LF. Unlike toPlainText() it keeps a
// no-break space and a line separator as they are, so the text is what was loaded.
QString documentText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

// A file being read a slice at a time. Each slice ends just after an ASCII byte: there UTF-8
// decoding holds nothing over, so the slices decode one by one exactly as the whole file does,
// also where its bytes are not valid UTF-8. (A stateful decoder fed arbitrary pieces is not
// exact there: it drops the byte after an invalid sequence split between two pieces, and keeps
// a character cut off by the end of the file.)
//
// A file in another encoding, or a UTF-16 file, goes through one decoder that keeps what a
// slice leaves incomplete for the next.
struct FileSlices {
    QString path;
    QFile file;
    // Bytes read after the last ASCII byte, for the next slice; none of them is ASCII.
    QByteArray pending;
    bool first = true;
    // The text so far ended with a CR, so an LF starting the next slice ends no line.
    bool afterCr = false;
    RowEnds rows = RowEnds::Undecided;
    PaneReading reading;
    std::optional<QStringDecoder> decoder; // for a file that is not UTF-8

    FileSlices(const QString& name, const PaneReading& r) : path(name), reading(r)
    {
        if (r.lineEnds == LineEndChoice::UnixLf)
            rows = RowEnds::All;
        else if (r.lineEnds == LineEndChoice::WindowsCrLf)
            rows = RowEnds::CrLfAndCr;
    }

    // The first bytes of the file choose its decoder: a byte-order mark, else the encoding asked.
    // Returns how many bytes the mark takes.
    qsizetype chooseDecoder(const QByteArray& head)
    {
        if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            // The mark is taken off here; a second one is text.
            decoder.emplace(head.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                            QStringConverter::Flag::ConvertInitialBom);
            return 2;
        }
        if (head.startsWith("\xEF\xBB\xBF"))
            return 0; // UTF-8, whose decoder passes over the mark
        const QByteArray name = QtEncodingName(reading.encoding);
        if (!name.isEmpty()) {
            QStringDecoder d(name.constData());
            if (d.isValid())
                decoder.emplace(std::move(d));
        }
        return 0;
    }

    // About `bytes` more of the file as text with LF line ends (empty when the bytes read so far
    // hold no ASCII byte yet); `atEnd` once the file is used up. False with `error` set when the
    // read fails.
    bool next(qsizetype bytes, QString& slice, bool& atEnd, QString& error)
    {
        slice.clear();
        QByteArray buf = std::move(pending);
        pending = QByteArray();
        const qsizetype kept = buf.size();
        buf.resize(kept + bytes);
        const qint64 got = file.read(buf.data() + kept, bytes);
        if (got < 0) {
            error = QStringLiteral("Can't read file - %1: %2").arg(path, file.errorString());
            return false;
        }
        buf.resize(kept + got);
        atEnd = got == 0 || file.atEnd();
        if (first && buf.size() < 3 && !atEnd) {
            pending = std::move(buf); // too little yet to tell a byte-order mark
            return true;
        }
        if (first) {
            const qsizetype mark = chooseDecoder(buf);
            if (decoder)
                buf.remove(0, mark);
        }
        if (decoder) {
            // Another encoding: the decoder keeps a character cut at the end for the next slice.
            slice = decoder->decode(QByteArrayView(buf.constData(), buf.size()));
            first = false;
            normaliseLineEnds(slice, afterCr, rows);
            return true;
        }
        qsizetype cut = buf.size();
        if (!atEnd) {
            qsizetype i = cut;
            while (i > kept && static_cast<unsigned char>(buf[i - 1]) >= 0x80)
                --i;
            if (i == kept) {
                pending = std::move(buf);
                return true;
            }
            pending = buf.mid(i);
            cut = i;
        }
        // A byte order mark opening the file is not text; one further on is kept as it stands.
        QStringDecoder decoder(QStringDecoder::Utf8, first ? QStringConverter::Flag::Stateless
                                                           : QStringConverter::Flag::Stateless
                                                                 | QStringConverter::Flag::ConvertInitialBom);
        slice = decoder.decode(QByteArrayView(buf.constData(), cut));
        first = false;
        normaliseLineEnds(slice, afterCr, rows);
        return true;
    }
};

namespace {

// Text beyond this is added in slices, so the window never waits long: a text a line end at a
// time, a file in reads of this many bytes. Larger steps cost less time per character and leave
// the document smaller; this one keeps a slice near its budget.
constexpr qsizetype kFirstSlice = 1 << 20;
constexpr qsizetype kSlice = 1 << 18;
constexpr qint64 kSliceBudgetMs = 30;
// Up to this many lines, wrapped lines are counted exactly even where the pane has not been.
constexpr int kExactWrapBlocks = 20000;

// The end of a slice from `from`: just after the first LF at or beyond `from + size`.
qsizetype sliceEnd(const QString& text, qsizetype from, qsizetype size)
{
    if (from + size >= text.size())
        return text.size();
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), from + size);
    return lf < 0 ? text.size() : lf + 1;
}

bool movesCaretOnPress(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

TextPane::TextPane(QWidget* parent)
    : QPlainTextEdit(parent), m_firstSlice(kFirstSlice), m_slice(kSlice)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (m_appending)
            return;
        m_textValid = false;
        // Someone else replaced the content while a long text was arriving: the rest of it no
        // longer belongs here.
        if (m_loading) {
            m_loading = false;
            m_source = QString();
            m_file.reset();
            setReadOnly(m_wasReadOnly);
            emit loadingChanged(false);
            QTimer::singleShot(0, this, [this] {
                if (!m_loading)
                    document()->setUndoRedoEnabled(true);
            });
        }
    });
}

TextPane::~TextPane() = default;

void TextPane::setSliceSizes(qsizetype first, qsizetype step)
{
    m_firstSlice = std::max<qsizetype>(1, first);
    m_slice = std::max<qsizetype>(1, step);
}

void TextPane::stopLoading()
{
    if (!m_loading)
        return;
    m_loading = false;
    m_source = QString();
    m_file.reset();
    setReadOnly(m_wasReadOnly);
    document()->setUndoRedoEnabled(true);
    emit loadingChanged(false);
}

void TextPane::setText(QString text)
{
    stopLoading();
    normaliseLineEnds(text);
    if (text.size() <= m_firstSlice) {
        setPlainText(text);
        m_text = std::move(text);
        m_textValid = true;
        return;
    }
    m_source = std::move(text);
    m_loaded = sliceEnd(m_source, 0, m_firstSlice);
    startLoading(m_source.left(m_loaded));
}

void TextPane::startLoading(const QString& first)
{
    m_text = QString();
    m_textValid = false;
    setPlainText(first);
    m_loading = true;
    m_wasReadOnly = isReadOnly();
    setReadOnly(true);
    document()->setUndoRedoEnabled(false);
    emit loadingChanged(true);
    QTimer::singleShot(0, this, &TextPane::appendNextSlice);
}

void TextPane::appendNextSlice()
{
    appendSlices(kSliceBudgetMs);
}

void TextPane::finishLoading()
{
    if (!m_loading)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    appendSlices(-1);
    QGuiApplication::restoreOverrideCursor();
}

void TextPane::appendSlices(qint64 budgetMs)
{
    if (!m_loading)
        return;
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    bool done = false;
    while (!done && (budgetMs < 0 || clock.elapsed() < budgetMs)) {
        QString slice;
        if (m_file) {
            QString error;
            if (!m_file->next(m_slice, slice, done, error)) {
                stopLoading();
                dialogs().message(window(), error);
                return;
            }
        } else {
            const qsizetype to = sliceEnd(m_source, m_loaded, m_slice);
            slice = QStringView(m_source).mid(m_loaded, to - m_loaded).toString();
            m_loaded = to;
            done = m_loaded >= m_source.size();
        }
        if (slice.isEmpty())
            continue;
        m_appending = true;
        end.insertText(slice);
        m_appending = false;
        // A text made for the find while the file was arriving no longer covers it.
        m_text = QString();
        m_textValid = false;
    }
    if (!done) {
        QTimer::singleShot(0, this, &TextPane::appendNextSlice);
        return;
    }
    QString whole = std::move(m_source);
    const bool fromText = !m_file;
    stopLoading();
    if (fromText) {
        m_text = std::move(whole);
        m_textValid = true;
    }
    emit loadFinished();
}

QStringView TextPane::textView() const
{
    if (m_loading && !m_file)
        return QStringView(m_source).left(m_loaded);
    if (!m_textValid) {
        m_text = documentText(*document());
        m_textValid = true;
    }
    return m_text;
}

QString TextPane::text() const
{
    if (m_loading && !m_file)
        return m_source.left(m_loaded);
    textView();
    return m_text;
}

bool TextPane::loadPlainTextFile(const QString& path, QString& error, const PaneReading& reading)
{
    auto file = std::make_unique<FileSlices>(path, reading);
    // Only a regular file is opened, and never so that the open can wait: a named pipe nobody
    // writes to would hold the window.
    std::string openError;
    const int fd = OpenRegularFile(QFile::encodeName(path).toStdString(), openError);
    if (fd < 0) {
        error = QString::fromStdString(openError);
        return false;
    }
    if (!file->file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = QStringLiteral("Can't open file - %1: %2").arg(path, file->file.errorString());
        return false;
    }
    // The first slice is read before the pane changes, so a file that cannot be read leaves
    // it as it was.
    QString first;
    bool atEnd = false;
    if (!file->next(m_firstSlice, first, atEnd, error))
        return false;
    stopLoading();
    if (atEnd) {
        setPlainText(first);
        m_text = std::move(first);
        m_textValid = true;
    } else {
        m_file = std::move(file);
        startLoading(first);
    }
    moveCursor(QTextCursor::Start);
    return true;
}

qint64 TextPane::selStart() const
{
    return textCursor().selectionStart();
}

qint64 TextPane::selLength() const
{
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TextPane::setSelStart(qint64 start)
{
    QTextCursor c = textCursor();
    const int end = document()->characterCount() - 1;
    c.setPosition(static_cast<int>(std::clamp<qint64>(start, 0, end)));
    setTextCursor(c);
}

void TextPane::setSelLength(qint64 length)
{
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    const int end = document()->characterCount() - 1;
    c.setPosition(start);
    c.setPosition(static_cast<int>(std::clamp<qint64>(start + length, start, end)), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TextPane::selectSpan(qint64 start, qint64 length)
{
    setSelStart(start);
    setSelLength(length);
}

QString TextPane::selectedText() const
{
    QString s = textCursor().selectedText();
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return s;
}

qint64 TextPane::selectionEnd() const
{
    return textCursor().selectionEnd();
}

qint64 TextPane::lineFromChar(qint64 offset) const
{
    const QTextBlock block = document()->findBlock(static_cast<int>(offset));
    if (!block.isValid())
        return std::max(0, document()->blockCount() - 1);
    // The pane lays out only what it has shown, and counts a block it never laid out as one
    // line. With wrapping on, lay out the blocks up to this one first, so that each counts its
    // displayed lines; past a size where that would hold the window, the pane's count stands.
    if (isWrapped() && document()->blockCount() <= kExactWrapBlocks) {
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock b = document()->firstBlock(); b.isValid() && b.blockNumber() <= block.blockNumber();
             b = b.next())
            if (b.layout() && b.layout()->lineCount() == 0)
                layout->blockBoundingRect(b);
    }
    int inBlock = 0;
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(static_cast<int>(offset - block.position()));
        if (line.isValid())
            inBlock = line.lineNumber();
    }
    return block.firstLineNumber() + inBlock;
}

qint64 TextPane::lineStartOf(qint64 offset) const
{
    const QTextBlock block = document()->findBlock(static_cast<int>(offset));
    if (!block.isValid())
        return offset;
    qint64 start = block.position();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(static_cast<int>(offset - block.position()));
        if (line.isValid())
            start += line.textStart();
    }
    return start;
}

void TextPane::SetWrap(bool on)
{
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool TextPane::isWrapped() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

QString TextPane::cursorPanelText() const
{
    std::int32_t row = 0, column = 0;
    GetCursorPos(*this, row, column);
    const QString sep = QLocale().groupSeparator();
    return QString::fromStdString(CursorPanelText(row, column, sep.toStdString()));
}

void TextPane::keyPressEvent(QKeyEvent* event)
{
    // The panel shows where the caret was; the key release that follows shows where it went.
    if (movesCaretOnPress(event->key()))
        emit cursorPosRefresh();
    QPlainTextEdit::keyPressEvent(event);
}

void TextPane::keyReleaseEvent(QKeyEvent* event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    const int key = event->key();
    if (movesCaretOnPress(key) || key == Qt::Key_Home || key == Qt::Key_End)
        emit cursorPosRefresh();
}

void TextPane::mousePressEvent(QMouseEvent* event)
{
    QPlainTextEdit::mousePressEvent(event);
    emit cursorPosRefresh();
}

void TextPane::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    emit cursorPosRefresh();
}

// The characters of `text`: a character beyond the Basic Multilingual Plane is one, as a run
// counts columns, not the two UTF-16 units it takes.
static qint64 CharactersOf(QStringView text)
{
    qint64 characters = 0;
    for (const QChar c : text)
        characters += c.isLowSurrogate() ? 0 : 1;
    return characters;
}

void GetCursorPos(const TextPane& hwnd5, std::int32_t& LineNo, std::int32_t& ColNo)
{
    const qint64 offset = hwnd5.selectionEnd();
    if (!hwnd5.isWrapped()) {
        // Unwrapped, a row is a block of the document, a line break inside it (an LF that ends
        // no row of the file) included, as Run Task counts rows and columns.
        const QTextBlock block = hwnd5.document()->findBlock(static_cast<int>(offset));
        if (block.isValid()) {
            LineNo = static_cast<std::int32_t>(1 + block.blockNumber());
            const QString text = block.text();
            ColNo = static_cast<std::int32_t>(1 + CharactersOf(QStringView(text).left(offset - block.position())));
            return;
        }
    }
    LineNo = static_cast<std::int32_t>(1 + hwnd5.lineFromChar(offset));
    const qint64 start = hwnd5.lineStartOf(offset);
    const QTextBlock block = hwnd5.document()->findBlock(static_cast<int>(offset));
    const QString text = block.text();
    ColNo = static_cast<std::int32_t>(
        1 + CharactersOf(QStringView(text).mid(start - block.position(), offset - start)));
}

} // namespace qm
