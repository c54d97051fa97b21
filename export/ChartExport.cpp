#include "ChartExport.h"

#include "FileNames.h"
#include "GifImage.h"
#include "ImageToBitmap.h"
#include "SaveTarget.h"
#include "ScreenCapture.h"

#include <QFile>
#include <QWidget>

namespace vizode::exporting {

QString exportTitle(ChartPicture picture)
{
    return picture == ChartPicture::Charts12 ? QStringLiteral("Запись графиков выполнения заданий 1 и 2 в gif-файл")
                                             : QStringLiteral("Запись графика задания 3 в gif-файл");
}

QString exportNameSuffix(ChartPicture picture)
{
    return picture == ChartPicture::Charts12 ? QStringLiteral(" Vizode12.gif") : QStringLiteral(" Vizode3.gif");
}

void prepareSaveDialog(dialogs::FileDialogSettings& dialog, ChartPicture picture, const QString& exeDir,
                       const QString& fileStem)
{
    dialog.filter = QStringLiteral("GIF Files (*.gif)|*.GIF");
    // Added to what the dialog already asks for; nothing is taken away.
    dialog.overwritePrompt = true;
    dialog.initialDir = exeDir + QStringLiteral("Results");
    dialog.title = exportTitle(picture);
    // The stem comes from the results file unchanged; its safe form keeps the proposed
    // name inside the Results folder.
    dialog.fileName = dialogs::proposedResultsName(exeDir, fileStem, exportNameSuffix(picture));
}

QRect charts12CaptureRect(const QWidget& clientArea)
{
    return QRect(clientArea.mapToGlobal(QPoint(0, 0)), Charts12CaptureSize);
}

QRect chart3CaptureRect(const QWidget& chart)
{
    return QRect(chart.mapToGlobal(QPoint(0, 0)), chart.size());
}

void writeGifFile(const QImage& picture, const QString& fileName, gif::WorkArea* work)
{
    writeGifFile(picture, QFile::encodeName(fileName).toStdString(), work);
}

void writeGifFile(const QImage& picture, const std::string& nativeFileName, gif::WorkArea* work)
{
    // Both objects belong to this call and go on every way out of it.
    const gif::TBitmap bitmap = bitmapFromImage(picture);
    gif::TGIFImage image;
    image.WorkMemory = work;
    image.Assign(&bitmap);
    image.SaveToFile(nativeFileName);
}

void runChartExport(ChartPicture picture, const ChartExportContext& context,
                    const std::function<QRect()>& captureRect)
{
    prepareSaveDialog(context.saveDialog, picture, context.exeDir, context.fileStem);
    const std::optional<QString> chosen = context.dialogs.saveFile(context.window, context.saveDialog);
    if (!chosen)
        return;
    context.saveDialog.fileName = *chosen;

    // The dialog has closed, but its pixels may still be on the screen until the windows
    // under it have repainted.
    settleScreen();

    // A question about replacing a file of the changed name covered the charts as well.
    const std::optional<QString> target =
        dialogs::saveTarget(context.dialogs, context.window, *chosen, QStringLiteral(".gif"), settleScreen);
    if (!target)
        return;

    const QRect rect = captureRect();
    const QImage captured =
        CaptureScreenRect(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                          context.window);
    writeGifFile(captured, *target, &context.gifWork);
}

} // namespace vizode::exporting
