// Output files: temporaries put in place whole, streams written in place,
// and the cleanup of named temporaries on signals.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <vector>

#include "error.h"

namespace fcu {
namespace {

// Names of the live named temporaries, for the signal handler: fixed
// storage, so that the handler only reads memory and calls unlink.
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

std::string DirOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once its symlinks are followed; a dangling link
// names the file it would point at.
std::string FollowLinks(const std::string &path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = readlink(at.c_str(), buf.data(), buf.size() - 1);
        if (n <= 0)
            return at;
        const std::string link(buf.data(), static_cast<size_t>(n));
        at = link[0] == '/' ? link : DirOf(at) + link;
    }
    throw Error(path + ": cannot create the output (" + std::strerror(ELOOP) + ")");
}

bool StartsWith(const std::string &s, const char *head)
{
    return s.compare(0, std::strlen(head), head) == 0;
}

// A name for the moment between linking an unnamed temporary and renaming
// it over an existing file.
std::string LinkName(const std::string &target)
{
    static std::mt19937_64 rng{std::random_device{}()};
    char tail[32];
    std::snprintf(tail, sizeof tail, ".fcu-%012llx", static_cast<unsigned long long>(rng() & 0xffffffffffffULL));
    return DirOf(target) + "." + BaseOf(target) + tail;
}

} // namespace

OutputFile::OutputFile(const std::string &path) : name_(path)
{
    if (path == "-") {
        name_ = "standard output";
        file_ = stdout;
        inPlace_ = true;
        return;
    }
    if (BaseOf(path).empty())
        throw UsageError(path + ": the output needs a file name");
    // Devices and descriptors are opened by the name given: the kernel
    // follows /dev/stdout to whatever standard output is, even a file
    // that has no name any more.
    if (StartsWith(path, "/dev/") || StartsWith(path, "/proc/")) {
        OpenInPlace(path);
        return;
    }
    target_ = FollowLinks(path);
    struct stat st;
    const bool exists = stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        throw Error(path + ": is a directory");
    if (StartsWith(target_, "/dev/") || StartsWith(target_, "/proc/") || (exists && !S_ISREG(st.st_mode)))
        OpenInPlace(target_);
    else
        OpenTemporary();
}

void OutputFile::OpenInPlace(const std::string &target)
{
    // No O_CREAT and no O_TRUNC: a FIFO, a device or a descriptor is
    // written as it is.
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
        const int e = errno;
        if (fd >= 0)
            close(fd);
        throw Error(name_ + ": cannot open the output (" + std::strerror(e) + ")");
    }
    inPlace_ = true;
}

void OutputFile::OpenTemporary()
{
    const std::string dir = DirOf(target_);
    // An unnamed file in the final directory, linked in at Commit through
    // /proc/self/fd (linkat with AT_EMPTY_PATH needs a privilege).
    if (access("/proc/self/fd", X_OK) == 0) {
        const int fd = open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if ((file_ = fdopen(fd, "wb")) == nullptr) {
                const int e = errno;
                close(fd);
                throw Error(name_ + ": cannot create the output (" + std::strerror(e) + ")");
            }
            unnamed_ = true;
            return;
        }
        // Kernels and file systems without O_TMPFILE answer one of these.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw Error(name_ + ": cannot create the output (" + std::strerror(errno) + ")");
    }

    std::string tmpl = dir + "." + BaseOf(target_) + ".fcu-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw Error(name_ + ": cannot create the output (" + std::strerror(errno) + ")");
    temp_ = name.data();
    slot_ = Claim(temp_);
    if (fchmod(fd, CreationMode()) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
        const int e = errno;
        close(fd);
        Discard();
        throw Error(name_ + ": cannot create the output (" + std::strerror(e) + ")");
    }
}

OutputFile::~OutputFile()
{
    Discard();
}

void OutputFile::Discard()
{
    if (file_ != nullptr && file_ != stdout)
        std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
    Release(slot_);
    slot_ = -1;
}

bool OutputFile::Write(const void *data, size_t bytes)
{
    errno = 0;
    if (bytes == 0 || std::fwrite(data, 1, bytes, file_) == bytes)
        return true;
    if (errno == EPIPE && inPlace_)
        return false;
    throw Error(name_ + ": write error (" + std::strerror(errno != 0 ? errno : EIO) + ")");
}

bool OutputFile::Commit()
{
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flushErr = errno;
    if (inPlace_) {
        if (file_ != stdout)
            std::fclose(file_);
        file_ = nullptr;
        if (flushed)
            return true;
        if (flushErr == EPIPE)
            return false;
        throw Error(name_ + ": cannot write the output (" + std::strerror(flushErr != 0 ? flushErr : EIO) + ")");
    }
    if (!flushed) {
        Discard();
        throw Error(name_ + ": cannot write the output (" + std::strerror(flushErr != 0 ? flushErr : EIO) + ")");
    }
    if (unnamed_) {
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fileno(file_));
        // Straight to the final name when it is free; else linked under a
        // hidden name and renamed over the old file, which stays whole
        // until that moment.
        if (linkat(AT_FDCWD, proc, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            int e = errno;
            if (e == EEXIST) {
                for (int attempt = 0; attempt < 8 && e == EEXIST; ++attempt) {
                    temp_ = LinkName(target_);
                    slot_ = Claim(temp_);
                    e = linkat(AT_FDCWD, proc, AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
                    if (e != 0) {
                        temp_.clear();
                        Release(slot_);
                        slot_ = -1;
                    }
                }
            }
            if (e != 0) {
                Discard();
                throw Error(name_ + ": cannot write the output (" + std::strerror(e) + ")");
            }
        }
    }
    const bool closed = std::fclose(file_) == 0;
    const int closeErr = errno;
    file_ = nullptr;
    if (!closed) {
        Discard();
        throw Error(name_ + ": cannot write the output (" + std::strerror(closeErr) + ")");
    }
    if (!temp_.empty() && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        Discard();
        throw Error(name_ + ": cannot write the output (" + std::strerror(e) + ")");
    }
    temp_.clear();
    Release(slot_);
    slot_ = -1;
    return true;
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
