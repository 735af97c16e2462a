// The right side of the working area: the caption label lbCaption above the text pane txtMain,
// and the view commands that act on the pane as a whole: copy and font.
#pragma once

#include <QObject>

class QLabel;
class QWidget;

namespace qm {

class TextPane;

class BookPane final : public QObject {
    Q_OBJECT
public:
    explicit BookPane(QWidget* parent);

    QLabel* lbCaption() const { return m_caption; }
    TextPane* txtMain() const { return m_text; }

    // The selection as text on the clipboard, or the whole text when nothing is selected.
    void copy();
    // The font dialog, pre-filled with the pane's font; confirmed (true), the whole pane takes it.
    bool chooseFont();

    void setCaption(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caption;
    TextPane* m_text;
};

} // namespace qm
