#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>

namespace qm {
namespace {

class QtDialogs final : public Dialogs {
public:
    Answer message(QWidget* parent, const QString& text, const QString& title, Buttons buttons,
                   Icon icon) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
        box.setText(text);
        switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // A short text makes a narrow box whose title the window manager cuts ("Qu...1.0"); a
        // spacer row keeps it wide enough for the title and the frame's own buttons.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            QFont titleFont = box.font();
            titleFont.setBold(true);
            const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle())
                               + 6 * box.fontMetrics().averageCharWidth() + 96;
            grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
        switch (box.exec()) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Ok: return Answer::Ok;
        default: return Answer::Cancel;
        }
    }

    bool input(QWidget* parent, const QString& prompt, const QString& title, QString& value) override
    {
        bool ok = false;
        QString got = QInputDialog::getText(parent, title.isEmpty() ? kAppTitle : title, prompt,
                                            QLineEdit::Normal, value, &ok);
        if (ok)
            value = got;
        return ok;
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }

    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override
    {
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    }

    bool chooseFont(QWidget* parent, QFont& font) override
    {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = chosen;
        return ok;
    }
};

Dialogs* g_replacement = nullptr;

} // namespace

Dialogs& dialogs()
{
    static QtDialogs real;
    return g_replacement ? *g_replacement : real;
}

void setDialogs(Dialogs* replacement)
{
    g_replacement = replacement;
}

} // namespace qm
