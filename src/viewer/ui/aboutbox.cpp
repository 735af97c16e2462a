/*
 * Builds the whole about box in its constructor: pictures, two lines of text, two links and an OK
 * button in a two-column grid. A click on a link goes to OpenHomePage or SendFeedback with the box
 * as argument. OK only hides the box, so the same object can be shown again.
 */
#include "viewer/ui/aboutbox.h"

#include "ui/images.h"
#include "viewer/shellcommand.h"
#include "viewer/ui/shell.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace qm {

about::about(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Quillmere"));
    setModal(false);

    // The program's own pictures, drawn at any size: the style's stock icons come small and
    // say nothing about the program.
    const QIcon program = QApplication::windowIcon().isNull() ? toolbarImage(15) : QApplication::windowIcon();
    Picture1 = new QLabel(this);
    Picture1->setPixmap(program.pixmap(48, 48));
    Picture2 = new QLabel(this);
    Picture2->setPixmap(toolbarImage(8).pixmap(32, 32));
    Picture2->setAlignment(Qt::AlignCenter);

    // The plain text format set below keeps the fifty blanks; as rich text they would collapse
    // into one.
    Label1 = new QLabel(QStringLiteral("Quillmere") + QString(50, QLatin1Char(' ')) + QStringLiteral("vision:1.0"), this);
    Label1->setTextFormat(Qt::PlainText);
    Label2 = new QLabel(QStringLiteral("Batch processing text files!"), this);

    const QString home = QString::fromLatin1(kHomePage);
    const QString mail = QString::fromLatin1(kSupportMail);
    // The href is only a marker: a QLabel does not open links unless told to, but emits
    // linkActivated, and the handlers below ignore its argument. Escaping keeps characters such as
    // & in an address from being read as markup.
    Label3 = new QLabel(QStringLiteral("<a href=\"home\">%1</a>").arg(home.toHtmlEscaped()), this);
    Label3->setTextFormat(Qt::RichText);
    Label3->setToolTip(home);
    Label4 = new QLabel(QStringLiteral("<a href=\"mail\">%1</a>").arg(mail.toHtmlEscaped()), this);
    Label4->setTextFormat(Qt::RichText);
    Label4->setToolTip(mail);
    connect(Label3, &QLabel::linkActivated, this, [this] { OpenHomePage(this); });
    connect(Label4, &QLabel::linkActivated, this, [this] { SendFeedback(this); });

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &QWidget::hide);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Picture1, 0, 0, 2, 1);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(Label2, 1, 1);
    grid->addWidget(Picture2, 2, 0, 2, 1);
    grid->addWidget(Label3, 2, 1);
    grid->addWidget(Label4, 3, 1);
    grid->addWidget(Command1, 4, 1, Qt::AlignRight);
}

} // namespace qm
