// Notes on standard error.
#include "notes.h"

#include <cstdio>

namespace fcu {
namespace {

// Holds the subcommand's name and the quiet switch in two process-wide variables without a lock,
// so both should be set before the first Note reads them.
std::string g_command;
bool g_quiet = false;

} // namespace

void SetCommand(const std::string &command)
{
    g_command = command;
}

const std::string &Command()
{
    return g_command;
}

void SetQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool Quiet()
{
    return g_quiet;
}

void Note(const std::string &text)
{
    if (!g_quiet)
        std::fprintf(stderr, "fcu %s: %s\n", g_command.c_str(), text.c_str());
}

} // namespace fcu
