// End-to-end tests of the fcu program: every subcommand is run as a process
// on small inputs made here, and its output is checked against the library
// called directly through the public header, against BT.601 formulas, and
// against readers and writers of PNG, JPEG and Y4M written here on their
// own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fcu_cli_util.h"
#include "fcu_fisheye_gen.h"
#include "qm_algo_fcu.h"

namespace {

using cli::I420;
using cli::Lib;
using cli::Rect;
using cli::Result;
using cli::Rgb8;
using cli::RunOptions;

namespace fs = std::filesystem;

// The four fractions stand in the order left, right, top, bottom, the order --rect takes on the
// command line. The whole frame is therefore 0,1,0,1, the same text that Fcu appends, so a Lib
// made with kWhole and a program run through Fcu are set up alike.
const Rect kWhole{0.0f, 1.0f, 0.0f, 1.0f};
// A 1280 x 720 frame whose circle fills the middle, as a ceiling camera's.
const Rect kCeilingRect{0.21875f, 0.78125f, 0.0f, 1.0f};
// The text form of kCeilingRect, given to the program while the struct goes to the library; change
// both together, or the comparisons will set two different circles against each other. At 1280 x
// 720 the edges fall on 0.21875 * 1280 = 280 and 0.78125 * 1280 = 1000, a square of 720 x 720.
// Both fractions are multiples of 1/32, so text and float hold exactly the same value.
const char kCeilingRectArg[] = "0.21875,0.78125,0,1";

// Fixture that gives each test a fresh temporary directory and runs the program with it. Tests
// write inputs through P(), name them relatively on the command line, and read the outputs back
// through P() as well. Because the directory starts empty, comparing Files() with an exact set
// after a run also shows that no temporary or stray output stayed behind.
class FcuCli : public ::testing::Test {
  protected:
    // gtest calls this before each test body and skips the body if the ASSERT fails. dir_ is
    // assigned after the check, so a failed mkdtemp leaves it empty instead of holding a name that
    // was not created.
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, which is why the path is kept in a
        // modifiable string and handed over through data().
        std::string tmpl = (fs::temp_directory_path() / "fcu-cli-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    // Removes whatever the test made, subdirectories, FIFOs and symlinks included. remove_all
    // deletes a symlink itself and does not follow it.
    void TearDown() override { fs::remove_all(dir_); }

    // Turns a name used on the command line into a path the test process can open, since the test
    // itself does not change its working directory.
    std::string P(const std::string &name) const { return dir_ + "/" + name; }
    // Most tests run fcu on made-up frames without a fisheye circle, for
    // which the rectangle is the whole frame: unless a test gives --rect
    // (or asks for --detect or help), Fcu passes --rect 0,1,0,1. FcuAsIs
    // runs the command line unchanged, for the tests of --rect auto.
    Result Fcu(const std::vector<std::string> &args, const RunOptions &opt = {}) const
    {
        // A command line whose first word is not in this set, such as a misspelt "vieww" or
        // "help", goes through untouched. The parser tests need that, as an added --rect could
        // change which error is reported first.
        static const std::set<std::string> kTakesRect = {"view", "outline", "point", "info", "gallery"};
        // Compares whole arguments, so the option has to be its own argument to be noticed: a test
        // with its own rectangle must write "--rect" and its value as two entries, not as
        // "--rect=...".
        const auto has = [&](const char *a) { return std::find(args.begin(), args.end(), a) != args.end(); };
        if (args.empty() || kTakesRect.count(args[0]) == 0 || has("--rect") || has("--detect") || has("--help"))
            return FcuAsIs(args, opt);
        // The pair goes at the end of a copy, so the arguments of the test keep their positions
        // and the message for a wrong command line is still about the test's own mistake, not
        // about the rectangle.
        std::vector<std::string> withRect = args;
        withRect.insert(withRect.end(), {"--rect", "0,1,0,1"});
        return FcuAsIs(withRect, opt);
    }
    // Without --rect the program looks for the circle itself, so made-up frames are refused here.
    // Use this for the tests of that search and for command lines that must reach the program
    // exactly as written.
    Result FcuAsIs(const std::vector<std::string> &args, const RunOptions &opt = {}) const
    {
        return cli::Run(args, dir_, opt);
    }
    // Every entry of the test directory (and of `sub` in it), hidden ones included.
    std::set<std::string> Files(const std::string &sub = "") const
    {
        // A set makes the comparison independent of the order in which directory_iterator visits
        // entries, which is unspecified. The listing is not recursive: a subdirectory counts as
        // one name, and its content is checked by a second call with `sub`.
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(sub.empty() ? dir_ : P(sub)))
            names.insert(e.path().filename().string());
        return names;
    }

    // Absolute path of the test's own directory, without a trailing slash; P() and HoldsFileIn add
    // the slash themselves.
    std::string dir_;
};

// Text for the `<<` of an assertion, so that a failed run shows the program's own message next to
// the exit status and not merely that two numbers differ.
std::string Describe(const Result &r)
{
    return "exit " + std::to_string(r.status) + ", stderr: " + r.err;
}

// Counts newline characters, so a last line without one is not counted. An expected value of 1
// thus asks for a message that ends in a newline; an empty text gives 0.
size_t Lines(const std::string &s)
{
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

// ---------------------------------------------------------------------------
// Help

TEST_F(FcuCli, HelpNamesEverySubcommandAndOption)
{
    // "--help" as the first word is not a subcommand, so Fcu passes it on unchanged and the
    // top-level help is what gets printed.
    const Result top = Fcu({"--help"});
    ASSERT_EQ(top.status, 0) << Describe(top);
    for (const char *sub : {"view", "outline", "point", "info", "gallery"})
        EXPECT_NE(top.out.find(sub), std::string::npos) << sub;

    // The check runs in one direction: each option listed must occur in the help of its
    // subcommand, while options that the help shows and the table lacks are accepted. When an
    // option is added to the program, add it here to have it covered. The search is for a
    // substring, so it does not look at how the option is described.
    const struct {
        const char *command;
        std::vector<const char *> options;
    } kTable[] = {
        {"view",
         {"--output", "--view", "--mount", "--rect", "--angle", "--ptz", "--zoom", "--out-size", "--channel",
          "--max-window", "--quality", "--max-width", "--full-range", "--size", "--threads"}},
        {"outline",
         {"--output", "--onto", "--mount", "--rect", "--ptz", "--zoom", "--out-size", "--channel", "--max-window",
          "--quality", "--max-width", "--full-range", "--size", "--threads"}},
        {"point",
         {"--point", "--from", "--to", "--correct", "--mount", "--zoom", "--max-window", "--rect", "--size", "--json",
          "--threads"}},
        {"info", {"--size", "--rect", "--json", "--detect", "--threads"}},
        {"gallery",
         {"--output", "--mount", "--rect", "--zoom", "--out-size", "--max-window", "--format", "--quality",
          "--max-width", "--full-range", "--size", "--threads"}},
    };
    for (const auto &row : kTable) {
        // The "--help" argument keeps Fcu from adding --rect, so the help is asked for with
        // nothing else on the line.
        const Result r = Fcu({row.command, "--help"});
        ASSERT_EQ(r.status, 0) << row.command << ": " << Describe(r);
        for (const char *opt : row.options)
            EXPECT_NE(r.out.find(opt), std::string::npos) << row.command << " " << opt;
    }
}

// ---------------------------------------------------------------------------
// Output sizes of every view, PNG and JPEG outputs decoded here

struct SizeCase {
    // A view as command line arguments together with the library request that should mean the
    // same. `args` and the codes after `output` must agree, since the test runs one through the
    // program and the other through the library. `name` becomes part of the gtest name, which
    // allows letters, digits and underscores and has to be unique within the suite.
    const char *name;
    std::vector<std::string> args;
    // The extension picks the format the program writes and also the decoder the test reads it
    // with.
    const char *output;
    int32_t mount;
    int32_t mode;
    // The size put into the library request. Cases without --out-size hold 640 x 480, so they
    // expect the program to behave as the library does for a request of that size.
    int outW, outH;
    // 0 for an ordinary request, or FCU_SIZE_MODE_MAX to match --max-window.
    int32_t sizeMode;
};

// Supplies the directory and the run helpers of FcuCli with one SizeCase per instance.
class ViewSize : public FcuCli, public ::testing::WithParamInterface<SizeCase> {};

// Runs the program on a PNG and asks the library for the same view of an I420 frame of the same
// size. The pictures differ in content, which does not matter here because just width, height,
// messages and files are compared; ViewExact compares the pixels.
TEST_P(ViewSize, DecodesAtTheSizeTheLibraryGives)
{
    const SizeCase &c = GetParam();
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(480, 480)));
    std::vector<std::string> args = {"view", "in.png", "-o", c.output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);

    // Same frame size and rectangle as the program run, where Fcu adds the whole frame. Any
    // difference in this setup would change the circle and with it the sizes compared below.
    Lib lib(480, 480, kWhole, true);
    ASSERT_TRUE(lib.ok());
    FCU_PROC_PARAM_S req = cli::Request(c.mount, c.mode);
    req.iOutWidth = c.outW;
    req.iOutHeight = c.outH;
    req.iSizeMode = c.sizeMode;
    I420 want;
    // The library writes the size it really used into `want`, which can differ from the size asked
    // for. Taking the expected size from there keeps the rounding rules of the library out of the
    // test.
    ASSERT_EQ(lib.View(cli::MakeI420(480, 480, 0), req, want), 0);

    const std::string out = P(c.output);
    // A name without ".png" is read as JPEG, which covers both the .jpg and the .jpeg cases. The
    // readers give an empty optional when the file does not decode.
    const std::optional<Rgb8> img =
        std::string(c.output).find(".png") != std::string::npos ? cli::ReadPng(out) : cli::ReadJpeg(out);
    ASSERT_TRUE(img.has_value()) << c.output << " does not decode";
    EXPECT_EQ(img->w, want.w);
    EXPECT_EQ(img->h, want.h);
    // The exact set proves two things at once: the output has the requested name, and no temporary
    // file is left next to it.
    EXPECT_EQ(Files(), (std::set<std::string>{"in.png", c.output}));
    // A size the library adjusts is noted when it was asked for.
    const bool asked = std::find(c.args.begin(), c.args.end(), "--out-size") != c.args.end();
    // Example: for 640x480 asked of a wall PTZ window that the library makes 640 x 360, the line
    // reads "fcu view: --out-size 640x480: the view is 640 x 360". The asked size is written
    // without spaces and the resulting one with them.
    const std::string note = "fcu view: --out-size " + std::to_string(c.outW) + "x" + std::to_string(c.outH) +
                             ": the view is " + std::to_string(want.w) + " x " + std::to_string(want.h) + "\n";
    EXPECT_EQ(r.err, asked && (want.w != c.outW || want.h != c.outH) ? note : "");
}

// The cases pair the three mounts with views that the library accepts for them and spread the
// output over .png, .jpg and .jpeg. A wall panorama is absent because the library refuses it,
// which the Errors cases check.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewSize,
    ::testing::Values(
        SizeCase{"source_png", {"--view", "source"}, "out.png", FCU_MOUNT_CEILING, FCU_MODE_SOURCE, 640, 480, 0},
        SizeCase{"pano360_jpg", {"--view", "pano360"}, "out.jpg", FCU_MOUNT_CEILING, FCU_MODE_PANO360, 640, 480, 0},
        SizeCase{"pano180_desktop_png",
                 {"--view", "pano180", "--mount", "desktop"},
                 "out.png",
                 FCU_MOUNT_DESKTOP,
                 FCU_MODE_PANO180,
                 640,
                 480,
                 0},
        SizeCase{"lookup_wall_jpeg",
                 {"--view", "lookup", "--mount", "wall"},
                 "out.jpeg",
                 FCU_MOUNT_WALL,
                 FCU_MODE_REMAP,
                 640,
                 480,
                 0},
        SizeCase{"ptz_ceiling_png", {"--view", "ptz"}, "out.png", FCU_MOUNT_CEILING, FCU_MODE_PTZ, 640, 480, 0},
        SizeCase{"ptz_wall_out_size_jpg",
                 {"--view", "ptz", "--mount", "wall", "--ptz", "0.5,0.5", "--out-size", "320x240"},
                 "out.jpg",
                 FCU_MOUNT_WALL,
                 FCU_MODE_PTZ,
                 320,
                 240,
                 0},
        SizeCase{"ptz_max_window_png",
                 {"--view", "ptz", "--max-window"},
                 "out.png",
                 FCU_MOUNT_CEILING,
                 FCU_MODE_PTZ,
                 640,
                 480,
                 FCU_SIZE_MODE_MAX}),
    [](const ::testing::TestParamInfo<SizeCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The views byte for byte as the library gives them (I420 in, I420 out)

struct ExactCase {
    // Like SizeCase, but with every request field that can alter pixels, since here the bytes are
    // compared. The arguments and the request fields must describe the same view, down to the
    // decimal fractions: "0.35" on the command line has to parse to the float 0.35f.
    const char *name;
    std::vector<std::string> args;
    int32_t mount;
    int32_t mode;
    float angle;
    // Window centre as fractions, and zoom. The cases without --ptz and --zoom hold 0.5, 0.25 and
    // 1, which go into the library request for them.
    float x, y, zoom;
    int outW, outH;
    int32_t channel;
    int32_t sizeMode;
    // True sends the frame as headerless I420, which needs --size; false wraps it in a one-frame
    // Y4M stream, whose header carries the size. Both must lead to the same pixels.
    bool rawInput;
};

// Runs one ExactCase per instance in its own directory.
class ViewExact : public FcuCli, public ::testing::WithParamInterface<ExactCase> {};

// Gives the same frame, circle and request to the program and to the library and compares the
// output bytes. I420 on both sides keeps colour conversion and image compression out of the
// comparison, so one differing byte points at the view parameters or at the way the frame is
// handed over.
TEST_P(ViewExact, MatchesTheLibraryByteForByte)
{
    const ExactCase &c = GetParam();
    const I420 src = cli::MakeI420(1280, 720, 1);
    std::vector<std::string> args;
    if (c.rawInput) {
        cli::WriteFile(P("in.yuv"), src.data);
        args = {"view", "in.yuv", "--size", "1280x720"};
    } else {
        cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {src}));
        args = {"view", "in.y4m"};
    }
    // The .yuv output has no header, so the file is nothing but the frame and can be compared with
    // the library's buffer as it is.
    args.insert(args.end(), {"--rect", kCeilingRectArg, "-o", "out.yuv"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);

    // The last argument follows the mode: it is false for PTZ and source views and true for the
    // panoramas and the lookup view. The same condition is used in PictureWidth.
    Lib lib(1280, 720, kCeilingRect, c.mode != FCU_MODE_PTZ && c.mode != FCU_MODE_SOURCE);
    ASSERT_TRUE(lib.ok());
    FCU_PROC_PARAM_S req = cli::Request(c.mount, c.mode);
    // Each field is set explicitly, also where the case does not use it, so that the request does
    // not depend on what cli::Request puts there.
    req.f32Angle = c.angle;
    req.f32PosX = c.x;
    req.f32PosY = c.y;
    req.f32Zoom = c.zoom;
    req.iOutWidth = c.outW;
    req.iOutHeight = c.outH;
    req.iPtzChannel = c.channel;
    req.iSizeMode = c.sizeMode;
    I420 want;
    ASSERT_EQ(lib.View(src, req, want), 0);
    const std::vector<uint8_t> got = cli::ReadFile(P("out.yuv"));
    // The size is asserted first: a wrong view size would otherwise show up merely as "differs"
    // and hide the real cause.
    ASSERT_EQ(got.size(), want.data.size());
    EXPECT_TRUE(got == want.data) << "the program's " << c.name << " differs from the library's";
}

// Each view occurs at least once with its default parameters or with options that move the window.
// pano360 also runs from raw input with a negative angle, which checks that "-90" is taken as the
// value of --angle and not as another option.
INSTANTIATE_TEST_SUITE_P(
    Views, ViewExact,
    ::testing::Values(ExactCase{"pano360",
                                {"--view", "pano360"},
                                FCU_MOUNT_CEILING,
                                FCU_MODE_PANO360,
                                0,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                false},
                      ExactCase{"pano360_turned",
                                {"--view", "pano360", "--angle", "30"},
                                FCU_MOUNT_CEILING,
                                FCU_MODE_PANO360,
                                30,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                false},
                      ExactCase{"pano360_raw_input",
                                {"--view", "pano360", "--angle", "-90"},
                                FCU_MOUNT_CEILING,
                                FCU_MODE_PANO360,
                                -90,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                true},
                      ExactCase{"pano180_desktop_turned",
                                {"--view", "pano180", "--mount", "desktop", "--angle", "-45"},
                                FCU_MOUNT_DESKTOP,
                                FCU_MODE_PANO180,
                                -45,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                false},
                      ExactCase{"lookup_wall",
                                {"--view", "lookup", "--mount", "wall"},
                                FCU_MOUNT_WALL,
                                FCU_MODE_REMAP,
                                0,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                false},
                      ExactCase{"ptz_ceiling_zoom_channel",
                                {"--view", "ptz", "--ptz", "0.35,0.6", "--zoom", "1.5", "--channel", "2"},
                                FCU_MOUNT_CEILING,
                                FCU_MODE_PTZ,
                                0,
                                0.35f,
                                0.6f,
                                1.5f,
                                640,
                                480,
                                2,
                                0,
                                false},
                      ExactCase{"ptz_wall_out_size",
                                {"--view", "ptz", "--mount", "wall", "--ptz", "0.4,0.5", "--out-size", "480x360",
                                 "--zoom", "0.8"},
                                FCU_MOUNT_WALL,
                                FCU_MODE_PTZ,
                                0,
                                0.4f,
                                0.5f,
                                0.8f,
                                480,
                                360,
                                0,
                                0,
                                false},
                      ExactCase{"ptz_desktop_max_window",
                                {"--view", "ptz", "--mount", "desktop", "--ptz", "0.6,0.4", "--max-window"},
                                FCU_MOUNT_DESKTOP,
                                FCU_MODE_PTZ,
                                0,
                                0.6f,
                                0.4f,
                                1,
                                640,
                                480,
                                0,
                                FCU_SIZE_MODE_MAX,
                                false},
                      ExactCase{"source",
                                {"--view", "source"},
                                FCU_MOUNT_CEILING,
                                FCU_MODE_SOURCE,
                                0,
                                0.5f,
                                0.25f,
                                1,
                                640,
                                480,
                                0,
                                0,
                                false}),
    [](const ::testing::TestParamInfo<ExactCase> &i) { return std::string(i.param.name); });

