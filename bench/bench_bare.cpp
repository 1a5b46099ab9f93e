// A bare Qt Widgets program: one window, titled and sized as the control
// window, nothing else. bench_process measures it beside the real program, as
// the reference for what any Qt program costs to start and to keep.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Threads"));
    window.setFixedSize(185, 241);
    window.show();
    return app.exec();
}
