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

// UTF-8 bytes of the code point that starts at index i of text (a lone surrogate is
// written as the replacement character, three bytes).
qsizetype utf8Bytes(const QString& text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 4;
    return 3;
}

// A longer stem keeps its whole characters that fit together with "…" (3 bytes): a
// name too long for the file system could not be saved at all.
QString cutToFileNameBytes(const QString& stem)
{
    const QString ellipsis = QStringLiteral("\u2026");
    constexpr qsizetype EllipsisBytes = 3;
    qsizetype bytes = 0;
    qsizetype fitting = -1; // length of the start that fits beside the ellipsis
    for (qsizetype i = 0; i < stem.size();) {
        const qsizetype width = utf8Bytes(stem, i);
        if (fitting < 0 && bytes + width > MaxStemBytes - EllipsisBytes)
            fitting = i;
        bytes += width;
        if (bytes > MaxStemBytes)
            return stem.left(fitting) + ellipsis;
        i += width == 4 ? 2 : 1;
    }
    return stem;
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
    return cutToFileNameBytes(result);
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
