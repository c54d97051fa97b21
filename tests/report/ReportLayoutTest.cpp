// The report's measuring rules on their own: texts wrapped without losing a character,
// chart titles and feet fitted into the chart, and page breaks of the analysis that never
// fall inside a line of text.

#include "ReportLayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vizode::report {
namespace {

// Sized in pixels, not points, so the measured widths do not depend on a screen's resolution. The
// tests measure with the same face and size they hand to the functions under test.
QFont arial(int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixelSize);
    return font;
}

// Wrapping drops the blanks at a break and shortens runs of them, so whole texts are compared with
// the whitespace taken out on both sides. The parameter is a copy because remove() changes the
// string in place.
QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The cut tests rely on both ends of this text: they look for "1043-А" at the start and "10:42" at
// the end.
const QString LongSubject = QStringLiteral(
    "1043-А Константинопольская-Преображенская Александра Вениаминовна, ученица 11 «Б» класса гимназии "
    "№ 1543 имени академика Сергея Павловича Королёва, повторное обследование по направлению школьного "
    "психолога 15.12.2026 10:42");

struct WrapCase {
    const char* name;
    QString text;
    double width;
};

TEST(WrapText, EveryLineFitsAndNoCharacterIsLost)
{
    const QFontMetricsF metrics(arial(12));
    const WrapCase cases[] = {
        {"fits on one line", QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), 600},
        {"long subject line", LongSubject, 300},
        {"very narrow", LongSubject, 40},
        {"runs of blanks and tabs", QStringLiteral("  Задание 3:\tТ3=106   Nп=1  "), 60},
        {"one word wider than the line", QStringLiteral("Преображенская-Константинопольская"), 50},
        {"letters outside the basic plane", QStringLiteral("𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄"), 20},
        // Longer than the pieces the text is laid out in, as one word and as many words.
        {"one word of 100 000 letters", QString(100000, u'Б'), 300},
        {"10 000 words", QStringLiteral("слово ").repeated(10000), 300},
        {"surrogate pairs across the pieces", QStringLiteral("x𝔸").repeated(3000), 300},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = wrapText(c.text, arial(12), nullptr, c.width);
        ASSERT_FALSE(lines.isEmpty());
        // The lines are joined with nothing between them: a letter lost, doubled or moved at a
        // break shows up here, a dropped blank does not.
        EXPECT_EQ(withoutBlanks(lines.join(QString())), withoutBlanks(c.text));
        for (const QString& line : lines) {
            EXPECT_FALSE(line.isEmpty());
            // simplified() trims both ends and turns each run of whitespace into one space, so a
            // line equal to its simplified form has no blank at its ends, no tab and no double
            // space.
            EXPECT_EQ(line, line.simplified());
            // A single character may be wider than a very narrow line; nothing else may.
            if (line.size() > 2) {
                // size() counts UTF-16 units, and one letter outside the basic plane takes two of
                // them, hence the limit of 2 above instead of 1.
                EXPECT_LE(metrics.horizontalAdvance(line), c.width) << line.toStdString();
            }
        }
    }
}

TEST(WrapText, BreaksBetweenWordsWherePossible)
{
    const QFontMetricsF metrics(arial(12));
    // Exactly the width of the first two words: a line that fills the width to the last fraction
    // must still be accepted, while a third word must go to the next line.
    const double width = metrics.horizontalAdvance(QStringLiteral("один два"));
    EXPECT_EQ(wrapText(QStringLiteral("один два три"), arial(12), nullptr, width),
              (QStringList{QStringLiteral("один два"), QStringLiteral("три")}));
    // The two blanks have to shrink to one before measuring, since the text with both of them is
    // wider than the limit.
    EXPECT_EQ(wrapText(QStringLiteral("один  два"), arial(12), nullptr, width), QStringList{QStringLiteral("один два")});
    // Text without a visible character gives an empty list, not a list holding an empty line.
    EXPECT_TRUE(wrapText(QStringLiteral(" \t "), arial(12), nullptr, width).isEmpty());
    EXPECT_TRUE(wrapText(QString(), arial(12), nullptr, width).isEmpty());
}

