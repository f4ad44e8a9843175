// --rect auto and fcu info --detect (see detect.h).
#include "detect.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <vector>

#include "error.h"
#include "qm_algo_fcu.h"

namespace fcu {
namespace {

// Gives the frames read for the detection again, then the rest.
class ReplaySource : public FrameSource {
  public:
    // Finds the fisheye circle in the first frames of an input, so that a command can run without
    // a given rectangle. DetectIn reads the frames into a deque and has the library search their
    // luma planes, then Check refuses an uncertain or cut off circle. ResolveRect stores the
    // rectangle and wraps the source in a ReplaySource, which gives the frames already read before
    // going on with the rest, so none is lost. SizeAndRect uses this for commands that need only a
    // size, and RunDetectInfo prints the detection itself.
    ReplaySource(std::unique_ptr<FrameSource> inner, std::deque<Frame> frames)
        : inner_(std::move(inner)), frames_(std::move(frames))
    {
        // Callers read these fields directly, so they are copied from the inner source. The total
        // needs no correction, because the frames already read are given out again.
        name = inner_->name;
        size = inner_->size;
        video = inner_->video;
        totalFrames = inner_->totalFrames;
        info = inner_->info;
    }
    bool Next(Frame &frame) override
    {
        if (!frames_.empty()) {
            // Moved out, so each kept frame is given once and the memory of the detection shrinks
            // as the run proceeds.
            frame = std::move(frames_.front());
            frames_.pop_front();
            return true;
        }
        return inner_->Next(frame);
    }
    void LendPlanes() override { inner_->LendPlanes(); }

