// vizode-batch: the charts, reports and figures of many results files in one command.
// It draws off the screen and needs no display: unless the user chose a platform, it
// takes the offscreen one.

#include "BatchPlatform.h"
#include "BatchRun.h"
#include "ChartDesign.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef Q_OS_WIN
#include <QFileInfo>

#include <windows.h>

namespace {

// The offscreen platform draws text with Qt's own FreeType font database, not with
// Windows' fonts: it reads the font files of one folder, QT_QPA_FONTDIR, or else Qt's
// lib/fonts, which this package does not have. Without a folder it knows no face and
// every letter is an empty box. So unless the user chose a folder, the batch takes the
// system's Fonts folder where it holds Arial (every Windows does), and the Liberation
// faces in the package's fonts/ folder where it does not (Wine's is empty);
// vizode::chart::substituteMissingFonts() sends the names missing from the one folder
// to faces it has. The faces are not added to the system's with
// QFontDatabase::addApplicationFont: with Qt 6.4 a face of such an added font, drawn
// with by the worker threads, is freed twice when the program ends (in FT_Done_Face).
// The windows platform would need no folder, but its GDI font engines measure and draw
// through one device context shared by all threads, while the batch's workers draw
// their pictures and reports on several threads at once.
// The variable is read back with the local 8-bit code page (UTF-8 under the program's
// manifest), so it is set in that code page.
void chooseTheFontFolder()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        return;
    QString fonts;
    wchar_t windows[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        fonts = QString::fromWCharArray(windows, static_cast<int>(length)) + QStringLiteral("\\Fonts");
    if (fonts.isEmpty() || !QFileInfo::exists(fonts + QStringLiteral("\\arial.ttf"))) {
        // The folder beside the program, asked of Windows: no application object exists
        // yet to give it.
        std::wstring program(32768, L'\0');
        const DWORD size = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (size == 0 || size >= program.size())
            return;
        fonts = QFileInfo(QString::fromWCharArray(program.data(), static_cast<int>(size))).absolutePath() +
                QStringLiteral("/fonts");
    }
    qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
}

} // namespace
#endif

int main(int argc, char* argv[])
{
    // Before anything else: an interrupt during the start must not leave a half run.
    vizode::batch::installInterruptHandlers();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    chooseTheFontFolder();
#endif
    // The tool prints only its own lines: Qt's notes about the environment (such as a
    // missing XDG_RUNTIME_DIR) mean nothing to its user. A fatal message still ends it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "vizode-batch: %s\n", message.toUtf8().constData());
            std::abort();
        }
    });
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vizode-batch"));
    // The faces of the charts, the reports and the attempt buttons, as in the window.
    vizode::chart::substituteMissingFonts();

    const QString defaultOut = QCoreApplication::applicationDirPath() + QStringLiteral("/Results");
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const vizode::batch::ParsedOptions parsed =
        vizode::batch::parseOptions(QApplication::arguments().mid(1), defaultOut, cores > 0 ? cores : 1);
    if (!parsed.options) {
        std::fprintf(stderr, "vizode-batch: %s\nПодробнее: vizode-batch --help\n", parsed.error.toUtf8().constData());
        return 2;
    }
    if (parsed.options->help) {
        std::fputs(vizode::batch::usageText().toUtf8().constData(), stdout);
        return 0;
    }
    if (parsed.options->version) {
        std::fputs(vizode::batch::versionText().toUtf8().constData(), stdout);
        return 0;
    }
    vizode::batch::keepFreedMemory();
    vizode::batch::BatchStreams streams;
    streams.showProgress = vizode::batch::errorsGoToATerminal();
    return vizode::batch::runBatch(*parsed.options, streams);
}
