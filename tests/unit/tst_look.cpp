#include "AppFixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QtTest>

// The four windows as designed: sizes, border, title-bar buttons, colours and
// font; every control in its place; every caption whole in its control with
// the font in use; the pictures.
class tst_Look : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_fixture = new AppFixture; }
    void init() { FailOnUnexpectedWarnings(); }
    void cleanupTestCase() { delete m_fixture; }

    void windows_data();
    void windows();
    void places_data();
    void places();
    void captionsFit_data();
    void captionsFit();
    void pictures_data();
    void pictures();

private:
    AppFixture *m_fixture = nullptr;
};

void tst_Look::windows_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");

    QTest::newRow("control") << "Form1"
                             << "Threads" << QSize(185, 241);
    QTest::newRow("Thread A") << "Form2"
                              << "Thread A" << QSize(153, 241);
    QTest::newRow("Thread B") << "Form3"
                              << "Thread B" << QSize(153, 241);
    QTest::newRow("Thread C") << "Form4"
                              << "Thread C" << QSize(154, 240);
}

void tst_Look::windows()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(QSize, client);

    TForm *designed = nullptr;
    for (TForm *candidate : {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2),
                             static_cast<TForm *>(Form3), static_cast<TForm *>(Form4)}) {
        if (candidate->Widget()->objectName() == form)
            designed = candidate;
    }
    QVERIFY(designed);
    QCOMPARE(designed->Caption(), caption);
    const QWidget *window = designed->Widget();
    QCOMPARE(window->size(), client);
    QCOMPARE(window->minimumSize(), client);
    QCOMPARE(window->maximumSize(), client);

    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

    QCOMPARE(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));
    QVERIFY(window->autoFillBackground());

    // "MS Sans Serif" at 8 points, or the metric-compatible stand-in, which
    // the font names itself: Qt then finds it without a fallback search.
    QCOMPARE(window->font().pixelSize(), 11);
    const QFontInfo used(window->font());
    QVERIFY2(used.family() == QStringLiteral("MS Sans Serif")
                     || used.family() == QStringLiteral("Liberation Sans")
                     || used.family() == QStringLiteral("Arimo"),
             qPrintable(used.family()));
    QCOMPARE(window->font().family(), used.family());
    QCOMPARE(used.pixelSize(), 11);

    const QList<QSize> iconSizes = window->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(64, 64)));
}

void tst_Look::places_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // left, top, width, height in the parent

    const auto row = [](const char *control, const char *parent, int left, int top, int width,
                        int height) {
        QTest::newRow(control) << control << parent << QRect(left, top, width, height);
    };
    row("GroupBoxCountThreads", "Form1", 0, 0, 185, 57);
    row("UpDownN", "GroupBoxCountThreads", 8, 22, 41, 17);
    row("Label2", "GroupBoxCountThreads", 64, 24, 96, 13);
    row("GroupBoxInterval", "Form1", 0, 56, 185, 57);
    row("UpDownT", "GroupBoxInterval", 8, 22, 41, 17);
    row("Label4", "GroupBoxInterval", 64, 24, 101, 13);
    row("GroupBoxThreads", "Form1", 0, 112, 185, 129);
    row("ProgressBarThreads", "GroupBoxThreads", 16, 28, 150, 17);
    row("BitBtnStart", "GroupBoxThreads", 16, 56, 153, 25);
    row("BitBtnStop", "GroupBoxThreads", 16, 88, 153, 25);

    row("GroupBoxA", "Form2", 0, 0, 153, 241);
    row("ListBoxA", "GroupBoxA", 8, 16, 137, 217);

    row("GroupBoxB", "Form3", 0, 0, 153, 241);
    row("ListBoxB", "GroupBoxB", 8, 16, 137, 217);

    row("GroupBoxC1", "Form4", 0, 0, 154, 65);
    row("Labelmin", "GroupBoxC1", 8, 16, 81, 13);
    row("Labelaverage", "GroupBoxC1", 8, 32, 51, 13);
    row("Labelmax", "GroupBoxC1", 8, 48, 84, 13);
    row("GroupBoxC2", "Form4", 0, 65, 154, 175);
    row("ListBox1", "GroupBoxC2", 8, 16, 137, 153);
}

// Every control of the four windows where it is designed, in the parent it
// is designed in. A label sizes itself to its caption, as wide as the font in
// use draws it: there the width may differ by the rounding of a few glyphs.
void tst_Look::places()
{
    QFETCH(QString, control);
    QFETCH(QString, parent);
    QFETCH(QRect, place);

    QList<QWidget *> found;
    for (QWidget *form : {Form1->Widget(), Form2->Widget(), Form3->Widget(), Form4->Widget()})
        found += form->findChildren<QWidget *>(control);
    QCOMPARE(found.size(), 1);
    const QWidget *widget = found.first();
    QVERIFY(widget->parentWidget());
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->pos(), place.topLeft());
    QCOMPARE(widget->height(), place.height());
    if (qobject_cast<const TLabel *>(widget))
        QVERIFY2(qAbs(widget->width() - place.width()) <= 3,
                 qPrintable(QStringLiteral("%1 px wide, designed %2 px")
                                    .arg(widget->width())
                                    .arg(place.width())));
    else
        QCOMPARE(widget->width(), place.width());
}

