// The progress bar of a video run: frames done (out of the total when the
// input knows it), frames per second and the time left, on standard error, redrawn in place at most ten times a second.
// It draws only when standard error is a terminal; otherwise it prints nothing.
#ifndef FCU_TOOL_PROGRESS_H
#define FCU_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>

namespace fcu {

class Progress {
  public:
    // total: the expected number of frames, or -1 when unknown (a pipe).
    Progress(bool wanted, int64_t total);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void Step();   // one more frame done
    void Finish(); // final line, then a newline

  private:
    void Draw();

    bool active_;
    bool drawn_ = false;
    int64_t total_;
    int64_t done_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace fcu

#endif
