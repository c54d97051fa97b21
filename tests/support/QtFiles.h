#pragma once
// A whole file's bytes in and out, for tests that compare or plant files.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace vizode::testsupport {

// The file's bytes; empty when it cannot be read.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes as the whole file (a fatal test failure when that fails).
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace vizode::testsupport