TEST(WrapTextAtMost, AVisibleCutKeepsTheStartAndTheEnd)
{
    const QFontMetricsF metrics(arial(12));
    for (int maxLines : {1, 2, 3}) {
        SCOPED_TRACE(maxLines);
        const QStringList lines = wrapTextAtMost(LongSubject, arial(12), nullptr, 200, maxLines);
        // The count is exact, not just an upper limit. With maxLines 1 the first and last line are
        // the same one, which then has to carry the start, the ellipsis and the end together.
        ASSERT_EQ(lines.size(), maxLines);
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("1043-А")));
        EXPECT_TRUE(lines.last().contains(QStringLiteral("…")));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("10:42")));
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), 200) << line.toStdString();
    }
    // Text that fits in the lines allowed stays whole.
    EXPECT_EQ(wrapTextAtMost(LongSubject, arial(12), nullptr, 2000, 1), QStringList{LongSubject});
}

TEST(ElidedMiddle, KeepsBothEndsOfAnyText)
{
    const QFontMetricsF metrics(arial(10));
    const QString huge = QStringLiteral("Начало ") + QString(300000, u'Б') + QStringLiteral(" 15.12.2026 10:42");
    // 2 + 2000 + 1000 UTF-16 units: the tail is made of surrogate pairs only, so a cut counted in
    // units could land in the middle of one.
    const QString surrogates = QStringLiteral("𝔸") + QString(2000, u'x') + QStringLiteral("𝔹").repeated(500);
    struct Case {
        const char* name;
        QString text;
        bool whole;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("1043 Петров П.П. 15.12.2026 10:42"), true},
        {"long", LongSubject, false},
        {"huge", huge, false},
        {"letters outside the basic plane at the cut", surrogates, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = elidedMiddle(c.text, arial(10), nullptr, 300);
        EXPECT_LE(metrics.horizontalAdvance(shown), 300);
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        // None of the source texts contains an ellipsis, so the first one found marks the cut.
        const qsizetype cut = shown.indexOf(QStringLiteral("…"));
        ASSERT_GT(cut, 0) << shown.toStdString();
        // What stands before the ellipsis must be an untouched prefix of the text and what follows
        // it an untouched suffix.
        EXPECT_TRUE(c.text.startsWith(shown.left(cut))) << shown.toStdString();
        EXPECT_TRUE(c.text.endsWith(shown.mid(cut + 1))) << shown.toStdString();
        EXPECT_GT(shown.size() - cut - 1, 2) << shown.toStdString();
        // The prefix and suffix checks compare single units and would accept half a surrogate
        // pair; this one does not.
        EXPECT_TRUE(shown.isValidUtf16());
    }
}

