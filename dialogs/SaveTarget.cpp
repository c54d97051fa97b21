/*
 * Settles the path a save will write to, leaving the writing itself to the caller.
 */
#include "SaveTarget.h"

#include "FileNames.h"

#include <QFileInfo>

namespace vizode::dialogs {

std::optional<QString> saveTarget(Dialogs& dialogs, QWidget* parent, const QString& chosen, const QString& ext,
                                  const std::function<void()>& afterYes)
{
    const QString target = changeFileExt(chosen, ext);
    // The comparison is case-sensitive, so a change of case alone also leads to the disk check.
    if (target != chosen && QFileInfo::exists(target)) {
        if (!dialogs.confirmReplace(parent, target))
            return std::nullopt;
        // Calling an empty std::function, the default here, would throw.
        if (afterYes)
            afterYes();
    }
    return target;
}

} // namespace vizode::dialogs
