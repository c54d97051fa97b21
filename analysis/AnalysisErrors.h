#pragma once
// The errors of the analysis commands. Each carries the exact text the user must see
// (UTF-8 in what()); the window that runs the command shows it and adds the full stop.
// The texts that every save shares come from errors/Messages.h.

#include "Messages.h"
#include "UserError.h"

#include <QString>

#include <string>

namespace vizode::analysis {

class AnalysisError : public errors::UserError {
public:
    explicit AnalysisError(const QString& message)
        : errors::UserError(message.toStdString())
    {
    }
    explicit AnalysisError(const std::string& message)
        : errors::UserError(message)
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};

// The companion analysis file exists but cannot be opened for reading.
class EFOpenError : public AnalysisError {
public:
    explicit EFOpenError(const QString& fileName)
        : AnalysisError(errors::cannotOpenFile(fileName.toStdString()))
    {
    }
};

// The file chosen in the save dialog cannot be created.
class EFCreateError : public AnalysisError {
public:
    explicit EFCreateError(const QString& fileName)
        : AnalysisError(errors::cannotCreateFile(fileName.toStdString()))
    {
    }
};

// Reading or writing the document's bytes failed after the file was opened.
class EStreamError : public AnalysisError {
public:
    using AnalysisError::AnalysisError;
    static EStreamError loadFailed() { return EStreamError(QStringLiteral("Failed to Load Stream")); }
    static EStreamError saveFailed() { return EStreamError(std::string(errors::FailedToSaveStream)); }
};

} // namespace vizode::analysis
