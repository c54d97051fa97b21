#pragma once
// A program the batch tests start and read, with the part of QProcess's interface they
// use. It starts the program by posix_spawn rather than as QProcess does: QProcess starts
// its child as a vfork that runs in this process's memory until it executes the program,
// and under ThreadSanitizer (scripts/test --tsan) that child goes through the sanitizer's
// interceptors on the state of this process's main thread. The sanitizer then misses the
// main thread's later locks and reports false races on what the next run of the batch's
// workers in this process shares with it. glibc's posix_spawn runs only its own code in
// the child.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace vizode::batch {

class SpawnedProcess {
public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    // A program still running is killed.
    ~SpawnedProcess();

    // The environment of the programs started from now on; this process's own until set.
    void setProcessEnvironment(const QProcessEnvironment& environment);
    // Starts program (found on PATH when it has no "/") with its standard input empty and
    // its outputs read by waitForFinished. Whether it started shows in waitForStarted.
    void start(const QString& program, const QStringList& arguments);
    bool waitForStarted() const { return m_pid > 0; }
    qint64 processId() const { return m_pid; }
    // Reads both outputs to their end and waits for the program to end; false when it did
    // not start or has not ended within the time.
    bool waitForFinished(int milliseconds = 30000);

    QProcess::ExitStatus exitStatus() const { return m_status; }
    int exitCode() const { return m_exitCode; }
    // The peak resident memory of the program itself, in bytes, once it has finished.
    qint64 peakMemory() const { return m_peakMemory; }
    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

private:
    void stop();

    QStringList m_environment;
    bool m_environmentSet = false;
    pid_t m_pid = 0;
    int m_output = -1;
    int m_errors = -1;
    QByteArray m_outputBytes;
    QByteArray m_errorBytes;
    QProcess::ExitStatus m_status = QProcess::NormalExit;
    int m_exitCode = 0;
    qint64 m_peakMemory = 0;
};

} // namespace vizode::batch
