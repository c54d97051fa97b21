#include "FileNames.h"

#include <gtest/gtest.h>

namespace vizode::dialogs::test {

namespace {

struct ExtCase {
    const char* name;
    const char* expected;
};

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

TEST(SafeFileStem, KeepsOrdinaryStemsAndDefusesPathParts)
{
    struct Case {
        QString stem;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("1234"), QStringLiteral("1234")},
        {QString(), QString()},
        {QStringLiteral(" a.b "), QStringLiteral(" a.b ")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral(".."), QStringLiteral("__")},
        // A leading "." would make the saved file hidden: leading dots become "_".
        {QStringLiteral("../../etc/x"), QStringLiteral("___.._etc_x")},
        {QStringLiteral(".profile"), QStringLiteral("_profile")},
        {QStringLiteral("..."), QStringLiteral("___")},
        {QStringLiteral("a.b."), QStringLiteral("a.b.")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a_b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem.toStdString());
        EXPECT_EQ(safeFileStem(c.stem), c.expected);
    }
}

} // namespace vizode::dialogs::test