TEST_F(FcuCli, OddSizedRawSourceComesBackUnchanged)
{
    // 33 x 17: chroma planes of 17 x 9, more than a quarter of the luma.
    I420 src = cli::MakeI420(33, 17, 5);
    // The file holds 33 * 17 = 561 luma bytes and two chroma planes of 17 * 9 = 153, together 867.
    // A reader that took width * height * 3 / 2 would expect 841 bytes and either refuse the file
    // or lose the end of V, so the comparison guards the rounding up of the chroma size.
    cli::WriteFile(P("in.yuv"), src.data);
    const Result r = Fcu({"view", "in.yuv", "--size", "33x17", "--view", "source", "-o", "out.yuv"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_TRUE(cli::ReadFile(P("out.yuv")) == src.data);
}

// ---------------------------------------------------------------------------
// Y4M through standard input and output

struct PipeCase {
    // `tags` is written into the header of the input stream; the other fields are what the output
    // header must then say. The case without tags fixes what the program writes for an input that
    // is silent about rate, aspect and chroma: 25:1, 1:1 and 420jpeg.
    const char *name;
    const char *tags;
    const char *rate;
    const char *aspect;
    const char *chroma;
    // Whether the output must carry COLORRANGE=FULL in an X tag.
    bool fullRange;
};

// One PipeCase per instance, with both ends of the stream on files in the test directory.
class Y4mPipe : public FcuCli, public ::testing::WithParamInterface<PipeCase> {};

// Sends three frames through "-" to "-" and checks the frames against the library and the tags
// against the case. This covers the path where the program cannot use a file name to find out what
// it reads or writes.
TEST_P(Y4mPipe, EveryFrameComesThroughWithTheStreamTags)
{
    const PipeCase &c = GetParam();
    // The seeds 10, 11 and 12 make the frames differ, so a dropped, doubled or swapped frame shows
    // up as a byte difference.
    std::vector<I420> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(cli::MakeI420(320, 240, 10 + i));
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes(c.tags, frames));

    RunOptions opt;
    opt.stdinPath = P("in.y4m");
    opt.stdoutPath = P("out.y4m");
    const Result r = Fcu({"view", "-", "--view", "pano360", "-o", "-"}, opt);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.err, "") << "no progress bar when standard error is not a terminal";

    const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    // ParseY4m has to accept the whole stream before its fields are used. The ASSERTs on ok and on
    // the frame count also protect the indexing in the loop below.
    ASSERT_TRUE(y.ok) << "the output is not a whole Y4M stream";
    Lib lib(320, 240, kWhole, true);
    ASSERT_TRUE(lib.ok());
    ASSERT_EQ(y.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        I420 want;
        // One library handle serves all the frames, so this also expects a frame to leave nothing
        // behind in the handle that would alter the next one.
        ASSERT_EQ(lib.View(frames[i], cli::Request(FCU_MOUNT_CEILING, FCU_MODE_PANO360), want), 0);
        EXPECT_EQ(y.w, want.w);
        EXPECT_EQ(y.h, want.h);
        EXPECT_TRUE(y.frames[i] == want.data) << "frame " << i;
    }
    // A missing tag becomes the text "(none)". That fails as a readable mismatch instead of an
    // exception from at(), and lets the COLORRANGE check work on streams that have no X tag.
    const auto tag = [&](char k) { return y.tags.count(k) ? y.tags.at(k) : std::string("(none)"); };
    EXPECT_EQ(tag('F'), c.rate);
    EXPECT_EQ(tag('A'), c.aspect);
    EXPECT_EQ(tag('C'), c.chroma);
    EXPECT_EQ(tag('X').find("COLORRANGE=FULL") != std::string::npos, c.fullRange);
}

// The chroma names differ although the samples are handled alike, so the name has to be carried
// over, not replaced by a fixed one. The last case also puts an interlace tag in the input; what
// becomes of that tag is not checked.
INSTANTIATE_TEST_SUITE_P(
    Tags, Y4mPipe,
    ::testing::Values(PipeCase{"ntsc_mpeg2", "F30000:1001 A1:1 C420mpeg2", "30000:1001", "1:1", "420mpeg2", false},
                      PipeCase{"no_tags", "", "25:1", "1:1", "420jpeg", false},
                      PipeCase{"paldv_full_range", "F25:1 A16:15 C420paldv XCOLORRANGE=FULL", "25:1", "16:15",
                               "420paldv", true},
                      PipeCase{"plain_420_interlaced", "F50:1 It C420", "50:1", "1:1", "420", false}),
    [](const ::testing::TestParamInfo<PipeCase> &i) { return std::string(i.param.name); });

// Every thread count gives the library's bytes, frame for frame and in order
// (one thread reads, corrects and writes one frame after another; more
// threads overlap them and split each frame into bands).
TEST_F(FcuCli, ThreadsGiveTheSameFramesInOrder)
{
    // Seven frames are more than 3 threads can hold one each and fewer than 16, so the runs below
    // meet both a thread count smaller than the clip and one larger than it.
    std::vector<I420> frames;
    for (int i = 0; i < 7; ++i)
        frames.push_back(cli::MakeI420(360, 360, 40 + i));
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", frames));
    Lib lib(360, 360, kWhole, true);
    ASSERT_TRUE(lib.ok());
    // Each entry states one view twice, as arguments and as a library request. "--view" and its
    // value must come first in `args`, because the failure message prints args[1] as the name of
    // the view.
    const struct {
        std::vector<std::string> args;
        FCU_PROC_PARAM_S request;
    } kViews[] = {
        {{"--view", "pano360", "--angle", "45"}, [] {
             FCU_PROC_PARAM_S q = cli::Request(FCU_MOUNT_CEILING, FCU_MODE_PANO360);
             q.f32Angle = 45.0f;
             return q;
         }()},
        {{"--view", "ptz", "--mount", "wall", "--ptz", "0.4,0.55", "--zoom", "1.5"}, [] {
             FCU_PROC_PARAM_S q = cli::Request(FCU_MOUNT_WALL, FCU_MODE_PTZ);
             q.f32PosX = 0.4f;
             q.f32PosY = 0.55f;
             q.f32Zoom = 1.5f;
             return q;
         }()},
    };
    for (const auto &v : kViews) {
        // The library's frames are worked out once per view and reused for each thread count, so
        // the runs are compared with one fixed result and thereby with one another.
        std::vector<std::vector<uint8_t>> want;
        for (const I420 &f : frames) {
            I420 out;
            ASSERT_EQ(lib.View(f, v.request, out), 0);
            want.push_back(out.data);
        }
        // 1 takes the sequential path. 3 and 16 take the overlapping one, where frames can finish
        // out of order and have to be put back in order before they are written.
        for (const char *threads : {"1", "3", "16"}) {
            RunOptions opt;
            opt.stdinPath = P("in.y4m");
            opt.stdoutPath = P("out.y4m");
            std::vector<std::string> args = {"view", "-", "--threads", threads, "-o", "-"};
            args.insert(args.end(), v.args.begin(), v.args.end());
            const Result r = Fcu(args, opt);
            ASSERT_EQ(r.status, 0) << Describe(r);
            const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
            ASSERT_TRUE(y.ok);
            // The count is checked before the frames are indexed. A frame lost or written twice at
            // the end of the stream by the threads would be caught here.
            ASSERT_EQ(y.frames.size(), want.size()) << threads;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_TRUE(y.frames[i] == want[i]) << v.args[1] << " --threads " << threads << " frame " << i;
        }
    }
}

TEST_F(FcuCli, ImageOutputOfAVideoIsItsFirstFrame)
{
    // The later frames have other seeds, so a program that wrote the last frame, or the newest one
    // read, would give a different picture.
    const I420 first = cli::MakeI420(64, 48, 7);
    cli::WriteFile(P("three.y4m"), cli::Y4mBytes("F25:1", {first, cli::MakeI420(64, 48, 8), cli::MakeI420(64, 48, 9)}));
    cli::WriteFile(P("one.y4m"), cli::Y4mBytes("F25:1", {first}));
    for (const char *ext : {".png", ".jpg"}) {
        const Result a = Fcu({"view", "three.y4m", "--view", "source", "-o", std::string("three") + ext});
        const Result b = Fcu({"view", "one.y4m", "--view", "source", "-o", std::string("one") + ext});
        ASSERT_EQ(a.status, 0) << Describe(a);
        ASSERT_EQ(b.status, 0) << Describe(b);
        // Comparing two files made by the same encoder avoids decoding: the one-frame video can
        // show nothing but the first frame, and equal bytes mean that the three-frame one showed
        // the same. It works for JPEG too, where the decoded pixels would be off from the source.
        EXPECT_TRUE(cli::ReadFile(P(std::string("three") + ext)) == cli::ReadFile(P(std::string("one") + ext))) << ext;
    }
}

// Whether the process holds a file of `dir` open for writing: its output,
// named or not (an unnamed temporary shows as "DIR/#123 (deleted)").
bool HoldsFileIn(pid_t pid, const std::string &dir)
{
    // Works by reading the links in /proc/PID/fd, so it needs Linux. With the error code overload
    // a process that has already gone gives an empty loop and the answer false, not an exception.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A descriptor may be closed between being listed and being read, so each link has its own
        // error code and a failure skips that entry.
        std::error_code lec;
        const std::string target = fs::read_symlink(e.path(), lec).string();
        // The slash is part of the prefix, so that a directory whose name merely begins with the
        // same letters does not match. The test is on the path alone, not on the open mode: that
        // is enough here because the child's input is a pipe and its other standard streams are
        // /dev/null. The kernel reports resolved paths, so `dir` must not run through a symlink.
        if (!lec && target.rfind(dir + "/", 0) == 0)
            return true;
    }
    return false;
}

// SIGTERM is caught and the temporary removed; SIGKILL cannot be caught,
// and leaves nothing only because the temporary never had a name.
class StoppedRun : public FcuCli, public ::testing::WithParamInterface<int> {};

