// The About box: its design, and the flows that open, acknowledge and close it.

#include "WindowFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vizode::app {
namespace {

using testing::WindowTest;

// How a control of the box must stand against its design rectangle. Labels keep their
// design places, but a wider substitute face may widen them.
enum class Placement {
    Exact,      // at the design rectangle itself
    SameCentre, // centred where the design is, as high, at least as wide
    SameLeft,   // starting where the design does, as high, at least as wide
};

// One row of the design table. A null text or toolTip means that property is not compared, which
// is different from expecting an empty string.
struct ControlDesign {
    const char* name;
    const QWidget* control;
    QRect design;
    Placement placement;
    const char* text = nullptr;    // checked when given
    const char* toolTip = nullptr; // checked when given
};

// QWidget has no text(), and the label and button classes each declare their own, so the type is
// tried one after another. Another kind of widget yields an empty string, which makes a row that
// expects text fail instead of passing unnoticed.
QString textOf(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* shadowed = qobject_cast<const ShadowLabel*>(control))
        return shadowed->text();
    return {};
}

TEST_F(WindowTest, AboutBoxDesign)
{
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about->size(), QSize(298, 225));
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_FALSE(about->isModal());
    EXPECT_TRUE(about->isHidden()) << "created hidden";
    EXPECT_FALSE(about->windowIcon().isNull());
    EXPECT_EQ(about->font().pixelSize(), 11);

    // The rectangles are in the coordinates of each control's parent, as geometry() reports them,
    // so those of nested controls do not count from the corner of the box.
    const ControlDesign controls[] = {
        {"OKButton", about->OKButton, QRect(111, 196, 75, 25), Placement::Exact, "OK"},
        {"Panel2", about->Panel2, QRect(8, 8, 281, 185), Placement::Exact},
        {"AppIcon", about->AppIcon, QRect(12, 8, 32, 32), Placement::Exact, nullptr, "Click twice here!"},
        {"WebLabel", about->WebLabel, QRect(64, 10, 185, 15), Placement::Exact, "ZUNT.Vizode - Analysis", "Web Site"},
        {"Label3", about->Label3, QRect(77, 28, 156, 39), Placement::SameCentre,
         "Методика диагностика\nпереключения и концентрации\nвнимания Шульте-Горбова"},
        {"Label1", about->Label1, QRect(13, 76, 62, 13), Placement::SameLeft, " Version 3.01"},
        {"ContactLine", about->ContactLine, QRect(13, 95, 182, 13), Placement::Exact},
        {"ContactSeparator", about->ContactSeparator, QRect(5, 120, 271, 2), Placement::Exact},
        {"ManualLine", about->ManualLine, QRect(16, 128, 250, 13), Placement::Exact},
        {"ManualFolderLine", about->ManualFolderLine, QRect(16, 147, 250, 13), Placement::Exact},
        {"LicenceLine", about->LicenceLine, QRect(8, 164, 250, 13), Placement::Exact},
    };
    for (const ControlDesign& c : controls) {
        SCOPED_TRACE(c.name);
        // Stops the test before the pointer is used on the next line.
        ASSERT_NE(c.control, nullptr);
        const QRect actual = c.control->geometry();
        switch (c.placement) {
        case Placement::Exact:
            EXPECT_EQ(actual, c.design);
            break;
        // QRect::center() works in whole pixels. Label3's design covers x from 77 to 232, giving
        // (77 + 232) / 2 = 154; a label 166 wide starting at 72 ends at 237 and gives 154 too, so
        // it passes.
        case Placement::SameCentre:
            EXPECT_EQ(actual.center(), c.design.center());
            EXPECT_GE(actual.width(), c.design.width());
            EXPECT_EQ(actual.height(), c.design.height());
            break;
        // Growth is allowed to the right only: Label1 may be wider than 62, but must still begin
        // at (13, 76) and be 13 high.
        case Placement::SameLeft:
            EXPECT_EQ(actual.topLeft(), c.design.topLeft());
            EXPECT_GE(actual.width(), c.design.width());
            EXPECT_EQ(actual.height(), c.design.height());
            break;
        }
        if (c.text) {
            EXPECT_EQ(textOf(c.control), QString::fromUtf8(c.text));
        }
        if (c.toolTip) {
            EXPECT_EQ(c.control->toolTip(), QString::fromUtf8(c.toolTip));
        }
    }

    // The Enter test further down depends on this, since the key is sent to the box and not to the
    // button.
    EXPECT_TRUE(about->OKButton->isDefault());
    EXPECT_EQ(about->AppIcon->pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(about->WebLabel->font().bold());
    EXPECT_TRUE(about->LicenceLine->wordWrap());
}

