// Entry point of the desktop program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmere v1.0"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
