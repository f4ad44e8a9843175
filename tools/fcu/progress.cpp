// The progress bar.
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace fcu {
namespace {

constexpr int kBarCells = 30;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(bool wanted, int64_t total)
    : active_(wanted && isatty(STDERR_FILENO) == 1), total_(total), start_(std::chrono::steady_clock::now()),
      last_(start_)
{
}

Progress::~Progress()
{
    // Leaves the cursor on a fresh line for whatever is printed next.
    if (active_ && drawn_)
        std::fputs("\n", stderr);
}

void Progress::Step()
{
    ++done_;
    if (!active_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!drawn_ || now - last_ >= kRedrawEvery) {
        last_ = now;
        Draw();
    }
}

void Progress::Finish()
{
    if (!active_)
        return;
    Draw();
    std::fputs("\n", stderr);
    drawn_ = false;
    active_ = false;
}

void Progress::Draw()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fps = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    std::string line = "\r\x1b[K";
    char text[128];
    if (total_ > 0) {
        const int64_t shown = done_ < total_ ? done_ : total_;
        const int cells = static_cast<int>(shown * kBarCells / total_);
        line += "[" + std::string(static_cast<size_t>(cells), '#') +
                std::string(static_cast<size_t>(kBarCells - cells), '.') + "] ";
        // The time left at the rate so far; the container's count may be
        // an estimate, so a run past it shows no time left.
        const double left = fps > 0.0 && done_ < total_ ? static_cast<double>(total_ - done_) / fps : 0.0;
        const long long secs = static_cast<long long>(left + 0.5);
        std::snprintf(text, sizeof text, "%lld/%lld frames  %.1f fps  %lld:%02lld left", static_cast<long long>(done_),
                      static_cast<long long>(total_), fps, secs / 60, secs % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld frames  %.1f fps", static_cast<long long>(done_), fps);
    }
    line += text;
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    drawn_ = true;
}

} // namespace fcu
