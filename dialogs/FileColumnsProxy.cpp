/*
 * Rewrites the display text of the size, type and date columns while a file dialog's view reads
 * its model. data() lets every other role, the name column and any later column through to the
 * source model. For the rest it fetches the file's QFileInfo from that model and hands it to the
 * static text helpers, which keep no state.
 */
#include "FileColumnsProxy.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>

namespace vizode::dialogs {

namespace {

// The columns of QFileSystemModel.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

} // namespace

FileColumnsProxy::FileColumnsProxy(QObject* parent)
    : QIdentityProxyModel(parent)
    , m_russian(russian())
{
}

QString FileColumnsProxy::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char16_t* const units[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Stops at the last unit, so larger sizes stay in ТБ. 2516582 bytes start as 2457.6 КБ; one
    // division gives "2,4 МБ".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return russian().toString(value, 'f', 1) + u' ' + QString::fromUtf16(units[unit]);
}

QString FileColumnsProxy::typeText(const QFileInfo& info)
{
    if (info.isDir())
        return QStringLiteral("Папка");
    // Matching by extension goes by the name alone, so listing a folder doesn't read file
    // contents.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.comment() : QStringLiteral("Файл");
}

QString FileColumnsProxy::dateText(const QDateTime& time)
{
    return russian().toString(time, QStringLiteral("dd.MM.yyyy HH:mm"));
}

QVariant FileColumnsProxy::data(const QModelIndex& index, int role) const
{
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid() || index.column() == NameColumn)
        return QIdentityProxyModel::data(index, role);
    // The index belongs to this proxy; the file model needs its own.
    const QFileInfo info = files->fileInfo(mapToSource(index));
    switch (index.column()) {
    case SizeColumn:
        return info.isDir() ? QString() : sizeText(info.size());
    case TypeColumn:
        return typeText(info);
    case DateColumn:
        return info.lastModified().isValid() ? dateText(info.lastModified()) : QString();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

} // namespace vizode::dialogs
