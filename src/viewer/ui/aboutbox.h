// The about box: modeless, kept between showings, with the product's web address and support
// mail address as links.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qm {

class about : public QDialog {
    Q_OBJECT
public:
    explicit about(QWidget* parent = nullptr);

    QLabel* Picture1;
    QLabel* Picture2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;
};

} // namespace qm
