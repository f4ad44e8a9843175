// fcu: fisheye correction of images and videos on the command line, with
// the qm_algo_fcu library. This file holds the command line: the
// subcommands, their options, validators and help texts, the notes on
// options without effect, and the exit status.
//
// Exit status: 0 on success, also when the reader of standard output stops
// reading (a closed pipe ends the run cleanly, as pipelines expect);
// 1 when the run fails (an input that cannot be read, a library error, an
// output that cannot be written); 2 for a command line in error. Every
// message starts with "fcu SUBCOMMAND:".
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "detect.h"
#include "error.h"
#include "gallery.h"
#include "media.h"
#include "library.h"
#include "notes.h"
#include "options.h"
#include "output_file.h"
#include "thread_pool.h"

#ifndef FCU_PROGRAM_VERSION
// Must be a string literal when the build sets it, because main joins it to "fcu " by literal
// concatenation. Without a setting, --version prints "fcu unknown".
#    define FCU_PROGRAM_VERSION "unknown"
#endif

namespace {

using fcu::UsageError;

// Shared by the subcommands that read pictures. The point and info subcommands have a text of
// their own, as they take only the source size from their input and can do without one.
const char kInputHelp[] = "PNG or JPEG image, Y4M stream (4:2:0), raw I420 frames back to back (with --size) or "
                          "any video FFmpeg reads; - reads standard input";

// Option values as CLI11 leaves them, validated; converted to settings
// after the parse.
struct RawOptions {
    std::string input;
    std::string output;
    std::string view = "pano360";
    std::string mount = "ceiling";
    std::string rect = "auto";
    float angle = 0.0f;
    // ToViewSettings reads elements 0 and 1 without a test. The two defaults here and expected(2)
    // on the option keep the vector at two values.
    std::vector<float> ptz{0.5f, 0.25f};
    float zoom = 1.0f;
    std::string outSize = "640x480";
    int32_t channel = 0;
    std::string size;
    bool maxWindow = false;
    bool fullRange = false;
    bool quiet = false;
    // the pictures written
    int32_t quality = fcu::kDefaultJpegQuality;
    // Zero is only a filler. The value is copied into the settings when --max-width was typed, and
    // the option's range check refuses 0 there.
    int32_t maxWidth = 0;
    // the output format and encoder
    std::string format;
    std::string codec;
    // Zero is also a valid rate factor, so the value alone cannot tell whether the option was
    // typed. ToViewSettings asks Given("--crf") instead.
    int32_t crf = 0;
    std::string bitrate;
    // the rectilinear view
    std::string lens = "equidistant:180";
    float pan = 0.0f;
    float tilt = 45.0f;
    float roll = 0.0f;
    float hfov = 90.0f;
    // outline
    std::string onto; // default by mount
    std::string window = "ptz";
    // point
    std::string from = "fisheye";
    // Empty until typed, since the default depends on another option: "ptz" with --correct and
    // "pano360" without it.
    std::string to;
    std::vector<float> point;
    bool correct = false;
    bool json = false;
    bool detect = false; // info
    int32_t threads = 0; // every subcommand; 0 when not given: the number of cores
    // Set by AddThreads. It is kept apart from the tracked options because ApplyThreads is its
    // only reader.
    const CLI::Option *threadsOption = nullptr;
    // the options given, for the notes and the optional settings
    std::vector<std::pair<std::string, const CLI::Option *>> given;

