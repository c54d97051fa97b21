#pragma once
// The size, type and date columns of the program's file dialogs, in Russian whatever
// the system locale: Qt's file model formats sizes and dates in the system's language
// and names folders in English, while the program speaks Russian only. Names, icons
// and sorting are the file model's own; this proxy only rewrites the shown texts.

#include <QIdentityProxyModel>
#include <QLocale>

class QFileInfo;

namespace vizode::dialogs {

class FileColumnsProxy : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit FileColumnsProxy(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // "512 байт", "37,1 КБ", "2,4 МБ": binary multiples, one decimal, Russian units.
    static QString sizeText(qint64 bytes);
    // The type column: "Папка" for a folder, else the description of the file's type in
    // the program's default locale (Russian), or Qt's own text when there is none.
    static QString typeText(const QFileInfo& info);
    // "16.12.2026 03:26"
    static QString dateText(const QDateTime& time);

private:
    QLocale m_russian;
};

} // namespace vizode::dialogs