// Starts the program by hand, since cli::Run hands back the result of a finished run and this test
// needs the pid while the program is still at work. The order matters: feed two frames, wait until
// the output file is open, send the signal, reap the child, and close the feeding end of the pipe
// last.
TEST_P(StoppedRun, LeavesNoFile)
{
    // A stream that stops coming: the program waits for the third frame,
    // with the first two in its temporary file, and is stopped there.
    const int sig = GetParam();
    // feed[0] becomes the child's standard input, and the parent writes into feed[1].
    int feed[2];
    ASSERT_EQ(pipe(feed), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leaves with _exit on every failure, so that it does not run the exit handlers
        // of the test process or flush its buffered output a second time. An ordinary exit with
        // 126 or 127 then fails the WIFSIGNALED check below.
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        dup2(feed[0], 0);
        close(feed[0]);
        // The child must not keep its copy of the writing end; holding it, it could not see the
        // end of its own input.
        close(feed[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // This call does not go through Fcu, so the rectangle is spelled out. The frames have no
        // circle, and without --rect the run would end with an error before it opened an output.
        execl(FCU_CLI_PATH, FCU_CLI_PATH, "view", "-", "--view", "source", "--rect", "0,1,0,1", "-o", "out.y4m",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(feed[0]);
    const I420 f = cli::MakeI420(64, 48, 1);
    const std::vector<uint8_t> two = cli::Y4mBytes("F25:1", {f, f});
    // One write is enough: two frames are 2 * 4608 bytes plus short headers, under 10 KB, which
    // fits in a Linux pipe's default buffer of 64 KiB even if the child has not begun to read.
    ASSERT_EQ(write(feed[1], two.data(), two.size()), static_cast<ssize_t>(two.size()));
    // Wait (bounded) for the output to be open.
    bool open = false;
    // At most 1000 rounds of 10 ms, about ten seconds, so a program that fails to start cannot
    // hang the test. Normally the loop ends as soon as the descriptor shows up.
    for (int i = 0; i < 1000 && !open; ++i) {
        open = HoldsFileIn(pid, dir_);
        if (!open)
            usleep(10000);
    }
    // An EXPECT and not an ASSERT: returning here would leave the child running and unreaped.
    EXPECT_TRUE(open) << "the run never opened its output";
    usleep(50000); // the two frames reach the file
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    // Closed after the child has been reaped. Closing it earlier would end the input, and the
    // program could then finish normally and leave a complete output.
    close(feed[1]);
    // The run has to die from the signal itself. For the signals that are caught, this means the
    // program must pass the signal on after cleaning up; an exit with some status number would
    // fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_EQ(Files(), std::set<std::string>{});
}

// SIGTERM and SIGINT exercise the handler that cleans up, SIGKILL the case where no code of the
// program runs any more.
INSTANTIATE_TEST_SUITE_P(Signals, StoppedRun, ::testing::Values(SIGTERM, SIGINT, SIGKILL),
                         [](const ::testing::TestParamInfo<int> &i) {
                             // The names are written out because the parameter is a bare signal
                             // number, which says little in a test report.
                             return std::string(i.param == SIGKILL ? "kill" : i.param == SIGINT ? "int" : "term");
                         });

TEST_F(FcuCli, ClosedOutputPipeEndsTheRunCleanly)
{
    // Thirty frames keep the program writing after the reader has gone, so it does meet the closed
    // pipe. Their content plays no part, hence one frame repeated.
    std::vector<I420> frames(30, cli::MakeI420(320, 240, 3));
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", frames));
    RunOptions opt;
    opt.closeStdoutPipe = true;
    const Result r = Fcu({"view", "in.y4m", "--view", "pano360", "-o", "-"}, opt);
    // A reader that stops early, as `head` does, counts as a normal end: exit status 0 and no
    // message, rather than a death by SIGPIPE or a line about a failed write.
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
}

TEST_F(FcuCli, ProgressBarOnlyOnATerminal)
{
    std::vector<I420> frames(4, cli::MakeI420(320, 240, 4));
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", frames));

    // The pair is opened just to learn whether the machine has pseudo-terminals, and both ends are
    // closed again at once. In a sandbox without them the test is skipped, not failed.
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal on this machine";
    close(master);
    close(slave);
    RunOptions tty;
    tty.stderrOnTerminal = true;
    const Result onTty = Fcu({"view", "in.y4m", "-o", "a.y4m"}, tty);
    ASSERT_EQ(onTty.status, 0) << Describe(onTty);
    // The carriage return is the sign that the bar redraws its line in place. The other three
    // checks look for the final state, with every frame counted and no time left.
    EXPECT_NE(onTty.err.find('\r'), std::string::npos) << onTty.err;
    EXPECT_NE(onTty.err.find("4/4 frames"), std::string::npos) << onTty.err;
    EXPECT_NE(onTty.err.find("fps"), std::string::npos) << onTty.err;
    EXPECT_NE(onTty.err.find("0:00 left"), std::string::npos) << onTty.err;

    const Result onFile = Fcu({"view", "in.y4m", "-o", "b.y4m"});
    ASSERT_EQ(onFile.status, 0) << Describe(onFile);
    EXPECT_EQ(onFile.err, "");
    // The bar may go to standard error but must not touch the result, so the runs with and without
    // a terminal have to give the same bytes.
    EXPECT_TRUE(cli::ReadFile(P("a.y4m")) == cli::ReadFile(P("b.y4m")));
}

// ---------------------------------------------------------------------------
// The parser's own messages: each starts with the subcommand, names what was
// wrong and what it takes

struct ParserCase {
    // One wrong or informative command line with the exit status and the texts it must give. The
    // table uses status 2 for refused command lines and 0 for the help requests.
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *err; // the start of standard error (all of it is one line), or "" for none
    const char *out; // a part of standard output, or "" for none
};

// Runs one ParserCase per instance.
class Parser : public FcuCli, public ::testing::WithParamInterface<ParserCase> {};

// Checks a command line that ends before any picture is made: its status, the beginning of
// standard error, a part of standard output, and that the directory still holds nothing but the
// input.
TEST_P(Parser, SaysWhatWasWrong)
{
    const ParserCase &c = GetParam();
    // Made for every case, so that a line with a valid input fails for its real reason and not
    // because in.png cannot be found.
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(64, 64)));
    const Result r = Fcu(c.args);
    EXPECT_EQ(r.status, c.status) << Describe(r);
    if (c.err[0] != '\0') {
        // rfind with position 0 can match at the start alone, so this is a "starts with" test. The
        // line may go on after the expected text, which leaves room for hints such as a list of
        // choices.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // A usage text printed after the error would raise the count and fail, so errors stay one
        // line.
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
    if (c.out[0] != '\0')
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    else
        EXPECT_EQ(r.out, "");
    // No case may leave an output, not even those that name x.png or the directory gal.
    EXPECT_EQ(Files(), std::set<std::string>{"in.png"});
}

// Lines that begin with a real subcommand reach the program with Fcu's --rect appended. The
// expected messages therefore also show that the first mistake is the one reported, with nothing
// said about the added option. "frobnicate" is too far from any subcommand for a suggestion, while
// "vieww" gets one.
INSTANTIATE_TEST_SUITE_P(
    Messages, Parser,
    ::testing::Values(
        ParserCase{"unknown_subcommand",
                   {"vieww", "in.png", "-o", "x.png"},
                   2,
                   "fcu: unknown subcommand 'vieww' (did you mean 'view'?)",
                   ""},
        ParserCase{
            "unknown_subcommand_far_from_any", {"frobnicate"}, 2, "fcu: unknown subcommand 'frobnicate' (see", ""},
        ParserCase{"no_subcommand", {}, 2, "fcu: a subcommand is required: view, outline", ""},
        ParserCase{"unknown_option_of_the_program",
                   {"--verison"},
                   2,
                   "fcu: unknown option '--verison' (did you mean '--version'?)",
                   ""},
        ParserCase{"help", {"help"}, 0, "", "Subcommands:"},
        ParserCase{"help_of_a_subcommand", {"help", "view"}, 0, "", "Usage: fcu view [OPTIONS] INPUT"},
        ParserCase{"help_of_an_unknown_subcommand",
                   {"help", "vieww"},
                   2,
                   "fcu help: unknown subcommand 'vieww' (did you mean 'view'?)",
                   ""},
        ParserCase{"positional_named_once_in_the_help", {"view", "--help"}, 0, "", "\n  INPUT REQUIRED "},
        ParserCase{"misspelt_option_before_the_input",
                   {"view", "--hlep"},
                   2,
                   "fcu view: unknown option '--hlep' (did you mean '--help'?)",
                   ""},
        ParserCase{"misspelt_option_after_the_input",
                   {"view", "in.png", "-o", "x.png", "--zomm", "2"},
                   2,
                   "fcu view: unknown option '--zomm' (did you mean '--zoom'?)",
                   ""},
        ParserCase{"stray_argument",
                   {"outline", "in.png", "more.png", "-o", "x.png"},
                   2,
                   "fcu outline: unexpected argument 'more.png'",
                   ""},
        ParserCase{"missing_input", {"view", "-o", "x.png"}, 2, "fcu view: INPUT is required", ""},
        ParserCase{"list_too_short",
                   {"view", "in.png", "--ptz", "0.5", "-o", "x.png"},
                   2,
                   "fcu view: --ptz: At least 2 required but received 1",
                   ""},
        ParserCase{"list_too_long",
                   {"point", "--size", "8x8", "--point", "0.1,0.2,0.3"},
                   2,
                   "fcu point: --point: At Most 2 required but received 3",
                   ""},
        ParserCase{"size_without_height",
                   {"info", "--size", "1080"},
                   2,
                   "fcu info: --size: '1080' is not WIDTHxHEIGHT, each side 1 to 10240",
                   ""},
        ParserCase{"unknown_format",
                   {"view", "in.png", "-f", "gif", "-o", "x"},
                   2,
                   "fcu view: --format: gif not in {png,jpg,jpeg,yuv,y4m,mp4,mkv,mov,webm}",
                   ""},
        ParserCase{"gallery_format",
                   {"gallery", "in.png", "--format", "gif", "-o", "gal"},
                   2,
                   "fcu gallery: --format: gif not in {jpg,png}",
                   ""},
        ParserCase{"crf_out_of_range",
                   {"view", "in.png", "--crf", "64", "-o", "x.mp4"},
                   2,
                   "fcu view: --crf: Value 64 not in range 0 to 63",
                   ""},
        ParserCase{"bitrate_words",
                   {"view", "in.png", "--bitrate", "fast", "-o", "x.mp4"},
                   2,
                   "fcu view: --bitrate: 'fast' is not a bit rate",
                   ""},
        ParserCase{"to_without_correct",
                   {"point", "--size", "64x64", "--point", "0.5,0.5", "--to", "ptz"},
                   2,
                   "fcu point: --to ptz: points convert to fisheye, pano360 or lookup",
                   ""}),
    [](const ::testing::TestParamInfo<ParserCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Notes: an option without effect in its combination, a size the library
// adjusts; --quiet silences them and changes nothing else

struct NoteCase {
    // A command that succeeds but contains an option that does nothing, or a size that is changed,
    // with the whole text expected on standard error, newline included.
    const char *name;
    std::vector<std::string> args; // INPUT is in.png (480 x 480), the output out.png unless given
    const char *note;
};

// Runs one NoteCase per instance.
class Notes : public FcuCli, public ::testing::WithParamInterface<NoteCase> {};

// Runs each command twice, the second time with --quiet, and compares both the messages and the
// output bytes. The output of the first run has to be read before the second run starts, because
// both write the same file.
TEST_P(Notes, OneLineUnlessQuiet)
{
    const NoteCase &c = GetParam();
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(480, 480)));
    std::vector<std::string> args = c.args;
    // Cases that do not care about the format leave out "-o" and get out.png; a case about another
    // format brings its own.
    if (std::find(args.begin(), args.end(), "-o") == args.end()) {
        args.push_back("-o");
        args.push_back("out.png");
    }
    // "-o" is present by now in either way, so the iterator is not the end and the element after
    // it is the file name.
    const std::string output = *(std::find(args.begin(), args.end(), "-o") + 1);
    const Result noisy = Fcu(args);
    ASSERT_EQ(noisy.status, 0) << Describe(noisy);
    // Equality with the full text, so a second note or a repeated one fails as well.
    EXPECT_EQ(noisy.err, c.note);
    const std::vector<uint8_t> first = cli::ReadFile(P(output));

    args.push_back("--quiet");
    const Result quiet = Fcu(args);
    ASSERT_EQ(quiet.status, 0) << Describe(quiet);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(cli::ReadFile(P(output)) == first) << "--quiet changes the output";
}

// Most cases combine an option with a view or format that ignores it, and the note names what
// would use it. In the last one the option does have an effect, but a wall window of 640x480 comes
// out as 640 x 360, and it is that change which is noted.
INSTANTIATE_TEST_SUITE_P(
    Cases, Notes,
    ::testing::Values(
        NoteCase{"angle_on_a_ptz_view",
                 {"view", "in.png", "--view", "ptz", "--angle", "90"},
                 "fcu view: --angle: no effect on the ptz view (it turns the panoramas only)\n"},
        NoteCase{"zoom_on_a_panorama",
                 {"view", "in.png", "--zoom", "2"},
                 "fcu view: --zoom: no effect on the pano360 view (--view ptz uses it)\n"},
        NoteCase{"out_size_with_max_window",
                 {"view", "in.png", "--view", "ptz", "--max-window", "--out-size", "320x240"},
                 "fcu view: --out-size: no effect with --max-window (the largest window gives the size)\n"},
        NoteCase{"size_of_an_image",
                 {"view", "in.png", "--size", "480x480"},
                 "fcu view: --size 480x480: no effect, the PNG image in.png gives its own size\n"},
        NoteCase{"encoder_option_on_y4m",
                 {"view", "in.png", "--crf", "20", "-o", "out.y4m"},
                 "fcu view: --crf: no effect on a y4m output (encoded videos only)\n"},
        NoteCase{"encoder_option_on_an_outline_picture",
                 {"outline", "in.png", "--codec", "libx264"},
                 "fcu outline: --codec: no effect on a png output (encoded videos only)\n"},
        NoteCase{"out_size_the_library_adjusts",
                 {"view", "in.png", "--mount", "wall", "--view", "ptz", "--ptz", "0.5,0.5", "--out-size", "640x480"},
                 "fcu view: --out-size 640x480: the view is 640 x 360\n"}),
    [](const ::testing::TestParamInfo<NoteCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Raw I420 input: frames back to back, from a file and from a pipe

std::vector<uint8_t> RawBytes(const std::vector<I420> &frames)
{
    // The planes of each frame are joined without any header, which is the layout the program
    // expects for raw input: it finds the frame borders by the size given with --size alone.
    std::vector<uint8_t> raw;
    for (const I420 &f : frames)
        raw.insert(raw.end(), f.data.begin(), f.data.end());
    return raw;
}

TEST_F(FcuCli, RawInputIsEveryFrameOfAFileOrAPipe)
{
    // Different seeds again, so that the comparison with the joined bytes depends on the order of
    // the frames.
    const std::vector<I420> frames = {cli::MakeI420(64, 48, 21), cli::MakeI420(64, 48, 22), cli::MakeI420(64, 48, 23)};
    const std::vector<uint8_t> raw = RawBytes(frames);
    cli::WriteFile(P("in.yuv"), raw);

    // Raw in, source view, raw out: the file must come back unchanged as a whole, which shows that
    // reading goes on after the first frame up to the end of the file.
    const Result file = Fcu({"view", "in.yuv", "--size", "64x48", "--view", "source", "-o", "out.yuv"});
    ASSERT_EQ(file.status, 0) << Describe(file);
    EXPECT_TRUE(cli::ReadFile(P("out.yuv")) == raw);

    RunOptions piped;
    // stdinData points at the vector and does not own it, so `raw`, and later `cut`, must live
    // until the run has returned.
    piped.stdinData = &raw;
    // "-" has no extension to tell the format; with --size the stream is taken as raw I420.
    const Result pipe = Fcu({"view", "-", "--size", "64x48", "--view", "source", "-o", "out.y4m"}, piped);
    ASSERT_EQ(pipe.status, 0) << Describe(pipe);
    const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    ASSERT_TRUE(y.ok);
    ASSERT_EQ(y.frames.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(y.frames[i] == frames[i].data) << "frame " << i;

    // A pipe that ends inside a frame: nothing is written.
    std::vector<uint8_t> cut = raw;
    // A 64x48 frame is 64 * 48 + 2 * 32 * 24 = 4608 bytes. With 100 bytes gone, the first two
    // frames are whole and the third has 4508, the two numbers the message must give.
    cut.resize(cut.size() - 100);
    piped.stdinData = &cut;
    const Result partial = Fcu({"view", "-", "--size", "64x48", "--view", "source", "-o", "cut.y4m"}, piped);
    EXPECT_EQ(partial.status, 1) << Describe(partial);
    EXPECT_EQ(partial.err, "fcu view: standard input: frame 3: a raw I420 frame of 64x48 (--size) is 4608 bytes, "
                           "the input ends after 4508\n");
    // Although two good frames came before the cut, no part of them may remain as an output.
    EXPECT_FALSE(cli::Exists(P("cut.y4m")));
}

// ---------------------------------------------------------------------------
// Outputs that are not regular files are written in place; a symlink's
// target is written

TEST_F(FcuCli, StreamsAndDevicesAreWrittenInPlace)
{
    // The tests of this part make sure that an output is not written to a temporary and moved into
    // place when the target is a device, a stream or a FIFO; a rename would replace the device or
    // pipe with a regular file.
    const std::vector<I420> frames(3, cli::MakeI420(64, 48, 5));
    const std::vector<uint8_t> y4m = cli::Y4mBytes("F25:1", frames);
    cli::WriteFile(P("in.y4m"), y4m);

    // Running without an extension or a format option must also work quietly here, as /dev/null
    // tells nothing about a format.
    const Result null = Fcu({"view", "in.y4m", "-o", "/dev/null"});
    EXPECT_EQ(null.status, 0) << Describe(null);
    EXPECT_EQ(null.err, "");

    const Result out = Fcu({"view", "in.y4m", "--view", "source", "-o", "/dev/stdout"});
    EXPECT_EQ(out.status, 0) << Describe(out);
    // The captured output is a string; ParseY4m takes bytes, hence the copy. The check below joins
    // its conditions with && so that frames[2] is not touched unless three frames are there.
    const cli::Y4m streamed = cli::ParseY4m(std::vector<uint8_t>(out.out.begin(), out.out.end()));
    EXPECT_TRUE(streamed.ok && streamed.frames.size() == 3 && streamed.frames[2] == frames[2].data)
        << "standard output gets the stream";
    EXPECT_EQ(Files(), std::set<std::string>{"in.y4m"});

    // A FIFO named like a Y4M file: its reader gets the stream.
    ASSERT_EQ(mkfifo(P("pipe.y4m").c_str(), 0600), 0);
    std::vector<uint8_t> got;
    // Opening a FIFO blocks until the other end is open too. The reader therefore runs in its own
    // thread and is started before the program; in one thread, each side would wait for the other.
    // The vector `got` is read after join() alone.
    std::thread reader([&] { got = cli::ReadFile(P("pipe.y4m")); });
    const Result fifo = Fcu({"view", "in.y4m", "--view", "source", "-o", "pipe.y4m"});
    reader.join();
    EXPECT_EQ(fifo.status, 0) << Describe(fifo);
    const cli::Y4m read = cli::ParseY4m(got);
    EXPECT_TRUE(read.ok && read.frames.size() == 3 && read.frames[2] == frames[2].data)
        << "the FIFO's reader got " << got.size() << " bytes";
    struct stat st;
    // lstat looks at the entry itself, so a FIFO that had been replaced by a regular file would be
    // noticed even though its content might be right.
    ASSERT_EQ(lstat(P("pipe.y4m").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
    EXPECT_EQ(Files(), (std::set<std::string>{"in.y4m", "pipe.y4m"}));
}

TEST_F(FcuCli, SymlinkTargetIsWritten)
{
    const std::vector<I420> frames(2, cli::MakeI420(64, 48, 6));
    const std::vector<uint8_t> y4m = cli::Y4mBytes("F25:1", frames);
    cli::WriteFile(P("in.y4m"), y4m);
    fs::create_directory(P("real"));
    // The old content lets the test tell a rewritten target from one that was left alone.
    cli::WriteText(P("real/out.y4m"), "the previous output\n");
    // A relative link target is resolved from the directory of the link, so it points into real/
    // wherever the test directory is.
    fs::create_symlink("real/out.y4m", P("link.y4m"));
    // The target does not exist yet. The program has to follow the link and create new.y4m, not
    // fail on the missing file or put the output in the place of the link.
    fs::create_symlink("real/new.y4m", P("dangling.y4m"));

    for (const char *link : {"link.y4m", "dangling.y4m"}) {
        const Result r = Fcu({"view", "in.y4m", "--view", "source", "-o", link});
        EXPECT_EQ(r.status, 0) << link << ": " << Describe(r);
        // is_symlink examines the link and does not follow it, so it turns false if the program
        // renamed its output over the link.
        EXPECT_TRUE(fs::is_symlink(P(link))) << link << " was replaced";
    }
    for (const char *target : {"real/out.y4m", "real/new.y4m"}) {
        const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P(target)));
        EXPECT_TRUE(y.ok && y.frames.size() == 2 && y.frames[1] == frames[1].data) << target;
    }
    // Exactly the two targets: a temporary made beside the real file would show here, one made
    // beside the link in the next line.
    EXPECT_EQ(Files("real"), (std::set<std::string>{"out.y4m", "new.y4m"}));
    EXPECT_EQ(Files(), (std::set<std::string>{"in.y4m", "real", "link.y4m", "dangling.y4m"}));
}

// ---------------------------------------------------------------------------
// Video files through FFmpeg's libraries: made here, read back here

#ifdef FCU_TEST_HAVE_AV

std::vector<I420> Clip(int w, int h, int n, int seed)
{
    // Frame i has the seed `seed + i`, so the frames of a clip all differ, and a clip with another
    // starting seed has other content. That is what lets the tests below detect frames out of
    // order.
    std::vector<I420> frames;
    for (int i = 0; i < n; ++i)
        frames.push_back(cli::MakeI420(w, h, seed + i));
    return frames;
}

TEST_F(FcuCli, Mp4ToMp4AndY4mKeepsFramesSizeRateAndTimes)
{
    // 24000/1001 is a rate that no whole number of frames per second expresses, so a program that
    // rounded the rate or counted times in whole milliseconds would drift away from the input
    // times.
    ASSERT_TRUE(cli::WriteVideo(P("in.mp4"), "mp4", Clip(320, 240, 10, 40), 24000, 1001));
    // The second argument is true in the calls whose decoded pixels are used afterwards, and false
    // where size, times and codec are enough.
    const cli::Video in = cli::ReadVideo(P("in.mp4"), true);
    ASSERT_TRUE(in.ok);
    ASSERT_EQ(in.frames.size(), 10u);
    Lib lib(320, 240, kWhole, true);
    ASSERT_TRUE(lib.ok());
    const FCU_GEOMETRY_S g = lib.Geometry();

    const Result mp4 = Fcu({"view", "in.mp4", "--view", "pano360", "-o", "out.mp4"});
    ASSERT_EQ(mp4.status, 0) << Describe(mp4);
    EXPECT_EQ(mp4.err, "");
    const cli::Video out = cli::ReadVideo(P("out.mp4"), false);
    ASSERT_TRUE(out.ok);
    // The codec is checked when the helper's encoder is libx264, because H.264 as the default can
    // be expected just where an encoder for it exists.
    if (cli::TestEncoder() == "libx264") {
        EXPECT_EQ(out.codec, "h264") << "H.264 by default";
    }
    EXPECT_EQ(out.w, g.iPanoViewWidth);
    EXPECT_EQ(out.h, g.iPanoViewHeight);
    EXPECT_EQ(out.seconds.size(), 10u);
    // Cross-multiplied, so an unreduced fraction passes too: 48000/2002 gives 48000 * 1001 = 2002
    // * 24000.
    EXPECT_EQ(out.fpsNum * 1001, out.fpsDen * 24000) << out.fpsNum << "/" << out.fpsDen;
    // Fixes the description of the test input itself. Without it, the comparison in the next line
    // would also pass if both files carried no colour description at all.
    EXPECT_EQ(in.colour, "bt709/bt709/bt709");
    EXPECT_EQ(out.colour, in.colour) << "the colour description is carried on";
    // Guards the indexing of both vectors. Each time may differ by 0.0001 s, far less than the
    // frame period of about 0.042 s, so a shift by one frame is caught.
    ASSERT_EQ(out.seconds.size(), in.seconds.size());
    for (size_t i = 0; i < in.seconds.size(); ++i)
        EXPECT_NEAR(out.seconds[i], in.seconds[i], 1e-4) << "frame " << i;

    // The Y4M frames are the library's views of the decoded frames, byte
    // for byte; the rate is the input's.
    const Result y4m = Fcu({"view", "in.mp4", "--view", "pano360", "-o", "out.y4m"});
    ASSERT_EQ(y4m.status, 0) << Describe(y4m);
    const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    ASSERT_TRUE(y.ok);
    EXPECT_EQ(y.tags.at('F'), "24000:1001");
    ASSERT_EQ(y.frames.size(), in.frames.size());
    for (size_t i = 0; i < in.frames.size(); ++i) {
        I420 want;
        // The expected view is made from the decoded frames, not from the frames of Clip: video
        // coding changes pixels, and the program sees what the decoder gives it.
        ASSERT_EQ(lib.View(in.frames[i], cli::Request(FCU_MOUNT_CEILING, FCU_MODE_PANO360), want), 0);
        EXPECT_EQ(y.w, want.w);
        EXPECT_EQ(y.h, want.h);
        EXPECT_TRUE(y.frames[i] == want.data) << "frame " << i;
    }
    EXPECT_EQ(Files(), (std::set<std::string>{"in.mp4", "out.mp4", "out.y4m"}));
}

// Decoded frames go to the library in the decoder's own layout: NV12 (raw
// video) and H.264's I420 with padded lines. Every view of them (the
// rectilinear one included) is, byte for byte, the view of the same frames
// read from a Y4M file.
TEST_F(FcuCli, DecodedLayoutsGiveTheViewsOfTheSameFramesAsY4m)
{
    // 202 x 150 has chroma planes of 101 x 75, odd on both sides. Such a width does not fill the
    // aligned lines a decoder uses, so the padding has to be skipped correctly.
    const std::vector<I420> frames = Clip(202, 150, 4, 90);
    ASSERT_TRUE(cli::WriteVideo(P("nv12.mkv"), "matroska", frames, 25, 1, "nv12"));
    ASSERT_TRUE(cli::WriteVideo(P("h264.mp4"), "mp4", frames, 25, 1));
    // H.264 loses detail, so its Y4M twin is written from the decoded frames, while the raw NV12
    // clip keeps its samples and the twin can take the original frames. Either way both files of a
    // pair hold the same pictures in different layouts.
    const cli::Video decoded = cli::ReadVideo(P("h264.mp4"), true);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), frames.size());
    cli::WriteFile(P("nv12.y4m"), cli::Y4mBytes("F25:1", frames));
    cli::WriteFile(P("h264.y4m"), cli::Y4mBytes("F25:1", decoded.frames));

    // Each entry begins with "--view" and the name, as the messages below print view[1]. The list
    // has no wall panorama, which the library refuses.
    const std::vector<std::vector<std::string>> views = {
        {"--view", "source"},
        {"--view", "pano360"},
        {"--view", "pano180", "--mount", "desktop"},
        {"--view", "lookup", "--mount", "wall"},
        {"--view", "ptz", "--ptz", "0.3,0.6", "--out-size", "96x64"},
        {"--view", "ptz", "--mount", "wall", "--ptz", "0.5,0.5", "--out-size", "120x90"},
        {"--view", "rectilinear", "--pan", "30", "--tilt", "40", "--hfov", "70", "--out-size", "96x64"},
    };
    for (const std::string stem : {"nv12", "h264"}) {
        const std::string video = stem == "nv12" ? "nv12.mkv" : "h264.mp4";
        for (const std::vector<std::string> &view : views) {
            // Both commands get the same view options and, through Fcu, the same rectangle. They
            // differ in the input alone, so a difference in the output comes from the way the
            // decoded frame was handed over.
            std::vector<std::string> fromVideo = {"view", video, "-o", "a.y4m"};
            std::vector<std::string> fromY4m = {"view", stem + ".y4m", "-o", "b.y4m"};
            fromVideo.insert(fromVideo.end(), view.begin(), view.end());
            fromY4m.insert(fromY4m.end(), view.begin(), view.end());
            const Result a = Fcu(fromVideo);
            ASSERT_EQ(a.status, 0) << Describe(a);
            const Result b = Fcu(fromY4m);
            ASSERT_EQ(b.status, 0) << Describe(b);
            const cli::Y4m ya = cli::ParseY4m(cli::ReadFile(P("a.y4m")));
            const cli::Y4m yb = cli::ParseY4m(cli::ReadFile(P("b.y4m")));
            ASSERT_TRUE(ya.ok && yb.ok) << video << " " << view[1];
            EXPECT_EQ(ya.w, yb.w);
            EXPECT_EQ(ya.h, yb.h);
            // Both counts are compared with the source clip, so two runs that lose the same frame
            // do not pass as equal.
            ASSERT_EQ(ya.frames.size(), frames.size()) << video << " " << view[1];
            ASSERT_EQ(yb.frames.size(), frames.size());
            for (size_t i = 0; i < frames.size(); ++i)
                EXPECT_TRUE(ya.frames[i] == yb.frames[i]) << video << " " << view[1] << " frame " << i;
        }
    }
}

// One way through the video code, from an input container to an output container. `args` follows
// INPUT on the command line and may name a format, a codec or a quality.
struct ContainerCase {
    const char *name;
    const char *input; // made by WriteVideo with this muxer, or "y4m"
    const char *muxer;
    std::vector<std::string> args; // after INPUT
    const char *output;
    const char *codec; // expected codec, "" for any
};

// Runs one ContainerCase per instance.
class Containers : public FcuCli, public ::testing::WithParamInterface<ContainerCase> {};

// Writes six frames at 30 per second, converts them with the source view, and checks size, count
// and rate of the result. Pixels are left to the tests before this one, since the outputs here are
// lossy.
TEST_P(Containers, EveryFrameAtTheInputRate)
{
    const ContainerCase &c = GetParam();
    const std::vector<I420> frames = Clip(160, 120, 6, 50);
    // "y4m" is not handed to WriteVideo but written with the helper for Y4M streams, so that input
    // does not depend on FFmpeg's encoders.
    if (std::string(c.muxer) == "y4m")
        cli::WriteFile(P(c.input), cli::Y4mBytes("F30:1", frames));
    else
        ASSERT_TRUE(cli::WriteVideo(P(c.input), c.muxer, frames, 30, 1));
    std::vector<std::string> args = {"view", c.input, "--view", "source"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-o");
    args.push_back(c.output);
    const Result r = Fcu(args);
    // Which encoders exist depends on how FFmpeg was built. The program's own message for a
    // missing one turns the case into a skip, and any other failure still counts.
    if (r.status == 1 && r.err.find("is not available") != std::string::npos)
        GTEST_SKIP() << "this FFmpeg lacks the encoder: " << r.err;
    ASSERT_EQ(r.status, 0) << Describe(r);
    const cli::Video v = cli::ReadVideo(P(c.output), false);
    ASSERT_TRUE(v.ok) << c.output << " does not decode";
    if (c.codec[0] != '\0') {
        EXPECT_EQ(v.codec, c.codec);
    }
    EXPECT_EQ(v.w, 160);
    EXPECT_EQ(v.h, 120);
    EXPECT_EQ(v.seconds.size(), frames.size());
    // The rate may be stored as any equal fraction: 30/1 and 60/2 both satisfy num = 30 * den.
    EXPECT_EQ(v.fpsNum, 30 * v.fpsDen) << v.fpsNum << "/" << v.fpsDen;
    EXPECT_EQ(Files(), (std::set<std::string>{c.input, c.output}));
}

// "format_named" writes to a name without an extension, so the container can come from -f alone.
// "crf_chosen" reads MP4 and writes Matroska, which shows that the output name decides and not the
// input. An empty codec leaves the default open, because it depends on the encoders at hand.
INSTANTIATE_TEST_SUITE_P(
    Formats, Containers,
    ::testing::Values(
        ContainerCase{"y4m_to_mp4", "in.y4m", "y4m", {}, "out.mp4", ""},
        ContainerCase{"mkv_to_mkv", "in.mkv", "matroska", {}, "out.mkv", ""},
        ContainerCase{"mov_to_mov", "in.mov", "mov", {}, "out.mov", ""},
        ContainerCase{"ts_to_webm", "in.ts", "mpegts", {}, "out.webm", ""},
        ContainerCase{"format_named", "in.mp4", "mp4", {"-f", "mkv"}, "stream", ""},
        ContainerCase{"codec_chosen", "in.mp4", "mp4", {"--codec", "mpeg4", "--bitrate", "500k"}, "out.mp4", "mpeg4"},
        ContainerCase{"crf_chosen", "in.mp4", "mp4", {"--codec", "libx264", "--crf", "30"}, "out.mkv", "h264"}),
    [](const ::testing::TestParamInfo<ContainerCase> &i) { return std::string(i.param.name); });

TEST_F(FcuCli, VideoThroughPipesAndFifos)
{
    ASSERT_TRUE(cli::WriteVideo(P("in.mkv"), "matroska", Clip(160, 120, 5, 60), 25, 1));
    // The decoded frames of the file are the reference for the same bytes read from a pipe, so
    // coding losses cancel out.
    const cli::Video in = cli::ReadVideo(P("in.mkv"), true);
    ASSERT_TRUE(in.ok);

    // A Matroska stream on standard input.
    const std::vector<uint8_t> mkv = cli::ReadFile(P("in.mkv"));
    RunOptions piped;
    piped.stdinData = &mkv;
    // Without a name and without --size, the program has to recognise the container from the first
    // bytes, and it cannot seek back on a pipe after looking at them.
    const Result r = Fcu({"view", "-", "--view", "source", "-o", "out.y4m"}, piped);
    ASSERT_EQ(r.status, 0) << Describe(r);
    const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    ASSERT_TRUE(y.ok);
    ASSERT_EQ(y.frames.size(), in.frames.size());
    for (size_t i = 0; i < in.frames.size(); ++i)
        EXPECT_TRUE(y.frames[i] == in.frames[i].data) << "frame " << i;

    // An MP4 into a FIFO, which cannot seek back: its reader gets a whole
    // (fragmented) file.
    ASSERT_EQ(mkfifo(P("pipe.mp4").c_str(), 0600), 0);
    std::vector<uint8_t> got;
    // As with the Y4M FIFO, the reader must already be running, because opening either end waits
    // for the other.
    std::thread reader([&] { got = cli::ReadFile(P("pipe.mp4")); });
    const Result fifo = Fcu({"view", "in.mkv", "--view", "source", "-o", "pipe.mp4"});
    reader.join();
    ASSERT_EQ(fifo.status, 0) << Describe(fifo);
    EXPECT_EQ(Files(), (std::set<std::string>{"in.mkv", "out.y4m", "pipe.mp4"}));
    // The bytes go into a regular file so that ReadVideo can open them by name. This comes after
    // the check of the directory, which is why got.mp4 is not in the set above.
    cli::WriteFile(P("got.mp4"), got);
    const cli::Video v = cli::ReadVideo(P("got.mp4"), false);
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.seconds.size(), in.frames.size());
}

TEST_F(FcuCli, VideoProgressCountsOutOfTheContainersTotal)
{
    // The total in the progress text has to come from the container, so seven frames, a number
    // that occurs nowhere on the command line, must appear as 7/7.
    ASSERT_TRUE(cli::WriteVideo(P("in.mp4"), "mp4", Clip(160, 120, 7, 30), 25, 1));
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal on this machine";
    close(master);
    close(slave);
    RunOptions tty;
    tty.stderrOnTerminal = true;
    const Result r = Fcu({"view", "in.mp4", "--view", "source", "-o", "out.mkv"}, tty);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_NE(r.err.find("7/7 frames"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" fps "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" left"), std::string::npos) << r.err;
}

// Frames that are not 4:2:0 are converted by libswscale: the luma plane
// comes through unchanged, the chroma is subsampled (grey: neutral).
class PixelFormats : public FcuCli, public ::testing::WithParamInterface<const char *> {};

// The parameter is an FFmpeg pixel format name. The clip is stored in that format, the program
// turns it back into I420, and the planes are compared with the original frames.
TEST_P(PixelFormats, BecomeI420)
{
    const std::vector<I420> frames = Clip(96, 64, 3, 90);
    ASSERT_TRUE(cli::WriteVideo(P("in.mkv"), "matroska", frames, 25, 1, GetParam()));
    const Result r = Fcu({"view", "in.mkv", "--view", "source", "-o", "out.y4m"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    const cli::Y4m y = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    ASSERT_TRUE(y.ok);
    ASSERT_EQ(y.frames.size(), frames.size());
    // A grey video has no colour, so its chroma must come out as 128 throughout, whatever the
    // original frame held.
    const bool grey = std::string(GetParam()) == "gray";
    for (size_t i = 0; i < frames.size(); ++i) {
        const I420 &f = frames[i];
        // 96 * 64 = 6144 luma bytes come first in the frame, then 3072 bytes for U and V together.
        // The loop below runs over that second part.
        const size_t luma = static_cast<size_t>(f.w) * f.h;
        ASSERT_EQ(y.frames[i].size(), f.data.size());
        EXPECT_TRUE(std::equal(f.y(), f.y() + luma, y.frames[i].begin())) << "luma of frame " << i;
        // Subsampling filters across the blocks of the random test frame:
        // near on average, not equal.
        double diff = 0.0;
        for (size_t k = luma; k < f.data.size(); ++k)
            diff += std::abs(int{y.frames[i][k]} - (grey ? 128 : int{f.data[k]}));
        // The mean difference per chroma byte: a limit of 0.0 for grey means every byte is exactly
        // 128, while yuv444p may be off by 8 on average from being scaled up and down again.
        EXPECT_LE(diff / static_cast<double>(f.data.size() - luma), grey ? 0.0 : 8.0) << "chroma of frame " << i;
    }
}

// One format with full-size chroma and one without any, the two ways in which frames can need
// conversion on the chroma side.
INSTANTIATE_TEST_SUITE_P(Converted, PixelFormats, ::testing::Values("yuv444p", "gray"));

// Bad videos: one line naming the file and the problem, exit status 1, no
// output left behind.
enum class BadVideo { Truncated, Garbled, SizeChange, NoEncoder };

// What to break, the output to ask for, and a part of the message that must come back. The test
// builds the input from `kind`.
struct BadVideoCase {
    const char *name;
    BadVideo kind;
    const char *output;
    const char *message;
};

class BadVideos : public FcuCli, public ::testing::WithParamInterface<BadVideoCase> {};

// Builds a damaged or unusable input, runs the source view on it and requires status 1, a single
// line and an untouched directory. FFmpeg's libraries log to standard error by default, so the
// count of one line also shows that their own messages are held back.
TEST_P(BadVideos, OneLineNoOutput)
{
    const BadVideoCase &c = GetParam();
    // in.mp4 unless a case below switches to a transport stream, which can be cut, joined and
    // altered without an index going wrong.
    std::string input = "in.mp4";
    std::vector<std::string> extra;
    switch (c.kind) {
    case BadVideo::Truncated: { // the index of the file is at its end
        ASSERT_TRUE(cli::WriteVideo(P("in.mp4"), "mp4", Clip(160, 120, 8, 70), 25, 1));
        std::vector<uint8_t> b = cli::ReadFile(P("in.mp4"));
        b.resize(b.size() / 2);
        cli::WriteFile(P("in.mp4"), b);
        break;
    }
    case BadVideo::Garbled: { // every byte of the frames' data replaced
        input = "in.ts";
        ASSERT_TRUE(cli::WriteVideo(P(input), "mpegts", Clip(160, 120, 8, 70), 25, 1));
        std::vector<uint8_t> b = cli::ReadFile(P(input));
        // Keep the TS packet headers (4 bytes of every 188) and the first
        // packets (tables), garble the payloads.
        uint32_t x = 12345;
        // Starts after four packets, at 188 * 4 = 752. Bytes 752 to 755 are a packet header and
        // stay; 756 is the first one replaced. With the headers intact the container still opens,
        // and the failure comes from decoding.
        for (size_t at = 188 * 4; at < b.size(); ++at)
            if (at % 188 >= 4) {
                x = x * 1103515245u + 12345u;
                b[at] = static_cast<uint8_t>(x >> 16);
            }
        cli::WriteFile(P(input), b);
        break;
    }
    case BadVideo::SizeChange: { // two streams of two sizes back to back
        input = "in.ts";
        ASSERT_TRUE(cli::WriteVideo(P("a.ts"), "mpegts", Clip(160, 120, 4, 70), 25, 1));
        ASSERT_TRUE(cli::WriteVideo(P("b.ts"), "mpegts", Clip(96, 64, 4, 80), 25, 1));
        std::vector<uint8_t> b = cli::ReadFile(P("a.ts"));
        const std::vector<uint8_t> second = cli::ReadFile(P("b.ts"));
        // Transport streams can be joined by simply appending one to the other, so the decoder
        // sees the picture size change in the middle of one input.
        b.insert(b.end(), second.begin(), second.end());
        cli::WriteFile(P(input), b);
        // The parts are removed because the check at the end allows the input as the one file in
        // the directory.
        fs::remove(P("a.ts"));
        fs::remove(P("b.ts"));
        break;
    }
    case BadVideo::NoEncoder:
        ASSERT_TRUE(cli::WriteVideo(P("in.mp4"), "mp4", Clip(160, 120, 3, 70), 25, 1));
        // The input is sound here; it is the encoder name that cannot be satisfied, and the
        // message must name the output instead of the input.
        extra = {"--codec", "nosuchcodec"};
        break;
    }
    std::vector<std::string> args = {"view", input, "--view", "source", "-o", c.output};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result r = Fcu(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("fcu view: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Files(), std::set<std::string>{input}) << "nothing but the input is left";
}

// Each message names the file and where the trouble is. In "size_changes" it is frame 5: the first
// stream has four frames, so the fifth is the first one of 96x64.
INSTANTIATE_TEST_SUITE_P(Cases, BadVideos,
                         ::testing::Values(BadVideoCase{"truncated", BadVideo::Truncated, "out.mp4",
                                                        "in.mp4: FFmpeg cannot open it as mov,mp4,m4a,3gp,3g2,mj2"},
                                           BadVideoCase{"garbled", BadVideo::Garbled, "out.y4m",
                                                        "in.ts: FFmpeg cannot decode"},
                                           BadVideoCase{"size_changes", BadVideo::SizeChange, "out.mp4",
                                                        "in.ts: frame 5 is 96x64, the video began at 160x120"},
                                           BadVideoCase{"encoder_not_available", BadVideo::NoEncoder, "out.mp4",
                                                        "out.mp4: the video encoder 'nosuchcodec' is not available"}),
                         [](const ::testing::TestParamInfo<BadVideoCase> &i) { return std::string(i.param.name); });

#else

TEST_F(FcuCli, WithoutFfmpegVideoFilesAreRefusedByName)
{
    // The input is a Y4M file, which this build can read, so the refusal is about the output
    // format and nothing else.
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {cli::MakeI420(64, 48, 1)}));
    const Result r = Fcu({"view", "in.y4m", "-o", "out.mp4"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_EQ(r.err, "fcu view: out.mp4: video outputs (mp4) need FFmpeg's libraries, and this fcu was built "
                     "without them\n");
    // The refusal must come without an empty out.mp4 being left in the directory.
    EXPECT_EQ(Files(), std::set<std::string>{"in.y4m"});
}

#endif // FCU_TEST_HAVE_AV

// ---------------------------------------------------------------------------
// Colour conversion

struct Colour {
    // An 8-bit RGB colour, used for the table of test colours and for the results of Bt601Inverse.
    uint8_t r, g, b;
};

// Eight colours for the blocks of the test picture, indexed as row * 4 + column. White, black and
// grey check the range and neutral chroma, the saturated ones the ends of U and V, and the mixed
// ones all the coefficients together.
const Colour kColours[] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},    {0, 255, 0},
                           {0, 0, 255},     {255, 224, 0}, {40, 120, 200}, {128, 128, 128}};
// The block side is even, so each chroma sample, which covers 2 x 2 pixels, lies within one
// colour. An odd side would mix neighbouring colours along the borders.
constexpr int kBlock = 32; // blocks of 32 x 32 pixels, 4 across and 2 down

// Kept as doubles so that the expected values stay unrounded and the tolerance in the tests
// measures the program's error alone.
struct Yuv3 {
    double y, u, v;
};

// Limited range puts luma on 16 to 235 and chroma on 16 to 240; full range uses the whole byte.
// Example for red (255, 0, 0), limited: y = 16 + 65.481 = 81.48, u = 128 - 37.797 = 90.20, v = 128
// + 112 = 240. White gives 235 limited and 255 full, with u and v at 128 in both.
Yuv3 Bt601(Colour c, bool full)
{
    const double r = c.r, g = c.g, b = c.b;
    if (full)
        return {0.299 * r + 0.587 * g + 0.114 * b, 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
    return {16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0,
            128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0,
            128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0};
}

Colour Bt601Inverse(Yuv3 c, bool full)
{
    // Clamps before rounding: a value slightly below 0 or above 255, which rounded input easily
    // gives, would wrap around in the cast to a byte.
    const auto clamp = [](double v) { return static_cast<uint8_t>(std::lround(std::min(255.0, std::max(0.0, v)))); };
    const double u = c.u - 128.0, v = c.v - 128.0;
    if (full)
        return {clamp(c.y + 1.402 * v), clamp(c.y - 0.344136 * u - 0.714136 * v), clamp(c.y + 1.772 * u)};
    const double y = (c.y - 16.0) * 255.0 / 219.0;
    const double k = 255.0 / 224.0;
    return {clamp(y + 1.402 * k * v), clamp(y - 0.344136 * k * u - 0.714136 * k * v), clamp(y + 1.772 * k * u)};
}

// The parameter is true for full range and false for limited range; both directions of the
// conversion run with each.
class Conversion : public FcuCli, public ::testing::WithParamInterface<bool> {};

// Paints the eight colours as blocks in a PNG, lets the program write the source view as raw I420
// and compares every sample with the formula. The source view keeps the geometry out, so the
// colour conversion is all that is tested.
TEST_P(Conversion, PngPixelsBecomeBt601Yuv)
{
    const bool full = GetParam();
    Rgb8 img;
    img.w = 4 * kBlock;
    img.h = 2 * kBlock;
    img.px.resize(static_cast<size_t>(3) * img.w * img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            // Example: pixel (40, 35) lies in row 35 / 32 = 1 and column 40 / 32 = 1, so it takes
            // entry 1 * 4 + 1 = 5, the yellow.
            const Colour c = kColours[(y / kBlock) * 4 + x / kBlock];
            uint8_t *p = &img.px[(static_cast<size_t>(y) * img.w + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    ASSERT_TRUE(cli::WritePng(P("in.png"), img));
    std::vector<std::string> args = {"view", "in.png", "--view", "source", "-o", "out.yuv"};
    if (full)
        args.push_back("--full-range");
    const Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    // Raw output carries no size, so width and height are set by hand. The u(), v() and cw() used
    // below work from them, which makes the check of the byte count necessary before any plane is
    // read.
    I420 out;
    out.w = img.w;
    out.h = img.h;
    out.data = cli::ReadFile(P("out.yuv"));
    ASSERT_EQ(out.data.size(), static_cast<size_t>(out.w) * out.h * 3 / 2);

    for (int i = 0; i < 8; ++i) {
        const Yuv3 want = Bt601(kColours[i], full);
        // Top left corner of block i; for i = 5 it is (32, 32). The chroma loops halve the same
        // coordinates.
        const int bx = (i % 4) * kBlock, by = (i / 4) * kBlock;
        // ASSERT_NEAR ends the test at the first wrong pixel. With 1024 luma samples per block, a
        // systematic error would otherwise flood the report.
        for (int y = by; y < by + kBlock; ++y)
            for (int x = bx; x < bx + kBlock; ++x)
                ASSERT_NEAR(out.y()[static_cast<size_t>(y) * out.w + x], want.y, 1.0) << "colour " << i;
        // libyuv's full-range (J420) chroma uses 8-bit coefficients (127, 84,
        // 43 / 256 for U), which puts saturated colours up to 1.3 off the
        // exact matrix; its limited-range conversion is within 1.
        const double chromaTolerance = full ? 1.5 : 1.0;
        for (int y = by / 2; y < (by + kBlock) / 2; ++y)
            for (int x = bx / 2; x < (bx + kBlock) / 2; ++x) {
                ASSERT_NEAR(out.u()[static_cast<size_t>(y) * out.cw() + x], want.u, chromaTolerance) << "colour " << i;
                ASSERT_NEAR(out.v()[static_cast<size_t>(y) * out.cw() + x], want.v, chromaTolerance) << "colour " << i;
            }
    }
}

// The other direction: the blocks are written as I420 in a Y4M file and the PNG made by the
// program is compared with Bt601Inverse.
TEST_P(Conversion, YuvBecomesBt601RgbInPng)
{
    const bool full = GetParam();
    I420 src;
    src.w = 4 * kBlock;
    src.h = 2 * kBlock;
    src.data.resize(static_cast<size_t>(src.w) * src.h * 3 / 2);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            const Yuv3 c = Bt601(kColours[(y / kBlock) * 4 + x / kBlock], full);
            src.y()[static_cast<size_t>(y) * src.w + x] = static_cast<uint8_t>(std::lround(c.y));
            // One chroma sample is stored for each 2 x 2 group, taken at its even corner. The four
            // pixels of a group have the same colour because the blocks are even-sized and
            // aligned.
            if (x % 2 == 0 && y % 2 == 0) {
                src.u()[static_cast<size_t>(y / 2) * src.cw() + x / 2] = static_cast<uint8_t>(std::lround(c.u));
                src.v()[static_cast<size_t>(y / 2) * src.cw() + x / 2] = static_cast<uint8_t>(std::lround(c.v));
            }
        }
    // A full-range stream says so in its header; fcu converts it as such.
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes(full ? "F25:1 XCOLORRANGE=FULL" : "F25:1", {src}));
    const Result r = Fcu({"view", "in.y4m", "--view", "source", "-o", "out.png"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    const std::optional<Rgb8> img = cli::ReadPng(P("out.png"));
    ASSERT_TRUE(img.has_value());
    ASSERT_EQ(img->w, src.w);
    ASSERT_EQ(img->h, src.h);
    for (int i = 0; i < 8; ++i) {
        // The centre of each block is read, away from its borders, where an upsampling of the
        // chroma might blend two colours. For i = 0 this is pixel (16, 16).
        const int x = (i % 4) * kBlock + kBlock / 2, y = (i / 4) * kBlock + kBlock / 2;
        // The expected colour starts from the stored bytes and not from the exact YUV values, so
        // the rounding done when the input was made does not count against the program.
        const Yuv3 yuv{static_cast<double>(src.y()[static_cast<size_t>(y) * src.w + x]),
                       static_cast<double>(src.u()[static_cast<size_t>(y / 2) * src.cw() + x / 2]),
                       static_cast<double>(src.v()[static_cast<size_t>(y / 2) * src.cw() + x / 2])};
        const Colour want = Bt601Inverse(yuv, full);
        const uint8_t *p = &img->px[(static_cast<size_t>(y) * img->w + x) * 3];
        EXPECT_NEAR(p[0], want.r, 2.0) << "colour " << i << " red";
        EXPECT_NEAR(p[1], want.g, 2.0) << "colour " << i << " green";
        EXPECT_NEAR(p[2], want.b, 2.0) << "colour " << i << " blue";
    }
}

// Each Conversion test runs twice, and the suffixes "limited" and "full" stand in for false and
// true in the report.
INSTANTIATE_TEST_SUITE_P(Range, Conversion, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "full" : "limited"; });

TEST_F(FcuCli, JpegInputAndOutput)
{
    // Smooth ramps, one per channel, which JPEG keeps well.
    Rgb8 img = cli::MakeRgb(480, 480);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            img.px[(static_cast<size_t>(y) * img.w + x) * 3 + 2] =
                static_cast<uint8_t>((x + y) * 255 / (img.w + img.h));
    // Written at a high quality so that the losses of this first coding use up little of the error
    // allowed below.
    ASSERT_TRUE(cli::WriteJpeg(P("in.jpg"), img, 95));
    // A JPEG output is checked for its size only; the pixels are judged through the PNG copy,
    // which adds no further loss.
    const Result pano = Fcu({"view", "in.jpg", "--view", "pano360", "-o", "pano.jpg"});
    ASSERT_EQ(pano.status, 0) << Describe(pano);
    const Result copy = Fcu({"view", "in.jpg", "--view", "source", "-o", "copy.png"});
    ASSERT_EQ(copy.status, 0) << Describe(copy);

    Lib lib(480, 480, kWhole, true);
    const FCU_GEOMETRY_S g = lib.Geometry();
    const std::optional<Rgb8> p = cli::ReadJpeg(P("pano.jpg"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->w, g.iPanoViewWidth);
    EXPECT_EQ(p->h, g.iPanoViewHeight);

    // JPEG in, YUV and back: close to the picture in every channel (a swap
    // of red and blue, or a lost channel, is off by about a hundred).
    const std::optional<Rgb8> c = cli::ReadPng(P("copy.png"));
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(c->px.size(), img.px.size());
    // The error is averaged for each channel separately, as one bad channel could hide in a common
    // mean. The index starts at k and moves in steps of 3, over 480 * 480 = 230400 pixels.
    for (size_t k = 0; k < 3; ++k) {
        double err = 0.0;
        for (size_t i = k; i < img.px.size(); i += 3)
            err += std::abs(static_cast<int>(c->px[i]) - static_cast<int>(img.px[i]));
        EXPECT_LT(err / static_cast<double>(img.px.size() / 3), 3.0) << "channel " << k;
    }
}

// ---------------------------------------------------------------------------
// Errors: one message, a non-zero exit, no output and no temporary left

enum class Input { None, Png, TinyPng, Y4m, Text, RawShort, Y4mTruncated, Y4mHeaderCut, Y4m444, Y4mBadFrame };

// A failing command with the state it starts from and everything expected after it. The file named
// in `args` must be the one InputFile gives for `input`.
struct ErrorCase {
    const char *name;
    Input input;
    std::vector<std::string> args;
    int status;
    // A part of the one message line; the start of the line is checked separately by the test.
    const char *message;
    const char *output; // must not exist afterwards
};

// Must agree with the names used in the command lines of the table. A new kind of Y4M damage needs
// no entry here, as everything not listed falls to in.y4m; another file type does.
std::string InputFile(Input in)
{
    switch (in) {
    case Input::None:
        return "";
    case Input::Png:
    case Input::TinyPng:
        return "in.png";
    case Input::Text:
        return "in.txt";
    case Input::RawShort:
        return "in.yuv";
    default:
        return "in.y4m";
    }
}

// Writes the file for one kind at `path`. The damaged Y4M variants are made from one good stream
// of three 64x48 frames, so each differs from a valid file in a single respect.
void MakeInput(Input in, const std::string &path)
{
    const I420 f = cli::MakeI420(64, 48, 2);
    std::vector<uint8_t> y4m = cli::Y4mBytes("F25:1", {f, f, f});
    switch (in) {
    case Input::None:
        break;
    case Input::Png:
        cli::WritePng(path, cli::MakeRgb(96, 96));
        break;
    case Input::TinyPng:
        cli::WritePng(path, cli::MakeRgb(8, 8));
        break;
    case Input::Y4m:
        cli::WriteFile(path, y4m);
        break;
    case Input::Text:
        cli::WriteText(path, "this is not a picture\n");
        break;
    case Input::RawShort:
        // 100 bytes, where the case asks for a 16x16 frame of 16 * 16 + 2 * 8 * 8 = 384 bytes.
        // Both numbers must appear in the message.
        cli::WriteFile(path, std::vector<uint8_t>(100, 7));
        break;
    case Input::Y4mTruncated: // two whole frames and half of the third
        // Takes 2304 of the last frame's 4608 bytes away. The program can process two frames
        // before it meets the damage, which is what makes this input useful for checking that
        // partial output is dropped.
        y4m.resize(y4m.size() - f.data.size() / 2);
        cli::WriteFile(path, y4m);
        break;
    case Input::Y4mHeaderCut:
        // Ends in the middle of a tag and without the newline that closes a Y4M header.
        cli::WriteText(path, "YUV4MPEG2 W64 H48 F25");
        break;
    case Input::Y4m444:
        // The samples are still 4:2:0; the refusal has to come from the C444 tag in the header.
        cli::WriteFile(path, cli::Y4mBytes("F25:1 C444", {f}));
        break;
    case Input::Y4mBadFrame: {
        std::vector<uint8_t> bad = y4m;
        // Has to equal the header Y4mBytes writes for this stream, as its length is used to find
        // the first frame. It is 24 bytes long, so index 28 is the E of "FRAME".
        const std::string head = "YUV4MPEG2 W64 H48 F25:1\n";
        bad[head.size() + 4] = 'X'; // "FRAMX"
        cli::WriteFile(path, bad);
        break;
    }
    }
}

// Runs one ErrorCase per instance.
class Errors : public FcuCli, public ::testing::WithParamInterface<ErrorCase> {};

// Makes the input, runs the command, and checks the status, the single message line, its beginning
// and content, an empty standard output, and the files left behind.
TEST_P(Errors, OneMessageNoOutput)
{
    const ErrorCase &c = GetParam();
    const std::string in = InputFile(c.input);
    if (!in.empty())
        MakeInput(c.input, P(in));
    const Result r = Fcu(c.args);
    EXPECT_EQ(r.status, c.status) << Describe(r);
    EXPECT_EQ(Lines(r.err), 1u) << "one message line: " << r.err;
    // The prefix names the subcommand as typed; with no arguments at all it is just "fcu: ".
    const std::string who = c.args.empty() ? "fcu: " : "fcu " + c.args[0] + ": ";
    EXPECT_EQ(r.err.rfind(who, 0), 0u) << "the message starts with the subcommand: " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Status 1 means that the run itself failed, and the message must then say on which input.
    // With status 2 the command line was wrong, and the message is about an option.
    if (c.status == 1 && !in.empty()) {
        EXPECT_NE(r.err.find(in), std::string::npos) << "the message names the input: " << r.err;
    }
    EXPECT_EQ(r.out, "");
    if (c.output[0] != '\0') {
        EXPECT_FALSE(cli::Exists(P(c.output))) << c.output << " was left behind";
    }
    // With no input file the directory must be empty afterwards, otherwise it holds that one file.
    const std::set<std::string> want = in.empty() ? std::set<std::string>{} : std::set<std::string>{in};
    EXPECT_EQ(Files(), want) << "nothing but the input is left in the directory";
}

// Status 2 goes with command lines refused before any work, status 1 with unreadable inputs and
// requests the library turns down. Limits are probed right outside the range, such as 0 and 65
// threads, or widths of 15 and 10241. A PTZ position stops short of 1, so "0.5,1" fails. Negative
// numbers are written as --zoom=-1, which ties the value to its option.
INSTANTIATE_TEST_SUITE_P(
    Cases, Errors,
    ::testing::Values(
        ErrorCase{"not_an_image",
                  Input::Text,
                  {"view", "in.txt", "-o", "out.png"},
                  1,
                  "not a PNG, JPEG or Y4M file",
                  "out.png"},
        ErrorCase{"raw_size_mismatch",
                  Input::RawShort,
                  {"view", "in.yuv", "--size", "16x16", "-o", "out.yuv"},
                  1,
                  "is 384 bytes, the file has 100",
                  "out.yuv"},
        ErrorCase{"truncated_y4m_to_y4m",
                  Input::Y4mTruncated,
                  {"view", "in.y4m", "-o", "out.y4m"},
                  1,
                  "frame 3: truncated",
                  "out.y4m"},
        ErrorCase{"truncated_y4m_to_raw",
                  Input::Y4mTruncated,
                  {"view", "in.y4m", "-o", "out.yuv"},
                  1,
                  "frame 3: truncated",
                  "out.yuv"},
        ErrorCase{
            "y4m_header_cut", Input::Y4mHeaderCut, {"view", "in.y4m", "-o", "out.png"}, 1, "truncated", "out.png"},
        ErrorCase{
            "y4m_not_420", Input::Y4m444, {"view", "in.y4m", "-o", "out.y4m"}, 1, "C444 is not 8-bit 4:2:0", "out.y4m"},
        ErrorCase{"y4m_bad_frame_header",
                  Input::Y4mBadFrame,
                  {"view", "in.y4m", "-o", "out.y4m"},
                  1,
                  "not a Y4M frame header",
                  "out.y4m"},
        ErrorCase{"missing_input",
                  Input::None,
                  {"view", "nothere.png", "-o", "out.png"},
                  1,
                  "nothere.png: cannot open",
                  "out.png"},
        ErrorCase{"threads_zero",
                  Input::Y4m,
                  {"view", "in.y4m", "--threads", "0", "-o", "out.y4m"},
                  2,
                  "--threads: Value 0 not in range 1 to 64",
                  "out.y4m"},
        ErrorCase{"threads_above_the_limit",
                  Input::Y4m,
                  {"view", "in.y4m", "--threads", "65", "-o", "out.y4m"},
                  2,
                  "--threads: Value 65 not in range 1 to 64",
                  "out.y4m"},
        ErrorCase{"zoom_zero",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--zoom", "0", "-o", "out.y4m"},
                  2,
                  "--zoom: '0' is not a number above 0 and at most 100",
                  "out.y4m"},
        ErrorCase{"zoom_negative",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--zoom=-1", "-o", "out.y4m"},
                  2,
                  "--zoom: '-1' is not a number",
                  "out.y4m"},
        ErrorCase{"zoom_nan",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--zoom", "nan", "-o", "out.y4m"},
                  2,
                  "--zoom: 'nan' is not a number",
                  "out.y4m"},
        ErrorCase{"rect_reversed",
                  Input::Y4m,
                  {"view", "in.y4m", "--rect", "0.8,0.2,0,1", "-o", "out.y4m"},
                  2,
                  "--rect: '0.8,0.2,0,1' is not auto or four fractions LEFT,RIGHT,TOP,BOTTOM",
                  "out.y4m"},
        ErrorCase{"rect_three_values",
                  Input::Y4m,
                  {"view", "in.y4m", "--rect", "0,1,0", "-o", "out.y4m"},
                  2,
                  "--rect: '0,1,0' is not auto or four fractions",
                  "out.y4m"},
        ErrorCase{"rect_words",
                  Input::Y4m,
                  {"view", "in.y4m", "--rect", "a,b,c,d", "-o", "out.y4m"},
                  2,
                  "--rect: 'a,b,c,d' is not auto or four fractions",
                  "out.y4m"},
        ErrorCase{"rect_outside_the_frame",
                  Input::Y4m,
                  {"view", "in.y4m", "--rect", "0,1.5,0,1", "-o", "out.y4m"},
                  2,
                  "--rect: '0,1.5,0,1' is not auto or four fractions",
                  "out.y4m"},
        ErrorCase{"angle_nan",
                  Input::Y4m,
                  {"view", "in.y4m", "--angle", "nan", "-o", "out.y4m"},
                  2,
                  "--angle: 'nan' is not a number from -360 to 360",
                  "out.y4m"},
        ErrorCase{"angle_out_of_range",
                  Input::Y4m,
                  {"view", "in.y4m", "--angle", "400", "-o", "out.y4m"},
                  2,
                  "--angle: '400' is not a number from -360 to 360",
                  "out.y4m"},
        ErrorCase{"ptz_outside",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--ptz", "1.5,0.5", "-o", "out.y4m"},
                  2,
                  "--ptz: '1.5' is not a number at least 0 and below 1",
                  "out.y4m"},
        ErrorCase{"ptz_at_one",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--ptz", "0.5,1", "-o", "out.y4m"},
                  2,
                  "--ptz: '1' is not a number at least 0 and below 1",
                  "out.y4m"},
        ErrorCase{"unknown_view",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "fish", "-o", "out.y4m"},
                  2,
                  "--view: fish not in {source,pano360,pano180,lookup,ptz,rectilinear}",
                  "out.y4m"},
        ErrorCase{"unknown_mount",
                  Input::Y4m,
                  {"view", "in.y4m", "--mount", "floor", "-o", "out.y4m"},
                  2,
                  "--mount: floor not in {ceiling,desktop,wall}",
                  "out.y4m"},
        ErrorCase{"unknown_output_format",
                  Input::Y4m,
                  {"view", "in.y4m", "-o", "out.bmp"},
                  2,
                  "out.bmp: unknown output format",
                  "out.bmp"},
        ErrorCase{"out_size_zero",
                  Input::Y4m,
                  {"view", "in.y4m", "--view", "ptz", "--out-size", "0x0", "-o", "out.y4m"},
                  2,
                  "--out-size: '0x0' is not WIDTHxHEIGHT, each side 8 to 10240",
                  "out.y4m"},
        ErrorCase{"channel_out_of_range",
                  Input::Y4m,
                  {"view", "in.y4m", "--channel", "9", "-o", "out.y4m"},
                  2,
                  "--channel: Value 9 not in range 0 to 8",
                  "out.y4m"},
        ErrorCase{"library_refuses_wall_panorama",
                  Input::Y4m,
                  {"view", "in.y4m", "--mount", "wall", "--view", "pano360", "-o", "out.y4m"},
                  1,
                  "FCU_ERR_PARAM",
                  "out.y4m"},
        ErrorCase{"library_refuses_tables_of_a_tiny_circle",
                  Input::TinyPng,
                  {"view", "in.png", "--view", "pano360", "-o", "out.png"},
                  1,
                  "FCU_ERR_PARAM",
                  "out.png"},
        ErrorCase{"outline_onto_ptz",
                  Input::Png,
                  {"outline", "in.png", "--onto", "ptz", "-o", "out.png"},
                  2,
                  "--onto: ptz not in {source,pano360,lookup}",
                  "out.png"},
        ErrorCase{"outline_of_a_wall_window_on_source",
                  Input::Png,
                  {"outline", "in.png", "--mount", "wall", "--onto", "source", "-o", "out.png"},
                  1,
                  "FCU_ERR_PARAM",
                  "out.png"},
        ErrorCase{"point_pair_the_library_refuses",
                  Input::None,
                  {"point", "--size", "1080x1080", "--mount", "wall", "--to", "pano360", "--point", "0.5,0.5"},
                  1,
                  "FCU_ERR_PARAM",
                  ""},
        ErrorCase{"point_outside",
                  Input::None,
                  {"point", "--size", "1080x1080", "--point", "1.5,0.5"},
                  2,
                  "--point: '1.5' is not a number from 0 to 1",
                  ""},
        ErrorCase{"point_without_size", Input::None, {"point", "--point", "0.5,0.5"}, 2, "--size", ""},
        ErrorCase{
            "gallery_format", Input::Png, {"gallery", "in.png", "--format", "gif", "-o", "gal"}, 2, "--format", "gal"},
        ErrorCase{"quality_zero",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "0", "-o", "out.jpg"},
                  2,
                  "--quality: Value 0 not in range 1 to 100",
                  "out.jpg"},
        ErrorCase{"quality_above_100",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "101", "-o", "out.jpg"},
                  2,
                  "--quality: Value 101 not in range 1 to 100",
                  "out.jpg"},
        ErrorCase{"quality_fraction",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "75.5", "-o", "out.jpg"},
                  2,
                  "--quality: Value 75.5 not in range 1 to 100",
                  "out.jpg"},
        ErrorCase{"quality_empty",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "", "-o", "out.jpg"},
                  2,
                  "--quality: Value  not in range 1 to 100",
                  "out.jpg"},
        ErrorCase{"quality_of_a_png_output",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "80", "-o", "out.png"},
                  2,
                  "--quality 80: out.png is not JPEG",
                  "out.png"},
        ErrorCase{"quality_of_a_y4m_output",
                  Input::Y4m,
                  {"view", "in.y4m", "--quality", "80", "-o", "out.y4m"},
                  2,
                  "--quality 80: out.y4m is not JPEG",
                  "out.y4m"},
        ErrorCase{"max_width_below_16",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width", "15", "-o", "out.png"},
                  2,
                  "--max-width: Value 15 not in range 16 to 10240",
                  "out.png"},
        ErrorCase{"max_width_zero",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width", "0", "-o", "out.y4m"},
                  2,
                  "--max-width: Value 0 not in range",
                  "out.y4m"},
        ErrorCase{"max_width_negative",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width=-800", "-o", "out.jpg"},
                  2,
                  "--max-width: Value -800 not in range",
                  "out.jpg"},
        ErrorCase{"max_width_above_the_largest_side",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width", "10241", "-o", "out.jpg"},
                  2,
                  "--max-width: Value 10241 not in range",
                  "out.jpg"},
        ErrorCase{"max_width_words",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width", "wide", "-o", "out.jpg"},
                  2,
                  "--max-width: Value wide not in range",
                  "out.jpg"},
        ErrorCase{"max_width_with_a_height",
                  Input::Y4m,
                  {"view", "in.y4m", "--max-width", "800x600", "-o", "out.jpg"},
                  2,
                  "--max-width: Value 800x600 not in range",
                  "out.jpg"},
        ErrorCase{"outline_max_width_below_16",
                  Input::Png,
                  {"outline", "in.png", "--max-width", "8", "-o", "out.jpg"},
                  2,
                  "--max-width: Value 8 not in range",
                  "out.jpg"},
        ErrorCase{"outline_quality_of_a_png_output",
                  Input::Png,
                  {"outline", "in.png", "--quality", "50", "-o", "out.png"},
                  2,
                  "--quality 50: out.png is not JPEG",
                  "out.png"},
        ErrorCase{"gallery_quality_zero",
                  Input::Png,
                  {"gallery", "in.png", "--quality", "0", "-o", "gal"},
                  2,
                  "--quality: Value 0 not in range",
                  "gal"},
        ErrorCase{"gallery_quality_of_png_pictures",
                  Input::Png,
                  {"gallery", "in.png", "--format", "png", "--quality", "80", "-o", "gal"},
                  2,
                  "--quality 80: --format png is not JPEG",
                  "gal"},
        ErrorCase{"gallery_max_width_below_16",
                  Input::Png,
                  {"gallery", "in.png", "--max-width", "10", "-o", "gal"},
                  2,
                  "--max-width: Value 10 not in range",
                  "gal"},
        ErrorCase{"no_subcommand", Input::None, {}, 2, "subcommand", ""}),
    [](const ::testing::TestParamInfo<ErrorCase> &i) { return std::string(i.param.name); });

TEST_F(FcuCli, FailedRunKeepsAnExistingOutput)
{
    // The stream is good for two frames, so the run fails at a point where it has already produced
    // output.
    MakeInput(Input::Y4mTruncated, P("in.y4m"));
    cli::WriteText(P("out.y4m"), "the previous output\n");
    const Result r = Fcu({"view", "in.y4m", "-o", "out.y4m"});
    EXPECT_EQ(r.status, 1) << Describe(r);
    // The old file must still be there in full: the program may not open the named output for
    // writing before the run has succeeded.
    EXPECT_EQ(cli::ReadText(P("out.y4m")), "the previous output\n");
    EXPECT_EQ(Files(), (std::set<std::string>{"in.y4m", "out.y4m"}));
}

// ---------------------------------------------------------------------------
// Points

struct PointCase {
    // A point conversion as arguments and as library request. With `correct` true the point is
    // moved to where a window can be centred, and `from` is not used.
    const char *name;
    std::vector<std::string> args;
    bool correct;
    int32_t mount;
    int32_t from;
    int32_t to; // for --correct: the request's view mode
    float x, y, zoom;
    int32_t sizeMode;
};

// The value of a JSON member, as text ("name": value).
std::string JsonField(const std::string &json, const std::string &name)
{
    // A quoted value comes back with its quotes, so callers compare with "\"circular\"". Other
    // values run up to the next comma or closing brace, which means that an array is cut at its
    // first comma. A name that is not found gives an empty string.
    const std::regex re("\"" + name + "\": (\"[^\"]*\"|[^,}]+)");
    std::smatch m;
    return std::regex_search(json, m, re) ? m[1].str() : std::string();
}

// Runs one PointCase per instance.
class Points : public FcuCli, public ::testing::WithParamInterface<PointCase> {};

// Has the program print JSON for a point on a 1080 x 1080 frame and compares it with the library
// function that belongs to the case, CorrectPoint or Point_Transform.
TEST_P(Points, MatchTheLibrary)
{
    const PointCase &c = GetParam();
    std::vector<std::string> args = {"point", "--size", "1080x1080", "--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);

    Lib lib(1080, 1080, kWhole, false);
    ASSERT_TRUE(lib.ok());
    FCU_POINTF_S want{0.0f, 0.0f};
    // Starts as the zoom asked for. The correction may change the zoom in the request, as in the
    // case with 0.25, and the program is expected to report the value really used.
    float zoomUsed = c.zoom;
    if (c.correct) {
        FCU_PROC_PARAM_S req{};
        req.iMountType = c.mount;
        req.iViewMode = c.to;
        req.f32Zoom = c.zoom;
        req.iSizeMode = c.sizeMode;
        const FCU_POINTF_S in{c.x, c.y};
        ASSERT_EQ(QmAlgo_FCU_CorrectPoint(lib.get(), &req, &in, &want), 0);
        // Read after the call, because the library writes the zoom it used back into the request.
        zoomUsed = req.f32Zoom;
    } else {
        FCU_POINT_PARAM_S req{};
        req.iMountType = c.mount;
        req.f32PosX = c.x;
        req.f32PosY = c.y;
        req.iSrcMode = c.from;
        req.iDstMode = c.to;
        // The zoom is an integer in units of 1/10000 in this call, so 1 becomes 10000 and 2
        // becomes 20000. Rounding, not truncating, keeps a fraction that a float holds slightly
        // too low from losing a unit.
        req.iZoom = static_cast<int32_t>(std::lround(static_cast<double>(c.zoom) * 10000.0));
        req.iSizeMode = c.sizeMode;
        ASSERT_EQ(QmAlgo_FCU_Point_Transform(lib.get(), &req, &want), 0);
    }
    // Exact equality of floats: the program has to print enough digits for the text to read back
    // as the very value the library gave.
    EXPECT_EQ(std::strtof(JsonField(r.out, "result_x").c_str(), nullptr), want.f32X) << r.out;
    EXPECT_EQ(std::strtof(JsonField(r.out, "result_y").c_str(), nullptr), want.f32Y) << r.out;
    EXPECT_EQ(std::strtof(JsonField(r.out, "zoom").c_str(), nullptr), zoomUsed) << r.out;
    EXPECT_EQ(JsonField(r.out, "correct"), c.correct ? "true" : "false");
}

// Cases without --from or --to also fix the defaults: a plain point goes from fisheye to pano360,
// and --correct without --to works on the PTZ view. "fisheye" on the command line and "source"
// with --correct both stand for FCU_MODE_SOURCE.
INSTANTIATE_TEST_SUITE_P(
    Cases, Points,
    ::testing::Values(
        PointCase{"ceiling_fisheye_to_pano360",
                  {"--point", "0.5,0.2"},
                  false,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_SOURCE,
                  FCU_MODE_PANO360,
                  0.5f,
                  0.2f,
                  1,
                  0},
        PointCase{"ceiling_pano360_to_fisheye",
                  {"--from", "pano360", "--to", "fisheye", "--point", "0.25,0.1"},
                  false,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_PANO360,
                  FCU_MODE_SOURCE,
                  0.25f,
                  0.1f,
                  1,
                  0},
        PointCase{"desktop_fisheye_to_pano360",
                  {"--mount", "desktop", "--point", "0.3,0.5"},
                  false,
                  FCU_MOUNT_DESKTOP,
                  FCU_MODE_SOURCE,
                  FCU_MODE_PANO360,
                  0.3f,
                  0.5f,
                  1,
                  0},
        PointCase{"wall_fisheye_to_lookup",
                  {"--mount", "wall", "--to", "lookup", "--point", "0.75,0.5"},
                  false,
                  FCU_MOUNT_WALL,
                  FCU_MODE_SOURCE,
                  FCU_MODE_REMAP,
                  0.75f,
                  0.5f,
                  1,
                  0},
        PointCase{"wall_lookup_to_fisheye_zoom",
                  {"--mount", "wall", "--from", "lookup", "--to", "fisheye", "--zoom", "2", "--point", "0.25,0.5"},
                  false,
                  FCU_MOUNT_WALL,
                  FCU_MODE_REMAP,
                  FCU_MODE_SOURCE,
                  0.25f,
                  0.5f,
                  2,
                  0},
        PointCase{"wall_lookup_to_lookup_max_window",
                  {"--mount", "wall", "--from", "lookup", "--to", "lookup", "--max-window", "--point", "0,0"},
                  false,
                  FCU_MOUNT_WALL,
                  FCU_MODE_REMAP,
                  FCU_MODE_REMAP,
                  0.0f,
                  0.0f,
                  1,
                  FCU_SIZE_MODE_MAX},
        PointCase{"correct_ptz",
                  {"--correct", "--point", "0.9,0.5"},
                  true,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_SOURCE,
                  FCU_MODE_PTZ,
                  0.9f,
                  0.5f,
                  1,
                  0},
        PointCase{"correct_ptz_max_window_zoom",
                  {"--correct", "--to", "ptz", "--max-window", "--zoom", "2", "--point", "0.9,0.5"},
                  true,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_SOURCE,
                  FCU_MODE_PTZ,
                  0.9f,
                  0.5f,
                  2,
                  FCU_SIZE_MODE_MAX},
        PointCase{"correct_ptz_small_zoom_raised",
                  {"--correct", "--zoom", "0.25", "--point", "0.9,0.5"},
                  true,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_SOURCE,
                  FCU_MODE_PTZ,
                  0.9f,
                  0.5f,
                  0.25f,
                  0},
        PointCase{"correct_source",
                  {"--correct", "--to", "source", "--point", "0.5,0.5"},
                  true,
                  FCU_MOUNT_CEILING,
                  FCU_MODE_SOURCE,
                  FCU_MODE_SOURCE,
                  0.5f,
                  0.5f,
                  1,
                  0},
        PointCase{"correct_wall",
                  {"--correct", "--mount", "wall", "--to", "lookup", "--point", "0.05,0.5"},
                  true,
                  FCU_MOUNT_WALL,
                  FCU_MODE_SOURCE,
                  FCU_MODE_REMAP,
                  0.05f,
                  0.5f,
                  1,
                  0}),
    [](const ::testing::TestParamInfo<PointCase> &i) { return std::string(i.param.name); });

TEST_F(FcuCli, PointTakesTheSizeOfAnInputAndPrintsText)
{
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(480, 480)));
    // No --size here: the frame size is read from the PNG. The JSON run gets the same 480x480 as
    // an option, so equal coordinates show that both ways lead to the same setup.
    const Result text = Fcu({"point", "in.png", "--point", "0.5,0.2"});
    ASSERT_EQ(text.status, 0) << Describe(text);
    const Result json = Fcu({"point", "--size", "480x480", "--point", "0.5,0.2", "--json"});
    ASSERT_EQ(json.status, 0) << Describe(json);
    // The text line is built from the numbers of the JSON output, so both forms must print the
    // values with the same digits.
    EXPECT_EQ(text.out, "fisheye 0.5,0.2 -> pano360 " + JsonField(json.out, "result_x") + "," +
                            JsonField(json.out, "result_y") + "\n");
}

// ---------------------------------------------------------------------------
// Geometry

TEST_F(FcuCli, InfoReportsTheLibraryGeometry)
{
    const Result r = Fcu({"info", "--size", "1280x720", "--rect", kCeilingRectArg, "--json"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    Lib lib(1280, 720, kCeilingRect, true);
    ASSERT_TRUE(lib.ok());
    // The library is asked with the same size and rectangle, and its struct is the reference for
    // each field the program prints.
    const FCU_GEOMETRY_S g = lib.Geometry();
    // JSON names beside the library's values. The two ptz_max sizes are computed from the radius,
    // in integers: 14/10 of it cut down to a multiple of 8, and 8/10 of it cut to a multiple of 4.
    // A radius of 357 gives 499, cut to 496, and 285, cut to 284.
    const struct {
        const char *field;
        int32_t value;
    } kFields[] = {
        {"source_width", g.iSrcWidth},
        {"source_height", g.iSrcHeight},
        {"work_width", g.iWorkWidth},
        {"work_height", g.iWorkHeight},
        {"crop_x", g.iCropX},
        {"crop_y", g.iCropY},
        {"crop_width", g.iCropW},
        {"crop_height", g.iCropH},
        {"center_x", g.iCenterX},
        {"center_y", g.iCenterY},
        {"radius", g.iRadius},
        {"radius_use", g.iRadiusUse},
        {"square_x", g.iSquareX},
        {"square_y", g.iSquareY},
        {"square_side", g.iSquareSide},
        {"ptz_plane_width", g.iPtzPlaneW},
        {"ptz_plane_height", g.iPtzPlaneH},
        {"wall_plane_side", g.iWallPlaneSide},
        {"pano_width", g.iPanoWidth},
        {"pano_height", g.iPanoHeight},
        {"pano_view_width", g.iPanoViewWidth},
        {"pano_view_height", g.iPanoViewHeight},
        {"lookup_width", g.iLookupWidth},
        {"lookup_height", g.iLookupHeight},
        {"ptz_max_width", (((14 * g.iRadius) / 10) / 8) * 8},
        {"ptz_max_height", (((8 * g.iRadius) / 10) / 4) * 4},
    };
    for (const auto &f : kFields)
        EXPECT_EQ(JsonField(r.out, f.field), std::to_string(f.value)) << f.field << " in " << r.out;
    EXPECT_EQ(JsonField(r.out, "elliptic"), g.iElliptic ? "true" : "false");
    EXPECT_EQ(JsonField(r.out, "has_tables"), "true");

    const Result text = Fcu({"info", "--size", "1280x720", "--rect", kCeilingRectArg});
    ASSERT_EQ(text.status, 0) << Describe(text);
    // The spaces are part of the expected text, so a change in the column layout of the plain
    // output has to be repeated here.
    EXPECT_NE(text.out.find("pano360          " + std::to_string(g.iPanoViewWidth) + " x " +
                            std::to_string(g.iPanoViewHeight)),
              std::string::npos)
        << text.out;

    // The size of an image, and a circle too small for the tables.
    ASSERT_TRUE(cli::WritePng(P("tiny.png"), cli::MakeRgb(16, 16)));
    const Result tiny = Fcu({"info", "tiny.png", "--json"});
    ASSERT_EQ(tiny.status, 0) << Describe(tiny);
    EXPECT_EQ(JsonField(tiny.out, "source_width"), "16");
    EXPECT_EQ(JsonField(tiny.out, "has_tables"), "false");
}

// ---------------------------------------------------------------------------
// Outlines

struct OutlineCase {
    // An outline drawn on one view. `mount` and `mountCode`, `onto` and `mode`, and `rect` and
    // `rectArg` are pairs that say the same thing to the program and to the library.
    const char *name;
    const char *onto;
    const char *mount;
    int32_t mountCode;
    int32_t mode;
    int w, h;
    Rect rect;
    const char *rectArg;
    // Centre of the outlined PTZ window as fractions, passed with --ptz and in the library
    // request.
    float x, y;
};

// BT.601 limited range of the outline colour, a bright yellow (255, 224, 0).
const double kOutlineLuma = 16.0 + (65.481 * 255 + 128.553 * 224) / 255.0;
// The blue terms are absent because the outline colour has no blue. The three values come to about
// 194.4, 25.0 and 157.6; the tests allow a difference of 1, since the picture holds whole bytes.
const double kOutlineU = 128.0 + (-37.797 * 255 - 74.203 * 224) / 255.0;
const double kOutlineV = 128.0 + (112.0 * 255 - 93.786 * 224) / 255.0;

// Runs one OutlineCase per instance.
class Outlines : public FcuCli, public ::testing::WithParamInterface<OutlineCase> {};

// Compares the program's picture with two things from the library: the polylines, whose points
// must carry the outline colour, and the view without them, which must be unchanged at a distance
// from the lines.
TEST_P(Outlines, DrawTheLibraryPolylinesOntoTheView)
{
    const OutlineCase &c = GetParam();
    const I420 src = cli::MakeI420(c.w, c.h, 6);
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {src}));
    // to_string prints six decimals, so 0.7f becomes "0.700000". That is enough for the program to
    // read back the same float for the values in the table.
    const std::string target = std::to_string(c.x) + "," + std::to_string(c.y);
    const Result r = Fcu({"outline", "in.y4m", "--onto", c.onto, "--mount", c.mount, "--rect", c.rectArg, "--ptz",
                          target, "-o", "out.yuv"});
    ASSERT_EQ(r.status, 0) << Describe(r);

    Lib lib(c.w, c.h, c.rect, true, true);
    ASSERT_TRUE(lib.ok());
    FCU_PROC_PARAM_S req = cli::Request(c.mountCode, c.mode);
    req.f32PosX = c.x;
    req.f32PosY = c.y;
    std::vector<std::vector<FCU_POINTF_S>> lines;
    ASSERT_EQ(lib.Outline(req, lines), 0);
    ASSERT_FALSE(lines.empty());
    // The picture before drawing. For the source view it is the input frame itself, and for the
    // others the library renders it with the same request.
    I420 back = src;
    if (c.mode != FCU_MODE_SOURCE) {
        ASSERT_EQ(lib.View(src, req, back), 0);
    }

    // Copied to take over width and height, which the raw file does not carry; the samples are
    // then replaced by the program's.
    I420 out = back;
    out.data = cli::ReadFile(P("out.yuv"));
    ASSERT_EQ(out.data.size(), back.data.size());

    // Every point of every polyline is painted in the one outline colour.
    const auto pixel = [](float f, int side) {
        return std::min(std::max(static_cast<int>(std::lround(static_cast<double>(f) * side)), 0), side - 1);
    };
    // One flag per pixel, set where a line may have been drawn. What stays 0 is compared with the
    // plain view at the end.
    std::vector<uint8_t> nearLine(static_cast<size_t>(out.w) * out.h, 0);
    // Wide enough to take in the thickness of the drawn lines with some room to spare; pixels
    // inside this distance are not compared with the plain view.
    const int reach = 12;
    size_t points = 0;
    for (const auto &line : lines) {
        for (size_t i = 0; i < line.size(); ++i) {
            const int px = pixel(line[i].f32X, out.w), py = pixel(line[i].f32Y, out.h);
            EXPECT_NEAR(out.y()[static_cast<size_t>(py) * out.w + px], kOutlineLuma, 1.0) << "at " << px << "," << py;
            // Index into the chroma planes, where one sample serves 2 x 2 pixels. The colour must
            // be right there too, so the drawing has to cover chroma as well as luma.
            const size_t c2 = static_cast<size_t>(py / 2) * out.cw() + static_cast<size_t>(px / 2);
            EXPECT_NEAR(out.u()[c2], kOutlineU, 1.0) << "at " << px << "," << py;
            EXPECT_NEAR(out.v()[c2], kOutlineV, 1.0) << "at " << px << "," << py;
            ++points;
            // Mark the neighbourhood of the segment to the next point.
            const FCU_POINTF_S &q = i + 1 < line.size() ? line[i + 1] : line[i];
            const int qx = pixel(q.f32X, out.w), qy = pixel(q.f32Y, out.h);
            // Twice the longer side plus one: at least 1, so the division below is valid even for
            // a segment of length zero, and neighbouring samples are less than a pixel apart, so
            // no gap is left along the line.
            const int steps = 2 * std::max(std::abs(qx - px), std::abs(qy - py)) + 1;
            for (int s = 0; s <= steps; ++s) {
                const int cx = px + (qx - px) * s / steps, cy = py + (qy - py) * s / steps;
                // Marks a square of up to 25 x 25 pixels around each sample, cut off at the
                // borders of the picture.
                for (int yy = std::max(cy - reach, 0); yy <= std::min(cy + reach, out.h - 1); ++yy)
                    for (int xx = std::max(cx - reach, 0); xx <= std::min(cx + reach, out.w - 1); ++xx)
                        nearLine[static_cast<size_t>(yy) * out.w + xx] = 1;
            }
        }
    }
    // Makes sure that a real outline was examined; with few or no points the loop above would pass
    // without having checked much.
    EXPECT_GT(points, 10u);
    // Away from the lines the picture is the view itself.
    size_t changedFar = 0;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const size_t at = static_cast<size_t>(y) * out.w + x;
            if (!nearLine[at] && out.y()[at] != back.y()[at])
                ++changedFar;
        }
    // One count for the whole picture instead of an assertion per pixel, so that a shifted view
    // gives a single failure.
    EXPECT_EQ(changedFar, 0u);
}

// The windows sit at different places and on each mount, with the wall case on a square frame
// whose circle fills it. A wall window on the source view is absent because the library refuses
// it, as the Errors cases check.
INSTANTIATE_TEST_SUITE_P(
    Views, Outlines,
    ::testing::Values(OutlineCase{"source_ceiling", "source", "ceiling", FCU_MOUNT_CEILING, FCU_MODE_SOURCE, 1280, 720,
                                  kCeilingRect, kCeilingRectArg, 0.5f, 0.25f},
                      OutlineCase{"pano360_ceiling", "pano360", "ceiling", FCU_MOUNT_CEILING, FCU_MODE_PANO360, 1280,
                                  720, kCeilingRect, kCeilingRectArg, 0.7f, 0.4f},
                      OutlineCase{"pano360_desktop", "pano360", "desktop", FCU_MOUNT_DESKTOP, FCU_MODE_PANO360, 1280,
                                  720, kCeilingRect, kCeilingRectArg, 0.5f, 0.75f},
                      OutlineCase{"lookup_wall", "lookup", "wall", FCU_MOUNT_WALL, FCU_MODE_REMAP, 720, 720, kWhole,
                                  "0,1,0,1", 0.3f, 0.5f}),
    [](const ::testing::TestParamInfo<OutlineCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Pictures scaled down to --max-width, and their JPEG quality

// The size a w x h picture is written at under --max-width (0: not given):
// as it is when it is no wider, else maxWidth wide and h * maxWidth / w
// high, rounded to the nearest pixel (halves up), at least 1.
std::pair<int, int> Fitted(int w, int h, int maxWidth)
{
    // 0 stands for "no limit", and a picture exactly as wide as the limit is left alone.
    if (maxWidth == 0 || w <= maxWidth)
        return {w, h};
    // Example: 1280 x 720 under a limit of 24 gives 720 * 24 / 1280 = 13.5, and lround takes
    // halves away from zero, so the height is 14. The lower bound of 1 in the next line keeps a
    // very flat picture from losing its height.
    const long high = std::lround(static_cast<double>(h) * maxWidth / w);
    return {maxWidth, static_cast<int>(std::max(high, 1L))};
}

// A command with a width limit. `mode` tells the library which view the picture shows, so that its
// size before scaling is known.
struct FitCase {
    const char *name;
    const char *command; // view or outline
    std::vector<std::string> args;
    const char *output;
    int32_t mode; // the view the picture shows
    int maxWidth;
};

// Runs one FitCase per instance.
class PictureWidth : public FcuCli, public ::testing::WithParamInterface<FitCase> {};

// Takes the size of the unscaled view from the library, works out the scaled size with Fitted and
// checks it in whichever format the case writes. Where the view is already narrow enough, it also
// demands the same bytes as without the option.
TEST_P(PictureWidth, AtMostThatWideWithTheAspectKept)
{
    const FitCase &c = GetParam();
    const I420 src = cli::MakeI420(1280, 720, 3);
    // Two frames, so the video outputs can show that scaling applies to each frame; the picture
    // formats use the first.
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {src, cli::MakeI420(1280, 720, 4)}));
    // The output name has index 5 in this list, which is relied on further down. The case's own
    // arguments are appended after it so that the position stays fixed.
    std::vector<std::string> args = {c.command, "in.y4m", "--rect", kCeilingRectArg, "-o", c.output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> scaled = args;
    scaled.insert(scaled.end(), {"--max-width", std::to_string(c.maxWidth)});
    const Result r = Fcu(scaled);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(r.err, "");

    Lib lib(1280, 720, kCeilingRect, c.mode != FCU_MODE_PTZ && c.mode != FCU_MODE_SOURCE);
    ASSERT_TRUE(lib.ok());
    I420 view;
    ASSERT_EQ(lib.View(src, cli::Request(FCU_MOUNT_CEILING, c.mode), view), 0);
    const std::pair<int, int> want = Fitted(view.w, view.h, c.maxWidth);

    const std::string out = P(c.output);
    const std::string ext = fs::path(c.output).extension().string();
    if (ext == ".png" || ext == ".jpg") {
        const std::optional<Rgb8> img = ext == ".png" ? cli::ReadPng(out) : cli::ReadJpeg(out);
        ASSERT_TRUE(img.has_value()) << c.output << " does not decode";
        EXPECT_EQ(std::make_pair(img->w, img->h), want);
    } else if (ext == ".y4m") {
        const cli::Y4m y = cli::ParseY4m(cli::ReadFile(out));
        ASSERT_TRUE(y.ok) << "the output is not a whole Y4M stream";
        EXPECT_EQ(std::make_pair(y.w, y.h), want);
        EXPECT_EQ(y.frames.size(), 2u) << "every frame is scaled";
    } else {
        // Bytes of one I420 frame with chroma sides rounded up. For a width of 333 each chroma
        // line has (333 + 1) / 2 = 167 samples, and taking half of 333 would make the expected
        // file too small.
        const size_t frame = static_cast<size_t>(want.first) * want.second +
                             2 * static_cast<size_t>((want.first + 1) / 2) * ((want.second + 1) / 2);
        EXPECT_EQ(cli::ReadFile(out).size(), 2 * frame) << "two frames of " << want.first << "x" << want.second;
    }

    std::set<std::string> files = {"in.y4m", c.output};
    if (view.w <= c.maxWidth) {
        // Not scaled at all: the same bytes as without the option.
        args[5] = "plain" + ext; // the same command without --max-width, into another file
        const Result plain = Fcu(args);
        ASSERT_EQ(plain.status, 0) << Describe(plain);
        EXPECT_TRUE(cli::ReadFile(P("plain" + ext)) == cli::ReadFile(out)) << "a picture no wider was changed";
        files.insert("plain" + ext);
    }
    EXPECT_EQ(Files(), files);
}

// The limits run from 16, the smallest allowed, to 2000, wider than the view it is applied to. The
// case with 1280 is the border where the picture is exactly as wide as the limit and must not be
// touched. 333 and 401 give odd widths.
INSTANTIATE_TEST_SUITE_P(
    Views, PictureWidth,
    ::testing::Values(
        FitCase{"source_png_half", "view", {"--view", "source"}, "out.png", FCU_MODE_SOURCE, 640},
        // 720 * 24 / 1280 = 13.5: the half goes up.
        FitCase{"source_jpg_height_rounded_up", "view", {"--view", "source"}, "out.jpg", FCU_MODE_SOURCE, 24},
        FitCase{"source_y4m_as_wide", "view", {"--view", "source"}, "out.y4m", FCU_MODE_SOURCE, 1280},
        FitCase{"pano360_y4m", "view", {"--view", "pano360"}, "out.y4m", FCU_MODE_PANO360, 500},
        FitCase{"pano180_yuv_odd", "view", {"--view", "pano180"}, "out.yuv", FCU_MODE_PANO180, 333},
        FitCase{"ptz_png", "view", {"--view", "ptz"}, "out.png", FCU_MODE_PTZ, 100},
        FitCase{"ptz_jpg_narrower", "view", {"--view", "ptz", "--quality", "80"}, "out.jpg", FCU_MODE_PTZ, 2000},
        FitCase{"outline_source_png_narrowest", "outline", {"--onto", "source"}, "out.png", FCU_MODE_SOURCE, 16},
        FitCase{"outline_pano360_jpg", "outline", {"--onto", "pano360"}, "out.jpg", FCU_MODE_PANO360, 401}),
    [](const ::testing::TestParamInfo<FitCase> &i) { return std::string(i.param.name); });

TEST_F(FcuCli, ScaledPictureIsTheViewShrunk)
{
    // Ramps: luma across, U down, V constant. Shrunk four times each way,
    // every pixel is the ramp at the centre of its 4 x 4 source pixels.
    I420 src;
    // Built by hand and not with MakeI420, because the expected result of the scaling can be
    // written down for a ramp but not for a random picture.
    src.w = 1280;
    src.h = 720;
    src.data.resize(static_cast<size_t>(src.w) * src.h * 3 / 2);
    // Runs from 16 in column 0 to 216 in column 1279. `blue` does the same for U, from 40 in
    // chroma row 0 to 190 in row 359. Both take doubles so that they can be evaluated between
    // pixels.
    const auto luma = [](double x) { return 16.0 + x * 200.0 / 1279.0; };
    const auto blue = [](double y) { return 40.0 + y * 150.0 / 359.0; };
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            src.y()[static_cast<size_t>(y) * src.w + x] = static_cast<uint8_t>(std::lround(luma(x)));
    for (int y = 0; y < src.ch(); ++y)
        for (int x = 0; x < src.cw(); ++x) {
            src.u()[static_cast<size_t>(y) * src.cw() + x] = static_cast<uint8_t>(std::lround(blue(y)));
            src.v()[static_cast<size_t>(y) * src.cw() + x] = 128;
        }
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {src}));
    const Result r = Fcu({"view", "in.y4m", "--view", "source", "--max-width", "320", "-o", "out.yuv"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    // 1280 x 720 under a limit of 320 is a quarter each way, 320 x 180, and the file has 320 * 180
    // * 3 / 2 = 86400 bytes.
    I420 out;
    out.w = 320;
    out.h = 180;
    out.data = cli::ReadFile(P("out.yuv"));
    ASSERT_EQ(out.data.size(), static_cast<size_t>(320 * 180 * 3 / 2));
    // The largest error of all three planes goes into one number, so a single check covers the
    // picture. A swap of U and V would show at once, because V is constant and U is not.
    double worst = 0.0;
    // Output column x covers the source columns 4x to 4x + 3, whose mean is 4x + 1.5. Column 0
    // should therefore be near luma(1.5) = 16.2, and chroma row 0 near blue(1.5) = 40.6.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            worst = std::max(worst, std::fabs(out.y()[static_cast<size_t>(y) * out.w + x] - luma(4.0 * x + 1.5)));
    for (int y = 0; y < out.ch(); ++y)
        for (int x = 0; x < out.cw(); ++x) {
            const size_t at = static_cast<size_t>(y) * out.cw() + x;
            worst = std::max(worst, std::fabs(out.u()[at] - blue(4.0 * y + 1.5)));
            worst = std::max(worst, std::fabs(out.v()[at] - 128.0));
        }
    EXPECT_LE(worst, 1.5);
}

TEST_F(FcuCli, OutlineIsDrawnOnTheScaledPicture)
{
    const I420 src = cli::MakeI420(1280, 720, 6);
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {src}));
    const Result r = Fcu({"outline", "in.y4m", "--rect", kCeilingRectArg, "--onto", "source", "--ptz", "0.5,0.25",
                          "--max-width", "320", "-o", "out.yuv"});
    ASSERT_EQ(r.status, 0) << Describe(r);
    Lib lib(1280, 720, kCeilingRect, true, true);
    ASSERT_TRUE(lib.ok());
    std::vector<std::vector<FCU_POINTF_S>> lines;
    // The position in this request is left as cli::Request sets it, so the test relies on that
    // being the 0.5,0.25 given to the program with --ptz.
    ASSERT_EQ(lib.Outline(cli::Request(FCU_MOUNT_CEILING, FCU_MODE_SOURCE), lines), 0);
    ASSERT_FALSE(lines.empty());
    I420 out;
    out.w = 320;
    out.h = 180;
    out.data = cli::ReadFile(P("out.yuv"));
    ASSERT_EQ(out.data.size(), static_cast<size_t>(320 * 180 * 3 / 2));
    // Every point of the outline, at the scaled size, in the full outline
    // colour: drawn after the scaling, the lines are not thinned or blended.
    size_t points = 0;
    for (const auto &line : lines)
        for (const FCU_POINTF_S &p : line) {
            // The fractions are applied to the scaled size, 320 x 180, the picture the outline is
            // drawn on. A fraction of 1.0 would give column 320 and is moved to 319.
            const int x = std::min(static_cast<int>(std::lround(p.f32X * out.w)), out.w - 1);
            const int y = std::min(static_cast<int>(std::lround(p.f32Y * out.h)), out.h - 1);
            EXPECT_NEAR(out.y()[static_cast<size_t>(y) * out.w + x], kOutlineLuma, 1.0) << "at " << x << "," << y;
            const size_t c = static_cast<size_t>(y / 2) * out.cw() + static_cast<size_t>(x / 2);
            EXPECT_NEAR(out.u()[c], kOutlineU, 1.0) << "at " << x << "," << y;
            EXPECT_NEAR(out.v()[c], kOutlineV, 1.0) << "at " << x << "," << y;
            ++points;
        }
    EXPECT_GT(points, 10u);
}

// The luma quantisation table that libjpeg's quality setting scales
// (quality below 50: 5000 / quality percent, else 200 - 2 * quality percent;
// baseline values 1 to 255).
std::vector<int> LumaTableOfQuality(int quality)
{
    // The values stand row by row, while a JPEG file stores its tables in zigzag order, so what is
    // compared with them must have been put back in rows.
    static const int kBase[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                  14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                  18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                  49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // Integer arithmetic throughout. Quality 30 gives 5000 / 30 = 166 and turns the first entry 16
    // into (16 * 166 + 50) / 100 = 27. Quality 50 gives 100 and leaves the table as it is. Quality
    // 100 gives 0, so every entry becomes 0 and is raised to 1. `quality` must be at least 1
    // because of the division.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> table;
    for (int base : kBase)
        table.push_back(std::min(std::max((base * scale + 50) / 100, 1), 255));
    return table;
}

// A complete command, the picture to look at, and the quality whose table it must contain.
struct QualityCase {
    const char *name;
    std::vector<std::string> args;
    // For a gallery this is one of the pictures inside the directory it writes.
    const char *picture;
    int quality;
};

// Runs one QualityCase per instance.
class JpegQuality : public FcuCli, public ::testing::WithParamInterface<QualityCase> {};

// Reads the quantisation table out of the file instead of judging the picture, as the table shows
// the quality setting exactly, whatever the picture holds.
TEST_P(JpegQuality, WritesTheTablesOfThatQuality)
{
    const QualityCase &c = GetParam();
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(480, 480)));
    const Result r = Fcu(c.args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    ASSERT_TRUE(cli::ReadJpeg(P(c.picture)).has_value()) << c.picture << " does not decode";
    const std::optional<std::vector<int>> table = cli::ReadJpegLumaTable(P(c.picture));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, LumaTableOfQuality(c.quality));
}

