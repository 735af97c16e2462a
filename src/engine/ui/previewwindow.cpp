// SPDX-License-Identifier: MIT
#include "engine/ui/previewwindow.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qm {

namespace {

// The text with its marks, escaped for HTML. `color` is the marks' background.
QString markedHtml(const MarkedText& t, const char* color)
{
    // A missing line is told apart from an empty one, which would give an empty cell; its marks
    // are not looked at.
    if (t.absent)
        return QStringLiteral("<span style=\"color:gray\">(no line)</span>");
    QString html;
    // `at` is where the text written so far ends. Marks must come in ascending order without
    // overlap: one starting before `at` would give mid() a negative length, which takes the whole
    // rest of the text. For "a12b" with the mark (1, 2), "a" goes out plain, "12" in a span, and
    // "b" through the last plain() call.
    int at = 0;
    const auto plain = [&](int from, int to) { html += t.text.mid(from, to - from).toHtmlEscaped(); };
    for (const auto& [start, length] : t.marks) {
        plain(at, start);
        if (length == 0) {
            // Where the other side has text: a narrow bar.
            html += QStringLiteral("<span style=\"background-color:#2e9e44;color:white\">&#x2038;</span>");
        } else {
            html += QStringLiteral("<span style=\"background-color:%1\">").arg(QLatin1String(color));
            plain(start, start + length);
            html += QStringLiteral("</span>");
        }
        at = start + length;
    }
    plain(at, int(t.text.size()));
    return html;
}

} // namespace

// Heading, column titles, cell texts and the closing note are all escaped, so a line holding "<"
// or "&" shows as it stands instead of being read as markup. The table needs both columns and
// rows; without either, only the heading and the note remain.
QString PreviewDetailHtml(const PreviewDetail& detail)
{
    QString html = QStringLiteral("<p><b>%1</b></p>").arg(detail.heading.toHtmlEscaped());
    if (!detail.columns.isEmpty() && !detail.rows.isEmpty()) {
        // The table takes the width of the view and long lines wrap inside their cells, so that
        // before and after stay side by side however long the lines are.
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                               "style=\"border-collapse:collapse;border-color:#c0c0c0\"><tr>");
        for (const QString& column : detail.columns)
            html += QStringLiteral("<th align=\"left\" nowrap style=\"background-color:#eeeeee\">%1</th>")
                        .arg(column.toHtmlEscaped());
        html += QStringLiteral("</tr>");
        // Changed lines: before in red, after in green; other tables mark nothing.
        const bool sides = detail.columns.size() == 3 && detail.columns[1] == QStringLiteral("Before");
        for (const QList<MarkedText>& row : detail.rows) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < row.size(); ++c) {
                // The red and green hang on `sides`, that is on exactly three columns with the
                // second titled "Before"; another title there turns the table into the yellow
                // kind. Column 1 is then the old text, column 2 the new one.
                const char* color = !sides ? "#ffff99" : c == 1 ? "#ffb3b3" : "#a6e6a6";
                const bool number = sides && c == 0;
                // The two text columns ask for 45% each, which leaves a tenth of the width for the
                // line numbers.
                const QString cell = number ? QStringLiteral(" align=\"right\" nowrap style=\"color:gray\"")
                    : sides                 ? QStringLiteral(" width=\"45%\"")
                                            : QString();
                // The preformatted block keeps a line's runs of spaces, while pre-wrap still lets
                // it break inside its cell.
                html += QStringLiteral("<td valign=\"top\"%1><pre style=\"margin:0;white-space:pre-wrap\">%2</pre></td>")
                            .arg(cell, markedHtml(row[c], color));
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    if (!detail.more.isEmpty())
        html += QStringLiteral("<p><i>%1</i></p>").arg(detail.more.toHtmlEscaped());
    return html;
}

// The model comes first because the summary label and the table both read from it. It takes over
// the shared preview, so `preview` is empty afterwards, and it belongs to the window as its child.
PreviewWindow::PreviewWindow(const QString& task, std::shared_ptr<const RunPreview> preview,
                             const TaskSettings& settings, const QStringList& problems, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Preview of %1").arg(task));
    setSizeGripEnabled(true);
    m_model = new PreviewModel(std::move(preview), settings, this);

    auto* summary = new QLabel(m_model->summary(), this);
    summary->setObjectName(QStringLiteral("lbSummary"));
    summary->setWordWrap(true);
    auto* problemText = new QLabel(this);
    problemText->setObjectName(QStringLiteral("lbProblems"));
    problemText->setWordWrap(true);
    problemText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problemText->setStyleSheet(QStringLiteral("color:#a00000"));
    problemText->setText(problems.join(QLatin1Char('\n')));
    problemText->setVisible(!problems.isEmpty());

    m_files = new QTableView(this);
    m_files->setObjectName(QStringLiteral("lvFiles"));
    m_files->setModel(m_model);
    m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_files->verticalHeader()->hide();
    m_files->setShowGrid(false);
    m_files->setWordWrap(false);
    m_files->horizontalHeader()->setStretchLastSection(true);
    m_files->resizeColumnsToContents();

    m_details = new QTextBrowser(this);
    m_details->setObjectName(QStringLiteral("txtDetails"));
    m_details->setOpenLinks(false);
    // The heading wraps; the lines themselves never do (each cell is preformatted).
    m_details->setLineWrapMode(QTextEdit::WidgetWidth);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_files);
    split->addWidget(m_details);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected(), not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(problemText);
    layout->addWidget(split, 1);
    layout->addWidget(buttons);

    // The selection model exists only once setModel() has run, and a later setModel() would bring
    // a new one without this connection. When no row is current, row() is -1 and showRow() clears
    // the detail.
    connect(m_files->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showRow(current.row()); });
    resize(1040, 620);
    split->setSizes({440, 600});
    // Selected after the connection is made, so that this first change of row already fills the
    // detail pane.
    if (m_model->rowCount() > 0)
        m_files->selectRow(0);
}

// The detail is built anew from the model on each call. Only negative rows are caught here; others
// go to detail() as they are.
void PreviewWindow::showRow(int row)
{
    m_details->setHtml(row < 0 ? QString() : PreviewDetailHtml(m_model->detail(row)));
}

} // namespace qm
