/*
 * Turns each question to the user into a modal Qt dialog and hands the answer back as a plain
 * value. Callers reach it through dialogs(), which picks the installed replacement if there is one
 * and the built-in QtDialogs otherwise. The three file choosers share runFileDialog, which takes
 * its label option and opening size from the two rule functions further down. Message boxes also
 * get a minimum width and an event filter that lives only as long as the box is open. The only
 * state kept between calls is the replacement pointer and the built-in object.
 */
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace qm {
namespace {

// A file chooser sized so its columns have room, its filter labels not repeating patterns the
// descriptions already name.
QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                          QFileDialog::FileMode mode, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setFileMode(mode);
    // The file mode alone decides the direction: AnyFile, which allows a name that does not exist
    // yet, means saving, and the other modes mean opening.
    dialog.setAcceptMode(mode == QFileDialog::AnyFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    if (FilterNamesItsPatterns(filter))
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Without a parent the primary screen sets the limit; with no screen at all the dialog keeps
    // Qt's own size.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        dialog.resize(FileDialogSize(screen->availableGeometry().size()));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Keeps a message box centred on its window while the window's geometry still settles: a
// window shown maximized gets its size from the window manager a moment after it is shown, and
// a box shown during start-up would stay where the smaller window was.
class CentreOnWindow final : public QObject {
public:
    CentreOnWindow(QWidget* box, QWidget* window) : m_box(box), m_window(window)
    {
        // `box` is held as a plain pointer and must outlive this object; a null window makes the
        // object do nothing.
        if (m_window != nullptr)
            m_window->installEventFilter(this);
    }
    ~CentreOnWindow() override
    {
        if (m_window != nullptr)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && m_box->isVisible()
            && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            // Frame sizes are used because move() places a top-level widget by its frame: a window
            // centred at (960, 540) and a 400 by 200 box give (760, 440).
            const QRect frame = m_box->frameGeometry();
            m_box->move(m_window->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2));
        }
        // The event is only observed; returning true would keep the window from handling its own
        // resize or move.
        return false;
    }

private:
    QWidget* m_box;
    // Becomes null if the window is destroyed while the box is open, so the destructor does not
    // touch a dead widget.
    QPointer<QWidget> m_window;
};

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
            // For a title 120 pixels wide and an average character of 7, this gives 120 + 42 + 96
            // = 258 pixels.
            const int wanted = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle())
                               + 6 * box.fontMetrics().averageCharWidth() + 96;
            // The spacer goes into a new last row across all columns, with no height, so it only
            // widens the box. The layout takes ownership of it.
            grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
        }
        // Declared after `box`, so it is destroyed first and its pointer to the box stays valid
        // throughout.
        const CentreOnWindow follow(&box, parent ? parent->window() : nullptr);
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
        // `value` changes only on acceptance; an accepted empty text still counts as an answer and
        // returns true.
        if (ok)
            value = got;
        return ok;
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter) override
    {
        const QStringList chosen = runFileDialog(parent, caption, folder, filter, QFileDialog::ExistingFile, {});
        return chosen.isEmpty() ? QString() : chosen.first();
    }

    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override
    {
        return runFileDialog(parent, caption, folder, filter, QFileDialog::ExistingFiles, {});
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter, const QString& defaultSuffix) override
    {
        const QStringList chosen = runFileDialog(parent, caption, folder, filter, QFileDialog::AnyFile, defaultSuffix);
        return chosen.isEmpty() ? QString() : chosen.first();
    }

    bool chooseFont(QWidget* parent, QFont& font) override
    {
        bool ok = false;
        // On cancel getFont still returns a font, so `ok` has to decide whether the caller's font
        // is overwritten.
        QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = chosen;
        return ok;
    }
};

Dialogs* g_replacement = nullptr;

} // namespace

bool FilterNamesItsPatterns(const QString& filter)
{
    // "Text File (*.TXT;*.htm) (*.txt *.htm)": the description already ends in its patterns.
    for (const QString& one : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        // The last parenthesis opens the pattern list; an earlier one means the description has
        // its own. In the example above they are at 24 and 10, while "Text (*.txt)" has only the
        // one at 5. One such entry decides for the whole filter, as the dialog option covers all
        // entries.
        const qsizetype open = one.lastIndexOf(u'(');
        if (open > 0 && one.left(open).contains(u'('))
            return true;
    }
    return false;
}

QSize FileDialogSize(const QSize& available)
{
    // Width and height are limited separately: 1920x1080 allows 1728x972 and gives 960x600, while
    // 1000x600 gives 900x540.
    return QSize(960, 600).boundedTo(available * 0.9);
}

namespace {

} // namespace

Dialogs& dialogs()
{
    static QtDialogs real;
    // The choice is made on each call, so a reference kept from before setDialogs still points to
    // the earlier object.
    return g_replacement ? *g_replacement : real;
}

void setDialogs(Dialogs* replacement)
{
    // Only the pointer is stored: the replacement must stay alive until another one or nullptr is
    // set.
    g_replacement = replacement;
}

} // namespace qm
