// bare_window WIDTH HEIGHT [TEXT]: an empty Qt window of the given size and
// nothing else, the baseline the start-up benchmark holds the program's window
// against; with TEXT, one label showing it, so that the baseline pays for the
// fonts as any window with words in it does. It loads the same Qt and the same
// platform plugin as the program.

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    QWidget window;
    window.setWindowTitle("bare");
    window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    if (argc == 4)
        new QLabel(QString::fromLocal8Bit(argv[3]), &window);
    window.show();
    return QApplication::exec();
}
