#include "BatchPlatform.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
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

bool errorsGoToATerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

} // namespace vizode::batch
