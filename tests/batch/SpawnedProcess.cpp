/*
 * Runs one child program at a time and collects what it writes. A start first ends any earlier
 * run, then spawns the program with both its outputs on pipes. The wait drains those pipes into
 * the byte buffers, then reaps the child and records its exit status and peak memory. A positive
 * m_pid marks a child not yet reaped, and a descriptor of -1 a pipe that is closed.
 */
#include "SpawnedProcess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vizode::batch {

namespace {

// The texts as the array of pointers that exec wants, ended by a null pointer.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    // The pointers lead into the strings themselves, so texts must outlive the result and stay
    // unchanged.
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

SpawnedProcess::~SpawnedProcess()
{
    stop();
}

void SpawnedProcess::stop()
{
    // The guard matters: kill with pid 0 would signal this process's own group. Waiting after the
    // kill leaves no zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = 0;
    for (int* descriptor : {&m_output, &m_errors}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

void SpawnedProcess::setProcessEnvironment(const QProcessEnvironment& environment)
{
    m_environment = environment.toStringList();
    // Tells an environment deliberately set empty from one never set.
    m_environmentSet = true;
}

void SpawnedProcess::start(const QString& program, const QStringList& arguments)
{
    stop();
    m_outputBytes.clear();
    m_errorBytes.clear();
    m_status = QProcess::NormalExit;
    m_exitCode = 0;
    m_peakMemory = 0;

    std::vector<std::string> arguments8{QFile::encodeName(program).toStdString()};
    for (const QString& argument : arguments)
        arguments8.push_back(argument.toStdString());
    std::vector<std::string> variables8;
    for (const QString& variable : m_environment)
        variables8.push_back(variable.toStdString());
    // Taken only once both vectors are complete, since growth could move the strings.
    std::vector<char*> argv = pointersTo(arguments8);
    std::vector<char*> envp = pointersTo(variables8);

    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return;
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ::close(output[0]);
        ::close(output[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 stay open across exec, while the O_CLOEXEC originals close.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                     m_environmentSet ? envp.data() : environ);
    // This process must give up its write ends, or the reads would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(errors[1]);
    m_output = output[0];
    m_errors = errors[0];
    if (spawned != 0) {
        stop();
        return;
    }
    m_pid = pid;
}

bool SpawnedProcess::waitForFinished(int milliseconds)
{
    if (m_pid <= 0)
        return false;
    const QDeadlineTimer deadline(milliseconds);
    char buffer[64 * 1024];
    while (m_output >= 0 || m_errors >= 0) {
        // Both pipes are watched together, so the child cannot block on a full one while the other
        // is read. poll skips a descriptor of -1 and leaves its revents 0.
        pollfd descriptors[2] = {{m_output, POLLIN, 0}, {m_errors, POLLIN, 0}};
        const int ready = ::poll(descriptors, 2, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        // On a timeout the child, the pipes and the bytes read so far are kept, so a later call
        // can carry on.
        if (ready <= 0)
            return false;
        const std::pair<int*, QByteArray*> streams[] = {{&m_output, &m_outputBytes}, {&m_errors, &m_errorBytes}};
        for (int k = 0; k < 2; ++k) {
            const auto [descriptor, bytes] = streams[k];
            // A hang-up also sets revents, which lets read return the 0 that closes the stream.
            if (*descriptor < 0 || descriptors[k].revents == 0)
                continue;
            const ssize_t count = ::read(*descriptor, buffer, sizeof buffer);
            if (count > 0) {
                bytes->append(buffer, qsizetype(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(*descriptor);
                *descriptor = -1;
            }
        }
    }
    int status = 0;
    pid_t ended = 0;
    // wait4: the peak memory of this one program (the children's peak of getrusage
    // would be that of every program this process has waited for).
    rusage usage{};
    while ((ended = ::wait4(m_pid, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    if (ended != m_pid)
        return false;
    m_pid = 0;
    // Linux gives ru_maxrss in kilobytes: 2048 becomes 2097152 bytes.
    m_peakMemory = qint64(usage.ru_maxrss) * 1024;
    m_status = WIFEXITED(status) ? QProcess::NormalExit : QProcess::CrashExit;
    // A child ended by a signal also gets 0, so exitStatus has to be checked first.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return true;
}

QByteArray SpawnedProcess::readAllStandardOutput()
{
    // Hands over the bytes and empties the buffer; a second call returns nothing.
    return std::exchange(m_outputBytes, QByteArray());
}

QByteArray SpawnedProcess::readAllStandardError()
{
    return std::exchange(m_errorBytes, QByteArray());
}

} // namespace vizode::batch
