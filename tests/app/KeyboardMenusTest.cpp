// The menu bar from the keyboard: the mnemonics chosen for the captions, Alt and F10
// entering the menu bar, Alt+letter choosing an entry (never a disabled one), and the
// underlines that show only while the keyboard is asked for them.

#include "WindowFixture.h"

#include "KeyboardMenus.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

namespace vizode::app {
namespace {

using testing::WindowTest;
using namespace testsupport; // results files: resultsBytes, Task, attempt

// Checks how captions get their mnemonics and how the keyboard enters, uses and leaves the menu
// bar. withMnemonic is tried on plain lists of captions, KeyboardMenus first on a small bar built
// by hand and then on the application's form. The form tests send key events, let the event queue
// run, and read the result from the focus, the open popup, the recorded file dialog calls,
// cuesShown or pictures of the widgets. They need the form to be the active window before keys are
// sent.
struct MnemonicCase {
    const char* name;
    QStringList captions;
    QStringList expected;
};

// Found by the test framework through the argument's type, so a failure prints the case name
// instead of the raw bytes.
void PrintTo(const MnemonicCase& c, std::ostream* out) { *out << c.name; }

class MnemonicTest : public ::testing::TestWithParam<MnemonicCase> {};

TEST_P(MnemonicTest, EachCaptionOfAMenuGetsAFreeCharacterWordStartsFirst)
{
    // Shared by all captions of one menu, so earlier captions win. In Clashes, Cut takes C, copy
    // falls back to o, Close to l, c-L-o finds all its letters gone, and Cold is left with d. In
    // MenuBar the second Chart takes 3, a later word start, before the free h inside its first
    // word.
    QStringList taken;
    QStringList result;
    for (const QString& caption : GetParam().captions)
        result << withMnemonic(caption, taken);
    EXPECT_EQ(result, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MnemonicTest,
    ::testing::Values(
        MnemonicCase{"MenuBar",
                     {"Data", "Chart [1-2]", "Chart [3]", "Save", "Показатели", "О программе"},
                     {"&Data", "&Chart [1-2]", "Chart [&3]", "&Save", "&Показатели", "&О программе"}},
        MnemonicCase{"SaveMenu",
                     {"Analysis", "Chart [1-2]", "Chart [3]", "Report (PDF)"},
                     {"&Analysis", "&Chart [1-2]", "Chart [&3]", "&Report (PDF)"}},
        // Case does not make two mnemonics differ; a caption with nothing left keeps none.
        MnemonicCase{"Clashes", {"Cut", "copy", "Close", "c-L-o", "Cold"}, {"&Cut", "c&opy", "C&lose", "c-L-o", "Col&d"}}),
    [](const ::testing::TestParamInfo<MnemonicCase>& info) { return std::string(info.param.name); });

TEST(KeyboardMenusOwnBar, LettersSetByHandAreKeptAndNotTakenAgain)
{
    QMainWindow window;
    QMenuBar* bar = window.menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    bar->addAction(QStringLiteral("F&ind"));
    bar->addAction(QStringLiteral("Index"));
    file->addAction(QStringLiteral("Open"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Options"));
    // The captions are read right after this with no events handled, so the constructor itself
    // must assign the letters. It also has to gather the letters set by hand before it gives out
    // new ones: Open comes before &Options yet must leave O alone and take p, and Index takes n
    // because F&ind holds i.
    new KeyboardMenus(bar);
    QStringList captions;
    for (QAction* action : bar->actions())
        captions << action->text();
    for (QAction* action : file->actions())
        captions << action->text();
    EXPECT_EQ(captions, (QStringList{"&File", "F&ind", "I&ndex", "O&pen", "", "&Options"}));
}

// Works on its own copy, as remove changes the string in place. It drops every ampersand, so it
// suits captions that have no literal one.
QString plain(QString caption)
{
    return caption.remove(u'&');
}

class KeyboardMenusTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form->show();
        form->activateWindow();
        // Activation arrives from the window system some time after the request. Without the wait
        // the focus checks would depend on timing; a failure here skips the test body.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));
    }

    // Hides the base class's load, hence the qualified call inside. The About box is confirmed
    // first because the Data command is disabled until then. A failing ASSERT leaves only this
    // helper, not the test that called it.
    void load()
    {
        pressAboutOk();
        WindowTest::load(writeFile(QStringLiteral("k.txt"),
                                   resultsBytes("s", "k", {Task{"t1", {attempt(5, 900, {})}}})));
        ASSERT_TRUE(messages.isEmpty());
    }

    QMenuBar* bar() { return form->menuBar(); }

    // Alt pressed and released alone.
    void tapAlt()
    {
        QTest::keyPress(form.get(), Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(form.get(), Qt::Key_Alt, Qt::NoModifier);
        QApplication::processEvents();
    }

    void closeMenus()
    {
        // Closing one popup can uncover the menu that opened it, so the loop goes on until none is
        // active.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QApplication::processEvents();
    }

    QImage image(QWidget* widget)
    {
        // Pending updates have to be handled first, or the picture could show the state before the
        // last key.
        QApplication::processEvents();
        return widget->grab().toImage();
    }

    // The widget drawn with its captions stripped of their mnemonics.
    QImage imageWithPlainCaptions(QWidget* widget)
    {
        // Texts go back by position, so the widget's actions must not be added, removed or
        // reordered in between. The picture is taken before they are restored.
        QStringList kept;
        for (QAction* action : widget->actions()) {
            kept << action->text();
            action->setText(plain(action->text()));
        }
        const QImage result = image(widget);
        for (int i = 0; i < kept.size(); ++i)
            widget->actions().at(i)->setText(kept.at(i));
        return result;
    }
};

TEST_F(KeyboardMenusTest, CaptionsReadAsWrittenEachWithOneMnemonic)
{
    QStringList captions;
    for (QAction* action : this->bar()->actions())
        captions << plain(action->text());
    QStringList save;
    for (QAction* action : form->mmSave->actions())
        save << plain(action->text());
    // Only the first four captions and the last are fixed here, so other entries may stand between
    // them.
    EXPECT_EQ(captions.mid(0, 4), (QStringList{"Data", "Chart [1-2]", "Chart [3]", "Save"}));
    EXPECT_EQ(captions.back(), QStringLiteral("О программе"));
    EXPECT_EQ(save, (QStringList{"Analysis", "Chart [1-2]", "Chart [3]", "Report (PDF)"}));
    for (QWidget* menu : {static_cast<QWidget*>(this->bar()), static_cast<QWidget*>(form->mmSave)}) {
        // Starts afresh for each menu: the bar and its drop-down may use the same letter, but two
        // entries of one menu may not. A caption without a mnemonic gives an empty sequence.
        QList<QKeySequence> keys;
        for (QAction* action : menu->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            EXPECT_FALSE(key.isEmpty()) << action->text().toStdString();
            EXPECT_FALSE(keys.contains(key)) << action->text().toStdString();
            keys << key;
        }
    }
}

TEST_F(KeyboardMenusTest, UnderlinesShowOnlyWhileTheKeyboardAsksForThem)
{
    load();
    // The reference picture for the whole test: it must equal the plain captions now, differ while
    // Alt is down, and come back after the click.
    const QImage unasked = image(bar());
    EXPECT_EQ(unasked, imageWithPlainCaptions(bar())) << "without Alt the captions read exactly as written";

    QTest::keyPress(form.get(), Qt::Key_Alt, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_NE(image(bar()), unasked) << "Alt held underlines the mnemonics";
    QTest::keyRelease(form.get(), Qt::Key_Alt, Qt::NoModifier);
    QApplication::processEvents();
    EXPECT_TRUE(bar()->hasFocus()) << "a lone Alt enters the menu bar";

    // The drop-down opened from the keyboard shows them too; a click ends it all.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), form->mmSave);
    EXPECT_NE(image(form->mmSave), imageWithPlainCaptions(form->mmSave));
    closeMenus();
    // A click in the text area moves the focus out of the menu bar, which has to end the
    // underlines as well.
    QTest::mouseClick(form->meAnalysis->viewport(), Qt::LeftButton);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(image(bar()), unasked);
    EXPECT_EQ(image(form->mmSave), imageWithPlainCaptions(form->mmSave));
}

TEST_F(KeyboardMenusTest, AltReleasedOverADialogLeavesNoUnderlines)
{
    // Alt+D opens a dialog while Alt is still down; its release goes to the dialog.
    QTest::keyPress(form.get(), Qt::Key_Alt, Qt::AltModifier);
    QApplication::processEvents();
    // Without this check the later one would pass even if the cues had never appeared.
    ASSERT_TRUE(form->findChild<KeyboardMenus*>()->cuesShown());
    QDialog dialog(form.get());
    dialog.setModal(true);
    // show returns at once, where exec would block the test. The form never receives the release
    // of Alt, so the cues have to go because the dialog takes over.
    dialog.show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(form->findChild<KeyboardMenus*>()->cuesShown());
    dialog.hide();
}

struct EntryKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const EntryKey& c, std::ostream* out) { *out << c.name; }

// The fixture already has the framework's Test class as a base, so only the parameter interface is
// added; TestWithParam would bring in Test a second time.
class EnterMenuBarTest : public KeyboardMenusTest, public ::testing::WithParamInterface<EntryKey> {};

TEST_P(EnterMenuBarTest, HighlightsTheFirstEntryAndEscapeLeaves)
{
    // Remembered so that Escape can be shown to return the keyboard to the same widget, not merely
    // to take it from the bar.
    QWidget* before = QApplication::focusWidget();
    // Alt acts when it is released alone, so it goes through tapAlt; F10 is an ordinary key click.
    if (GetParam().key == Qt::Key_Alt)
        tapAlt();
    else
        QTest::keyClick(form.get(), GetParam().key, GetParam().modifiers);
    QApplication::processEvents();
    EXPECT_TRUE(bar()->hasFocus());
    EXPECT_NE(bar()->activeAction(), nullptr);
    EXPECT_TRUE(form->findChild<KeyboardMenus*>()->cuesShown());

    QTest::keyClick(bar(), Qt::Key_Escape);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(bar()->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_FALSE(form->findChild<KeyboardMenus*>()->cuesShown());
}

// With no focused widget beforehand, the menu bar has nothing to hand the keyboard back to and
// must still let go of it. The second half proves that by using Alt+D from the form.
TEST_P(EnterMenuBarTest, EnterChoosesTheHighlightedEntryAndGivesTheKeyboardBack)
{
    // As right after start-up on X11: no control of the window has the keyboard.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    if (GetParam().key == Qt::Key_Alt)
        tapAlt();
    else
        QTest::keyClick(form.get(), GetParam().key, GetParam().modifiers);
    QApplication::processEvents();
    // At start-up only the About entry is enabled: Right goes there past the greyed ones.
    QTest::keyClick(bar(), Qt::Key_Right);
    ASSERT_EQ(bar()->activeAction(), form->mmAbout);
    QTest::keyClick(bar(), Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(form->findChild<KeyboardMenus*>()->cuesShown());

    // Back in the window, the menu bar no longer holds the keyboard: Alt+D then opens
    // Data and leaves no underlines behind.
    pressAboutOk();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));
    QApplication::processEvents();
    EXPECT_FALSE(bar()->hasFocus());
    QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
    QApplication::processEvents();
    QApplication::processEvents();
    // Exactly one recorded call: the key reached Data once.
    EXPECT_EQ(dialogs.openCalls.size(), 1u);
    EXPECT_FALSE(bar()->hasFocus());
    EXPECT_FALSE(form->findChild<KeyboardMenus*>()->cuesShown());
}

INSTANTIATE_TEST_SUITE_P(Keys, EnterMenuBarTest,
                         ::testing::Values(EntryKey{"Alt", Qt::Key_Alt, Qt::AltModifier},
                                           EntryKey{"F10", Qt::Key_F10, Qt::NoModifier}),
                         [](const ::testing::TestParamInfo<EntryKey>& info) { return std::string(info.param.name); });

// The steps build on each other: confirming About enables Data, and a loaded file is needed for
// Save. The key code 0x41E is the Cyrillic capital О, not the Latin O, and its text is passed
// along explicitly.
TEST_F(KeyboardMenusTest, AltLetterChoosesAnEntryButNeverADisabledOne)
{
    // At start-up Data is greyed out: Alt+D does nothing.
    QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.openCalls.empty());

    // Alt+О (the About entry) shows the About box.
    QTest::sendKeyEvent(QTest::Click, form.get(), Qt::Key(0x41E), QStringLiteral("о"), Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_TRUE(about->isVisible());
    pressAboutOk();

    // Data is enabled now: Alt+D opens the file dialog (cancelled here).
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isActiveWindow(); }));
    QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.openCalls.size(), 1u);

    // Alt+S, then A in the drop-down: Save > Analysis.
    load();
    QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
    QApplication::processEvents();
    // Has to hold before the next key, which is sent straight to the drop-down. Inside an open
    // menu the plain letter is enough, without Alt.
    ASSERT_EQ(QApplication::activePopupWidget(), form->mmSave);
    QTest::keyClick(form->mmSave, Qt::Key_A);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.saveCalls.size(), 1u);
    EXPECT_TRUE(dialogs.saveCalls.back().fileName.endsWith(QStringLiteral("k Vizode.rtf")));
    // An open popup would keep taking the keyboard after this test.
    closeMenus();
}

} // namespace
} // namespace vizode::app