// The two default cases expect 92, for a single view and for a gallery picture alike. The case at
// 100 is scaled as well, which shows that --max-width and --quality work together.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegQuality,
    ::testing::Values(
        QualityCase{"view_default", {"view", "in.png", "--view", "source", "-o", "out.jpg"}, "out.jpg", 92},
        QualityCase{
            "view_lowest", {"view", "in.png", "--view", "source", "--quality", "1", "-o", "out.jpg"}, "out.jpg", 1},
        QualityCase{"view_half_jpeg", {"view", "in.png", "--quality", "50", "-o", "out.jpeg"}, "out.jpeg", 50},
        QualityCase{"view_highest_scaled",
                    {"view", "in.png", "--quality", "100", "--max-width", "200", "-o", "out.jpg"},
                    "out.jpg",
                    100},
        QualityCase{"outline", {"outline", "in.png", "--quality", "30", "-o", "out.jpg"}, "out.jpg", 30},
        QualityCase{"gallery_default", {"gallery", "in.png", "-o", "gal"}, "gal/ptz-1.jpg", 92},
        QualityCase{"gallery", {"gallery", "in.png", "--quality", "60", "-o", "gal"}, "gal/pano360.jpg", 60}),
    [](const ::testing::TestParamInfo<QualityCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Gallery

struct GalleryCase {
    // Options of one gallery run and the pictures it must write. `ext` has to fit the --format in
    // `args`, and `stems` lists every picture name without its extension.
    const char *name;
    std::vector<std::string> args;
    const char *ext;
    std::vector<std::string> stems;
    int maxWidth; // of --max-width in args, 0 when not given
};

std::string Unescape(std::string s)
{
    // "&amp;" comes last on purpose. The text "&amp;lt;" stands for a literal "&lt;"; were the
    // ampersand replaced first, the result would be taken for an entity and become "<".
    const std::pair<const char *, const char *> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto &e : kEntities)
        for (size_t at; (at = s.find(e.first)) != std::string::npos;)
            s.replace(at, std::strlen(e.first), e.second);
    return s;
}

