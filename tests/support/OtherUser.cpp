/*
 * When the effective user is root, the check runs in a forked child and its text comes back
 * through a pipe, while the child's exit code tells which step failed. The parent reads the pipe
 * to its end, then reaps the child, and returns the text only on exit code 0. Any other user, and
 * Windows, gets a direct call with failure left untouched. The command prefix makes the same root
 * test but leaves the drop to setpriv.
 */
#include "OtherUser.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vizode::testsupport {

#ifdef _WIN32
// Windows has no superuser whom file permissions do not bind: the check runs in place.
std::optional<std::string> runAsUnprivilegedUser(const std::function<std::string()>& check, std::string&)
{
    return check();
}

std::vector<std::string> unprivilegedCommandPrefix()
{
    return {};
}
#else

namespace {

// A write may take only part of the text: if 4096 of 10000 bytes go, the next call starts at 4096
// with 5904 left. Empty text succeeds without a write.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::optional<std::string> runAsUnprivilegedUser(const std::function<std::string()>& check,
    std::string& failure)
{
    if (::geteuid() != 0)
        return check();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        failure = "the system has no user nobody";
        return std::nullopt;
    }
    // Copied out because later user lookups may overwrite the record getpwnam returned.
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) {
        failure = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        failure = std::string("fork: ") + std::strerror(errno);
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        // Exit codes tell the parent which step failed; _exit skips the parent's handlers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        if (::setuid(0) == 0)
            ::_exit(4);
        ::_exit(writeAll(channel[1], check()) ? 0 : 5);
    }
    ::close(channel[1]);
    // Reading comes before waitpid: a text larger than the pipe holds would block the child's
    // write while the parent waited for its exit. The end of file arrives only because the parent
    // has closed its own write end.
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(channel[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code; -1 stands in and selects the last message. Text
    // already read is dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        failure = code == 3 ? "could not drop to the user nobody"
            : code == 4     ? "the drop to the user nobody could be undone"
            : code == 5     ? "the check's result did not reach the test"
                            : "the check died as the user nobody";
        return std::nullopt;
    }
    return text;
}

std::vector<std::string> unprivilegedCommandPrefix()
{
    if (::geteuid() != 0)
        return {};
    const passwd* nobody = ::getpwnam("nobody");
    // Unlike runAsUnprivilegedUser, a missing nobody entry is no failure here: the numeric ids
    // fall back to 65534.
    const std::string uid = nobody ? std::to_string(nobody->pw_uid) : std::string("65534");
    const std::string gid = nobody ? std::to_string(nobody->pw_gid) : std::string("65534");
    return {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--"};
}

#endif

} // namespace vizode::testsupport