TEST(FitChartTexts, TitlesAndFeetFitTheChart)
{
    const QFontMetricsF metrics(arial(13));
    struct Case {
        const char* name;
        QSize size;
        QStringList title;
        QStringList foot;
        bool whole; // every character shown
    };
    const QString longTitle = QStringLiteral(
        "Задание 3: Т3=106 Nп=1 Ош.Цв.=1 Ош.Посл.=1 Tcp= 2.158 SD= 0.445 V= 21 — повторное предъявление после "
        "перерыва в десять минут");
    const Case cases[] = {
        {"short texts", QSize(511, 369), {QStringLiteral("Задание 1: Т1=47")}, {QStringLiteral("1043 Петров")}, true},
        {"long title, narrow chart", QSize(511, 369), {longTitle}, {QStringLiteral("1043 Петров")}, true},
        {"long foot, wide chart", QSize(1023, 369), {QStringLiteral("Задание 3")}, {LongSubject}, true},
        {"long foot, narrow chart", QSize(511, 369), {longTitle}, {LongSubject + u' ' + LongSubject}, false},
        {"blank title line kept", QSize(511, 369), {QString()}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart::ChartContent content;
        content.title = c.title;
        content.foot = c.foot;
        content.leftAxisTitle = QStringLiteral("ось");
        const chart::ChartContent fitted = fitChartTexts(content, c.size);
        // Stands for the content that is not a title or foot and has to come through unchanged.
        EXPECT_EQ(fitted.leftAxisTitle, content.leftAxisTitle);
        // A list holding one empty string is not an empty list: the blank title line must survive
        // the fitting.
        EXPECT_EQ(fitted.title.isEmpty(), c.title.isEmpty());
        EXPECT_EQ(fitted.foot.isEmpty(), c.foot.isEmpty());
        for (const QStringList* lines : {&fitted.title, &fitted.foot}) {
            EXPECT_LE(lines->size(), MaxChartTextLines);
            for (const QString& line : *lines)
                EXPECT_LE(metrics.horizontalAdvance(line), c.size.width() - 2 * chart::ChartLayout::BevelWidth)
                    << line.toStdString();
        }
        if (c.whole) {
            EXPECT_EQ(withoutBlanks(fitted.title.join(QString())), withoutBlanks(c.title.join(QString())));
            EXPECT_EQ(withoutBlanks(fitted.foot.join(QString())), withoutBlanks(c.foot.join(QString())));
        } else {
            // The foot here is the subject line twice over, so the ending that has to survive is
            // that of the second copy. Of the title only the line count and widths are checked in
            // this case.
            EXPECT_TRUE(fitted.foot.last().contains(QStringLiteral("…")));
            EXPECT_TRUE(fitted.foot.last().endsWith(QStringLiteral("15.12.2026 10:42")));
        }
    }
}

TEST(SliceEnd, PageBreaksFallBetweenLines)
{
    // Three lines of 10 pixels, and two lines side by side (as in the cells of a table row).
    const std::vector<LineSpan> lines = {{0, 10}, {10, 20}, {20, 30}};
    // The second cell begins before the first one ends, so 14 is the only height between 0 and 24
    // that cuts no line. With room 16 the break moves up from 16 to 14. With room 12 it would go
    // to 4, which lies inside the first cell, and then to 0, which leaves an empty slice; so the
    // cut stays at 12.
    const std::vector<LineSpan> cells = {{0, 10}, {4, 14}, {14, 24}};
    struct Case {
        const char* name;
        const std::vector<LineSpan>* lines;
        // start and end are positions in the whole text, room is a length: start 10 with room 100
        // gives 110, even though the last line ends at 30.
        double start;
        double room;
        double end;
    };
    const Case cases[] = {
        {"break inside a line moves up", &lines, 0, 25, 20},
        {"break on a line boundary stays", &lines, 0, 20, 20},
        {"room past the last line", &lines, 10, 100, 110},
        {"line taller than the room is cut", &lines, 0, 5, 5},
        {"later slice", &lines, 20, 5, 25},
        {"overlapping cells move up to both", &cells, 0, 16, 14},
        {"no clean break: cut at the room", &cells, 0, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sliceEnd(*c.lines, c.start, c.room), c.end);
    }
}

TEST(StageBars, HeightsInProportionToTheTallestStage)
{
    const QRectF plot(10, 20, 100, 50);
    // First response, number of responses, time in ms: {41, 5, 2500} is shown as "41–45" and
    // "2.5". The tallest stage, 10000, fills the plot's height of 50, so 2500 gives 12.5. A
    // negative time keeps its value as text but gets a bar of height 0.
    const std::vector<Stage> stages = {{1, 10, 10000}, {11, 10, 5000}, {21, 10, 0}, {31, 10, -100}, {41, 5, 2500}};
    struct Expected {
        double height;
        const char* value;
        const char* range;
    };
    const Expected expected[] = {
        {50, "10.0", "1–10"}, {25, "5.0", "11–20"}, {0, "0.0", "21–30"}, {0, "-0.1", "31–40"}, {12.5, "2.5", "41–45"},
    };
    const std::vector<StageBar> bars = stageBars(stages, plot);
    // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(bars.size(), std::size(expected));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(bars[i].rect.height(), expected[i].height);
        // y grows downwards, so bars standing on a common base share their bottom edge and differ
        // in their top.
        EXPECT_DOUBLE_EQ(bars[i].rect.bottom(), plot.bottom());
        EXPECT_DOUBLE_EQ(bars[i].rect.width(), bars[0].rect.width());
        // Five stages share a width of 100, which gives each a slot of 20: bar 2 has to lie
        // between 50 and 70.
        EXPECT_GE(bars[i].rect.left(), plot.left() + i * 20.0);
        EXPECT_LE(bars[i].rect.right(), plot.left() + (i + 1) * 20.0);
        EXPECT_EQ(bars[i].value, QString::fromUtf8(expected[i].value));
        EXPECT_EQ(bars[i].range, QString::fromUtf8(expected[i].range));
    }
    // Without stages there is no tallest one to scale by, and the result is an empty list.
    EXPECT_TRUE(stageBars({}, plot).empty());
}

} // namespace
} // namespace vizode::report