// Runs one GalleryCase per instance.
class Gallery : public FcuCli, public ::testing::WithParamInterface<GalleryCase> {};

// Writes a gallery, reads its index page and runs the command shown under each picture again. Both
// the gallery and the repeated commands run in the test directory, so the relative name in.png in
// a caption points to the same input.
TEST_P(Gallery, WritesEveryViewWithCommandsThatReproduceThem)
{
    const GalleryCase &c = GetParam();
    ASSERT_TRUE(cli::WritePng(P("in.png"), cli::MakeRgb(480, 480)));
    std::vector<std::string> args = {"gallery", "in.png", "-o", "gal"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);

    std::set<std::string> want = {"index.html"};
    for (const std::string &s : c.stems)
        want.insert(s + c.ext);
    // An exact comparison: a picture missing from the gallery fails, and so does one that the case
    // does not list. It is an ASSERT because the rest reads these files.
    ASSERT_EQ(Files("gal"), want);
    // One line naming what was written and the index page.
    EXPECT_EQ(r.out, "fcu gallery: wrote " + std::to_string(c.stems.size()) + " " +
                         (std::string(c.ext) == ".png" ? "PNG" : "JPEG") +
                         " pictures into gal/; the index page is gal/index.html\n");
    EXPECT_EQ(r.err, "");

    const std::string html = cli::ReadText(P("gal/index.html"));
    // Takes an image name and the text of the next code element after it. [\s\S] is used because a
    // dot does not match line breaks, and the lazy *? stops at the nearest <code>, so a picture is
    // not joined with the command of a later one.
    const std::regex figure("<img src=\"([^\"]+)\"[\\s\\S]*?<code>([^<]*)</code>");
    size_t shown = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), figure); it != std::sregex_iterator(); ++it) {
        const std::string file = (*it)[1].str();
        const std::string command = Unescape((*it)[2].str());
        ++shown;
        // The page may not refer to a file that is not part of the gallery.
        ASSERT_TRUE(want.count(file)) << file;
        const std::optional<Rgb8> img =
            std::string(c.ext) == ".png" ? cli::ReadPng(P("gal/" + file)) : cli::ReadJpeg(P("gal/" + file));
        ASSERT_TRUE(img.has_value()) << file << " does not decode";
        // The views have different widths of their own, so in general the limit is an upper bound.
        // Exact equality is asked of the pictures whose unscaled width is known.
        if (c.maxWidth != 0) {
            EXPECT_LE(img->w, c.maxWidth) << file;
            // The source is 480 wide: scaled to exactly --max-width.
            if (file.rfind("source", 0) == 0 || file.rfind("outline-source", 0) == 0) {
                EXPECT_EQ(img->w, c.maxWidth) << file;
            }
        }

        // The caption is the command: run it and get the same picture.
        std::istringstream words(command);
        std::vector<std::string> argv;
        for (std::string w; words >> w;)
            argv.push_back(w);
        // The length is asserted before the word next to the end is indexed in the check for "-o".
        ASSERT_GE(argv.size(), 4u) << command;
        ASSERT_EQ(argv[0], "fcu") << command;
        ASSERT_EQ(argv[argv.size() - 2], "-o") << command;
        EXPECT_EQ(argv.back(), file) << command;
        // The program name is dropped because Fcu supplies the program itself, and the last word
        // is replaced so that the new picture goes next to the gallery, not into it.
        argv.erase(argv.begin());
        argv.back() = "again" + std::string(c.ext);
        const Result again = Fcu(argv);
        ASSERT_EQ(again.status, 0) << command << ": " << Describe(again);
        // Equal bytes mean that the caption states every option that shaped the picture, including
        // the quality and the width limit of the gallery.
        EXPECT_TRUE(cli::ReadFile(P("again" + std::string(c.ext))) == cli::ReadFile(P("gal/" + file)))
            << "'" << command << "' does not reproduce " << file;
    }
    // Each picture needs its own entry with a command. Had the expression found none, the loop
    // would have passed without testing anything.
    EXPECT_EQ(shown, c.stems.size());
}

