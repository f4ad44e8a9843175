// Output files that appear whole or not at all. A regular file is written
// to a temporary in the directory of its final name and put in place only
// when everything has been written: where the kernel allows, the temporary
// has no name at all until then (O_TMPFILE, then linkat), so that not even
// SIGKILL leaves anything behind; elsewhere it is a hidden named file,
// removed on every error path, when the object is destroyed without Commit,
// and when the program is stopped by SIGINT, SIGTERM or SIGHUP.
//
// Outputs that are not regular files (standard output, a FIFO, a character
// device such as /dev/null, anything under /dev/) are written in place. A
// symlink is followed: its target is written, the link stays.
#ifndef FCU_TOOL_OUTPUT_FILE_H
#define FCU_TOOL_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace fcu {

class OutputFile {
  public:
    // "-" is standard output.
    explicit OutputFile(const std::string &path);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    std::FILE *stream() const { return file_; }
    // The name for messages: the path as given, or "standard output".
    const std::string &path() const { return name_; }
    // Written where it is (a stream): no temporary, nothing to undo.
    bool inPlace() const { return inPlace_; }
    // The output can seek back (a temporary of a regular file).
    bool seekable() const { return !inPlace_; }

    // Writes bytes. False when the reader of a pipe or FIFO has gone
    // (EPIPE); throws an Error on any other failure.
    bool Write(const void *data, size_t bytes);
    // Flushes, closes and puts the file in place. False when the reader of
    // a stream has gone.
    bool Commit();

  private:
    void OpenInPlace(const std::string &target);
    void OpenTemporary();
    void Discard();

    std::string name_;   // as given
    std::string target_; // the file written: the path, or a symlink's target
    std::string temp_;   // a named temporary, while it exists
    std::FILE *file_ = nullptr;
    bool inPlace_ = false;
    bool unnamed_ = false; // an O_TMPFILE temporary
    int slot_ = -1;
};

// Installs the signal handlers that remove live temporaries, and ignores
// SIGPIPE so that a closed output pipe shows up as EPIPE on write.
void InstallSignalHandlers();

} // namespace fcu

#endif
