#pragma once
// The base of every error the program reports to its user: a failure the user can
// meet in normal work (a file that cannot be read or created, a picture that cannot be
// written), carrying the exact text the user must see, UTF-8 in what(). The error
// display shows these as they are; any other exception reaching it is a fault of the
// program and is shown as such. Standard library only, so that the GIF path and the
// results-file reader can use it.

#include <stdexcept>

namespace vizode::errors {

class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vizode::errors