// A ceiling gallery has 21 pictures and a wall gallery 16: the wall has the lookup view in place
// of the two panoramas, and outlines on the lookup view alone, where the ceiling has them on both
// source and pano360.
INSTANTIATE_TEST_SUITE_P(
    Mounts, Gallery,
    ::testing::Values(GalleryCase{"ceiling",
                                  {},
                                  ".jpg",
                                  {"source", "pano360", "pano180", "ptz-1", "ptz-2", "ptz-3", "ptz-4",
                                   "outline-source-1", "outline-source-2", "outline-source-3", "outline-source-4",
                                   "outline-pano360-1", "outline-pano360-2", "outline-pano360-3", "outline-pano360-4",
                                   "rectilinear-1", "rectilinear-2", "rectilinear-3", "outline-rectilinear-1",
                                   "outline-rectilinear-2", "outline-rectilinear-3"},
                                  0},
                      GalleryCase{"wall_png",
                                  {"--mount", "wall", "--format", "png", "--zoom", "1.5"},
                                  ".png",
                                  {"source", "lookup", "ptz-1", "ptz-2", "ptz-3", "ptz-4", "outline-lookup-1",
                                   "outline-lookup-2", "outline-lookup-3", "outline-lookup-4", "rectilinear-1", "rectilinear-2",
                                   "rectilinear-3", "outline-rectilinear-1", "outline-rectilinear-2",
                                   "outline-rectilinear-3"},
                                  0},
                      GalleryCase{"ceiling_scaled_quality",
                                  {"--max-width", "200", "--quality", "60"},
                                  ".jpg",
                                  {"source", "pano360", "pano180", "ptz-1", "ptz-2", "ptz-3", "ptz-4",
                                   "outline-source-1", "outline-source-2", "outline-source-3", "outline-source-4",
                                   "outline-pano360-1", "outline-pano360-2", "outline-pano360-3", "outline-pano360-4",
                                   "rectilinear-1", "rectilinear-2", "rectilinear-3", "outline-rectilinear-1",
                                   "outline-rectilinear-2", "outline-rectilinear-3"},
                                  200},
                      GalleryCase{"wall_png_scaled",
                                  {"--mount", "wall", "--format", "png", "--max-width", "150"},
                                  ".png",
                                  {"source", "lookup", "ptz-1", "ptz-2", "ptz-3", "ptz-4", "outline-lookup-1",
                                   "outline-lookup-2", "outline-lookup-3", "outline-lookup-4", "rectilinear-1", "rectilinear-2",
                                   "rectilinear-3", "outline-rectilinear-1", "outline-rectilinear-2",
                                   "outline-rectilinear-3"},
                                  150}),
    [](const ::testing::TestParamInfo<GalleryCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The bundled samples, when they are there

std::string Sample(const char *name)
{
    // The path is used by the test itself and by the program, which runs in another directory, so
    // the definition of FCU_SAMPLES_DIR has to be one that works from both.
    return std::string(FCU_SAMPLES_DIR) + "/" + name;
}

TEST_F(FcuCli, BundledSamples)
{
    // Skips instead of failing, because the suite is meant to run without the samples as well.
    if (!cli::Exists(Sample("ceiling.jpg")) || !cli::Exists(Sample("wall.jpg")))
        GTEST_SKIP() << "samples/ceiling.jpg and samples/wall.jpg are not there";
    const Result pano =
        Fcu({"view", Sample("ceiling.jpg"), "--rect", "0.21875,0.78125,0,1", "--view", "pano360", "-o", "pano.jpg"});
    ASSERT_EQ(pano.status, 0) << Describe(pano);
    // The library is set up with the size the sample is expected to have, 1920 x 1080. The
    // rectangle then spans 420 to 1500, a square of 1080 x 1080.
    Lib ceiling(1920, 1080, {0.21875f, 0.78125f, 0.0f, 1.0f}, true);
    const std::optional<Rgb8> p = cli::ReadJpeg(P("pano.jpg"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->w, ceiling.Geometry().iPanoViewWidth);
    EXPECT_EQ(p->h, ceiling.Geometry().iPanoViewHeight);

    // No --rect here, so Fcu adds the whole frame, which matches kWhole in the library setup for
    // the square wall picture.
    const Result lookup = Fcu({"view", Sample("wall.jpg"), "--mount", "wall", "--view", "lookup", "-o", "lut.png"});
    ASSERT_EQ(lookup.status, 0) << Describe(lookup);
    Lib wall(1080, 1080, kWhole, true);
    const std::optional<Rgb8> l = cli::ReadPng(P("lut.png"));
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->w, wall.Geometry().iLookupWidth);
    EXPECT_EQ(l->h, wall.Geometry().iLookupHeight);

    // Runs the whole gallery on real pictures, once for each mount, and asks for success and an
    // index page; the content is checked in the Gallery tests.
    for (const char *mount : {"ceiling", "wall"}) {
        const bool isWall = std::string(mount) == "wall";
        const Result g = Fcu({"gallery", Sample(isWall ? "wall.jpg" : "ceiling.jpg"), "--mount", mount, "--rect",
                              isWall ? "0,1,0,1" : "0.21875,0.78125,0,1", "-o", std::string("gal-") + mount});
        EXPECT_EQ(g.status, 0) << mount << ": " << Describe(g);
        EXPECT_TRUE(cli::Exists(P(std::string("gal-") + mount + "/index.html")));
    }
}

// ---------------------------------------------------------------------------
// --rect auto (the default) and info --detect

// The geometry fields of `fcu info --json`, the rectangle left out.
std::string GeometryOf(const std::string &json)
{
    // Joins the fields into one string, so two runs can be compared in one assertion whose failure
    // shows each name and value. The rectangle is omitted since two slightly different rectangles
    // can round to the same pixels, and it is the pixels that matter.
    std::string g;
    for (const char *f : {"work_width", "work_height", "elliptic", "crop_x", "crop_y", "crop_width", "crop_height",
                          "center_x", "center_y", "radius", "square_x", "square_y", "square_side"})
        g += std::string(f) + "=" + JsonField(json, f) + " ";
    return g;
}

// The line of `fcu info --detect` that starts with `key`, without the key.
std::string DetectLine(const std::string &out, const std::string &key)
{
    // Returns the first line that begins with `key`, with the key and the spaces after it removed,
    // or an empty string when there is none. A matching line needs some text after the key.
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return line.substr(line.find_first_not_of(' ', key.size()));
    return std::string();
}

// A frame of the rendered fisheye `f` (luma only; chroma grey), or of the
// same size all black (limited range).
I420 FisheyeFrame(const fcu_gen::Fisheye &f, bool black)
{
    I420 frame;
    // The size comes from the description of the fisheye, so frames made from the same `f` fit
    // into one stream.
    frame.w = f.width;
    frame.h = f.height;
    // Fills everything with 128, the neutral chroma value, at a size that also holds for odd
    // sides. The luma part at the front is then overwritten, with 16 for a black frame or with the
    // rendered picture.
    frame.data.assign(static_cast<size_t>(f.width) * f.height + 2 * static_cast<size_t>(frame.cw()) * frame.ch(), 128);
    if (black) {
        std::fill(frame.y(), frame.y() + static_cast<size_t>(f.width) * f.height, uint8_t{16});
    } else {
        const std::vector<uint8_t> y = fcu_gen::Render(f);
        std::copy(y.begin(), y.end(), frame.y());
    }
    return frame;
}

// Without --rect the samples are configured exactly as with their
// documented rectangles, and the README's commands give the same bytes.
TEST_F(FcuCli, AutoRectOfTheSamplesIsTheirDocumentedGeometry)
{
    if (!cli::Exists(Sample("ceiling.jpg")) || !cli::Exists(Sample("wall.jpg")))
        GTEST_SKIP() << "samples/ceiling.jpg and samples/wall.jpg are not there";
    // A local type for a sample and its documented options. `view` is one that the library
    // supports for the mount.
    struct Case {
        const char *file, *mount, *rect, *view;
    };
    for (const Case &c : {Case{"ceiling.jpg", "ceiling", "0.21875,0.78125,0,1", "pano360"},
                          Case{"wall.jpg", "wall", "0,1,0,1", "lookup"}}) {
        // FcuAsIs matters in these runs: Fcu would add a rectangle and the detection would not
        // take place.
        const Result a = FcuAsIs({"info", Sample(c.file), "--json"});
        const Result b = FcuAsIs({"info", Sample(c.file), "--rect", c.rect, "--json"});
        ASSERT_EQ(a.status, 0) << c.file << ": " << Describe(a);
        ASSERT_EQ(b.status, 0) << c.file << ": " << Describe(b);
        // Compares pixels and not fractions, so a detected edge may differ slightly from the
        // documented one as long as it leads to the same circle.
        EXPECT_EQ(GeometryOf(a.out), GeometryOf(b.out)) << c.file;

        const Result va = FcuAsIs({"view", Sample(c.file), "--mount", c.mount, "--view", c.view, "-o", "auto.jpg"});
        const Result vb =
            FcuAsIs({"view", Sample(c.file), "--mount", c.mount, "--view", c.view, "--rect", c.rect, "-o", "doc.jpg"});
        ASSERT_EQ(va.status, 0) << c.file << ": " << Describe(va);
        ASSERT_EQ(vb.status, 0) << c.file << ": " << Describe(vb);
        // Equal JPEG files follow when the views are equal, because both runs use the same encoder
        // and the same quality.
        EXPECT_EQ(cli::ReadFile(P("auto.jpg")), cli::ReadFile(P("doc.jpg"))) << c.file;
    }
}

// info --detect prints the rectangle, its kind, the confidence and a
// --rect that configures the same geometry.
TEST_F(FcuCli, InfoDetectPrintsTheRectToPass)
{
    if (!cli::Exists(Sample("ceiling.jpg")))
        GTEST_SKIP() << "samples/ceiling.jpg is not there";
    const Result r = FcuAsIs({"info", "--detect", Sample("ceiling.jpg")});
    ASSERT_EQ(r.status, 0) << Describe(r);
    // The four lines are the ones looked up below by their first words: the rectangle, its kind,
    // the confidence and the option to pass.
    EXPECT_EQ(Lines(r.out), 4u) << r.out;
    // (960.0, 540.0) is the middle of the 1920 x 1080 sample. The comparison covers the start of
    // the line alone, so further details may follow.
    EXPECT_EQ(DetectLine(r.out, "kind").rfind("circular, centre (960.0, 540.0)", 0), 0u) << r.out;
    EXPECT_GE(std::strtod(DetectLine(r.out, "confidence").c_str(), nullptr), 0.5) << r.out;
    const std::string pass = DetectLine(r.out, "pass");
    ASSERT_EQ(pass.rfind("--rect ", 0), 0u) << r.out;
    // Skips "--rect ", which is seven characters long, and keeps the four numbers as printed.
    const std::string rect = pass.substr(7);
    EXPECT_EQ(DetectLine(r.out, "detected rectangle"), rect + " (left, right, top, bottom)");

    // Feeds the printed rectangle back into the program. The rounding in the printed text must not
    // shift the geometry away from the documented one.
    const Result withIt = FcuAsIs({"info", Sample("ceiling.jpg"), "--rect", rect, "--json"});
    const Result documented = FcuAsIs({"info", Sample("ceiling.jpg"), "--rect", "0.21875,0.78125,0,1", "--json"});
    ASSERT_EQ(withIt.status, 0) << Describe(withIt);
    EXPECT_EQ(GeometryOf(withIt.out), GeometryOf(documented.out));

    const Result json = FcuAsIs({"info", "--detect", Sample("ceiling.jpg"), "--json"});
    ASSERT_EQ(json.status, 0) << Describe(json);
    EXPECT_EQ(JsonField(json.out, "kind"), "\"circular\"");
    // The JSON member holds the whole option, "--rect" included, the same as in the text output.
    EXPECT_EQ(JsonField(json.out, "rect_arg"), "\"" + pass + "\"");
}

// Frames without a fisheye circle: no silent guess, one line and exit 1,
// nothing written; a given --rect is used as before.
TEST_F(FcuCli, AutoRectRefusesFramesWithoutACircle)
{
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {cli::MakeI420(320, 240, 4)}));
    // Run through FcuAsIs, since the rectangle that Fcu adds would hide the refusal.
    const Result v = FcuAsIs({"view", "in.y4m", "--view", "pano360", "-o", "out.y4m"});
    EXPECT_EQ(v.status, 1) << Describe(v);
    EXPECT_EQ(Lines(v.err), 1u) << v.err;
    EXPECT_NE(v.err.find("no fisheye circle found"), std::string::npos) << v.err;
    // Finding no circle has to end the run before an output exists.
    EXPECT_EQ(Files(), std::set<std::string>{"in.y4m"});

    const Result d = FcuAsIs({"info", "--detect", "in.y4m"});
    EXPECT_EQ(d.status, 1) << Describe(d);
    EXPECT_EQ(Lines(d.err), 1u) << d.err;
    EXPECT_EQ(d.out, "");

    // The same file with a rectangle succeeds, so the refusal above came from the search for a
    // circle and not from the input.
    const Result given = FcuAsIs({"view", "in.y4m", "--view", "pano360", "--rect", "0,1,0,1", "-o", "out.y4m"});
    EXPECT_EQ(given.status, 0) << Describe(given);
}

