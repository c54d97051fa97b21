#pragma once
// Runs a check as a user the file permissions bind. Permissions do not bind the superuser,
// and CI runs the tests as root: there the check runs in a forked child that has dropped
// to the user nobody (groups first, then the user, so the drop cannot be undone); as any
// other user it runs in the process itself. Standard library and POSIX only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vizode::testsupport {

// The text the check returns, or nothing with the reason in failure when the check could not
// run as an unprivileged user (no user nobody, a failed fork or drop, a child that died).
std::optional<std::string> runAsUnprivilegedUser(const std::function<std::string()>& check,
    std::string& failure);

// The words to put before another program's command line so that it runs as a user the
// permissions bind: setpriv down to nobody (its user, its group, no other groups) when
// the run is root, nothing otherwise.
std::vector<std::string> unprivilegedCommandPrefix();

} // namespace vizode::testsupport
