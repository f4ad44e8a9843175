// One-line notes on standard error: an option that has no effect in its
// combination, a size the library adjusts. Each starts with the program
// and subcommand ("fcu view: ..."); --quiet silences them.
#ifndef FCU_TOOL_NOTES_H
#define FCU_TOOL_NOTES_H

#include <string>

namespace fcu {

// The subcommand that runs, for the start of every message.
void SetCommand(const std::string &command);
const std::string &Command();
void SetQuiet(bool quiet);
bool Quiet();

// "fcu COMMAND: text" on standard error, unless quiet.
void Note(const std::string &text);

} // namespace fcu

#endif
