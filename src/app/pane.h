// The right side of the working area: the caption label lbCaption above the text pane txtMain,
// and the view commands that act on the pane: wrap, copy and font.
#pragma once

#include <QObject>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace qm {

class BookPane final : public QObject {
    Q_OBJECT
public:
    explicit BookPane(QWidget* parent);

    QLabel* lbCaption() const { return m_caption; }
    QPlainTextEdit* txtMain() const { return m_text; }

    // On: lines break at the pane's visible width. Off: lines never break; the pane scrolls.
    void SetWrap(bool on);
    bool wraps() const;
    // The selection as text on the clipboard, or the whole text when nothing is selected.
    void copy();
    // The font dialog, pre-filled with the pane's font; confirmed, the whole pane takes it.
    void chooseFont();

    void setCaption(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caption;
    QPlainTextEdit* m_text;
};

} // namespace qm