    // Tells a typed option from a default of the same value. Only options registered through Track
    // are known; for any other name the answer is false, even if the user typed it. A copy of the
    // struct copies the option pointers, so it answers for the same command line.
    bool Given(const std::string &name) const
    {
        for (const auto &g : given)
            if (g.first == name)
                return g.second->count() > 0;
        return false;
    }
};

// A validator without its description: the option's help text says the
// range, and CLI11 would repeat it after the type name.
CLI::Validator Plain(CLI::Validator v)
{
    v.description("");
    return v;
}

// Returns the option it was given, so a call can wrap a whole add_option chain. The name must be
// spelled exactly as the later Given call spells it. The pointer belongs to the CLI::App, which
// has to outlive the RawOptions.
CLI::Option *Track(RawOptions &r, const std::string &name, CLI::Option *option)
{
    r.given.emplace_back(name, option);
    return option;
}

void AddQuiet(CLI::App *sub, RawOptions &r)
{
    sub->add_flag("-q,--quiet", r.quiet,
                  "No notes on standard error (options without effect, sizes the library adjusts) and no summary "
                  "line; errors are still reported");
}

void AddThreads(CLI::App *sub, RawOptions &r)
{
    // The range check starts at 1, so a 0 left in r.threads can only mean that the option was not
    // typed.
    r.threadsOption =
        sub->add_option("--threads", r.threads,
                        "Threads the library works on, 1 to " + std::to_string(FCU_EXEC_THREADS_MAX) +
                            " (each frame and each table build split into bands of rows; videos also read, "
                            "convert and write on threads of their own, frames in order); 1 runs everything "
                            "on one thread; default the number of cores")
            ->check(Plain(CLI::Range(1, FCU_EXEC_THREADS_MAX)))
            ->type_name("N");
}

// Sets up the pool of --threads before any handle is made.
void ApplyThreads(const RawOptions &r)
{
    // Without --threads the core count is used. UseThreads then decides whether a pool is made: a
    // result of 1 runs without one.
    fcu::UseThreads(r.threadsOption != nullptr && r.threadsOption->count() > 0 ? r.threads : fcu::AvailableCores());
}

void AddMount(CLI::App *sub, RawOptions &r)
{
    // The check uses MountNames, and the accepted text stays a string until ParseMount turns it
    // into a value after the parse. The type name is written by hand and has to follow that list.
    Track(r, "--mount",
          sub->add_option("--mount", r.mount,
                          "How the camera hangs: ceiling (looking down), desktop (looking up) or wall (looking "
                          "ahead); chooses the panorama and the PTZ placement")
              ->check(Plain(CLI::IsMember(fcu::MountNames())))
              ->type_name("ceiling|desktop|wall")
              ->capture_default_str());
}

void AddRect(CLI::App *sub, RawOptions &r)
{
    // Not tracked, as nothing asks whether the rectangle was typed: "auto" is an ordinary value
    // that passes on through ParseRect.
    sub->add_option("--rect", r.rect,
                    "The rectangle of the frame that holds the fisheye circle, as fractions of the width "
                    "(LEFT, RIGHT) and height (TOP, BOTTOM): 0 <= L < R <= 1, 0 <= T < B <= 1; a rectangle "
                    "much wider than high is an anamorphic circle. auto finds the circle in the input (the "
                    "median of the first 5 frames of a video) and fails when it finds none or is unsure; "
                    "without an INPUT, auto is the whole frame")
        ->check(Plain(fcu::RectValidator()))
        ->type_name("auto|L,R,T,B")
        ->capture_default_str();
}

// Each subcommand supplies its own help text, because the size means raw input frames in some and
// the source size in others. Left out, the string stays empty, and that is how the settings see
// that no size was given.
void AddSize(CLI::App *sub, RawOptions &r, const char *what)
{
    Track(r, "--size",
          sub->add_option("--size", r.size, what)->check(Plain(fcu::SizeIn(1, fcu::kMaxSide)))->type_name("WxH"));
}

void AddRange(CLI::App *sub, RawOptions &r)
{
    sub->add_flag("--full-range", r.fullRange,
                  "Full-range YUV (the JPEG form, J420) when converting PNG and JPEG pixels, instead of "
                  "BT.601 limited range (Y 16..235); a Y4M input tagged XCOLORRANGE=FULL and a full-range "
                  "video are full range anyway");
}

void AddPtz(CLI::App *sub, RawOptions &r)
{
    // The text is split at the comma and must give exactly two numbers, each checked on its own.
    // The flags after the bounds say whether a bound is included: 0 passes and 1 does not. The
    // default text is written by hand, so it has to be changed together with the initialiser of
    // RawOptions::ptz.
    Track(r, "--ptz",
          sub->add_option("--ptz", r.ptz,
                          "PTZ target X,Y as fractions of the circle's working frame (wall: of the circle's "
                          "square), each at least 0 and below 1; 0.5,0.5 is the centre")
              ->delimiter(',')
              ->expected(2)
              ->check(Plain(fcu::NumberIn(0.0f, true, 1.0f, false)))
              ->type_name("X,Y")
              ->default_str("0.5,0.25"));
    // The lower bound is excluded and the upper one included, so 0 is refused and kMaxZoom itself
    // is accepted.
    Track(r, "--zoom",
          sub->add_option("--zoom", r.zoom,
                          "PTZ window size factor, above 0 and at most 100: the window covers zoom times the base "
                          "output size, up to the largest window; the library raises values below 0.5 to 0.5 and "
                          "uses 1 for circles of radius below 320")
              ->check(Plain(fcu::NumberIn(0.0f, false, fcu::kMaxZoom, true)))
              ->type_name("Z")
              ->capture_default_str());
    Track(r, "--out-size",
          sub->add_option("--out-size", r.outSize,
                          "Requested PTZ output size, sides 8 to 10240: the library takes the width down to a "
                          "multiple of 8 and three quarters of the height down to a multiple of 4; wall views come "
                          "out at that size, ceiling and desktop views at their window's size")
              ->check(Plain(fcu::SizeIn(8, fcu::kMaxSide)))
              ->type_name("WxH")
              ->capture_default_str());
    // Tracked although it is a flag, so that NoteIneffective can tell the user when the chosen
    // view does not use it.
    Track(r, "--max-window",
          sub->add_flag("--max-window", r.maxWindow,
                        "PTZ: the largest window the circle allows (1.4 x 0.8 times the radius; size mode 4) "
                        "instead of --out-size"));
    Track(r, "--channel",
          sub->add_option("--channel", r.channel, "PTZ channel 0 to 8; the library keeps one table cache per channel")
              ->check(Plain(CLI::Range(0, 8)))
              ->type_name("N")
              ->capture_default_str());
}

// The rectilinear view's lens and direction.
void AddRectilinear(CLI::App *sub, RawOptions &r)
{
    // This option has no check of its own. ParseLens reads the text after the parse, so a bad lens
    // is reported from there and not by CLI11.
    Track(r, "--lens",
          sub->add_option("--lens", r.lens,
                          "Rectilinear: the lens model and its field of view across the circle in degrees: "
                          "equidistant, equisolid, stereographic or orthographic, :FOV above 0 and at most 360")
              ->type_name("MODEL[:FOV]")
              ->capture_default_str());
    // The three angles accept up to ten full turns either way, both ends included, so a script may
    // pass a running angle without reducing it to one turn first.
    Track(r, "--pan",
          sub->add_option("--pan", r.pan, "Rectilinear: degrees clockwise from the top of the fisheye image")
              ->check(Plain(fcu::NumberIn(-3600.0f, true, 3600.0f, true)))
              ->type_name("DEG")
              ->capture_default_str());
    Track(r, "--tilt",
          sub->add_option("--tilt", r.tilt,
                          "Rectilinear: degrees away from the optical axis (0 along it, 90 at the horizon of a "
                          "ceiling or desktop camera)")
              ->check(Plain(fcu::NumberIn(-3600.0f, true, 3600.0f, true)))
              ->type_name("DEG")
              ->capture_default_str());
    Track(r, "--roll",
          sub->add_option("--roll", r.roll, "Rectilinear: turn of the view, degrees clockwise; 0 keeps it upright")
              ->check(Plain(fcu::NumberIn(-3600.0f, true, 3600.0f, true)))
              ->type_name("DEG")
              ->capture_default_str());
    // Both ends are excluded. The half width of a perspective view grows with the tangent of half
    // the angle: at 90 degrees that is tan 45 = 1, and at 180 it has no finite value.
    Track(r, "--hfov",
          sub->add_option("--hfov", r.hfov, "Rectilinear: horizontal field of view, degrees above 0 and below 180")
              ->check(Plain(fcu::NumberIn(0.0f, false, 180.0f, false)))
              ->type_name("DEG")
              ->capture_default_str());
}

// --quality and --max-width; `jpeg` and `what` name the pictures they
// apply to, `note` ends the text of --max-width.
void AddPicture(CLI::App *sub, RawOptions &r, const std::string &jpeg, const std::string &what,
                const std::string &note = "")
{
    // The default appears in the help text only, through kDefaultJpegQuality. The number reaches
    // the settings just when the option was typed, which keeps a typed quality apart from the
    // default one.
    Track(r, "--quality",
          sub->add_option("--quality", r.quality,
                          "Quality of " + jpeg + ", 1 to 100; refused for other formats; default " +
                              std::to_string(fcu::kDefaultJpegQuality))
              ->check(Plain(CLI::Range(1, 100)))
              ->type_name("Q"));
    // The range check starts at kMinMaxWidth, so the 0 that stands for no scaling cannot be typed;
    // leaving the option out is the way to ask for it.
    Track(r, "--max-width",
          sub->add_option("--max-width", r.maxWidth,
                          "Scale " + what + " down, aspect ratio kept, to at most W pixels wide, " +
                              std::to_string(fcu::kMinMaxWidth) + " to " + std::to_string(fcu::kMaxSide) +
                              " (libyuv's box filter, in YUV before any conversion to RGB); narrower pictures are "
                              "not scaled; default no scaling" +
                              note)
              ->check(Plain(CLI::Range(fcu::kMinMaxWidth, fcu::kMaxSide)))
              ->type_name("W"));
}

// Lists the names of the same table that ToViewSettings searches, so a name that passes the check
// always finds its format there.
std::vector<std::string> FormatNames()
{
    std::vector<std::string> names;
    for (const auto &e : fcu::OutputFormatNames())
        names.push_back(e.first);
    return names;
}

void AddOutput(CLI::App *sub, RawOptions &r)
{
    sub->add_option("-o,--output", r.output,
                    "Output file; the format follows the name (or --format): .png, .jpg or .jpeg (the first "
                    "frame), .yuv (raw I420 frames back to back), .y4m, .mp4, .mkv, .mov, .webm (an encoded "
                    "video); - writes Y4M to standard output. FIFOs and devices (/dev/null, /dev/stdout) are "
                    "written in place, a symlink's target is written")
        ->type_name("OUTPUT")
        ->required();
    // Tracked because an empty format is meaningful: the output's name then decides. The type name
    // is a hand-written copy of the names in the format table and has to follow it.
    Track(r, "--format",
          sub->add_option("-f,--format", r.format, "The output's format, whatever its name")
              ->check(Plain(CLI::IsMember(FormatNames())))
              ->type_name("png|jpg|yuv|y4m|mp4|mkv|mov|webm"));
    // Takes any text at this point; the name is handed on unchanged in the encoder settings.
    Track(r, "--codec",
          sub->add_option("--codec", r.codec,
                          "Encoder of a video output, by encoder or codec name (libx264, h264, libx265, "
                          "libvpx-vp9, mpeg4, ...); default H.264 (libx264) where this FFmpeg has it, VP9 for "
                          "WebM")
              ->type_name("NAME"));
    Track(r, "--crf",
          sub->add_option("--crf", r.crf,
                          "Constant rate factor of the encoder, 0 to 63 (lower is better; libx264's default is "
                          "23)")
              ->check(Plain(CLI::Range(0, 63)))
              ->type_name("N"));
    // The validator only accepts or refuses the text. It is kept as typed, such as 800k, and
    // ParseBitrate makes the number from it later.
    Track(r, "--bitrate",
          sub->add_option("--bitrate", r.bitrate, "Target bit rate of the encoder, bits per second: 800k, 2M")
              ->check(Plain(fcu::BitrateValidator()))
              ->type_name("RATE"));
}

// Settings of a view or outline command line. The validators have
// checked every value; what is left are the choices that depend on each
// other.
fcu::ViewSettings ToViewSettings(const RawOptions &r)
{
    fcu::ViewSettings s;
    s.view = fcu::ParseView(r.view, "--view");
    s.mount = fcu::ParseMount(r.mount);
    // The result is dereferenced without a test, so the text must have passed RectValidator or be
    // a default that parses. Callers that fill in a rectangle themselves have to keep to this.
    s.rect = *fcu::ParseRect(r.rect);
    s.angle = r.angle;
    s.ptz = fcu::PointF{r.ptz[0], r.ptz[1]};
    s.zoom = r.zoom;
    s.outSize = *fcu::ParseSize(r.outSize, 8, fcu::kMaxSide);
    // The default size is stored in the same field as a typed one, so this flag is what lets later
    // code tell the two apart.
    s.outSizeGiven = r.Given("--out-size");
    s.channel = r.channel;
    s.maxWindow = r.maxWindow;
    s.fullRange = r.fullRange;
    // Without --size the raw size stays unset, which differs from any size a user can type.
    if (!r.size.empty())
        s.rawSize = fcu::ParseSize(r.size, 1, fcu::kMaxSide);
    // Left alone unless typed, so the picture settings keep their own initial value and later code
    // can see whether a quality was asked for.
    if (r.Given("--quality"))
        s.picture.quality = r.quality;
    if (r.Given("--max-width"))
        s.picture.maxWidth = r.maxWidth;
    // Looks the typed name up in the format table. Without a typed --format nothing is stored, and
    // the format is then taken from the output's name.
    for (const auto &e : fcu::OutputFormatNames())
        if (r.Given("--format") && e.first == r.format)
            s.format = e.second;
    s.rectilinear.pan = r.pan;
    s.rectilinear.tilt = r.tilt;
    s.rectilinear.roll = r.roll;
    s.rectilinear.hfov = r.hfov;
    // The result replaces the whole struct, so the struct with the angles already filled in is
    // passed along for them to carry over.
    s.rectilinear = fcu::ParseLens(r.lens, s.rectilinear);
    s.encoder.codec = r.codec;
    // Asked by presence and not by value, since --crf 0 is a valid request.
    if (r.Given("--crf"))
        s.encoder.crf = r.crf;
    if (r.Given("--bitrate"))
        s.encoder.bitrate = fcu::ParseBitrate(r.bitrate);
    return s;
}

// An empty string means that the option was left out and gives no size; "1080x1080" gives 1080 by
// 1080. The text has passed the check of AddSize by the time it gets here.
std::optional<fcu::Size> OptionalSize(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    return fcu::ParseSize(text, 1, fcu::kMaxSide);
}

// Notes on options that have no effect with the others given.
void NoteIneffective(const RawOptions &r, const fcu::ViewSettings &s, const char *viewOption)
{
    // Only prints notes and changes no setting. The viewOption argument is the name of the option
    // that picks the view, "--view" or "--window", so that the hint names one the current
    // subcommand really has.
    const char *view = fcu::ViewName(s.view);
    if (s.view == fcu::View::Rectilinear) {
        // --out-size is left out of this list because it sets the size of a rectilinear view as
        // well.
        for (const char *opt : {"--ptz", "--zoom", "--max-window"})
            if (r.Given(opt))
                fcu::Note(std::string(opt) + ": no effect on the " + view + " view (" + viewOption + " ptz uses it)");
    } else {
        for (const char *opt : {"--lens", "--pan", "--tilt", "--roll", "--hfov"})
            if (r.Given(opt))
                fcu::Note(std::string(opt) + ": no effect on the " + view + " view (" + viewOption +
                          " rectilinear uses it)");
    }
    // Source, the two panoramas and the lookup view take none of the PTZ options. The empty branch
    // that follows keeps a rectilinear view away from the --max-window note, which is meant for
    // PTZ only.
    if (s.view != fcu::View::Ptz && s.view != fcu::View::Rectilinear) {
        for (const char *opt : {"--ptz", "--zoom", "--out-size", "--max-window", "--channel"})
            if (r.Given(opt))
                fcu::Note(std::string(opt) + ": no effect on the " + view + " view (" + viewOption + " ptz uses it)");
    } else if (s.view == fcu::View::Rectilinear) {
    } else if (r.Given("--out-size") && s.maxWindow) {
        // Reached for a PTZ view alone. Both options set the window's size and --max-window wins,
        // so a typed size would otherwise be dropped without a word.
        fcu::Note("--out-size: no effect with --max-window (the largest window gives the size)");
    }
    // An outline run never gets here with a typed angle, as that subcommand does not register
    // --angle and Given then answers false.
    if (r.Given("--angle") && s.view != fcu::View::Pano360 && s.view != fcu::View::Pano180)
        fcu::Note(std::string("--angle: no effect on the ") + view + " view (it turns the panoramas only)");
    // A typed format comes first, then "-" stands for Y4M on standard output. In all other cases
    // the value stays empty and OutputFormatOf goes by the file name.
    const std::optional<fcu::OutputFormat> format =
        s.format ? s.format : (r.output == "-" ? fcu::OutputFormat::Y4m : std::optional<fcu::OutputFormat>{});
    fcu::OutputFormat out = fcu::OutputFormat::Y4m;
    try {
        out = fcu::OutputFormatOf(r.output, format);
    } catch (const fcu::Error &) {
        return; // reported when the output is made
    }
    // The encoder options matter just for formats that IsVideoFormat accepts. For a .png output
    // with --crf 20 the user gets one note, and the run goes on.
    if (!fcu::IsVideoFormat(out))
        for (const char *opt : {"--codec", "--crf", "--bitrate"})
            if (r.Given(opt))
                fcu::Note(std::string(opt) + ": no effect on a " + fcu::OutputFormatName(out) +
                          " output (encoded videos only)");
}

// Edit distance, for "did you mean".
size_t Distance(const std::string &a, const std::string &b)
{
    // One row is enough: after round i, row[j] holds the edits that turn the first i letters of a
    // into the first j letters of b. The start row is for an empty a, where j letters have to be
    // inserted.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value up and to the left, which the next write to the row would destroy. It
        // has to be saved before row[0] is changed.
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            // Takes the cheapest of deleting a letter, inserting one, or replacing one, which is
            // free when the letters match. "viw" against "view" costs 1 for the missing e; "veiw"
            // costs 2, as a swap of neighbours counts as two edits.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// " (did you mean 'view'?)" for the nearest name within two edits.
std::string DidYouMean(const std::string &word, const std::vector<std::string> &names)
{
    const std::string *best = nullptr;
    // Starting at 3 with a strict comparison lets through distances of 0 to 2. Of several names at
    // the same distance the first in the list wins, and with none near enough the result is an
    // empty string that callers can append as it is.
    size_t bestDistance = 3;
    for (const std::string &n : names) {
        const size_t d = Distance(word, n);
        if (d < bestDistance) {
            bestDistance = d;
            best = &n;
        }
    }
    return best == nullptr ? "" : " (did you mean '" + *best + "'?)";
}

// CLI11 stores names without their dashes. They are put back here so that the names compare with a
// word as the user typed it: "--pna" is two edits from "--pan". A positional such as INPUT has no
// such names and adds nothing.
std::vector<std::string> OptionNames(const CLI::App *sub)
{
    std::vector<std::string> names;
    for (const CLI::Option *opt : sub->get_options()) {
        for (const std::string &l : opt->get_lnames())
            names.push_back("--" + l);
        for (const std::string &n : opt->get_snames())
            names.push_back("-" + n);
    }
    return names;
}

std::vector<std::string> SubcommandNames(const CLI::App &app)
{
    std::vector<std::string> names;
    // The empty filter selects the overload that lists every registered subcommand. The call
    // without an argument would give only those already parsed, and main needs the names before
    // the parse.
    for (const CLI::App *sub : app.get_subcommands({}))
        names.push_back(sub->get_name());
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    fcu::InstallSignalHandlers();

    CLI::App app{"fcu: fisheye correction of images and videos with the qm_algo_fcu library.\n"
                 "Corrected views (panoramas, the wall camera's lookup-table view, virtual PTZ views), PTZ "
                 "outlines, point conversions, the derived geometry and a gallery of every view.",
                 "fcu"};
    app.set_version_flag("--version", "fcu " FCU_PROGRAM_VERSION);
    // A command line without a subcommand makes the parse fail with a RequiredError, which the
    // handler after the parse turns into a message of its own.
    app.require_subcommand(1);
    // Runs when app.exit reports a parse error, long after this line, so it asks for the command's
    // name at that moment. For the view subcommand the text starts with "fcu view:" and ends with
    // "(see fcu view --help)".
    app.failure_message([](const CLI::App *, const CLI::Error &e) {
        const std::string who = fcu::Command().empty() ? "fcu" : "fcu " + fcu::Command();
        return who + ": " + e.what() + " (see " + who + " --help)\n";
    });
    app.footer("Examples:\n"
               "  fcu view ceiling.jpg --view pano360 -o pano.jpg\n"
               "  fcu view wall.jpg --mount wall --view ptz --ptz 0.3,0.5 --zoom 1.5 -o ptz.png\n"
               "  fcu view fisheye.mp4 --view pano360 -o panorama.mp4\n"
               "  fcu gallery ceiling.jpg -o gallery\n"
               "  fcu help view\n"
               "Exit status: 0 on success (also when the reader of standard output stops reading), 1 when "
               "the run fails, 2 for a command line in error.");

    // One set for each subcommand, so that defaults and typed options do not mix. CLI11 writes
    // into these variables during the parse, so they have to stay alive and in place until then.
    RawOptions view, outline, point, info, gallery;

    CLI::App *viewCmd = app.add_subcommand("view", "One corrected view of an image, or of every frame of a video");
    viewCmd->add_option("INPUT", view.input, kInputHelp)->type_name("")->required();
    viewCmd->footer("Examples:\n"
                    "  fcu view ceiling.jpg --view pano360 --angle 90 -o pano.jpg\n"
                    "  fcu view wall.jpg --mount wall --view ptz --ptz 0.3,0.5 --zoom 1.5 -o ptz.png\n"
                    "  fcu view ceiling.jpg --view rectilinear --lens equidistant:180 --pan 30 --tilt 50 --hfov 90 "
                    "--out-size 1280x720 -o door.png\n"
                    "  fcu view frames.yuv --size 1920x1080 --view pano180 -o halves.yuv\n"
                    "  fcu view fisheye.mp4 --crf 20 -o panorama.mkv\n"
                    "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt yuv420p - | fcu view - --size 1920x1080 -o out.y4m");
    // The order of these calls is the order of the options in the help text.
    AddOutput(viewCmd, view);
    // The accepted names come from ViewNames, while the type name repeats them by hand. The option
    // is not tracked, since its value alone decides which notes are printed.
    viewCmd
        ->add_option("--view", view.view,
                     "The view: source (a copy), pano360 (360-degree panorama), pano180 (the panorama in "
                     "two 180-degree halves, one above the other), lookup (the wall camera's chord-stretch "
                     "view), ptz (a virtual PTZ view), rectilinear (a perspective view of a lens model: "
                     "--lens, --pan, --tilt, --roll, --hfov, --out-size)")
        ->check(Plain(CLI::IsMember(fcu::ViewNames())))
        ->type_name("source|pano360|pano180|lookup|ptz|rectilinear")
        ->capture_default_str();
    AddMount(viewCmd, view);
    AddRect(viewCmd, view);
    Track(view, "--angle",
          viewCmd->add_option("--angle", view.angle, "Turn of the panoramas in degrees, -360 to 360")
              ->check(Plain(fcu::NumberIn(-360.0f, true, 360.0f, true)))
              ->type_name("DEG")
              ->capture_default_str());
    AddPtz(viewCmd, view);
    AddRectilinear(viewCmd, view);
    AddPicture(viewCmd, view, "a JPEG output", "the output", "; every frame of a video is scaled");
    AddRange(viewCmd, view);
    // The chroma sides are rounded up, which matters for odd sizes. A 1920x1080 frame takes
    // 2073600 + 2*960*540 = 3110400 bytes, and a 5x3 frame takes 15 + 2*3*2 = 27.
    AddSize(viewCmd, view,
            "Size of raw I420 input frames, back to back; a file must hold a whole number of frames of "
            "W*H + 2*((W+1)/2)*((H+1)/2) bytes");
    AddQuiet(viewCmd, view);
    AddThreads(viewCmd, view);

    CLI::App *outlineCmd = app.add_subcommand(
        "outline", "Draw the outline of a PTZ window onto the source view, the 360-degree panorama or the "
                   "lookup-table view");
    outlineCmd->add_option("INPUT", outline.input, kInputHelp)->type_name("")->required();
    outlineCmd->footer("Examples:\n"
                       "  fcu outline ceiling.jpg --ptz 0.5,0.25 -o window.jpg\n"
                       "  fcu outline ceiling.jpg --onto pano360 --ptz 0.7,0.4 -o pano.jpg\n"
                       "  fcu outline wall.jpg --mount wall --ptz 0.3,0.5 -o lookup.jpg\n"
                       "  fcu outline ceiling.jpg --window rectilinear --pan 30 --tilt 50 --hfov 90 -o rect.jpg");
    AddOutput(outlineCmd, outline);
    // The default is not captured here because it depends on the mount and on --window. The empty
    // string is resolved after the parse.
    outlineCmd
        ->add_option(
            "--onto", outline.onto,
            "The view to draw on: source (the input itself) or pano360 (unturned) for a ceiling "
            "or desktop window, lookup for a wall window; default source, lookup for a wall mount's PTZ window")
        ->check(Plain(CLI::IsMember({"source", "pano360", "lookup"})))
        ->type_name("source|pano360|lookup");
    AddMount(outlineCmd, outline);
    AddRect(outlineCmd, outline);
    outlineCmd
        ->add_option("--window", outline.window,
                     "The window outlined: ptz (--ptz, --zoom, ...) or rectilinear (--lens, --pan, --tilt, "
                     "--roll, --hfov, --out-size; onto source or pano360)")
        ->check(Plain(CLI::IsMember({"ptz", "rectilinear"})))
        ->type_name("ptz|rectilinear")
        ->capture_default_str();
    AddPtz(outlineCmd, outline);
    AddRectilinear(outlineCmd, outline);
    AddPicture(outlineCmd, outline, "a JPEG output", "the output", "; the outline is drawn after the scaling");
    AddRange(outlineCmd, outline);
    AddSize(outlineCmd, outline, "Size of raw I420 input frames, back to back");
    AddQuiet(outlineCmd, outline);
    AddThreads(outlineCmd, outline);

    CLI::App *pointCmd = app.add_subcommand(
        "point", "Convert one point between the fisheye frame and a corrected view, or correct a fisheye point "
                 "for a view (--correct)");
    // Not marked as required, because --size can supply the source size instead.
    pointCmd->add_option("INPUT", point.input, "An image or video to take the source size from (or --size)")
        ->type_name("");
    pointCmd->footer("Examples:\n"
                     "  fcu point --size 1080x1080 --point 0.5,0.25\n"
                     "  fcu point --size 1080x1080 --from pano360 --to fisheye --point 0.25,0 --json\n"
                     "  fcu point wall.jpg --mount wall --to lookup --point 0.75,0.5\n"
                     "  fcu point --size 1080x1080 --correct --to ptz --zoom 2 --point 0.9,0.5\n"
                     "  fcu point --size 1080x1080 --from rectilinear --to fisheye --pan 30 --tilt 50 --point 0.5,0.5");
    // Unlike --ptz, this range includes 1, the last pixel. The option is required and must give
    // two numbers, so main can read both without a test.
    pointCmd
        ->add_option("--point", point.point,
                     "The point as fractions X,Y of its view, 0 to 1 (1 names the last pixel); fisheye "
                     "points are fractions of the circle's square")
        ->delimiter(',')
        ->expected(2)
        ->check(Plain(fcu::NumberIn(0.0f, true, 1.0f, true)))
        ->type_name("X,Y")
        ->required();
    pointCmd
        ->add_option("--from", point.from,
                     "The view the point is given in: fisheye, pano360, lookup or rectilinear (with a "
                     "rectilinear view on either side, fisheye points are fractions of the source frame)")
        ->check(Plain(CLI::IsMember({"fisheye", "source", "pano360", "lookup", "rectilinear"})))
        ->type_name("fisheye|pano360|lookup|rectilinear")
        ->capture_default_str();
    // The check accepts the names of both modes, since it cannot see --correct. The names that
    // make sense in one mode only are sorted out after the parse.
    pointCmd
        ->add_option("--to", point.to,
                     "The view it is wanted in: fisheye, pano360 or lookup (default pano360); with "
                     "--correct the view the point is to be shown in: ptz, source, pano180, pano360 or "
                     "lookup (default ptz)")
        ->check(Plain(CLI::IsMember({"fisheye", "source", "pano360", "pano180", "lookup", "ptz", "rectilinear"})))
        ->type_name("VIEW");
    pointCmd->add_flag("--correct", point.correct,
                       "Correct a fisheye point (working-frame fractions) with the request it is to be shown "
                       "with: pulled in for a PTZ view, kept inside the lookup-table view for a wall mount, "
                       "turned into source fractions for source and pano180");
    AddMount(pointCmd, point);
    // Added singly and not through AddPtz, which would also bring in --ptz and --channel, options
    // this subcommand does not have.
    pointCmd->add_option("--zoom", point.zoom, "PTZ zoom of the window the point is kept in, above 0 and at most 100")
        ->check(Plain(fcu::NumberIn(0.0f, false, fcu::kMaxZoom, true)))
        ->type_name("Z")
        ->capture_default_str();
    pointCmd->add_flag("--max-window", point.maxWindow, "The largest PTZ window (size mode 4)");
    AddRect(pointCmd, point);
    AddRectilinear(pointCmd, point);
    Track(point, "--out-size",
          pointCmd->add_option("--out-size", point.outSize, "Rectilinear: the view's size, even sides 2 to 10240")
              ->check(Plain(fcu::SizeIn(2, fcu::kMaxSide)))
              ->type_name("WxH")
              ->capture_default_str());
    AddSize(pointCmd, point, "Source size, when no INPUT is given");
    pointCmd->add_flag("--json", point.json, "Print the result as one JSON object");
    AddQuiet(pointCmd, point);
    AddThreads(pointCmd, point);

    CLI::App *infoCmd = app.add_subcommand("info", "The geometry the library derives for a source size and circle");
    infoCmd->add_option("INPUT", info.input, "An image or video to take the source size from (or --size)")
        ->type_name("");
    infoCmd->footer("Examples:\n"
                    "  fcu info ceiling.jpg\n"
                    "  fcu info --detect ceiling.jpg\n"
                    "  fcu info --size 1920x1080 --rect 0.2,0.8,0,1 --json");
    AddSize(infoCmd, info, "Source size, when no INPUT is given");
    AddRect(infoCmd, info);
    infoCmd->add_flag("--json", info.json, "Print the geometry as one JSON object");
    // Switches to another run function that is given the input, the size and the JSON flag, but
    // not the rectangle, so --rect has no part in a detection.
    infoCmd->add_flag("--detect", info.detect,
                      "Find the fisheye circle in INPUT and print its rectangle, its kind (circular or "
                      "anamorphic), the confidence and the --rect to pass; exit 1 when none is found or the "
                      "confidence is below 0.5");
    AddQuiet(infoCmd, info);
    AddThreads(infoCmd, info);

    CLI::App *galleryCmd = app.add_subcommand(
        "gallery", "Write every view of an image into a directory, with an index.html that captions each "
                   "picture with the command that makes it");
    galleryCmd->add_option("INPUT", gallery.input, kInputHelp + std::string(" (a video gives its first frame)"))
        ->type_name("")
        ->required();
    galleryCmd->footer("Examples:\n"
                       "  fcu gallery ceiling.jpg -o gallery\n"
                       "  fcu gallery wall.jpg --mount wall --format png -o gallery-wall\n"
                       "  fcu gallery ceiling.jpg --max-width 800 --quality 75 -o small");
    // The output is a directory here, so AddOutput with its file formats and encoder options is
    // not used.
    galleryCmd->add_option("-o,--output", gallery.output, "The directory, created if missing")
        ->type_name("DIR")
        ->required();
    AddMount(galleryCmd, gallery);
    AddRect(galleryCmd, gallery);
    galleryCmd->add_option("--zoom", gallery.zoom, "Zoom of the PTZ views, above 0 and at most 100")
        ->check(Plain(fcu::NumberIn(0.0f, false, fcu::kMaxZoom, true)))
        ->type_name("Z")
        ->capture_default_str();
    galleryCmd->add_option("--out-size", gallery.outSize, "Requested size of the PTZ views")
        ->check(Plain(fcu::SizeIn(8, fcu::kMaxSide)))
        ->type_name("WxH")
        ->capture_default_str();
    galleryCmd->add_flag("--max-window", gallery.maxWindow, "PTZ views with the largest window");
    // Has to be set before the option is added, because capture_default_str reads the variable at
    // that moment. The common default is empty, which in the other subcommands lets the output's
    // name decide.
    gallery.format = "jpg";
    galleryCmd->add_option("-f,--format", gallery.format, "Picture format: jpg or png")
        ->check(Plain(CLI::IsMember({"jpg", "png"})))
        ->type_name("jpg|png")
        ->capture_default_str();
    AddPicture(galleryCmd, gallery, "the JPEG pictures", "every picture");
    AddRange(galleryCmd, gallery);
    AddSize(galleryCmd, gallery, "Size of raw I420 input frames (the first is used)");
    AddQuiet(galleryCmd, gallery);
    AddThreads(galleryCmd, gallery);

    std::string helpTopic;
    CLI::App *helpCmd = app.add_subcommand("help", "The help of fcu, or of one subcommand");
    // Optional: an empty topic means the help of the whole program.
    helpCmd->add_option("SUBCOMMAND", helpTopic, "The subcommand to describe")->type_name("");

    // The subcommand named on the command line: the first word that is not
    // an option. An unknown one is refused here, with the nearest name.
    const std::vector<std::string> subcommands = SubcommandNames(app);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Words that start with a dash are passed over. The first other word is taken as the
        // subcommand and ends the loop, so its own arguments are never tested here.
        if (word.empty() || word[0] == '-')
            continue;
        if (std::find(subcommands.begin(), subcommands.end(), word) == subcommands.end()) {
            std::fprintf(stderr, "fcu: unknown subcommand '%s'%s (see fcu --help)\n", word.c_str(),
                         DidYouMean(word, subcommands).c_str());
            return 2;
        }
        // Done before the parse, so that messages about a failed parse already carry the
        // subcommand's name.
        fcu::SetCommand(word);
        break;
    }

    try {
        // A request for help or for the version also leaves this call as a ParseError. It passes
        // the tests below and is printed by app.exit.
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // An unknown option or a stray argument is what the user got wrong,
        // also when CLI11 would first report a missing INPUT.
        const CLI::App *sub = fcu::Command().empty() ? &app : app.get_subcommand(fcu::Command());
        // A RequiredError is looked at as well because CLI11 may raise it first: a misspelt option
        // without an INPUT would otherwise be reported as a missing INPUT. The leftover words then
        // show the real mistake.
        const bool extras = dynamic_cast<const CLI::ExtrasError *>(&e) != nullptr ||
                            dynamic_cast<const CLI::RequiredError *>(&e) != nullptr;
        if (extras && !sub->remaining().empty()) {
            const std::string arg = sub->remaining().front();
            const std::string who = fcu::Command().empty() ? "fcu" : "fcu " + fcu::Command();
            // A lone "-" stands for standard input or output, so it counts as an argument and not
            // as an option.
            if (arg.size() > 1 && arg[0] == '-')
                std::fprintf(stderr, "%s: unknown option '%s'%s (see %s --help)\n", who.c_str(), arg.c_str(),
                             DidYouMean(arg, OptionNames(sub)).c_str(), who.c_str());
            else
                std::fprintf(stderr, "%s: unexpected argument '%s' (see %s --help)\n", who.c_str(), arg.c_str(),
                             who.c_str());
            return 2;
        }
        // With no subcommand found and no leftover word, the missing subcommand itself is the
        // error.
        if (sub == &app && dynamic_cast<const CLI::RequiredError *>(&e) != nullptr) {
            std::fprintf(stderr, "fcu: a subcommand is required: view, outline, point, info, gallery or help (see "
                                 "fcu --help)\n");
            return 2;
        }
        // Prints the help, the version or the error. CLI11 has a separate code for each kind of
        // error; they all become 2 here, while help and version keep 0.
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    const std::string command = fcu::Command();
    try {
        if (helpCmd->parsed()) {
            // Through the formatter: App::help would describe the
            // subcommand that runs, help itself.
            if (helpTopic.empty()) {
                std::cout << app.get_formatter()->make_help(&app, "fcu", CLI::AppFormatMode::Normal);
            } else {
                const std::vector<std::string> topics(subcommands.begin(), subcommands.end());
                // Tested before the lookup because get_subcommand throws for an unknown name, and
                // that exception would end the run with status 1 and no suggestion.
                if (std::find(topics.begin(), topics.end(), helpTopic) == topics.end())
                    throw UsageError("unknown subcommand '" + helpTopic + "'" + DidYouMean(helpTopic, topics));
                const CLI::App *topic = app.get_subcommand(helpTopic);
                std::cout << topic->get_formatter()->make_help(topic, "fcu " + helpTopic, CLI::AppFormatMode::Normal);
            }
        } else if (viewCmd->parsed()) {
            // The order matters: quiet has to be set before any note can be printed, and the
            // threads before RunView makes a handle, since a handle takes the pool that exists
            // when it is made.
            fcu::SetQuiet(view.quiet);
            ApplyThreads(view);
            const fcu::ViewSettings s = ToViewSettings(view);
            NoteIneffective(view, s, "--view");
            fcu::RunView(s, view.input, view.output);
        } else if (outlineCmd->parsed()) {
            fcu::SetQuiet(outline.quiet);
            ApplyThreads(outline);
            const fcu::Mount mount = fcu::ParseMount(outline.mount);
            // Without --onto, a wall camera's PTZ window goes onto the lookup view and everything
            // else onto the source. A wall mount with a rectilinear window therefore gives
            // "source".
            const fcu::View onto = fcu::ParseView(
                outline.onto.empty()
                    ? (mount == fcu::Mount::Wall && outline.window != "rectilinear" ? "lookup" : "source")
                    : outline.onto,
                "--onto");
            fcu::ViewSettings s = ToViewSettings(outline);
            // Notes are worked out on a copy whose view is the outlined window. The outline
            // subcommand has no --view, so s still holds the default panorama here, and notes
            // based on it would call the PTZ options useless.
            fcu::ViewSettings asPtz = s;
            // the outline's window takes every PTZ option, or every rectilinear one
            asPtz.view = outline.window == "rectilinear" ? fcu::View::Rectilinear : fcu::View::Ptz;
            NoteIneffective(outline, asPtz, "--window");
            s.view = asPtz.view;
            fcu::RunOutline(s, onto, outline.input, outline.output);
        } else if (pointCmd->parsed()) {
            fcu::SetQuiet(point.quiet);
            ApplyThreads(point);
            fcu::PointSettings s;
            s.correct = point.correct;
            s.from = fcu::ParsePointView(point.from, "--from");
            if (s.correct) {
                const std::string to = point.to.empty() ? "ptz" : point.to;
                // A corrected point always starts in the fisheye frame, and the view settings know
                // that picture as "source", so "fisheye" is translated before ParseView sees it.
                s.correctView = fcu::ParseView(to == "fisheye" ? "source" : to, "--to");
            } else {
                // These two names pass the option's check for the sake of --correct. Without it
                // they are refused here as a usage error, which gives status 2.
                if (point.to == "ptz" || point.to == "pano180")
                    throw UsageError("--to " + point.to +
                                     ": points convert to fisheye, pano360 or lookup (ptz and pano180 take --correct)");
                s.to = fcu::ParsePointView(point.to.empty() ? "pano360" : point.to, "--to");
            }
            s.point = fcu::PointF{point.point[0], point.point[1]};
            s.mount = fcu::ParseMount(point.mount);
            s.zoom = point.zoom;
            s.maxWindow = point.maxWindow;
            s.rect = *fcu::ParseRect(point.rect);
            s.size = OptionalSize(point.size);
            s.input = point.input;
            s.json = point.json;
            {
                // The lens, the angles and the output size are read by ToViewSettings from a copy,
                // so the point's own options stay as typed. The copy keeps the option pointers,
                // and Given still works on it.
                RawOptions p = point;
                p.view = "rectilinear";
                p.rect = "0,1,0,1"; // read from s.rect; the view's settings need a rectangle that parses
                s.view = ToViewSettings(p);
            }
            fcu::RunPoint(s);
        } else if (infoCmd->parsed()) {
            fcu::SetQuiet(info.quiet);
            ApplyThreads(info);
            fcu::InfoSettings s;
            s.rect = *fcu::ParseRect(info.rect);
            s.size = OptionalSize(info.size);
            s.input = info.input;
            s.json = info.json;
            // Detection searches the picture itself, while the other path derives the geometry
            // from the size and the rectangle.
            if (info.detect)
                fcu::RunDetectInfo(s.input, s.size, s.json);
            else
                fcu::RunInfo(s);
        } else if (galleryCmd->parsed()) {
            fcu::SetQuiet(gallery.quiet);
            ApplyThreads(gallery);
            fcu::GallerySettings s;
            // A copy is changed so that gallery.format survives; it is read again below to choose
            // between PNG and JPEG. The view is a neutral start, as the subcommand has no --view.
            RawOptions g = gallery;
            g.view = "source";
            g.format.clear(); // the pictures' format, not an output's
            s.base = ToViewSettings(g);
            s.base.outSizeGiven = false;
            s.png = gallery.format == "png";
            fcu::RunGallery(s, gallery.input, gallery.output);
        }
    } catch (const UsageError &e) {
        // This handler stands first so that a usage error ends with status 2, even if one of the
        // handlers below would accept its type too.
        std::fprintf(stderr, "fcu %s: %s\n", command.c_str(), e.what());
        return 2;
    } catch (const fcu::Error &e) {
        std::fprintf(stderr, "fcu %s: %s\n", command.c_str(), e.what());
        return 1;
    } catch (const std::exception &e) {
        // Catches what is not one of the program's own errors, such as a failed allocation, so
        // that it still gets a message with the command's name and status 1.
        std::fprintf(stderr, "fcu %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    // Buffered output may reach the system only now, so a full disk can show up this late. EPIPE
    // is left out because a reader that stops early counts as success.
    if (std::fflush(stdout) != 0 && errno != EPIPE) {
        std::fprintf(stderr, "fcu %s: cannot write to standard output\n", command.c_str());
        return 1;
    }
    return 0;
}
