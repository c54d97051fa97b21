/*
 * Table-driven checks of the functions that build names for analysis files: swapping an extension,
 * proposing a save name and making a stem fit to be a file name. They compare path strings only
 * and create no files. The narrow literals hold UTF-8, so the Cyrillic names go through fromUtf8
 * on both sides.
 */
#include "AnalysisCommands.h"
#include "FileNames.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace vizode::analysis::test {

namespace {

struct ExtCase {
    const char* name;
    const char* expected;
};

// A dot counts only after the last slash, so "/home/a.b/X" gains an extension while
// "/data/X.tar.gz" loses just ".gz". A leading dot counts too: ".profile" is all extension and
// becomes ".rtf".
const ExtCase extCases[] = {
    {"/data/X.txt", "/data/X.rtf"},
    {"/home/a.b/X", "/home/a.b/X.rtf"},      // a dot in a folder is no extension
    {"/data/X.tar.gz", "/data/X.tar.rtf"},   // only the last dot counts
    {"/data/X.", "/data/X.rtf"},
    {"/data/X", "/data/X.rtf"},
    {"X", "X.rtf"},
    {"/data/.profile", "/data/.rtf"},
    {"/da.ta/", "/da.ta/.rtf"},
    {"", ".rtf"},
    {"/data/Иванов.txt", "/data/Иванов.rtf"},
};

} // namespace

TEST(ChangeFileExt, ReplacesOrAppendsTheExtension)
{
    for (const ExtCase& c : extCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeFileExt(QString::fromUtf8(c.name), QStringLiteral(".rtf")),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ProposedAnalysisName, IsResultsFolderStemAndSuffix)
{
    struct Case {
        const char* stem;
        const char* expected;
    };
    // Each separator turns into one underscore, so "../x" gives ".._x", whose dots no longer name
    // a parent folder.
    const Case cases[] = {
        {"1234", "/test/Results/1234 Vizode.rtf"},
        {"", "/test/Results/ Vizode.rtf"},
        {"Иванов И.И.", "/test/Results/Иванов И.И. Vizode.rtf"},
        {"../x", "/test/Results/.._x Vizode.rtf"},
        {"a/b\\c", "/test/Results/a_b_c Vizode.rtf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const QString name = AnalysisCommands::proposedAnalysisName(QStringLiteral("/test/"),
                                                                    QString::fromUtf8(c.stem));
        EXPECT_EQ(name, QString::fromUtf8(c.expected));
        // Whatever the stem, the name stays in the Results folder.
        EXPECT_EQ(QFileInfo(name).absolutePath(), QStringLiteral("/test/Results"));
    }
}

TEST(ProposedAnalysisName, EmptyStemGivesAFileNameBeginningWithASpace)
{
    const QString name = AnalysisCommands::proposedAnalysisName(QStringLiteral("/test/"), QString());
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral(" Vizode.rtf"));
}

TEST(SafeFileStem, KeepsOrdinaryStemsAndDefusesPathParts)
{
    struct Case {
        QString stem;
        QString expected;
    };
    // Dots are replaced only when they are the whole stem; in "../../etc/x" they stay and the
    // slashes go. The fields are QString because a NUL would end a char string early.
    const Case cases[] = {
        {QStringLiteral("1234"), QStringLiteral("1234")},
        {QString(), QString()},
        {QStringLiteral(" a.b "), QStringLiteral(" a.b ")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("../../etc/x"), QStringLiteral(".._.._etc_x")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a_b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem.toStdString());
        EXPECT_EQ(safeFileStem(c.stem), c.expected);
    }
}

} // namespace vizode::analysis::test
