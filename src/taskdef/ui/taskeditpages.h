// The five tabs of the task editor, one form each. A form only builds and lays out its
// controls; which of them are available is for TaskEdit to decide (TaskEditAvailabilityFor).
// Controls are public and carry the names the rest of the program knows them by (their object
// names too); numbered groups are arrays, so Text_cal[7] is the steps box.
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qm {

inline const QString kPageCheckCaption = QStringLiteral("Selected to edit this task page");

// "Edit Range ": whole file or chosen rows and columns, in place or taken out.
class EditRangePage : public QWidget {
    Q_OBJECT
public:
    explicit EditRangePage(QWidget* parent = nullptr);

    std::array<QRadioButton*, 2> Option1{};  // "all range", "select by row and column"
    std::array<QLabel*, 2> check1{};         // "row", "column"
    QLineEdit* Text_row = nullptr;
    QLineEdit* Text_column = nullptr;
    QCheckBox* Check2 = nullptr;             // "take the operating ranges out  "
    // "encoding of the files:", the encodings a task may choose, UTF-8 first; it applies to
    // every range choice.
    QComboBox* Combox_encoding = nullptr;
};

// "Calculate": the result's shape and the calculation steps.
class CalculatePage : public QWidget {
    Q_OBJECT
public:
    explicit CalculatePage(QWidget* parent = nullptr);

    QCheckBox* Check3 = nullptr;
    // 0 decimal number, 1..6 the operands of Command_cal[0..5], 7 the steps.
    std::array<QLineEdit*, 8> Text_cal{};
    // 1 alignment, 2 non-numeric alert, 3 cross-border alert; [0] is unused.
    std::array<QComboBox*, 4> Combox_cal{};
    std::array<QPushButton*, 6> Command_cal{};  // "+", "-", "×", "/", "^", "%"
};

// "Find and Replace ": four pairs; the fourth pair is multi-line.
class FindReplacePage : public QWidget {
    Q_OBJECT
public:
    explicit FindReplacePage(QWidget* parent = nullptr);

    QCheckBox* Check4 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text6 = nullptr;
    QPlainTextEdit* Text7 = nullptr;
    QPlainTextEdit* Text8 = nullptr;
};

// "Insert Or Filter": six exclusive actions and their values, and the filter template list.
class InsertFilterPage : public QWidget {
    Q_OBJECT
public:
    explicit InsertFilterPage(QWidget* parent = nullptr);

    QCheckBox* Check5 = nullptr;
    std::array<QCheckBox*, 6> Check_id{};
    QComboBox* Combox_id = nullptr;        // the date and time list (Combox_id 0)
    // 0 string, 1 text file path, 2 filter replacement, 3 regular expression, 4 spare text.
    std::array<QLineEdit*, 5> Text_id{};
    QPushButton* Command_id = nullptr;     // "open"
    QLabel* Label_id = nullptr;            // "    regular expression:"
    QTreeWidget* ListView_id = nullptr;    // the filter template list
};

// "Divide Or Merge": five exclusive actions and the part-file naming.
class DivideMergePage : public QWidget {
    Q_OBJECT
public:
    explicit DivideMergePage(QWidget* parent = nullptr);

    QCheckBox* Check6 = nullptr;
    std::array<QCheckBox*, 5> Check_dm{};
    // 0 rows per file, 1 columns per file, 2 file name template, 3 and 4 the range of (*).
    std::array<QLineEdit*, 5> Text_dm{};
};

} // namespace qm
