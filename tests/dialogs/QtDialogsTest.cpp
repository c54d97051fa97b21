/*
 * Checks the file dialogs, the replace question and the font and colour dialog by driving real Qt
 * widgets. Dialogs that need only inspection are built by createFileDialog or directly, then
 * examined through their child widgets without blocking. Calls that block until the user answers
 * are preceded by whenModal, whose timer fires inside the dialog's own event loop and plays the
 * user. File tests work in a temporary folder owned by their fixture, and listedFiles waits there
 * for Qt's file model to fill. Tests that change the default locale or install a translator change
 * the whole process, so they undo it at their end.
 */
#include "Dialogs.h"
#include "FontColourDialog.h"
#include "ScreenFit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMap>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace vizode::dialogs::test {

namespace {

// Runs action on the modal dialog of type T as soon as one is shown; gives up (and
// closes whatever modal window is up) after a few seconds so that a test never hangs.
template <typename T>
void whenModal(std::function<void(T*)> action, int triesLeft = 500)
{
    // The timer only queues the work, so whenModal returns at once and has to be called before the
    // blocking call it is meant to answer. Each try re-arms a new timer: 500 retries of 10 ms give
    // about five seconds. Whatever the action captures by reference must still exist when the
    // timer fires.
    QTimer::singleShot(10, [action, triesLeft] {
        // The cast gives null both when no modal window is up and when the active one has another
        // type, so the wait goes on while a different dialog is in front.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            action(dialog);
            return;
        }
        if (triesLeft > 0) {
            whenModal<T>(action, triesLeft - 1);
            return;
        }
        // The failure is recorded without leaving the test, and rejecting the stray dialog lets
        // the blocked call return so that the test can end.
        ADD_FAILURE() << "the expected dialog was not shown";
        if (auto* stray = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            stray->reject();
    });
}

void touch(const QString& name)
{
    // Opening for writing creates an empty file, or empties an existing one. A failed assertion
    // leaves only this helper, not the test that called it.
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

QStringList listedFiles(QFileDialog& dialog, const QString& folder)
{
    // The dialog's own model is read, so its name filter applies to the result. Without a model
    // the list comes back empty.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!model)
        return {};
    QStringList names;
    (void)QTest::qWaitFor(
        [&] {
            // QFileSystemModel reads folders in the background and delivers rows through events,
            // which qWaitFor processes between polls. The index is looked up anew on each poll.
            const QModelIndex parent = model->index(folder);
            if (model->canFetchMore(parent))
                model->fetchMore(parent);
            // Each poll starts from an empty list, otherwise names found by an earlier poll would
            // appear twice.
            names.clear();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (!model->isDir(index))
                    names.append(model->fileName(index));
            }
            // Two files are enough to stop, so the callers create two that pass the filter. A
            // folder showing fewer costs the full five seconds and then returns what was found.
            return names.size() >= 2;
        },
        5000);
    names.sort();
    return names;
}

} // namespace

