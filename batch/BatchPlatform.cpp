#include "BatchPlatform.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <QFileInfo>
#include <QString>

#include <string>

#include <io.h>
#include <windows.h>
#else
#include <malloc.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace vizode::batch {

namespace {

// Set from the signal handler (on Windows from the console's handler thread), so a
// lock-free atomic and nothing else.
std::atomic<int> requestedStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    requestedStop.store(SIGINT);
    // Windows ends the process as soon as the handler of a closed console returns (and
    // at the latest a few seconds after the event): waiting here gives the run that time
    // to finish the files in flight; the process then ends from main.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}
#else
extern "C" void onInterrupt(int signal)
{
    requestedStop.store(signal);
}
#endif

} // namespace

void installInterruptHandlers()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the files in flight are finished, not broken off.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int interruptSignal()
{
    return requestedStop.load();
}

void keepFreedMemory()
{
#ifndef _WIN32
    // Blocks up to 64 MiB come from the heap rather than from a mapping of their own
    // (a chart picture is 1.5 MB, a report's buffers a few), and up to 64 MiB free at the
    // top of a heap stay there; fixed values also stop the library from moving its
    // thresholds on its own. The run's peak is what stays, so memory does not grow with
    // the number of files.
    constexpr int Keep = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, Keep);
    mallopt(M_TRIM_THRESHOLD, Keep);
#endif
}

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
#ifdef _WIN32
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
#endif
}

bool errorsGoToATerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace vizode::batch
