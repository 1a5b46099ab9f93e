// A bare Qt Widgets program: the control window alone (bench_bare), or the
// program's four windows (bench_bare4), each titled and sized as the
// program's, nothing in them. bench_process measures it beside the real
// program, as the reference for what any Qt program costs to start and to keep.
// With BARE_LABELS (bench_label4) each window also shows its title in one
// label: the least a Qt program that draws text does, so the least it loads
// (fontconfig and its font list, FreeType, HarfBuzz, a font file).

#include <QApplication>
#include <QCloseEvent>
#ifdef BARE_LABELS
#include <QLabel>
#endif
#include <QWidget>

#ifndef BARE_WINDOWS
#define BARE_WINDOWS 1
#endif

namespace {

// Closing the first window ends the program, as closing the control window does.
class Window : public QWidget
{
public:
    bool main = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        if (main)
            QCoreApplication::quit();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    struct Design
    {
        const char *title;
        int width, height;
    };
    const Design designs[] = {
            {"Threads", 185, 241},
            {"Thread A", 153, 241},
            {"Thread B", 153, 241},
            {"Thread C", 154, 240},
    };
    Window windows[BARE_WINDOWS];
    windows[0].main = true;
    for (int i = 0; i < BARE_WINDOWS; ++i) {
        windows[i].setWindowTitle(QString::fromUtf8(designs[i].title));
        windows[i].setFixedSize(designs[i].width, designs[i].height);
        if (BARE_WINDOWS > 1)
            windows[i].move(372 + 190 * i, 416);
#ifdef BARE_LABELS
        // Owned by its window, which deletes it.
        (new QLabel(windows[i].windowTitle(), &windows[i]))->move(8, 8);
#endif
        windows[i].show();
    }
    return app.exec();
}