TEST(QtDialogsNameFilters, DescriptionShownPatternsKept)
{
    struct Case {
        QString filter;
        QStringList expected;
    };
    // Input is a row of description|patterns pairs; output is one Qt filter per pair, with the
    // patterns in the last brackets. "Text|*.txt; *.log|All|*.*" gives two entries, and the
    // semicolon becomes a space. A description with a missing or empty pattern yields no entry.
    const Case cases[] = {
        {QStringLiteral("Data Files (*.txt)|*.TXT"), {QStringLiteral("Data Files (*.txt) (*.TXT)")}},
        {QStringLiteral("GIF Files (*.gif)|*.GIF"), {QStringLiteral("GIF Files (*.gif) (*.GIF)")}},
        {QStringLiteral("Text|*.txt; *.log|All|*.*"),
         {QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*.*)")}},
        {QString(), {}},
        {QStringLiteral("description without pattern"), {}},
        {QStringLiteral("Empty|"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(QtDialogs::nameFilters(c.filter), c.expected);
    }
}

// GoogleTest builds a new fixture for every test, so each starts with an empty folder, which
// QTemporaryDir deletes with its contents afterwards.
class QtFileDialogs : public ::testing::Test {
protected:
    QString path(const QString& name) const { return directory.filePath(name); }
    QTemporaryDir directory;
};

TEST_F(QtFileDialogs, OpenDialogShowsTheDescriptionAndMatchesPatternsInAnyCase)
{
    // Two names differ only in case, which needs a case-sensitive file system. "z.TxT.bak"
    // contains the extension but does not end in it, so it must be left out just like "y.dat".
    for (const char* name : {"x.txt", "X.TXT", "y.dat", "z.TxT.bak"})
        touch(path(QString::fromLatin1(name)));
    FileDialogSettings settings;
    settings.title = QStringLiteral("Данные по методике \"Шульте-Горбова\"");
    settings.filter = QStringLiteral("Data Files (*.txt)|*.TXT");
    settings.initialDir = directory.path();
    settings.hideReadOnly = true;
    const auto dialog = QtDialogs::createFileDialog(nullptr, settings, false);

    EXPECT_EQ(dialog->windowTitle(), settings.title);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // Canonical paths resolve symbolic links, so a temporary folder reached through a link still
    // compares equal.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(directory.path()).canonicalPath());
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    // As a Qt filter this is "Data Files (*.txt) (*.TXT)"; the box must drop only the last
    // brackets, which hold the pattern, and keep those of the description.
    EXPECT_EQ(types->itemText(0), QStringLiteral("Data Files (*.txt)"));
    // Qt's ReadOnly option forbids changing files and folders from within the dialog, so
    // hideReadOnly must not switch it on.
    EXPECT_FALSE(dialog->testOption(QFileDialog::ReadOnly));

    // show() returns at once, unlike exec(), so the test can go on and let listedFiles process the
    // events.
    dialog->show();
    EXPECT_EQ(listedFiles(*dialog, dialog->directory().absolutePath()),
              (QStringList{QStringLiteral("X.TXT"), QStringLiteral("x.txt")}));
}

TEST_F(QtFileDialogs, SaveDialogProposesTheNameAndAsksBeforeOverwriting)
{
    QDir(directory.path()).mkdir(QStringLiteral("Results"));
    FileDialogSettings settings;
    settings.title = QStringLiteral("Запись");
    settings.overwritePrompt = true;
    settings.fileName = path(QStringLiteral("Results/1234 Vizode.rtf"));
    const auto dialog = QtDialogs::createFileDialog(nullptr, settings, true);

    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // With a default suffix Qt would append an extension to a name typed without one.
    EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(path(QStringLiteral("Results"))).canonicalPath());
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameEdit, nullptr);
    EXPECT_EQ(nameEdit->text(), QStringLiteral("1234 Vizode.rtf"));

    settings.overwritePrompt = false;
    EXPECT_TRUE(QtDialogs::createFileDialog(nullptr, settings, true)->testOption(QFileDialog::DontConfirmOverwrite));
}

TEST_F(QtFileDialogs, ProposedNameInAMissingFolderIsOfferedByItsFileName)
{
    QDir(directory.path()).mkdir(QStringLiteral("other"));
    struct Case {
        QString initialDir;
        QString expectedFolder;
    };
    // The proposed name lies in Results/deeper, and neither folder exists. An existing initial
    // folder wins; with an empty or missing one the dialog climbs to the nearest folder that
    // exists, here the temporary one.
    const Case cases[] = {
        {path(QStringLiteral("other")), path(QStringLiteral("other"))},
        {QString(), directory.path()},                         // the folder above Results
        {path(QStringLiteral("Results")), directory.path()},   // as after a chart export
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initialDir.toStdString());
        FileDialogSettings settings;
        settings.initialDir = c.initialDir;
        // The space before "Vizode" belongs to the file name and must survive into the name field.
        settings.fileName = path(QStringLiteral("Results/deeper/ Vizode.rtf"));
        const auto dialog = QtDialogs::createFileDialog(nullptr, settings, true);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.expectedFolder).canonicalPath());
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                  QStringLiteral(" Vizode.rtf"));
    }
}

