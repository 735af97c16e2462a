// The main window's toolbar tbMain: 18 positions (1, 5, 6, 7 and 13 are separators), each button
// showing a picture of the toolbar image list. Which picture a button shows is its state: buttons
// 8 to 11 have an active and an inactive picture, and a click is reported with the button's index
// so the window can tell by the picture whether the button's command runs (tbMain_ButtonClick).
#pragma once

#include <QToolBar>

class QAction;

namespace qm {

class BookToolBar final : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 18;

    explicit BookToolBar(QWidget* parent = nullptr);

    // The action of button `index` (1..18); nullptr for a separator position.
    QAction* button(int index) const;
    // The picture a button shows when its command is available.
    static int listedImage(int index);

    void setButtonImage(int index, int image);
    // Puts a command's own action on the bar right after button `index`: a button that Qt
    // shows disabled with its action, outside the 18 positions.
    void insertAfter(int index, QAction* action);
    int buttonImage(int index) const;
    // A button is active while it shows its listed picture.
    bool isActive(int index) const { return buttonImage(index) == listedImage(index); }

signals:
    void buttonClicked(int index);

private:
    QAction* m_buttons[kButtonCount + 1] = {};
    int m_images[kButtonCount + 1] = {};
};

} // namespace qm
