#pragma once
// The file a save command writes when its format has a fixed extension (the chart
// pictures, the PDF reports): the name the save dialog returned, with that extension.

#include "Dialogs.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vizode::dialogs {

// chosen with the extension ext (".gif", ".pdf"). The save dialog asked about replacing
// the name it returned; a changed extension names another file, which is not replaced
// without asking either: when a file of the changed name exists, the user is asked, and
// a "no" gives nothing (the command ends with nothing written). afterYes runs once the
// user has said yes to that question and its box has closed (a command that copies the
// screen lets the windows repaint what the box covered).
std::optional<QString> saveTarget(Dialogs& dialogs, QWidget* parent, const QString& chosen, const QString& ext,
                                  const std::function<void()>& afterYes = {});

} // namespace vizode::dialogs