TEST_F(QtFileDialogs, ColumnsAreRussianAndReadableWhateverTheSystemLocale)
{
    // The tests run under the "C" locale; the program sets Russian as its default.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QDir(directory.path()).mkdir(QStringLiteral("Папка с данными"));
    {
        // The inner block closes the file, so all its bytes are on disk before the dialog reads
        // the size.
        QFile picture(path(QStringLiteral("1234 Vizode12.gif")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        ASSERT_EQ(picture.write(QByteArray(38000, 'x')), 38000);
    }
    touch(path(QStringLiteral("Иванов.txt")));
    FileDialogSettings settings;
    settings.initialDir = directory.path();
    const auto dialog = QtDialogs::createFileDialog(nullptr, settings, true);
    dialog->show();
    (void)listedFiles(*dialog, directory.path());

    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    // Texts are read through the view's own model and root index, so they are the ones the user
    // sees, not the raw file model's.
    QAbstractItemModel* shown = list->model();
    const QModelIndex folder = list->rootIndex();
    ASSERT_EQ(shown->rowCount(folder), 3);
    QMap<QString, QStringList> rows;
    for (int row = 0; row < shown->rowCount(folder); ++row) {
        QStringList columns;
        for (int column = 0; column < 4; ++column)
            columns << shown->index(row, column, folder).data().toString();
        // Rows are keyed by name, so their order does not matter. The list is passed by reference
        // and stored after takeFirst has removed the name, which leaves size, type and date at 0,
        // 1 and 2.
        rows.insert(columns.takeFirst(), columns);
    }
    const QRegularExpression russianDate(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    const QStringList gif = rows.value(QStringLiteral("1234 Vizode12.gif"));
    ASSERT_EQ(gif.size(), 3);
    // 38000 / 1024 = 37.109, shown with one decimal and the Russian decimal comma.
    EXPECT_EQ(gif.at(0), QStringLiteral("37,1 КБ"));
    EXPECT_TRUE(gif.at(1).contains(QStringLiteral("GIF"))) << gif.at(1).toStdString();
    // "GIF" alone would pass the check above, so a lower-case Russian letter is required as well.
    EXPECT_TRUE(gif.at(1).contains(QRegularExpression(QStringLiteral("[а-я]")))) << gif.at(1).toStdString();
    EXPECT_TRUE(russianDate.match(gif.at(2)).hasMatch()) << gif.at(2).toStdString();
    EXPECT_EQ(rows.value(QStringLiteral("Иванов.txt")).value(0), QStringLiteral("0 байт"));
    EXPECT_EQ(rows.value(QStringLiteral("Папка с данными")).value(1), QStringLiteral("Папка"));

    // Every column is wide enough for what it shows, in a dialog as wide as the screen
    // leaves room for (the offscreen screen is 800 pixels wide).
    const int room = QGuiApplication::primaryScreen()->availableGeometry().width() - DialogFrameAllowance.width();
    // On a screen 800 pixels wide the room decides; on a wide one 900 pixels are enough.
    EXPECT_GE(dialog->width(), std::min(900, room));
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        // QTreeView makes sizeHintForColumn protected while its base class has it public. The call
        // is virtual, so the tree's own version still runs.
        EXPECT_GE(list->header()->sectionSize(column),
                  static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column));
    }
    QLocale::setDefault(previous);
}

TEST_F(QtFileDialogs, SaveReturnsTheTypedNameWithoutAddingAnExtension)
{
    FileDialogSettings settings;
    settings.initialDir = directory.path();
    settings.filter = QStringLiteral("GIF Files (*.gif)|*.GIF");
    settings.overwritePrompt = true;
    whenModal<QFileDialog>([](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("abc"));
        // accept() is protected in QFileDialog but public in QDialog; the virtual call still runs
        // the file dialog's checks.
        static_cast<QDialog*>(dialog)->accept();
    });
    const auto chosen = QtDialogs().saveFile(nullptr, settings);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QFileInfo(*chosen).fileName(), QStringLiteral("abc"));
    EXPECT_EQ(QFileInfo(*chosen).absolutePath(), QFileInfo(directory.path()).absoluteFilePath());
}

TEST_F(QtFileDialogs, OverwriteQuestionDecidesTheSave)
{
    touch(path(QStringLiteral("old.rtf")));
    FileDialogSettings settings;
    settings.initialDir = directory.path();
    settings.overwritePrompt = true;
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        bool asked = false;
        whenModal<QFileDialog>([replace, &asked](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("old.rtf"));
            // The question opens inside accept() below and blocks it, so its answer has to be
            // armed first.
            whenModal<QMessageBox>([replace, &asked, dialog](QMessageBox* question) {
                asked = true;
                question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                // After "No" the file dialog stays open and saveFile would keep waiting. The
                // rejection is delayed because accept() is still running at this point; with the
                // dialog as context, the timer is dropped if the dialog is destroyed first.
                if (!replace)
                    QTimer::singleShot(10, dialog, &QDialog::reject);
            });
            static_cast<QDialog*>(dialog)->accept();
        });
        const auto chosen = QtDialogs().saveFile(nullptr, settings);
        EXPECT_TRUE(asked);
        EXPECT_EQ(chosen.has_value(), replace);
        if (chosen) {
            EXPECT_EQ(QFileInfo(*chosen).fileName(), QStringLiteral("old.rtf"));
        }
    }
}

TEST(QtConfirmReplace, AsksWithTheFileNameAndReturnsTheAnswer)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        QString shownText;
        whenModal<QMessageBox>([yes, &shownText](QMessageBox* question) {
            // The text is copied out while the box is still open, because the checks run after the
            // call has returned.
            shownText = question->text();
            question->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(QtDialogs().confirmReplace(nullptr, QStringLiteral("/r/a b.gif")), yes);
        EXPECT_TRUE(shownText.contains(QStringLiteral("/r/a b.gif")));
        EXPECT_TRUE(shownText.contains(QStringLiteral("Заменить")));
    }
}

