#pragma once
// poppler-utils as the oracle of a written PDF: its text (pdftotext), its fonts
// (pdffonts) and its pages as pictures (pdftoppm).

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vizode::report::testing {

inline bool havePdfTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

inline QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The text of every page, as a reader who selects it would get it.
inline QString pdfText(const QString& file)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file,
                                                                   QStringLiteral("-")}));
}

// The text of page n (from 1); empty past the last page.
inline QString pdfPageText(const QString& file, int page)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                                      QString::number(page), QStringLiteral("-l"), QString::number(page), file,
                                      QStringLiteral("-")}));
}

// The text of page n with its physical layout kept: the cells of a table row stand on one
// line, in order.
inline QString pdfLayoutText(const QString& file, int page)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"),
                                      QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), file, QStringLiteral("-")}));
}

// The font table of pdffonts without its two heading lines.
inline QStringList pdfFonts(const QString& file)
{
    QStringList lines = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {file})).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}

// Page n (from 1) at the given resolution.
inline QImage pdfPage(const QString& file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), file, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace vizode::report::testing