// A video whose first frames are black: the median of its first five
// frames finds the circle, and every frame still comes through.
TEST_F(FcuCli, AutoRectOfAVideoIsTheMedianOfItsFirstFrames)
{
    fcu_gen::Fisheye f;
    f.width = 384;
    f.height = 216;
    f.cx = 180.4;
    f.cy = 109.2;
    // With a radius of 100.3 around (180.4, 109.2) the circle reaches from 80.1 to 280.7 across
    // and from 8.9 to 209.5 down, so it lies wholly inside the 384 x 216 frame. The centre is off
    // the middle, so a guess based on the frame alone would miss it.
    f.rx = f.ry = 100.3;
    f.trouble = fcu_gen::Trouble::Noise;
    std::vector<I420> frames;
    // Frames 0 and 1 are black and the other five are lit. Among the first five, three are lit, so
    // the middle one of five sorted values is a lit one: 16, 16, a, b, c gives a. A third black
    // frame would turn the median black.
    for (int i = 0; i < 7; i++) {
        // A new seed per frame changes the noise, as in a real video, while the circle stays where
        // it is.
        f.seed = static_cast<uint32_t>(i);
        frames.push_back(FisheyeFrame(f, i < 2));
    }
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", frames));
    cli::WriteFile(P("first.y4m"), cli::Y4mBytes("F25:1", {frames[0]}));

    const Result d = FcuAsIs({"info", "--detect", "in.y4m", "--json"});
    ASSERT_EQ(d.status, 0) << Describe(d);
    EXPECT_EQ(JsonField(d.out, "frames"), "5");
    // JsonField would cut the array at its first comma, so the four numbers are taken out here.
    // The 9 is the length of the text `"rect": [`. If there are not exactly four numbers the
    // result is -1, which leads to a large edge error and a failed check.
    const auto edge = [&](int i) {
        const size_t at = d.out.find("\"rect\": [");
        const std::string rect = at == std::string::npos ? "" : d.out.substr(at + 9, d.out.find(']', at) - at - 9);
        std::vector<double> v;
        std::istringstream in(rect);
        for (std::string part; std::getline(in, part, ',');)
            v.push_back(std::strtod(part.c_str(), nullptr));
        return v.size() == 4 ? v[static_cast<size_t>(i)] : -1.0;
    };
    EXPECT_LE(fcu_gen::EdgeError(f, edge(0), edge(1), edge(2), edge(3)), 2.0) << d.out;

    const Result v = FcuAsIs({"view", "in.y4m", "--view", "source", "-o", "out.y4m"});
    ASSERT_EQ(v.status, 0) << Describe(v);
    const cli::Y4m out = cli::ParseY4m(cli::ReadFile(P("out.y4m")));
    ASSERT_TRUE(out.ok);
    // The frames read for the detection have to be used again for the output: seven go in and
    // seven must come out, although five were consumed in advance.
    EXPECT_EQ(out.frames.size(), frames.size());

    // The counterpart: one black frame gives the search nothing to find, which shows that the run
    // above did depend on the later frames.
    const Result one = FcuAsIs({"view", "first.y4m", "--view", "source", "-o", "one.y4m"});
    EXPECT_EQ(one.status, 1) << "a black first frame alone has no circle: " << Describe(one);
}