TEST_F(WindowTest, AboutBoxContactBlockStatesFactsOnly)
{
    // The Qt version is the one running, taken from qVersion(), so the expected text follows the
    // library in use.
    EXPECT_EQ(about->ContactLine->text(), QStringLiteral("Vizode 3.01, Qt ") + QString::fromLatin1(qVersion()));
    // The sentence is split over two labels, so it is joined with a space before it is compared.
    EXPECT_EQ(about->ManualLine->text() + u' ' + about->ManualFolderLine->text(),
              QStringLiteral("Руководство: файл README.md в папке программы"));
    EXPECT_EQ(about->LicenceLine->text(), QStringLiteral("Лицензия не указана"));
    // Nothing that reads as a placeholder address or number.
    for (const QLabel* label : about->Panel2->findChildren<QLabel*>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->text().contains(QStringLiteral("example")));
        EXPECT_FALSE(label->text().contains(QStringLiteral("000")));
        EXPECT_FALSE(label->text().contains(u'@'));
    }
}

TEST_F(WindowTest, AboutBoxTextsFitTheirLabels)
{
    for (const QLabel* label : about->Panel2->findChildren<QLabel*>()) {
        // A wrapping label breaks its lines according to its width, so splitting at line feeds
        // would not give the lines it really draws.
        if (label->text().isEmpty() || label->wordWrap())
            continue;
        const QStringList lines = label->text().split(u'\n');
        SCOPED_TRACE(label->text().toStdString());
        // Two pixels of slack are granted for the whole label, not per line. Label3 has three
        // lines in 39 pixels, so a font height of 13 fits (39 <= 41) and 14 does not (42 > 41); a
        // one-line label 13 high accepts up to 15.
        EXPECT_LE(lines.size() * label->fontMetrics().height(), label->height() + 2);
        for (const QString& line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width());
    }
}

TEST_F(WindowTest, EnterInTheAboutBoxActsAsOkAndEnablesData)
{
    chooseAbout();
    ASSERT_TRUE(about->isVisible());
    EXPECT_TRUE(form->isEnabled()) << "the box is not modal";
    // The key goes to the box itself, which passes it to its default button. Hiding the box and
    // enabling Data together show that this took the same path as OK.
    QTest::keyClick(about.get(), Qt::Key_Return);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(form->mmOpen->isEnabled());
    EXPECT_FALSE(form->mmChart3->isEnabled()) << "OK enables Data only";
    EXPECT_FALSE(form->mmSave->menuAction()->isEnabled());
}

TEST_F(WindowTest, AboutWhileVisibleKeepsItVisibleAndChangesNothing)
{
    chooseAbout();
    chooseAbout();
    EXPECT_TRUE(about->isVisible());
    // Opening the box, even twice, is not an acknowledgement; Data waits for OK.
    EXPECT_FALSE(form->mmOpen->isEnabled());
    // The window's command that only the About entry sends is the only one that opens it.
    about->hide();
    // A neighbouring command number must be ignored. The box was hidden first, so it would become
    // visible if the number were accepted.
    form->systemCommand(TForm1::AboutCommandId + 1);
    EXPECT_FALSE(about->isVisible());
    form->systemCommand(TForm1::AboutCommandId);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(WindowTest, ClosingTheAboutBoxOnlyHidesIt)
{
    chooseAbout();
    // close() returns true when the close is accepted. The box must survive it as an object,
    // because it is opened again below.
    EXPECT_TRUE(about->close());
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(form->mmOpen->isEnabled());
    // Escape sent to the box after it is closed must not count as OK either.
    QTest::keyClick(about.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->mmOpen->isEnabled());
    // It can be opened again and acknowledged afterwards.
    chooseAbout();
    EXPECT_TRUE(about->isVisible());
    // Closing without OK leaves nothing behind that blocks a later acknowledgement.
    pressAboutOk();
    EXPECT_TRUE(form->mmOpen->isEnabled());
}

} // namespace
} // namespace vizode::app
