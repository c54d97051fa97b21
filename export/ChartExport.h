#pragma once
// The chart picture commands of the main window, Save > Chart [1-2] and Save > Chart [3]:
// the user picks a file in the window's shared save dialog, the charts are copied from
// the screen as they appear at that moment and written as a GIF file.
//
// The picture is a copy of the screen pixels, not a new drawing of the charts (that
// happens only where the platform cannot read the screen, see ScreenCapture.h). Nothing
// is caught here: every failure is an exception whose message the window's error
// display shows ("Cannot create file ...", the GIF writer's messages).

#include "Dialogs.h"
#include "WorkArea.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace vizode::exporting {

enum class ChartPicture {
    Charts12, // the charts of tasks 1 and 2, side by side
    Chart3,   // the chart of task 3
};

// The Charts12 rectangle has a fixed size: the two 511 x 369 charts stand at fixed places
// of the client area, so 1023 x 369 from its origin covers both but their lowest row.
inline constexpr QSize Charts12CaptureSize{1023, 369};

// The save dialog's title for a picture, and the end of its proposed name.
QString exportTitle(ChartPicture picture);
QString exportNameSuffix(ChartPicture picture);

// What every export sets in the shared save dialog before showing it: the GIF filter,
// the overwrite question (on top of what was set), the Results folder beside the
// program, the title and the proposed name. These settings stay after the command.
void prepareSaveDialog(dialogs::FileDialogSettings& dialog, ChartPicture picture, const QString& exeDir,
                       const QString& fileStem);

// Global screen rectangles to copy: the client area's origin with the fixed 1023 x 369
// size, and a chart's own client area, both as the widgets stand at this moment.
QRect charts12CaptureRect(const QWidget& clientArea);
QRect chart3CaptureRect(const QWidget& chart);

// Writes a picture as a single-image GIF under fileName (exactly that name). The file is
// written through a temporary file, so a failed write leaves whatever was there before.
// A caller that writes picture after picture passes the work area it keeps for them
// (used by one thread at a time); none is plain allocation.
void writeGifFile(const QImage& picture, const QString& fileName, gif::WorkArea* work = nullptr);
// The same with the file name as the system's bytes, taken exactly as given.
void writeGifFile(const QImage& picture, const std::string& nativeFileName, gif::WorkArea* work = nullptr);

// What a command takes from the window.
struct ChartExportContext {
    QWidget* window;                       // parent of the dialogs; draws itself if the screen cannot be read
    dialogs::Dialogs& dialogs;
    dialogs::FileDialogSettings& saveDialog; // the window's shared save dialog
    QString exeDir;                        // ends with the path separator
    QString fileStem;
    gif::WorkArea& gifWork;                // the window's work area for its exports
};

// Runs one export command:
// 1. set up and show the save dialog; a cancel ends the command with nothing written;
// 2. let the windows repaint what the dialog covered;
// 3. the target is the chosen name with the extension ".gif"; when that changed the
//    name and a file of the new name exists, the user is asked before it is replaced;
// 4. captureRect() gives the rectangle from the window positions now; the screen is
//    copied and written as a GIF file.
void runChartExport(ChartPicture picture, const ChartExportContext& context,
                    const std::function<QRect()>& captureRect);

} // namespace vizode::exporting
