// Entry point of the desktop program: the application, the main window, and its start-up with
// the command line's document.
#include "app/commandline.h"
#include "app/frmbook.h"
#include "ui/images.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    QApplication::setWindowIcon(qm::applicationImage());

    qm::frmBook book;
    book.Form_Load(qm::CommandLineText(QCoreApplication::arguments()));
    return app.exec();
}