TEST(FontColourDialogTest, PixelSizesBecomePointSizesForThePanel)
{
    struct Case {
        int pixelSize;
        qreal pointSize;
        qreal dotsPerInch;
        qreal expected;
    };
    // Points are pixels * 72 / dots per inch: 16 * 72 / 96 = 12 and 16 * 72 / 120 = 9.6. A font
    // already given in points keeps its size at any resolution, such as 10.5 at 144.
    const Case cases[] = {
        {16, -1, 96, 12}, {16, -1, 120, 9.6}, {20, -1, 96, 15}, {-1, 10, 96, 10}, {-1, 10.5, 144, 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelSize);
        QFont font(QStringLiteral("Arial"));
        // A QFont holds either a pixel size or a point size; setting one resets the other to -1.
        if (c.pixelSize > 0)
            font.setPixelSize(c.pixelSize);
        else
            font.setPointSizeF(c.pointSize);
        EXPECT_DOUBLE_EQ(FontColourDialog::withPointSize(font, c.dotsPerInch).pointSizeF(), c.expected);
    }
}

TEST(FontColourDialogTest, ShowsAndReturnsStyleEffectsAndColour)
{
    FontColourDialog dialog;
    // Underline and strike-out are offered among the effects.
    EXPECT_GE(dialog.fontPanel()->findChildren<QCheckBox*>().size(), 2);
    // A QFontDialog is a window of its own by default; here it has to be embedded as a plain
    // child.
    EXPECT_FALSE(dialog.fontPanel()->isWindow());

    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(14);
    font.setBold(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    dialog.setChoice({font, QColor(255, 0, 255)});
    const FontChoice choice = dialog.choice();
    EXPECT_TRUE(choice.font.bold());
    EXPECT_TRUE(choice.font.underline());
    EXPECT_TRUE(choice.font.strikeOut());
    EXPECT_EQ(choice.font.pointSize(), 14);
    EXPECT_EQ(choice.colour, QColor(255, 0, 255));
    // A face drawn by a replacement keeps its own name when the user keeps it.
    EXPECT_EQ(choice.font.family(), QStringLiteral("Courier New"));
}

TEST(FontColourDialogTest, OpensOnTheGivenFontUnderTheRussianTranslation)
{
    // The program runs with Qt's Russian texts, in which the style names of a font
    // ("Обычный", "Полужирный") differ from the names the font itself lists.
    QTranslator russian;
    ASSERT_TRUE(russian.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                             QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // The translator goes in before any dialog is built, since widgets fetch their texts during
    // construction.
    QCoreApplication::installTranslator(&russian);
    struct Case {
        const char* family;
        bool bold;
        bool italic;
        bool underline;
        bool strikeOut;
        int pixelSize;
    };
    const Case cases[] = {
        {"Courier New", false, false, false, false, 16}, {"Courier New", true, false, false, false, 16},
        {"Arial", false, true, false, false, 20},       {"Arial", true, true, true, false, 13},
        {"Times New Roman", false, false, true, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
        QFont font(QString::fromUtf8(c.family));
        font.setPixelSize(c.pixelSize);
        font.setBold(c.bold);
        font.setItalic(c.italic);
        font.setUnderline(c.underline);
        font.setStrikeOut(c.strikeOut);
        FontColourDialog dialog;
        dialog.setChoice({font, QColor(0, 128, 0)});
        // What the panel shows...
        const QFont shown = dialog.fontPanel()->currentFont();
        EXPECT_EQ(shown.bold(), c.bold);
        EXPECT_EQ(shown.italic(), c.italic);
        EXPECT_EQ(shown.underline(), c.underline);
        EXPECT_EQ(shown.strikeOut(), c.strikeOut);
        // ...and, untouched, the very font it was given.
        const FontChoice choice = dialog.choice();
        // Equality includes the size as requested: 13 pixels are 9.75 points at 96 dots per inch,
        // so a font merely rebuilt in points would not compare equal.
        EXPECT_EQ(choice.font, font);
        EXPECT_EQ(choice.colour, QColor(0, 128, 0));
    }
    QCoreApplication::removeTranslator(&russian);
}

TEST(FontColourDialogTest, ChooseFontReturnsTheChoiceOnlyWhenConfirmed)
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(16);
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        whenModal<FontColourDialog>([confirm](FontColourDialog* dialog) {
            // Blue differs from the black passed in, so a confirmed result must come from the
            // dialog, and a cancelled one must return nothing despite the change.
            dialog->setColour(QColor(0, 0, 255));
            confirm ? dialog->accept() : dialog->reject();
        });
        const auto choice = QtDialogs().chooseFont(nullptr, {font, QColor(0, 0, 0)});
        ASSERT_EQ(choice.has_value(), confirm);
        if (choice) {
            EXPECT_EQ(choice->colour, QColor(0, 0, 255));
        }
    }
}

} // namespace vizode::dialogs::test