// Every caption measured with the font its control draws it in. A label sizes
// itself to its caption: its designed caption must be as wide as designed (a
// font that is not metric-compatible fails here), and every caption it shows
// must end inside its group box.
void tst_Look::captionsFit_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("designedWidth");

    for (const char *box : {"GroupBoxCountThreads", "GroupBoxInterval", "GroupBoxThreads",
                            "GroupBoxA", "GroupBoxB", "GroupBoxC1", "GroupBoxC2"})
        QTest::newRow(box) << box << QString() << 0;
    QTest::newRow("Label2") << "Label2" << QString() << 96;
    QTest::newRow("Label4") << "Label4" << QString() << 101;
    QTest::newRow("Labelmin") << "Labelmin" << QString() << 81;
    QTest::newRow("Labelaverage") << "Labelaverage" << QString() << 51;
    QTest::newRow("Labelmax") << "Labelmax" << QString() << 84;
    QTest::newRow("Label2 at 100") << "Label2"
                                   << "N = 100 элемент(ов)" << 0;
    QTest::newRow("Label4 at 10000") << "Label4"
                                     << "T = 10000 милисекунд" << 0;
    // The widest caption each label can show: the middle position is at most
    // 50, the last one at most 100, and "-" is the widest sign.
    QTest::newRow("Labelmin widest") << "Labelmin"
                                     << "минимальный - A[1]=-999" << 0;
    QTest::newRow("Labelaverage widest") << "Labelaverage"
                                         << "средний - A[50]=-999" << 0;
    QTest::newRow("Labelmax widest") << "Labelmax"
                                     << "максимальный - A[100]=-999" << 0;
    QTest::newRow("BitBtnStart") << "BitBtnStart" << QString() << 0;
    QTest::newRow("BitBtnStop") << "BitBtnStop" << QString() << 0;
    // The extremes of positions and values in every label and list line.
    const QList<std::pair<const char *, QString>> labels
            = {{"Labelmin", QStringLiteral("минимальный - A[")},
               {"Labelaverage", QStringLiteral("средний - A[")},
               {"Labelmax", QStringLiteral("максимальный - A[")}};
    for (int position : {1, 50, 51, 100}) {
        for (int value : {-999, -100, 999}) {
            const QString at = QString::number(position);
            const QString shown = QString::number(value);
            for (const auto &[label, text] : labels) {
                const QString caption = text + at + QStringLiteral("]=") + shown;
                QTest::addRow("%s %s", label, qPrintable(caption.mid(caption.indexOf('A'))))
                        << label << caption << 0;
            }
            const QString line = QStringLiteral("A[") + at + QStringLiteral("] = ") + shown;
            for (const char *list : {"ListBoxA", "ListBox1"})
                QTest::addRow("%s %s", list, qPrintable(line)) << list << line << 0;
        }
        for (const char *verdict : {"] - Palindrom", "] - No"}) {
            const QString line
                    = QStringLiteral("A[") + QString::number(position) + QLatin1String(verdict);
            QTest::addRow("ListBoxB %s", qPrintable(line)) << "ListBoxB" << line << 0;
        }
    }
}

// Where the caption of a label, drawn in the label's font at a pixel ratio,
// ends: the right edge of its rightmost inked column, in pixels of the window.
static qreal InkRight(const TLabel *label, qreal ratio)
{
    const QSize size(label->width() + 64, label->height());
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(label->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), int(label->alignment()), label->text());
    painter.end();
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return (x + 1) / ratio;
        }
    }
    return 0;
}

