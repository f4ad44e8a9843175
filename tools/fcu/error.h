// Errors of the fcu program. Every failure travels as one of these up to
// main, which prints its message as the one line on standard error and
// exits with a non-zero status.
#ifndef FCU_TOOL_ERROR_H
#define FCU_TOOL_ERROR_H

#include <stdexcept>
#include <string>

namespace fcu {

// A failure while running: an input that cannot be read, a library error,
// an output that cannot be written. Exit status 1.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
};

// A command line that asks for something impossible: an option out of
// range, an unknown name, a missing argument. Exit status 2.
class UsageError : public Error {
  public:
    explicit UsageError(const std::string &message) : Error(message) {}
};

} // namespace fcu

#endif
