#include "FileNames.h"

#include <QCoreApplication>
#include <QDir>

namespace vizode::dialogs {

namespace {

// On this platform "/" is the only separator; on Windows "\" and ":" end a folder part too.
bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'/' || c == u'\\' || c == u':';
#else
    return c == u'/';
#endif
}

} // namespace

QString changeFileExt(const QString& name, const QString& ext)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name.at(i);
        if (c == u'.')
            return name.left(i) + ext;
        if (isSeparator(c))
            break;
    }
    return name + ext;
}

QString safeFileStem(const QString& stem)
{
    QString result = stem;
    for (QChar& c : result) {
        if (c == u'/' || c == u'\\' || c == QChar(0))
            c = u'_';
    }
    // A name that begins with "." is hidden from file dialogs and listings, so the user
    // would not see what was just saved; "." and ".." are no file names at all.
    for (QChar& c : result) {
        if (c != u'.')
            break;
        c = u'_';
    }
    return result;
}

QString exeDir()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString proposedResultsName(const QString& exeDir, const QString& fileStem, const QString& suffix)
{
    return exeDir + QStringLiteral("Results/") + safeFileStem(fileStem) + suffix;
}

} // namespace vizode::dialogs
