// Output files that appear whole or not at all: the data goes to a
// temporary file in the same directory, which is renamed to the final name
// only when everything has been written. The temporary is removed on every
// error path, when the object is destroyed without Commit, and when the
// program is stopped by SIGINT, SIGTERM or SIGHUP.
#ifndef FCU_TOOL_OUTPUT_FILE_H
#define FCU_TOOL_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace fcu {

class OutputFile {
  public:
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    std::FILE *stream() const { return file_; }
    const std::string &path() const { return path_; }
    // Flushes, closes and renames the temporary to the final name.
    void Commit();

  private:
    void Discard();

    std::string path_;
    std::string temp_;
    std::FILE *file_ = nullptr;
    int slot_ = -1;
};

// Installs the signal handlers that remove live temporaries, and ignores
// SIGPIPE so that a closed output pipe shows up as EPIPE on write.
void InstallSignalHandlers();

} // namespace fcu

#endif
