// The font dialog names the styles in Russian ("Полужирный курсив"), while the style it
// opens on and the style it returns are still found by weight and slant.

#include "FontColourDialog.h"

#include <QApplication>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTranslator>

#include <gtest/gtest.h>

namespace vizode::dialogs::test {
namespace {

TEST(RussianStyleName, WeightWidthAndSlantInRussianOrTheNameAsItIs)
{
    const std::pair<QString, QString> cases[] = {
        {"Regular", "Обычный"},
        {"Italic", "Курсив"},
        {"Bold", "Полужирный"},
        {"Bold Italic", "Полужирный курсив"},
        {"Oblique", "Курсив"},
        {"Bold Oblique", "Полужирный курсив"},
        {"Book", "Обычный"},
        {"Regular Italic", "Курсив"},
        {"BoldItalic", "Полужирный курсив"},
        {"SemiBold Italic", "Среднежирный курсив"},
        {"Semi Bold", "Среднежирный"},
        {"ExtraLight", "Сверхсветлый"},
        {"Condensed", "Узкий"},
        {"Condensed Bold Oblique", "Полужирный узкий курсив"},
        {"Medium-Italic", "Средний курсив"},
        // Unknown words, or two weights at once: the font's own name.
        {"Outline", "Outline"},
        {"Bold Outline", "Bold Outline"},
        {"Light Bold", "Light Bold"},
        {"", ""},
    };
    for (const auto& [style, russian] : cases)
        EXPECT_EQ(FontColourDialog::russianStyleName(style), russian) << style.toStdString();
}

QStringList shownStyles(const QListView* list)
{
    // The text the list draws for each row is its delegate's.
    const auto* delegate = qobject_cast<const QStyledItemDelegate*>(list->itemDelegate());
    QStringList shown;
    for (int row = 0; delegate && row < list->model()->rowCount(); ++row)
        shown << delegate->displayText(list->model()->index(row, 0).data(), QLocale());
    return shown;
}

TEST(FontDialogStyles, ShownInRussianAndStillFoundByWeightAndSlant)
{
    // As the program runs: with Qt's Russian texts.
    QTranslator russian;
    ASSERT_TRUE(russian.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&russian);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(12);
    font.setBold(true);
    font.setItalic(true);
    FontColourDialog dialog;
    dialog.setChoice({font, QColor(Qt::black)});
    ASSERT_NE(dialog.styleList(), nullptr);
    ASSERT_NE(dialog.styleField(), nullptr);

    QStringList shown = shownStyles(dialog.styleList());
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Курсив", "Обычный", "Полужирный", "Полужирный курсив"}));
    EXPECT_EQ(dialog.styleField()->text(), QStringLiteral("Полужирный курсив"));
    EXPECT_TRUE(dialog.choice().font.bold());
    EXPECT_TRUE(dialog.choice().font.italic());

    // Picking another style by its Russian name.
    for (const auto& [name, bold, italic] : {std::tuple{"Курсив", false, true}, std::tuple{"Полужирный", true, false},
                                             std::tuple{"Обычный", false, false}}) {
        SCOPED_TRACE(name);
        const int row = int(shownStyles(dialog.styleList()).indexOf(QString::fromUtf8(name)));
        ASSERT_GE(row, 0);
        dialog.styleList()->setCurrentIndex(dialog.styleList()->model()->index(row, 0));
        EXPECT_EQ(dialog.styleField()->text(), QString::fromUtf8(name));
        EXPECT_EQ(dialog.choice().font.bold(), bold);
        EXPECT_EQ(dialog.choice().font.italic(), italic);
    }
    QCoreApplication::removeTranslator(&russian);
}

} // namespace
} // namespace vizode::dialogs::test
