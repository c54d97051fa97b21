#pragma once
// A window holding the analysis area and one other focusable control, the commands
// over it, and the scripted stand-in for the dialogs (ScriptedDialogs.h).

#include "AnalysisCommands.h"
#include "AnalysisEdit.h"
#include "Dialogs.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace vizode::analysis::test {

using vizode::testsupport::ScriptedDialogs;

class AreaFixture : public ::testing::Test {
protected:
    AreaFixture()
        : area(new AnalysisEdit(&window))
        , other(new QLineEdit(&window))
        , commands(area, dialogs, saveDialog, &window)
    {
        saveDialog.overwritePrompt = true;
        area->setGeometry(0, 0, 400, 300);
        other->setGeometry(0, 310, 100, 20);
        window.resize(400, 340);
    }

    QTextDocument* document() const { return area->document(); }

    // Shows the window with the focus on the other control, so that a command's focus
    // change can be seen.
    void showWithFocusElsewhere()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(other->hasFocus());
    }

    QString path(const QString& name) const { return directory.filePath(name); }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray readFile(const QString& fullName) const
    {
        QFile file(fullName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Content with an undo history and the modified flag set, as after some editing.
    void typeSomething(const QString& text = QStringLiteral("previous document"))
    {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        ASSERT_TRUE(document()->isUndoAvailable());
        ASSERT_TRUE(document()->isModified());
    }

    QTemporaryDir directory;
    QWidget window;
    AnalysisEdit* area;
    QLineEdit* other;
    ScriptedDialogs dialogs;
    dialogs::FileDialogSettings saveDialog;
    AnalysisCommands commands;
};

} // namespace vizode::analysis::test
