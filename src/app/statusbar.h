// The status bar sbMain with its three panels: 1 "Feedback" (a click starts a feedback mail),
// 2 the path of the selected node's file, 3 the caret's row and column.
#pragma once

#include <QStatusBar>

class QLabel;

namespace qm {

class BookStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit BookStatusBar(QWidget* parent = nullptr);

    // Panels are numbered 1 to 3.
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    QLabel* panel(int panel) const;
    // Panel 2's width follows the window (ControlSize); pixels.
    void setPanel2Width(int pixels);
    // "loading …" shows while the pane's file is still arriving.
    void setLoading(bool loading);
    QLabel* loadingLabel() const { return m_loading; }
    // During a run: the file in hand and the time left; empty hides it.
    void setRunText(const QString& text);
    QLabel* runLabel() const { return m_run; }

signals:
    void feedbackClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_panels[4] = {};
    QLabel* m_loading = nullptr;
    QLabel* m_run = nullptr;
};

} // namespace qm