// A circle cut off by the frame: the library's crop window cannot hold it,
// so fcu says so in one line rather than use it.
TEST_F(FcuCli, AutoRectRefusesACircleCutOffByTheFrame)
{
    fcu_gen::Fisheye f;
    f.width = 384;
    f.height = 216;
    f.cx = 192.0;
    f.cy = 108.0;
    // A radius of 130 around row 108 reaches from -22 to 238, beyond a frame of 216 rows at the
    // top and the bottom, while across it fits, from 62 to 322.
    f.rx = f.ry = 130.0;
    cli::WriteFile(P("in.y4m"), cli::Y4mBytes("F25:1", {FisheyeFrame(f, false)}));
    // Both the command that reports the circle and one that would use it must refuse, with the
    // same reason and nothing on standard output.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"info", "--detect", "in.y4m"}, {"view", "in.y4m", "-o", "out.y4m"}}) {
        const Result r = FcuAsIs(args);
        EXPECT_EQ(r.status, 1) << args[0] << ": " << Describe(r);
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("cut off by the frame"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Files(), std::set<std::string>{"in.y4m"});
}

// Without an INPUT (--size only), auto is the whole frame.
TEST_F(FcuCli, AutoRectWithoutInputIsTheWholeFrame)
{
    // With no input there is no picture to search, so the default has to fall back to the whole
    // frame and not to an error. Comparing the full output also covers the rectangle that is
    // printed.
    const Result a = FcuAsIs({"info", "--size", "1280x720", "--json"});
    const Result b = FcuAsIs({"info", "--size", "1280x720", "--rect", "0,1,0,1", "--json"});
    ASSERT_EQ(a.status, 0) << Describe(a);
    EXPECT_EQ(a.out, b.out);
    // The same rule for point, which needs a frame size but no picture.
    const Result p = FcuAsIs({"point", "--size", "1080x1080", "--point", "0.5,0.25"});
    const Result q = FcuAsIs({"point", "--size", "1080x1080", "--point", "0.5,0.25", "--rect", "0,1,0,1"});
    ASSERT_EQ(p.status, 0) << Describe(p);
    EXPECT_EQ(p.out, q.out);
}

} // namespace

// ---------------------------------------------------------------------------
// The rectilinear view, its outline and its points

TEST_F(FcuCli, RectilinearViewOutlineAndPointMatchTheLibrary)
{
    // Pixel data for the view comparison. The outline reads the same file, and the point
    // conversion needs just the size.
    const I420 src = cli::MakeI420(1280, 720, 3);
    cli::WriteFile(P("in.yuv"), src.data);
    // The direction, lens and size options are kept in one list and appended to all three
    // commands, so that the view, the outline and the point speak of the same window as `req`
    // below.
    const std::vector<std::string> dir = {"--rect", kCeilingRectArg, "--lens", "equisolid:190", "--pan", "30",
                                          "--tilt", "50", "--roll", "5", "--hfov", "80", "--out-size", "320x240"};
    std::vector<std::string> args = {"view", "in.yuv", "--size", "1280x720", "--view", "rectilinear", "-o", "out.yuv"};
    args.insert(args.end(), dir.begin(), dir.end());
    Result r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);

    // The rectangle is given in `dir`, so Fcu adds none, and the library gets the same one as a
    // struct.
    Lib lib(1280, 720, kCeilingRect, false);
    ASSERT_TRUE(lib.ok());
    // Must repeat `dir` value by value. The braces zero the fields that are not set here.
    FCU_RECTILINEAR_S req{};
    req.iMountType = FCU_MOUNT_CEILING;
    req.iLens = FCU_LENS_EQUISOLID;
    req.f32LensFov = 190.0f;
    req.f32Pan = 30.0f;
    req.f32Tilt = 50.0f;
    req.f32Roll = 5.0f;
    req.f32HFov = 80.0f;
    req.iOutWidth = 320;
    req.iOutHeight = 240;
    // A copy, because `src` is const and the frame struct is filled from the modifiable data() of
    // a vector.
    I420 in = src;
    std::vector<uint8_t> want(320 * 240 * 3 / 2);
    // Line lengths and plane addresses of a packed I420 frame. U starts after 1280 * 720 = 921600
    // bytes and V a quarter of that later, at 5/4 of the luma size, 1152000. The output frame
    // follows the same scheme with 320 x 240: U at 76800 and V at 96000.
    FCU_FRAME_S s = {FCU_FORMAT_I420, 1280, 720, {1280, 640, 640},
                     {in.data.data(), in.data.data() + 1280 * 720, in.data.data() + 1280 * 720 * 5 / 4}};
    FCU_FRAME_S d = {FCU_FORMAT_I420, 320, 240, {320, 160, 160},
                     {want.data(), want.data() + 320 * 240, want.data() + 320 * 240 * 5 / 4}};
    ASSERT_EQ(QmAlgo_FCU_ProcessRectilinear(lib.get(), &s, &req, &d), 0);
    // Both buffers are 115200 bytes when the view has the requested size, and the comparison of
    // the vectors includes their length.
    EXPECT_TRUE(cli::ReadFile(P("out.yuv")) == want) << "the program's rectilinear view differs from the library's";

    // --window selects the kind of window whose outline is drawn. This part asks for success and a
    // file; the geometry is covered by the comparisons around it.
    args = {"outline", "in.yuv", "--size", "1280x720", "--window", "rectilinear", "-o", "outline.png"};
    args.insert(args.end(), dir.begin(), dir.end());
    r = Fcu(args);
    EXPECT_EQ(r.status, 0) << Describe(r);
    EXPECT_TRUE(cli::Exists(P("outline.png")));

    args = {"point", "--size", "1280x720", "--from", "rectilinear", "--to", "fisheye", "--point", "0.25,0.75", "--json"};
    args.insert(args.end(), dir.begin(), dir.end());
    r = Fcu(args);
    ASSERT_EQ(r.status, 0) << Describe(r);
    const FCU_POINTF_S p = {0.25f, 0.75f};
    FCU_POINTF_S q;
    // The direction is from the view to the fisheye, matching --from rectilinear and --to fisheye.
    ASSERT_EQ(QmAlgo_FCU_RectilinearPoint(lib.get(), &req, FCU_RECT_VIEW_TO_FISH, &p, &q), 0);
    // The program prints the shortest decimal that reads back as the float.
    const size_t at = r.out.find("\"result_x\": ");
    // The 12 added below is the length of `"result_x": `, so strtof starts at the number itself
    // and stops at the character after it.
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(std::strtof(r.out.c_str() + at + 12, nullptr), q.f32X) << r.out;

    // Refusals: an unknown lens, odd sides, a view the lens does not see.
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{"--lens", "fisheye"}, std::vector<std::string>{"--out-size", "321x240"}}) {
        args = {"view", "in.yuv", "--size", "1280x720", "--view", "rectilinear", "-o", "bad.yuv"};
        args.insert(args.end(), bad.begin(), bad.end());
        r = Fcu(args);
        EXPECT_EQ(r.status, 2) << Describe(r);
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
    }
    // The options are valid one by one, so the parser lets them through and the library turns the
    // request down: status 1 and its error name, where the two cases before gave 2.
    args = {"view", "in.yuv", "--size", "1280x720", "--view", "rectilinear", "--tilt", "170", "--hfov", "20",
            "-o", "bad.yuv"};
    r = Fcu(args);
    EXPECT_EQ(r.status, 1) << Describe(r);
    EXPECT_NE(r.err.find("FCU_ERR_PARAM"), std::string::npos) << r.err;
    // Covers all three refusals, as each of them named the same output file.
    EXPECT_FALSE(cli::Exists(P("bad.yuv")));
}
