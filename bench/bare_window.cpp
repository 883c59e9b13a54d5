// bare_window WIDTH HEIGHT: an empty Qt window of the given size and nothing
// else, the baseline the start-up benchmark holds the program's window against.
// It loads the same Qt and the same platform plugin as the program.

#include <QApplication>
#include <QWidget>
#include <cstdlib>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QWidget window;
    window.setWindowTitle("bare");
    window.setFixedSize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return QApplication::exec();
}
