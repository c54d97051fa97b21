// The About box: its design, and the flows that open, acknowledge and close it.

#include "WindowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vizode::app {
namespace {

using testing::WindowTest;

TEST_F(WindowTest, AboutBoxDesign)
{
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about->size(), QSize(298, 225));
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_FALSE(about->isModal());
    EXPECT_TRUE(about->isHidden()) << "created hidden";
    EXPECT_FALSE(about->windowIcon().isNull());
    EXPECT_EQ(about->font().pixelSize(), 11);

    EXPECT_EQ(about->OKButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(about->OKButton->geometry(), QRect(111, 196, 75, 25));
    EXPECT_TRUE(about->OKButton->isDefault());
    EXPECT_EQ(about->Panel2->geometry(), QRect(8, 8, 281, 185));

    EXPECT_EQ(about->AppIcon->geometry(), QRect(12, 8, 32, 32));
    EXPECT_EQ(about->AppIcon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(about->AppIcon->toolTip(), QStringLiteral("Click twice here!"));
    EXPECT_EQ(about->WebLabel->geometry(), QRect(64, 10, 185, 15));
    EXPECT_EQ(about->WebLabel->text(), QStringLiteral("ZUNT.Vizode - Analysis"));
    EXPECT_EQ(about->WebLabel->toolTip(), QStringLiteral("Web Site"));
    EXPECT_TRUE(about->WebLabel->font().bold());
    // Labels keep their design places; a wider substitute face may widen them.
    EXPECT_EQ(about->Label3->geometry().center(), QRect(77, 28, 156, 39).center());
    EXPECT_GE(about->Label3->width(), 156);
    EXPECT_EQ(about->Label3->height(), 39);
    EXPECT_EQ(about->Label3->text(),
              QStringLiteral("Методика диагностика\nпереключения и концентрации\nвнимания Шульте-Горбова"));
    EXPECT_EQ(about->Label1->pos(), QPoint(13, 76));
    EXPECT_GE(about->Label1->width(), 62);
    EXPECT_EQ(about->Label1->height(), 13);
    EXPECT_EQ(about->Label1->text(), QStringLiteral(" Version 3.01"));
    EXPECT_EQ(about->ContactLine->geometry(), QRect(13, 95, 182, 13));
    EXPECT_EQ(about->ContactSeparator->geometry(), QRect(5, 120, 271, 2));
    EXPECT_EQ(about->ManualLine->geometry(), QRect(16, 128, 250, 13));
    EXPECT_EQ(about->ManualFolderLine->geometry(), QRect(16, 147, 250, 13));
    EXPECT_EQ(about->LicenceLine->geometry(), QRect(8, 164, 250, 13));
    EXPECT_TRUE(about->LicenceLine->wordWrap());
}

TEST_F(WindowTest, AboutBoxContactBlockStatesFactsOnly)
{
    EXPECT_EQ(about->ContactLine->text(), QStringLiteral("Vizode 3.01, Qt ") + QString::fromLatin1(qVersion()));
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
        if (label->text().isEmpty() || label->wordWrap())
            continue;
        const QStringList lines = label->text().split(u'\n');
        SCOPED_TRACE(label->text().toStdString());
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
    EXPECT_FALSE(form->mmOpen->isEnabled());
    // The window's command that only the About entry sends is the only one that opens it.
    about->hide();
    form->systemCommand(TForm1::AboutCommandId + 1);
    EXPECT_FALSE(about->isVisible());
    form->systemCommand(TForm1::AboutCommandId);
    EXPECT_TRUE(about->isVisible());
}

TEST_F(WindowTest, ClosingTheAboutBoxOnlyHidesIt)
{
    chooseAbout();
    EXPECT_TRUE(about->close());
    EXPECT_FALSE(about->isVisible());
    EXPECT_FALSE(form->mmOpen->isEnabled());
    QTest::keyClick(about.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->mmOpen->isEnabled());
    // It can be opened again and acknowledged afterwards.
    chooseAbout();
    EXPECT_TRUE(about->isVisible());
    pressAboutOk();
    EXPECT_TRUE(form->mmOpen->isEnabled());
}

} // namespace
} // namespace vizode::app
