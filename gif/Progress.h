#pragma once
// Progress notifications of long GIF operations.

#include <functional>
#include <string>

namespace vizode::gif {

enum class ProgressStage { Starting = 0, Running = 1, Ending = 2 };

// stage, percent done (0 to 100), message (empty unless a failure is reported).
// A receiver may throw EAbort to cancel the operation.
using ProgressCallback = std::function<void(ProgressStage, int, const std::string&)>;

} // namespace vizode::gif