  private:
    std::unique_ptr<FrameSource> inner_;
    std::deque<Frame> frames_;
};

struct Detection {
    FCU_CIRCLE_S circle{};
    Rect rect;        // as fcu uses it: rounded, edges within 2 pixels of the frame snapped onto it
    bool cut = false; // still outside the frame: cut off by it
    int frames = 0;
};

// Five decimals (a fifth of a pixel at 10240), so that the printed --rect
// gives the very rectangle fcu uses.
float Round5(double v)
{
    // For example 0.123456 becomes 12345.6, rounds to 12346 and ends as 0.12346.
    return static_cast<float>(std::round(v * 100000.0) / 100000.0);
}

float Snap(float v, int32_t side)
{
    // Two pixels as a fraction of the side. With a side of 1000 the slack is 0.002: -0.0015
    // becomes 0 and 1.0015 becomes 1, while -0.01 stays and later counts as cut off. Edges inside
    // the frame are not moved.
    const float slack = 2.0f / static_cast<float>(side);
    if (v < 0.0f && v >= -slack)
        return 0.0f;
    if (v > 1.0f && v <= 1.0f + slack)
        return 1.0f;
    return v;
}

Detection DetectIn(FrameSource &source, std::deque<Frame> &read)
{
    const int want = source.video ? kDetectFrames : 1;
    // A video shorter than kDetectFrames ends the loop early, and the detection works with the
    // frames there are.
    while (static_cast<int>(read.size()) < want) {
        Frame f;
        if (!source.Next(f))
            break;
        read.push_back(std::move(f));
    }
    if (read.empty())
        throw Error(source.name + ": the stream holds no frame");
    // These pointers lead into the frames held by the deque, which must stay unchanged until the
    // detection has returned.
    std::vector<const uint8_t *> planes;
    for (const Frame &f : read)
        planes.push_back(f.Y());
    Detection d;
    d.frames = static_cast<int>(planes.size());
    const int32_t ret = QmAlgo_FCU_DetectCircleFrames(planes.data(), d.frames, source.size.width, source.size.height,
                                                      source.size.width, &d.circle);
    if (ret == FCU_ERR_NOCIRCLE)
        throw Error(source.name + ": no fisheye circle found; give its rectangle with --rect LEFT,RIGHT,TOP,BOTTOM");
    if (ret == FCU_ERR_PARAM)
        throw Error(source.name + ": the circle cannot be detected in a " + std::to_string(source.size.width) + "x" +
                    std::to_string(source.size.height) + " frame (sides 16 to 10240); give --rect");
    if (ret != 0)
        throw Error(source.name + ": the circle detection failed (library error " + std::to_string(ret) + ")");
    const FCU_CIRCLE_S &c = d.circle;
    // Rounded first and snapped afterwards, so the edge tested against the frame is the one that
    // would be printed.
    d.rect.left = Snap(Round5(static_cast<double>(c.f32Left)), source.size.width);
    d.rect.right = Snap(Round5(static_cast<double>(c.f32Right)), source.size.width);
    d.rect.top = Snap(Round5(static_cast<double>(c.f32Top)), source.size.height);
    d.rect.bottom = Snap(Round5(static_cast<double>(c.f32Bottom)), source.size.height);
    // Snap has already pulled in the small overshoots, so what is still outside here lies beyond
    // the two pixel slack.
    d.cut = d.rect.left < 0.0f || d.rect.right > 1.0f || d.rect.top < 0.0f || d.rect.bottom > 1.0f;
    return d;
}

std::string RectText(const Rect &r)
{
    return FormatFloat(r.left) + "," + FormatFloat(r.right) + "," + FormatFloat(r.top) + "," + FormatFloat(r.bottom);
}

// The one-line refusals of a detection fcu does not use.
void Check(const Detection &d, const std::string &name)
{
    // Tested before the cut, so a doubtful circle is reported as uncertain and not as one cut off
    // by the frame.
    if (d.circle.f32Confidence < kDetectMinConfidence)
        throw Error(name + ": the fisheye circle found is uncertain (confidence " +
                    FormatFloat(d.circle.f32Confidence) + ", rectangle " + RectText(d.rect) +
                    "); check it and give --rect LEFT,RIGHT,TOP,BOTTOM");
    if (d.cut)
        throw Error(name + ": the fisheye circle (rectangle " + RectText(d.rect) +
                    ") is cut off by the frame, and --rect takes fractions 0 to 1 only; give --rect");
}

} // namespace

std::unique_ptr<FrameSource> ResolveRect(std::unique_ptr<FrameSource> source, Rect &rect)
{
    // With a given rectangle the source goes back as it came, with no frame read.
    if (!rect.automatic)
        return source;
    std::deque<Frame> read;
    const Detection d = DetectIn(*source, read);
    Check(d, source->name);
    // Stored only after Check has passed, so on an error the caller's rectangle is still the
    // automatic one.
    rect = d.rect;
    return std::make_unique<ReplaySource>(std::move(source), std::move(read));
}

void SizeAndRect(const std::optional<Size> &rawSize, const std::string &input, Rect &rect, Size &size)
{
    if (input.empty()) {
        if (!rawSize)
            throw UsageError("give the source size with --size WxH or an INPUT image or video to take it from");
        size = *rawSize;
        // A bare size offers no picture to search, so an automatic rectangle falls back to the
        // default one.
        if (rect.automatic)
            rect = Rect{};
        return;
    }
    // Opened for the size and, if asked, the detection; it is closed again on return.
    std::unique_ptr<FrameSource> source = ResolveRect(OpenInput(input, rawSize, false), rect);
    size = source->size;
}

void RunDetectInfo(const std::string &input, const std::optional<Size> &rawSize, bool json)
{
    if (input.empty())
        throw UsageError("--detect: give the INPUT image or video to find the circle in");
    std::unique_ptr<FrameSource> source = OpenInput(input, rawSize, false);
    std::deque<Frame> read;
    const Detection d = DetectIn(*source, read);
    // Runs before any printing, so a refused detection leaves no partial report on standard
    // output.
    Check(d, source->name);
    const FCU_CIRCLE_S &c = d.circle;
    const std::string kind = c.iElliptic ? "anamorphic" : "circular";
    if (json) {
        std::printf("{\"rect\": [%s, %s, %s, %s], \"kind\": \"%s\", \"confidence\": %s, \"center_x\": %s, "
                    "\"center_y\": %s, \"radius_x\": %s, \"radius_y\": %s, \"frames\": %d, "
                    "\"rect_arg\": \"%s\"}\n",
                    FormatFloat(d.rect.left).c_str(), FormatFloat(d.rect.right).c_str(),
                    FormatFloat(d.rect.top).c_str(), FormatFloat(d.rect.bottom).c_str(), kind.c_str(),
                    FormatFloat(c.f32Confidence).c_str(), FormatFloat(c.f32CenterX).c_str(),
                    FormatFloat(c.f32CenterY).c_str(), FormatFloat(c.f32RadiusX).c_str(),
                    FormatFloat(c.f32RadiusY).c_str(), d.frames, ("--rect " + RectText(d.rect)).c_str());
    } else {
        std::printf("detected rectangle %s (left, right, top, bottom)\n", RectText(d.rect).c_str());
        std::printf("kind               %s, centre (%.1f, %.1f), radius %.1f x %.1f pixels\n", kind.c_str(),
                    static_cast<double>(c.f32CenterX), static_cast<double>(c.f32CenterY),
                    static_cast<double>(c.f32RadiusX), static_cast<double>(c.f32RadiusY));
        std::printf("confidence         %.2f (%d frame%s)\n", static_cast<double>(c.f32Confidence), d.frames,
                    d.frames == 1 ? "" : "s");
        std::printf("pass               --rect %s\n", RectText(d.rect).c_str());
    }
}

} // namespace fcu
