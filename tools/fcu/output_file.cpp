// Temporary output files and their cleanup.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "error.h"

namespace fcu {
namespace {

// Names of the live temporaries, for the signal handler: fixed storage, so
// that the handler only reads memory and calls unlink.
constexpr int kSlots = 8;
constexpr size_t kPathBytes = 4096;
char g_tempPath[kSlots][kPathBytes];
volatile sig_atomic_t g_tempUsed[kSlots];

int Claim(const std::string &path)
{
    if (path.size() >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!g_tempUsed[i]) {
            std::memcpy(g_tempPath[i], path.c_str(), path.size() + 1);
            g_tempUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void Release(int slot)
{
    if (slot >= 0)
        g_tempUsed[slot] = 0;
}

extern "C" void FcuOnSignal(int sig)
{
    for (int i = 0; i < kSlots; ++i)
        if (g_tempUsed[i])
            unlink(g_tempPath[i]);
    signal(sig, SIG_DFL);
    raise(sig);
}

mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

OutputFile::OutputFile(const std::string &path) : path_(path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        throw UsageError(path + ": the output needs a file name");
    std::vector<char> name(dir.begin(), dir.end());
    const std::string tail = "." + base + ".fcu-XXXXXX";
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back('\0');

    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Error(path + ": cannot create the output (" + std::strerror(errno) + ")");
    temp_ = name.data();
    slot_ = Claim(temp_);
    if (fchmod(fd, CreationMode()) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
        const int e = errno;
        close(fd);
        Discard();
        throw Error(path + ": cannot create the output (" + std::strerror(e) + ")");
    }
}

OutputFile::~OutputFile()
{
    Discard();
}

void OutputFile::Discard()
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
    Release(slot_);
    slot_ = -1;
}

void OutputFile::Commit()
{
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flushErr = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed) {
        const int e = flushed ? errno : flushErr;
        Discard();
        throw Error(path_ + ": cannot write the output (" + std::strerror(e != 0 ? e : EIO) + ")");
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int e = errno;
        Discard();
        throw Error(path_ + ": cannot write the output (" + std::strerror(e) + ")");
    }
    temp_.clear();
    Release(slot_);
    slot_ = -1;
}

void InstallSignalHandlers()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = FcuOnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

} // namespace fcu
