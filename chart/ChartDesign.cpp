#include "ChartDesign.h"

#include "ChartPainter.h"

#include <stdexcept>

namespace vizode::chart {

namespace {

void checkIndex(int value, const char* what)
{
    if (value < 1 || value > 3)
        throw std::out_of_range(what);
}

} // namespace

QRect chartPlace(int t)
{
    checkIndex(t, "task index");
    // Any t that reaches the last branch is 3, because checkIndex has already thrown for values
    // outside 1 to 3.
    return t == 1 ? Chart1Place : t == 2 ? Chart2Place : Chart3Place;
}

QFont chartFont(int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    return font;
}

void substituteMissingFonts()
{
    // No free font is called "MS Sans Serif"; Liberation Sans has the same metrics
    // family as the faces it stood for.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
#ifdef Q_OS_WIN
    // vizode-batch reads the font files of one folder (batch/BatchPlatform.cpp): Windows' own,
    // where "MS Sans Serif" is a bitmap font it cannot read and Liberation Sans is
    // missing, so Arial comes next. A name with no face in that folder and no
    // substitute would take the first face of the folder that has the letters (Liberation
    // Mono in the package's folder, whose files come first by name).
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"));
    // Windows has the faces the program names; Wine has only the Liberation faces of the
    // system it runs on, and vizode-batch those of its package where Windows' are missing.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
#endif
}

QString leftAxisTitle()
{
    return QStringLiteral("Время ответа, мсек.");
}

QString bottomAxisTitle()
{
    return QStringLiteral("Заданная последовательность чисел");
}

QColor titleColour()
{
    return QColor(0, 0, 255);
}

QColor AttemptColour(int a)
{
    switch (a) {
    case 1:
        return QColor(0, 0, 255);
    case 2:
        return QColor(255, 0, 0);
    case 3:
        return QColor(255, 0, 255);
    default:
        throw std::out_of_range("attempt index");
    }
}

QColor correctResponseColour()
{
    return QColor(255, 255, 255);
}

QColor markBoxColour(int t)
{
    return t == 2 ? QColor(255, 255, 0) : QColor(255, 255, 128);
}

ChartMargins chartMargins(int t)
{
    // Percentages of the chart's own size: the second value, 5 on a width of 1023 or 10 on 511,
    // comes to 51 pixels either way.
    if (t == 3)
        return {2, 5, 4, 4};
    return {3, 10, 4, 4};
}

int labelSeparation(int t)
{
    // Per cent of a label's own width: a 30-pixel label needs a 3-pixel gap. Zero turns thinning
    // off.
    return t == 2 ? 0 : 10;
}

QStringList designTitle(int t)
{
    switch (t) {
    case 1:
        return {QStringLiteral("Задание 1: Т1=47 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.958 SD= 0.887 V= 45")};
    case 2:
        return {QStringLiteral("Задание 2: Т2=37 Nп=1 Ош.Цв.=0 Ош.Посл.=0 Tcp= 1.484 SD= 0.541 V= 36")};
    default:
        return {QStringLiteral("TChart")};
    }
}

QStringList designFoot(int t)
{
    if (t == 3)
        return {leftAxisTitle()};
    return {QStringLiteral("Испытуемый 0000: Образец О.О., 01.09.2003 10:00")};
}

ChartContent designContent(int t)
{
    // Checked here because the per-chart helpers below accept any number and fall back to some
    // chart's settings.
    checkIndex(t, "task index");
    ChartContent content;
    content.title = designTitle(t);
    content.foot = designFoot(t);
    content.titleColour = titleColour();
    content.leftAxisTitle = leftAxisTitle();
    content.bottomAxisTitle = bottomAxisTitle();
    content.labelSeparation = labelSeparation(t);
    content.margins = chartMargins(t);
    content.markBoxColour = markBoxColour(t);
    // Sized before the loop, which indexes straight into it: attempt 2 fills slots 1 and 4.
    content.series.resize(6);
    for (int a = 1; a <= 3; ++a) {
        SeriesData& line = content.series[static_cast<std::size_t>(lineSeriesIndex(a))];
        line.kind = SeriesKind::Line;
        line.title = QStringLiteral("Попытка %1").arg(a);
        line.colour = AttemptColour(a);
        SeriesData& point = content.series[static_cast<std::size_t>(pointSeriesIndex(a))];
        point.kind = SeriesKind::Point;
        point.title = QStringLiteral("Попытка%1т").arg(a);
        point.colour = AttemptColour(a);
    }
    return content;
}

} // namespace vizode::chart
