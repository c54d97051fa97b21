/*
 * Builds still pictures for GIF benchmarks by laying out real Qt widgets and rendering them into
 * an image, so nothing appears on the display. One scene shows result charts filled from a sample
 * file, the other a mock file manager window. Both show their widgets, let pending events run,
 * render into a 32-bit QImage and pass it through sceneFromImage, which returns rows of blue,
 * green, red bytes. A QApplication must exist before either scene is requested.
 */
#include "WidgetScenes.h"

#include "AttemptButtons.h"
#include "ChartSet.h"
#include "ChartWidget.h"
#include "Dib.h"
#include "ResultsReader.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstring>

namespace vizode::gif::bench {

namespace {

// Copies row by row because QImage pads its scan lines to its own alignment, so the source stride
// and scene.stride() are kept apart.
Scene sceneFromImage(const QImage& picture)
{
    // Fixes the source at three bytes per pixel, which the 3 * x indexing below relies on whatever
    // format the caller drew in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB888);
    Scene scene;
    scene.width = image.width();
    scene.height = image.height();
    scene.rows.assign(scene.stride() * static_cast<std::size_t>(scene.height), 0);
    for (int y = 0; y < scene.height; ++y) {
        const uint8_t* in = image.constScanLine(y);
        uint8_t* out = scene.rows.data() + scene.stride() * static_cast<std::size_t>(y);
        for (int x = 0; x < scene.width; ++x) { // red, green, blue -> blue, green, red
            out[3 * x] = in[3 * x + 2];
            out[3 * x + 1] = in[3 * x + 1];
            out[3 * x + 2] = in[3 * x];
        }
    }
    return scene;
}

// Draws widget (of logical size width / ratio x height / ratio) into a picture of
// width x height pixels.
QImage renderAt(QWidget& widget, int width, int height, double ratio)
{
    QImage image(width, height, QImage::Format_RGB32);
    // With the ratio set, the painter works in logical units: at ratio 2, a 1023-unit widget
    // covers 2046 pixels. Resetting it to 1.0 afterwards hands back a plain pixel image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget.render(&image);
    image.setDevicePixelRatio(1.0);
    return image;
}

} // namespace

Scene ProgramChartScene(ProgramCharts which, const std::string& sampleFile, int width, int height, bool marksShown)
{
    // The window's font and the charts' places in the work panel at capture size; a
    // larger picture draws the same panel at a device pixel ratio that fills it (as a
    // high-density screen shows the window), stretched a little where the aspect differs.
    const double ratio = std::max(1.0, std::min(width / 1023.0, height / 369.0));
    // For 2046 x 1107 the candidates are 2 and 3, so the ratio is 2 and the panel becomes 1023 x
    // 554 logical units. Sizes below 1023 x 369 keep ratio 1 and shrink the panel instead.
    const int logicalWidth = static_cast<int>(std::lround(width / ratio));
    const int logicalHeight = static_cast<int>(std::lround(height / ratio));

    QWidget panel;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    panel.setFont(font);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.resize(logicalWidth + 1, logicalHeight + 1);
    // The panel owns the three charts. It is declared before the ChartSet that uses them, so it is
    // destroyed after it and the pointers stay valid.
    auto* chart1 = new chart::ChartWidget(&panel);
    auto* chart2 = new chart::ChartWidget(&panel);
    auto* chart3 = new chart::ChartWidget(&panel);
    const int half = (logicalWidth + 1) / 2;
    // At logical width 1023, half is 512: the first chart spans columns 1 to 512 and the second
    // 512 to 1023, sharing one column. The third covers the area of both.
    chart1->setGeometry(1, 1, half, logicalHeight);
    chart2->setGeometry(half, 1, logicalWidth + 1 - half, logicalHeight);
    chart3->setGeometry(1, 1, logicalWidth, logicalHeight);
    results::ChartSet charts({chart1, chart2, chart3});
    results::SubjectTexts texts;
    results::ChartSetSink sink(charts, texts);
    results::readResultsFile(sampleFile, sink);
    if (marksShown) {
        // The handler must be in place before the clicks below, since click() calls it
        // synchronously. Capturing charts by reference works because the clicks happen while it is
        // still in scope.
        charts.buttons().setClickHandler([&charts](QToolButton* button) {
            results::spSH11Click(charts.table(), charts.buttons(), button);
        });
        for (int t = 1; t <= 3; ++t)
            charts.buttons().button(t, 1)->click();
    }

    panel.show();
    QApplication::processEvents();
    QImage picture;
    if (which == ProgramCharts::Charts12) {
        // The third chart lies on top of the other two, so it has to be hidden before the panel is
        // rendered.
        chart3->hide();
        picture = renderAt(panel, width, height, ratio); // from the panel's origin, as captured
    } else {
        chart1->hide();
        chart2->hide();
        // Rendering the chart itself starts at its own corner, without the one-unit margin that
        // the panel picture has at its left and top.
        picture = renderAt(*chart3, width, height, ratio);
    }
    return sceneFromImage(picture);
}

Scene ScreenshotScene(int width, int height)
{
    // A window frame drawn by hand around real widgets.
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(width, height);
    auto* column = new QVBoxLayout(&window);
    // The top margin of 30 keeps the widgets below the 26-pixel title bar painted later.
    column->setContentsMargins(4, 30, 4, 4);
    column->setSpacing(2);
    auto* tools = new QToolBar(&window);
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_DirHomeIcon,
        QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon, QStyle::SP_BrowserReload,
        QStyle::SP_MediaPlay, QStyle::SP_ComputerIcon, QStyle::SP_DriveHDIcon, QStyle::SP_MessageBoxInformation};
    for (QStyle::StandardPixmap icon : icons)
        tools->addAction(window.style()->standardIcon(icon), QStringLiteral("Действие"));
    column->addWidget(tools);
    auto* row = new QHBoxLayout;
    auto* list = new QListWidget(&window);
    const QString names[] = {QStringLiteral("Документы"), QStringLiteral("Загрузки"), QStringLiteral("Изображения"),
                             QStringLiteral("Музыка"), QStringLiteral("Results"), QStringLiteral("Data")};
    // Every third entry, starting with 0, gets the file icon and the rest get the folder icon;
    // names repeat every six, with the index appended to tell them apart.
    for (int i = 0; i < 24; ++i)
        list->addItem(new QListWidgetItem(window.style()->standardIcon(i % 3 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon),
                                          names[i % 6] + QStringLiteral(" %1").arg(i)));
    row->addWidget(list, 1);
    auto* tree = new QTreeWidget(&window);
    tree->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Размер"), QStringLiteral("Изменён")});
    for (int i = 0; i < 40; ++i) {
        // Values follow from the index so each run gives the same rows: i = 5 yields
        // subject-1035.txt, 8 КБ and 09:15. Minutes run from 10 to 49, so they stay valid.
        auto* item = new QTreeWidgetItem(tree, {QStringLiteral("subject-%1.txt").arg(1000 + i * 7),
                                                QStringLiteral("%1 КБ").arg(3 + i % 11),
                                                QStringLiteral("16.12.2026 09:%1").arg(10 + i, 2, 10, QLatin1Char('0'))});
        item->setIcon(0, window.style()->standardIcon(QStyle::SP_FileIcon));
    }
    row->addWidget(tree, 2);
    auto* text = new QPlainTextEdit(&window);
    QString paragraph;
    for (int i = 0; i < 30; ++i)
        paragraph += QStringLiteral("Переключение и концентрация внимания: время ответа %1,%2 с. ").arg(1 + i % 3).arg(i * 37 % 100);
    text->setPlainText(paragraph);
    row->addWidget(text, 2);
    column->addLayout(row, 1);
    window.show();
    // Lets pending layout and resize events finish, so the widgets have their final geometry when
    // rendered.
    QApplication::processEvents();

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    window.render(&image);
    // The title bar is painted after the widgets are rendered, so it lies over the window
    // background.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient title(0, 0, width, 0);
    title.setColorAt(0, QColor(10, 36, 106));
    title.setColorAt(1, QColor(166, 202, 240));
    painter.fillRect(0, 0, width, 26, title);
    QFont caption = painter.font();
    caption.setPixelSize(14);
    caption.setBold(true);
    painter.setFont(caption);
    painter.setPen(Qt::white);
    // The rectangle ends at width - 90, short of the leftmost circle, whose edge is at width - 76.
    painter.drawText(QRect(30, 0, width - 120, 26), Qt::AlignVCenter, QStringLiteral("Проводник — Results"));
    painter.drawPixmap(6, 5, window.style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16));
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(i == 2 ? QColor(232, 17, 35) : QColor(255, 255, 255, 90));
        painter.setPen(Qt::NoPen);
        // Centres fall at width - 20, width - 44 and width - 68; radius 8 leaves 8 pixels between
        // circles, and y = 13 is the middle of the bar.
        painter.drawEllipse(QPointF(width - 20 - 24 * i, 13), 8, 8);
    }
    painter.end();
    return sceneFromImage(image);
}

} // namespace vizode::gif::bench