void tst_Look::captionsFit()
{
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(int, designedWidth);

    QWidget *widget = nullptr;
    for (QWidget *form : {Form1->Widget(), Form2->Widget(), Form3->Widget(), Form4->Widget()}) {
        if (!widget)
            widget = form->findChild<QWidget *>(control);
    }
    QVERIFY(widget);
    const QFontMetrics metrics(widget->font());
    QCOMPARE(QFontInfo(widget->font()).family(), QFontInfo(widget->window()->font()).family());

    if (auto *box = qobject_cast<TGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        const int room = box->width() - 2 * 2 - label.left(); // inside the etched frame
        QVERIFY2(metrics.horizontalAdvance(box->title()) <= room,
                 qPrintable(QStringLiteral("%1 px for %2 px")
                                    .arg(metrics.horizontalAdvance(box->title()))
                                    .arg(room)));
    } else if (auto *label = qobject_cast<TLabel *>(widget)) {
        const QString before = label->Caption();
        const int beforeWidth = label->width();
        if (caption.isEmpty()) {
            // The designed caption is as wide as the designer's font drew it,
            // give or take the rounding of a few glyphs (trailing blanks draw
            // nothing), and drawn in the window's font itself.
            caption = before;
            const int ink = metrics.horizontalAdvance(caption.trimmed());
            QVERIFY2(qAbs(ink - designedWidth) <= 3,
                     qPrintable(
                             QStringLiteral("%1 px, designed %2 px").arg(ink).arg(designedWidth)));
            QCOMPARE(label->Tightening(), 0);
        }
        label->SetCaption(caption);
        QCOMPARE(label->Caption(), caption);
        // The label grows to its text as drawn in its own font; either may
        // reach further. Every glyph's ink stays inside the label, at every
        // pixel ratio a screen may have.
        const QFontMetrics drawn(label->font());
        const int width = qMax(label->width(), drawn.horizontalAdvance(caption));
        const int right = label->x() + width;
        const int room = label->parentWidget()->width() - 2; // inside the etched frame
        for (qreal ratio : {1.0, 1.5, 2.0}) {
            const qreal ink = InkRight(label, ratio);
            QVERIFY2(ink <= label->width(),
                     qPrintable(QStringLiteral("ink to %1 px of %2 px at %3x")
                                        .arg(ink)
                                        .arg(label->width())
                                        .arg(ratio)));
        }
        // Only a caption that does not fit in the window's font is tightened.
        const QFontMetricsF designed(widget->window()->font());
        if (label->x() + designed.horizontalAdvance(caption) <= room)
            QCOMPARE(label->Tightening(), 0);
        const int tightening = label->Tightening();
        label->SetCaption(before);
        QCOMPARE(label->width(), beforeWidth);
        QCOMPARE(label->font(), label->parentWidget()->font());
        QVERIFY2(right <= room,
                 qPrintable(QStringLiteral("ends at %1 px of %2 px (%3/64 px a letter tighter)")
                                    .arg(right)
                                    .arg(room)
                                    .arg(tightening)));
    } else if (auto *button = qobject_cast<TBitBtn *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents
                = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed
                = metrics.horizontalAdvance(button->text()) + TBitBtn::Spacing + TBitBtn::GlyphSize;
        QVERIFY2(needed <= contents.width(),
                 qPrintable(QStringLiteral("%1 px in %2 px").arg(needed).arg(contents.width())));
        QVERIFY(contents.contains(button->CaptionRect()));
        QVERIFY(contents.contains(button->GlyphRect()));
        QVERIFY(button->GlyphRect().left() > button->CaptionRect().right());
    } else if (auto *list = qobject_cast<TListBox *>(widget)) {
        // Room beside the scroll bar that a full list shows.
        const int room = list->width() - 2 * list->frameWidth()
                - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        QVERIFY2(metrics.horizontalAdvance(caption) <= room,
                 qPrintable(QStringLiteral("%1 px in %2 px")
                                    .arg(metrics.horizontalAdvance(caption))
                                    .arg(room)));
    } else {
        QFAIL("no caption to measure");
    }
}

void tst_Look::pictures_data()
{
    QTest::addColumn<QIcon>("icon");
    QTest::addColumn<QSize>("size");

    QTest::newRow("application icon") << Application->Icon() << QSize(32, 32);
    QTest::newRow("OK glyph") << TBitBtn::Glyph(TBitBtnKind::bkOK) << QSize(18, 18);
    QTest::newRow("Cancel glyph") << TBitBtn::Glyph(TBitBtnKind::bkCancel) << QSize(18, 18);
}

// Drawn at their size and again at twice it, so that scaled screens get sharp
// pictures, not blown-up ones.
void tst_Look::pictures()
{
    QFETCH(QIcon, icon);
    QFETCH(QSize, size);

    QVERIFY(!icon.isNull());
    for (qreal ratio : {1.0, 2.0}) {
        const QImage normal = icon.pixmap(size, ratio, QIcon::Normal).toImage();
        QCOMPARE(normal.size(), size * ratio);
        QCOMPARE(normal.devicePixelRatio(), ratio);
        QVERIFY(normal.hasAlphaChannel());
        QSet<QRgb> colours;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) {
                if (qAlpha(normal.pixel(x, y)) != 0)
                    colours.insert(normal.pixel(x, y));
            }
        }
        QVERIFY2(colours.size() >= 2 && colours.size() <= 16,
                 qPrintable(QString::number(colours.size())));
        const QImage disabled = icon.pixmap(size, ratio, QIcon::Disabled).toImage();
        QCOMPARE(disabled.size(), normal.size());
        QVERIFY(disabled != normal);
    }
}

QTEST_MAIN(tst_Look)
#include "tst_look.moc"
