// fcu: fisheye correction of images and videos on the command line, with
// the qm_algo_fcu library. This file holds the command line: the
// subcommands, their options and help texts, and the exit status.
//
// Exit status: 0 on success, also when the reader of standard output stops
// reading (a closed pipe ends the run cleanly, as pipelines expect);
// 1 when the run fails (an input that cannot be read, a library error, an
// output that cannot be written); 2 for a command line in error.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <string>

#include "commands.h"
#include "detect.h"
#include "error.h"
#include "gallery.h"
#include "options.h"
#include "output_file.h"

#ifndef FCU_PROGRAM_VERSION
#    define FCU_PROGRAM_VERSION "unknown"
#endif

namespace {

using fcu::UsageError;

const char kInputHelp[] = "PNG or JPEG image, Y4M stream (4:2:0) or raw I420 file (with --size); "
                          "- reads standard input";

// Option texts as given; they are parsed and range-checked after CLI11.
struct RawOptions {
    std::string input;
    std::string output;
    std::string view = "pano360";
    std::string mount = "ceiling";
    std::string rect = "auto";
    std::string angle = "0";
    std::string ptz = "0.5,0.25";
    std::string zoom = "1";
    std::string outSize = "640x480";
    std::string channel = "0";
    std::string size;
    bool maxWindow = false;
    bool fullRange = false;
    // the pictures written: given when their options count is not zero
    std::string quality;
    std::string maxWidth;
    const CLI::Option *qualityOption = nullptr;
    const CLI::Option *maxWidthOption = nullptr;
    // outline
    std::string onto; // default by mount
    // point
    std::string from = "fisheye";
    std::string to;
    std::string point;
    bool correct = false;
    bool json = false;
    bool detect = false; // info
    // gallery
    std::string format = "jpg";
};

void AddMount(CLI::App *sub, RawOptions &r)
{
    sub->add_option("--mount", r.mount,
                    "How the camera hangs: ceiling (looking down), desktop (looking up) or wall (looking "
                    "ahead); chooses the panorama and the PTZ placement")
        ->type_name("ceiling|desktop|wall")
        ->capture_default_str();
}

void AddRect(CLI::App *sub, RawOptions &r)
{
    sub->add_option("--rect", r.rect,
                    "The rectangle of the frame that holds the fisheye circle, as fractions of the width "
                    "(LEFT, RIGHT) and height (TOP, BOTTOM): 0 <= L < R <= 1, 0 <= T < B <= 1; a rectangle "
                    "much wider than high is an anamorphic circle. auto finds the circle in the input (the "
                    "median of the first 5 frames of a video) and fails when it finds none or is unsure; "
                    "without an INPUT, auto is the whole frame")
        ->type_name("auto|L,R,T,B")
        ->capture_default_str();
}

void AddSize(CLI::App *sub, RawOptions &r, const char *what)
{
    sub->add_option("--size", r.size, what)->type_name("WxH");
}

void AddRange(CLI::App *sub, RawOptions &r)
{
    sub->add_flag("--full-range", r.fullRange,
                  "Full-range YUV (the JPEG form, J420) when converting PNG and JPEG pixels, instead of "
                  "BT.601 limited range (Y 16..235); a Y4M input tagged XCOLORRANGE=FULL is full range anyway");
}

void AddPtz(CLI::App *sub, RawOptions &r)
{
    sub->add_option("--ptz", r.ptz,
                    "PTZ target X,Y as fractions of the circle's working frame (wall: of the circle's "
                    "square), each at least 0 and below 1; 0.5,0.5 is the centre")
        ->type_name("X,Y")
        ->capture_default_str();
    sub->add_option("--zoom", r.zoom,
                    "PTZ window size factor, above 0 and at most 100: the window covers zoom times the base "
                    "output size, up to the largest window; the library raises values below 0.5 to 0.5 and "
                    "uses 1 for circles of radius below 320")
        ->type_name("Z")
        ->capture_default_str();
    sub->add_option("--out-size", r.outSize,
                    "Requested PTZ output size, sides 8 to 10240: the library takes the width down to a "
                    "multiple of 8 and three quarters of the height down to a multiple of 4; wall views come "
                    "out at that size, ceiling and desktop views at their window's size")
        ->type_name("WxH")
        ->capture_default_str();
    sub->add_flag("--max-window", r.maxWindow,
                  "PTZ: the largest window the circle allows (1.4 x 0.8 times the radius; size mode 4) "
                  "instead of --out-size");
    sub->add_option("--channel", r.channel, "PTZ channel 0 to 8; the library keeps one table cache per channel")
        ->type_name("N")
        ->capture_default_str();
}

// --quality and --max-width; `jpeg` and `what` name the pictures they
// apply to, `note` ends the text of --max-width.
void AddPicture(CLI::App *sub, RawOptions &r, const std::string &jpeg, const std::string &what,
                const std::string &note = "")
{
    r.qualityOption = sub->add_option("--quality", r.quality,
                                      "Quality of " + jpeg + ", 1 to 100; refused for other formats; default " +
                                          std::to_string(fcu::kDefaultJpegQuality))
                          ->type_name("Q");
    r.maxWidthOption =
        sub->add_option("--max-width", r.maxWidth,
                        "Scale " + what + " down, aspect ratio kept, to at most W pixels wide, " +
                            std::to_string(fcu::kMinMaxWidth) + " to " + std::to_string(fcu::kMaxSide) +
                            " (libyuv's box filter, in YUV before any conversion to RGB); narrower pictures are "
                            "not scaled; default no scaling" +
                            note)
            ->type_name("W");
}

fcu::PictureSettings ToPictureSettings(const RawOptions &r)
{
    fcu::PictureSettings p;
    if (r.qualityOption != nullptr && r.qualityOption->count() > 0)
        p.quality = fcu::ParseInteger(r.quality, "--quality", 1, 100);
    if (r.maxWidthOption != nullptr && r.maxWidthOption->count() > 0)
        p.maxWidth = fcu::ParseInteger(r.maxWidth, "--max-width", fcu::kMinMaxWidth, fcu::kMaxSide);
    return p;
}

void AddOutput(CLI::App *sub, RawOptions &r)
{
    sub->add_option("-o,--output", r.output,
                    "Output file; the format follows the name: .png, .jpg or .jpeg (the first frame), .yuv "
                    "(raw I420 frames back to back), .y4m; - writes Y4M to standard output")
        ->type_name("OUTPUT")
        ->required();
}

fcu::ViewSettings ToViewSettings(const RawOptions &r)
{
    fcu::ViewSettings s;
    s.view = fcu::ParseView(r.view, "--view");
    s.mount = fcu::ParseMount(r.mount);
    s.rect = fcu::ParseRectOption(r.rect);
    s.angle = fcu::ParseNumber(r.angle, "--angle", -360.0f, true, 360.0f);
    s.ptz = fcu::ParsePoint(r.ptz, "--ptz", 0.0f, 1.0f, true);
    s.zoom = fcu::ParseNumber(r.zoom, "--zoom", 0.0f, false, fcu::kMaxZoom);
    s.outSize = fcu::ParseSize(r.outSize, "--out-size", 8, fcu::kMaxSide);
    s.channel = fcu::ParseInteger(r.channel, "--channel", 0, 8);
    s.maxWindow = r.maxWindow;
    s.fullRange = r.fullRange;
    if (!r.size.empty())
        s.rawSize = fcu::ParseSize(r.size, "--size", 1, fcu::kMaxSide);
    s.picture = ToPictureSettings(r);
    return s;
}

std::optional<fcu::Size> OptionalSize(const std::string &text)
{
    if (text.empty())
        return std::nullopt;
    return fcu::ParseSize(text, "--size", 1, fcu::kMaxSide);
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
    app.require_subcommand(1);
    app.failure_message(
        [](const CLI::App *, const CLI::Error &e) { return std::string("fcu: ") + e.what() + " (see fcu --help)\n"; });
    app.footer("Examples:\n"
               "  fcu view ceiling.jpg --view pano360 -o pano.jpg\n"
               "  fcu view wall.jpg --mount wall --view ptz --ptz 0.3,0.5 --zoom 1.5 -o ptz.png\n"
               "  ffmpeg -i in.mp4 -f yuv4mpegpipe - | fcu view - --view pano360 -o - | "
               "ffmpeg -f yuv4mpegpipe -i - out.mp4\n"
               "  fcu gallery ceiling.jpg -o gallery\n"
               "Exit status: 0 on success (also when the reader of standard output stops reading), 1 when "
               "the run fails, 2 for a command line in error.");

    RawOptions view, outline, point, info, gallery;

    CLI::App *viewCmd = app.add_subcommand("view", "One corrected view of an image, or of every frame of a video");
    viewCmd->add_option("INPUT", view.input, kInputHelp)->type_name("INPUT")->required();
    viewCmd->footer("Examples:\n"
                    "  fcu view ceiling.jpg --view pano360 --angle 90 -o pano.jpg\n"
                    "  fcu view wall.jpg --mount wall --view ptz --ptz 0.3,0.5 --zoom 1.5 -o ptz.png\n"
                    "  fcu view frame.yuv --size 1920x1080 --view pano180 -o halves.yuv\n"
                    "  ffmpeg -i in.mp4 -f yuv4mpegpipe - | fcu view - --view pano360 -o - | "
                    "ffmpeg -f yuv4mpegpipe -i - out.mp4");
    AddOutput(viewCmd, view);
    viewCmd
        ->add_option("--view", view.view,
                     "The view: source (a copy), pano360 (360-degree panorama), pano180 (the panorama in "
                     "two 180-degree halves, one above the other), lookup (the wall camera's chord-stretch "
                     "view), ptz (a virtual PTZ view)")
        ->type_name("source|pano360|pano180|lookup|ptz")
        ->capture_default_str();
    AddMount(viewCmd, view);
    AddRect(viewCmd, view);
    viewCmd->add_option("--angle", view.angle, "Turn of the panoramas in degrees, -360 to 360")
        ->type_name("DEG")
        ->capture_default_str();
    AddPtz(viewCmd, view);
    AddPicture(viewCmd, view, "a JPEG output", "the output", "; every frame of a video is scaled");
    AddRange(viewCmd, view);
    AddSize(viewCmd, view, "Size of a raw I420 input; its file must be exactly W*H + 2*((W+1)/2)*((H+1)/2) bytes");

    CLI::App *outlineCmd = app.add_subcommand(
        "outline", "Draw the outline of a PTZ window onto the source view, the 360-degree panorama or the "
                   "lookup-table view");
    outlineCmd->add_option("INPUT", outline.input, kInputHelp)->type_name("INPUT")->required();
    outlineCmd->footer("Examples:\n"
                       "  fcu outline ceiling.jpg --ptz 0.5,0.25 -o window.jpg\n"
                       "  fcu outline ceiling.jpg --onto pano360 --ptz 0.7,0.4 -o pano.jpg\n"
                       "  fcu outline wall.jpg --mount wall --ptz 0.3,0.5 -o lookup.jpg");
    AddOutput(outlineCmd, outline);
    outlineCmd
        ->add_option("--onto", outline.onto,
                     "The view to draw on: source (the input itself) or pano360 (unturned) for a ceiling "
                     "or desktop window, lookup for a wall window; default source, lookup for a wall mount")
        ->type_name("source|pano360|lookup");
    AddMount(outlineCmd, outline);
    AddRect(outlineCmd, outline);
    AddPtz(outlineCmd, outline);
    AddPicture(outlineCmd, outline, "a JPEG output", "the output", "; the outline is drawn after the scaling");
    AddRange(outlineCmd, outline);
    AddSize(outlineCmd, outline, "Size of a raw I420 input");

    CLI::App *pointCmd = app.add_subcommand(
        "point", "Convert one point between the fisheye frame and a corrected view, or correct a fisheye point "
                 "for a view (--correct)");
    pointCmd->add_option("INPUT", point.input, "An image or video to take the source size from (or --size)")
        ->type_name("INPUT");
    pointCmd->footer("Examples:\n"
                     "  fcu point --size 1080x1080 --point 0.5,0.25\n"
                     "  fcu point --size 1080x1080 --from pano360 --to fisheye --point 0.25,0 --json\n"
                     "  fcu point wall.jpg --mount wall --to lookup --point 0.75,0.5\n"
                     "  fcu point --size 1080x1080 --correct --to ptz --zoom 2 --point 0.9,0.5");
    pointCmd
        ->add_option("--point", point.point,
                     "The point as fractions X,Y of its view, 0 to 1 (1 names the last pixel); fisheye "
                     "points are fractions of the circle's square")
        ->type_name("X,Y")
        ->required();
    pointCmd->add_option("--from", point.from, "The view the point is given in: fisheye, pano360 or lookup")
        ->type_name("fisheye|pano360|lookup")
        ->capture_default_str();
    pointCmd
        ->add_option("--to", point.to,
                     "The view it is wanted in: fisheye, pano360 or lookup (default pano360); with "
                     "--correct the view the point is to be shown in: ptz, source, pano180, pano360 or "
                     "lookup (default ptz)")
        ->type_name("VIEW");
    pointCmd->add_flag("--correct", point.correct,
                       "Correct a fisheye point (working-frame fractions) with the request it is to be shown "
                       "with: pulled in for a PTZ view, kept inside the lookup-table view for a wall mount, "
                       "turned into source fractions for source and pano180");
    AddMount(pointCmd, point);
    pointCmd->add_option("--zoom", point.zoom, "PTZ zoom of the window the point is kept in, above 0 and at most 100")
        ->type_name("Z")
        ->capture_default_str();
    pointCmd->add_flag("--max-window", point.maxWindow, "The largest PTZ window (size mode 4)");
    AddRect(pointCmd, point);
    AddSize(pointCmd, point, "Source size, when no INPUT is given");
    pointCmd->add_flag("--json", point.json, "Print the result as one JSON object");

    CLI::App *infoCmd = app.add_subcommand("info", "The geometry the library derives for a source size and circle");
    infoCmd->add_option("INPUT", info.input, "An image or video to take the source size from (or --size)")
        ->type_name("INPUT");
    infoCmd->footer("Examples:\n"
                    "  fcu info ceiling.jpg\n"
                    "  fcu info --detect ceiling.jpg\n"
                    "  fcu info --size 1920x1080 --rect 0.2,0.8,0,1 --json");
    AddSize(infoCmd, info, "Source size, when no INPUT is given");
    AddRect(infoCmd, info);
    infoCmd->add_flag("--json", info.json, "Print the geometry as one JSON object");
    infoCmd->add_flag("--detect", info.detect,
                      "Find the fisheye circle in INPUT and print its rectangle, its kind (circular or "
                      "anamorphic), the confidence and the --rect to pass; exit 1 when none is found or the "
                      "confidence is below 0.5");

    CLI::App *galleryCmd = app.add_subcommand(
        "gallery", "Write every view of an image into a directory, with an index.html that captions each "
                   "picture with the command that makes it");
    galleryCmd->add_option("INPUT", gallery.input, kInputHelp + std::string(" (a video gives its first frame)"))
        ->type_name("INPUT")
        ->required();
    galleryCmd->footer("Examples:\n"
                       "  fcu gallery ceiling.jpg -o gallery\n"
                       "  fcu gallery wall.jpg --mount wall --format png -o gallery-wall\n"
                       "  fcu gallery ceiling.jpg --max-width 800 --quality 75 -o small");
    galleryCmd->add_option("-o,--output", gallery.output, "The directory, created if missing")
        ->type_name("DIR")
        ->required();
    AddMount(galleryCmd, gallery);
    AddRect(galleryCmd, gallery);
    galleryCmd->add_option("--zoom", gallery.zoom, "Zoom of the PTZ views, above 0 and at most 100")
        ->type_name("Z")
        ->capture_default_str();
    galleryCmd->add_option("--out-size", gallery.outSize, "Requested size of the PTZ views")
        ->type_name("WxH")
        ->capture_default_str();
    galleryCmd->add_flag("--max-window", gallery.maxWindow, "PTZ views with the largest window");
    galleryCmd->add_option("--format", gallery.format, "Picture format: jpg or png")
        ->type_name("jpg|png")
        ->capture_default_str();
    AddPicture(galleryCmd, gallery, "the JPEG pictures", "every picture");
    AddRange(galleryCmd, gallery);
    AddSize(galleryCmd, gallery, "Size of a raw I420 input");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    const char *command = "";
    try {
        if (viewCmd->parsed()) {
            command = "view";
            fcu::RunView(ToViewSettings(view), view.input, view.output);
        } else if (outlineCmd->parsed()) {
            command = "outline";
            const fcu::Mount mount = fcu::ParseMount(outline.mount);
            const fcu::View onto = fcu::ParseView(
                outline.onto.empty() ? (mount == fcu::Mount::Wall ? "lookup" : "source") : outline.onto, "--onto");
            fcu::RunOutline(ToViewSettings(outline), onto, outline.input, outline.output);
        } else if (pointCmd->parsed()) {
            command = "point";
            fcu::PointSettings s;
            s.correct = point.correct;
            s.from = fcu::ParsePointView(point.from, "--from");
            if (s.correct)
                s.correctView = fcu::ParseView(point.to.empty() ? "ptz" : point.to, "--to");
            else
                s.to = fcu::ParsePointView(point.to.empty() ? "pano360" : point.to, "--to");
            s.point = fcu::ParsePoint(point.point, "--point", 0.0f, 1.0f, false);
            s.mount = fcu::ParseMount(point.mount);
            s.zoom = fcu::ParseNumber(point.zoom, "--zoom", 0.0f, false, fcu::kMaxZoom);
            s.maxWindow = point.maxWindow;
            s.rect = fcu::ParseRectOption(point.rect);
            s.size = OptionalSize(point.size);
            s.input = point.input;
            s.json = point.json;
            fcu::RunPoint(s);
        } else if (infoCmd->parsed()) {
            command = "info";
            fcu::InfoSettings s;
            s.rect = fcu::ParseRectOption(info.rect);
            s.size = OptionalSize(info.size);
            s.input = info.input;
            s.json = info.json;
            if (info.detect)
                fcu::RunDetectInfo(s.input, s.size, s.json);
            else
                fcu::RunInfo(s);
        } else if (galleryCmd->parsed()) {
            command = "gallery";
            if (gallery.format != "jpg" && gallery.format != "png")
                throw UsageError("--format '" + gallery.format + "': choose jpg or png");
            fcu::GallerySettings s;
            RawOptions g = gallery;
            g.view = "source";
            s.base = ToViewSettings(g);
            s.png = gallery.format == "png";
            fcu::RunGallery(s, gallery.input, gallery.output);
        }
    } catch (const UsageError &e) {
        std::fprintf(stderr, "fcu %s: %s\n", command, e.what());
        return 2;
    } catch (const fcu::Error &e) {
        std::fprintf(stderr, "fcu %s: %s\n", command, e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fcu %s: %s\n", command, e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0 && errno != EPIPE) {
        std::fprintf(stderr, "fcu %s: cannot write to standard output\n", command);
        return 1;
    }
    return 0;
}
