// The gallery writer.
#include "gallery.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "detect.h"
#include "draw.h"
#include "error.h"
#include "library.h"
#include "media.h"
#include "notes.h"
#include "output_file.h"

namespace fcu {
namespace {

// Renders the first frame of an input in a set of views, saves each as an image file and lists
// them all in an HTML page. RunGallery checks the settings and hands over to GalleryWriter::Run,
// which opens the input, settles the circle rectangle and then produces the pictures one by one.
// Each picture goes through Save, which writes the file and appends a Picture with its caption and
// command line. WriteIndex turns that list into the page, so it has to run after the last Save.
// The commands print the settled rectangle, so none may be built before ResolveRect has filled it
// in.
struct Picture {
    std::string file;
    std::string title;
    std::string command;
    int32_t width = 0;
    int32_t height = 0;
};

// Targets for the PTZ views, as fractions: around the circle for the
// ceiling and desktop mounts (never its centre, where a ceiling window has
// no direction), across the middle for the wall mount.
const PointF kRoundTargets[] = {{0.5f, 0.25f}, {0.75f, 0.5f}, {0.5f, 0.75f}, {0.3f, 0.3f}};
const PointF kWallTargets[] = {{0.5f, 0.5f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.4f}};
// Rectilinear directions (pan, tilt in degrees): round cameras look out at the room, a wall
// camera straight ahead and to both sides.
const PointF kRoundDirections[] = {{0.0f, 55.0f}, {120.0f, 55.0f}, {240.0f, 55.0f}};
const PointF kWallDirections[] = {{0.0f, 0.0f}, {270.0f, 45.0f}, {90.0f, 45.0f}};

// Leaves a word of harmless characters as it is and puts anything else in single quotes. A single
// quote cannot be escaped inside such quotes, so each one closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string &s)
{
    // An empty string counts as not plain: unquoted it would vanish from the command line, quoted
    // it stays an argument.
    bool plain = !s.empty();
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:=@%", c) != nullptr))
            plain = false;
    if (plain)
        return s;
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Escapes text for element content and for attributes in double quotes. Single quotes pass
// unchanged, so WriteIndex must keep its attributes in double quotes.
std::string Html(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Creates dir and its missing parents, one prefix at a time: "a/b" tries "a", then "a/b", when
// find returns npos and the loop ends. The search starts at index 1, so a leading slash does not
// give an empty first prefix.
void MakeDirectory(const std::string &dir)
{
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos) {
        at = dir.find('/', at + 1);
        partial = dir.substr(0, at);
        if (partial.empty() || partial == "." || partial == "..")
            continue;
        // A prefix that exists already is the normal case for parents and for a second run into
        // the same directory.
        if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            throw Error(dir + ": cannot create the directory (" + std::strerror(errno) + ")");
    }
    // EEXIST is also what mkdir reports when a regular file has the name, so the final path is
    // checked to be a directory. stat follows links, so a link to a directory will do.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error(dir + ": not a directory");
}

// Holds what the pictures of one run share, and is meant for a single Run: pictures_ only grows. A
// wall mount gives 16 pictures: source and lookup, 4 PTZ views with one outline each, 3
// rectilinear views with one outline each. The other mounts give 21, having two panoramas and two
// outlines for each PTZ view.
class GalleryWriter {
  public:
    // dir_ gets a trailing slash ("out" becomes "out/"), so a path is just dir_ plus the file
    // name; a slash already there is not doubled.
    GalleryWriter(const GallerySettings &s, const std::string &input, const std::string &dir)
        : s_(s), input_(input), dir_(dir.empty() || dir.back() == '/' ? dir : dir + "/"), ext_(s.png ? ".png" : ".jpg")
    {
    }

    void Run()
    {
        // ResolveRect takes over the opened source and writes the rectangle it finds into
        // s_.base.rect. This comes first because the handle, the requests and the captions below
        // all read that field. The source returned starts from the first frame again, so Next
        // still delivers that one.
        std::unique_ptr<FrameSource> source =
            ResolveRect(OpenInput(input_, s_.base.rawSize, s_.base.fullRange), s_.base.rect);
        Frame frame;
        if (!source->Next(frame))
            throw Error(source->name + ": the stream holds no frame");
        info_ = source->info;
        // Full range holds if either the settings or the stream say so. It goes into the line
        // colour and the outputs, while Args prints --full-range only when the settings ask for
        // it.
        fullRange_ = s_.base.fullRange || source->info.fullRange;
        Handle handle(source->size, s_.base.rect, true, source->name);
        handle.EnableOutlines();
        // The directory is made only after a frame has been read, so an unreadable input leaves no
        // empty directory behind. The trailing slash is taken off again for this call.
        MakeDirectory(dir_.empty() ? "." : dir_.substr(0, dir_.size() - 1));

        const bool wall = s_.base.mount == Mount::Wall;
        const View side = wall ? View::Lookup : View::Pano360;
        Save(frame, "source", "Source", Args(View::Source));
        if (wall) {
            SaveView(handle, frame, View::Lookup, "lookup", "Lookup-table view");
        } else {
            SaveView(handle, frame, View::Pano360, "pano360", "360-degree panorama");
            SaveView(handle, frame, View::Pano180, "pano180", "Two-half panorama");
        }
        int n = 0;
        for (const PointF &target : wall ? kWallTargets : kRoundTargets) {
            ++n;
            // A copy for each target, so that its target, angle and channel do not reach later
            // pictures. The angle is set to zero because Args prints no angle option: any other
            // value would be missing from the caption's command.
            ViewSettings ptz = s_.base;
            ptz.ptz = target;
            ptz.angle = 0.0f;
            // A channel of its own for each target: a channel keeps its
            // tables between requests and reuses them for a target at about
            // the same distance from the centre, so a shared channel would
            // make each picture depend on the ones before it.
            ptz.channel = n;
            const std::string where =
                " " + std::to_string(n) + " (target " + FormatFloat(target.x) + "," + FormatFloat(target.y) + ")";
            Frame out;
            RenderView(handle, frame, MakeRequest(ptz, View::Ptz), out);
            Save(out, "ptz-" + std::to_string(n), "PTZ view" + where, Args(View::Ptz, &ptz));
            // A wall window's outline lies on the lookup-table view only; the
            // others lie on the source view and the panorama.
            std::vector<View> ontos = {View::Source, side};
            if (wall)
                ontos = {side};
            // Each pass reuses out: the background view replaces what the previous pass left, then
            // the lines go on top. The request carries the PTZ window together with the view to
            // draw it on.
            for (View onto : ontos) {
                const std::vector<Polyline> lines = TraceOutline(handle, MakeRequest(ptz, onto));
                if (onto == View::Source)
                    out = frame;
                else
                    RenderView(handle, frame, MakeRequest(ptz, onto), out);
                // Scaled before the lines are drawn, as fcu outline does.
                FitPicture(s_.base.picture, out);
                // The points are fractions of the frame, so the same lines fit the scaled picture,
                // and the thickness follows from its new size.
                DrawPolylines(out, lines, kOutlineColour, fullRange_, LineWidthFor(out));
                Save(out, std::string("outline-") + ViewName(onto) + "-" + std::to_string(n),
                     std::string("Outline of PTZ view") + where + " on the " +
                         (onto == View::Source ? "source" : ViewName(onto)) + " view",
                     Args(onto, &ptz, true));
            }
        }
        // Rectilinear views beside the PTZ views: the same room in a true
        // perspective, straight lines straight, and their outlines.
        n = 0;
        for (const PointF &dir : wall ? kWallDirections : kRoundDirections) {
            ++n;
            // Field of view and output size are fixed here, whatever the settings hold, and
            // RectArgs prints both so that the command still matches the picture. Lens and mount
            // stay as set.
            ViewSettings rect = s_.base;
            rect.view = View::Rectilinear;
            rect.rectilinear.pan = dir.x;
            rect.rectilinear.tilt = dir.y;
            rect.rectilinear.hfov = 90.0f;
            rect.outSize = Size{960, 540};
            rect.channel = n;
            // One request serves both the view and its outline, so the two pictures show the same
            // window.
            const FCU_RECTILINEAR_S req = MakeRectilinearRequest(rect);
            const std::string where =
                " " + std::to_string(n) + " (pan " + FormatFloat(dir.x) + ", tilt " + FormatFloat(dir.y) + ")";
            Frame out;
            RenderRectilinear(handle, frame, req, out);
            Save(out, "rectilinear-" + std::to_string(n), "Rectilinear view" + where, RectArgs(rect, false));
            const std::vector<Polyline> lines = TraceRectilinearOutline(handle, req, FCU_RECT_OUTLINE_SOURCE);
            // out holds the rectilinear view at this point, so the source frame is copied over it
            // as the background.
            out = frame;
            FitPicture(s_.base.picture, out);
            DrawPolylines(out, lines, kOutlineColour, fullRange_, LineWidthFor(out));
            Save(out, "outline-rectilinear-" + std::to_string(n),
                 "Outline of rectilinear view" + where + " on the source view", RectArgs(rect, true));
        }
        // Last, as it lists what has been saved; if a picture fails, the exception leaves Run
        // before the index is written.
        WriteIndex(source->name, source->size);
    }

    // The index page is not counted.
    size_t Pictures() const { return pictures_.size(); }
    const std::string &Dir() const { return dir_; }

  private:
    void SaveView(const Handle &handle, const Frame &frame, View view, const std::string &file,
                  const std::string &title)
    {
        Frame out;
        RenderView(handle, frame, MakeRequest(s_.base, view), out);
        Save(out, file, title, Args(view));
    }

    // The command line of a rectilinear picture, without its -o.
    std::string RectArgs(const ViewSettings &r, bool outline) const
    {
        // Starts from the command for the source view and swaps the view option for the
        // rectilinear one. The text searched for must match what Args writes, spaces included: if
        // it were absent, find would give npos and replace would throw std::out_of_range. With a
        // null ptz, Args adds no PTZ options, so --out-size and --channel come only from the lines
        // below.
        std::string a = Args(View::Source, nullptr, outline);
        const std::string from = outline ? " --onto source" : " --view source";
        a.replace(a.find(from), from.size(), outline ? " --window rectilinear" : " --view rectilinear");
        a += std::string(" --lens ") + LensName(r.rectilinear.lens) + ":" + FormatFloat(r.rectilinear.lensFov) +
             " --pan " + FormatFloat(r.rectilinear.pan) + " --tilt " + FormatFloat(r.rectilinear.tilt) + " --hfov " +
             FormatFloat(r.rectilinear.hfov) + " --out-size " + std::to_string(r.outSize.width) + "x" +
             std::to_string(r.outSize.height);
        if (r.channel != 0)
            a += " --channel " + std::to_string(r.channel);
        return a;
    }

    // The command line that reproduces a picture, without its -o.
    std::string Args(View view, const ViewSettings *ptz = nullptr, bool outline = false) const
    {
        std::string a = outline ? "fcu outline " : "fcu view ";
        a += ShellQuote(input_);
        a += outline ? std::string(" --onto ") + ViewName(view) : std::string(" --view ") + ViewName(view);
        // The rectangle is the settled one, so a detected circle appears as numbers and the
        // command does not depend on detection.
        a += std::string(" --mount ") + MountName(s_.base.mount) + " --rect " + FormatRect(s_.base.rect);
        if (ptz != nullptr) {
            a += " --ptz " + FormatFloat(ptz->ptz.x) + "," + FormatFloat(ptz->ptz.y) + " --zoom " +
                 FormatFloat(ptz->zoom) + " --out-size " + std::to_string(ptz->outSize.width) + "x" +
                 std::to_string(ptz->outSize.height);
            if (ptz->maxWindow)
                a += " --max-window";
            if (ptz->channel != 0)
                a += " --channel " + std::to_string(ptz->channel);
        }
        // From here on an option is printed only if the settings hold it, which keeps the command
        // as short as the one the user gave.
        if (s_.base.rawSize)
            a += " --size " + std::to_string(s_.base.rawSize->width) + "x" + std::to_string(s_.base.rawSize->height);
        if (s_.base.fullRange)
            a += " --full-range";
        if (s_.base.picture.maxWidth)
            a += " --max-width " + std::to_string(*s_.base.picture.maxWidth);
        if (s_.base.picture.quality)
            a += " --quality " + std::to_string(*s_.base.picture.quality);
        return a;
    }

    // Writes a picture, scaled down to --max-width first when it is wider.
    void Save(Frame frame, const std::string &stem, const std::string &title, const std::string &args)
    {
        const std::string file = stem + ext_;
        // frame is this method's own copy, so scaling leaves the caller's picture untouched for
        // later views. The size recorded below is the scaled one, as the index needs it.
        FitPicture(s_.base.picture, frame);
        OutputSettings o;
        o.format = s_.png ? OutputFormat::Png : OutputFormat::Jpeg;
        o.jpegQuality = s_.base.picture.Quality();
        std::unique_ptr<FrameSink> sink = CreateOutput(dir_ + file, info_, fullRange_, o);
        sink->Write(frame);
        sink->Commit();
        // Recorded only after Commit, so a picture that failed to write is never listed. The -o in
        // the command is the bare file name, without dir_, so it writes into the directory the
        // command is run from.
        pictures_.push_back(Picture{file, title, args + " -o " + file, frame.width, frame.height});
    }

    std::string ScaleNote() const
    {
        // The note starts with a space and may be empty, so WriteIndex can put it between two
        // sentences as it is.
        if (!s_.base.picture.maxWidth)
            return "";
        return " Pictures wider than " + std::to_string(*s_.base.picture.maxWidth) +
               " pixels are scaled down to that width.";
    }

    void WriteIndex(const std::string &name, Size size)
    {
        // The page is built in memory and written in one go. The input name, titles, file names
        // and commands pass through Html, as they may hold characters with a meaning in markup.
        std::string html =
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>fcu gallery: " + Html(name) +
            "</title>\n<style>\n"
            "body { font-family: sans-serif; margin: 1.5em; background: #f2f2f2; color: #222; }\n"
            "figure { display: inline-block; vertical-align: top; margin: 0 1em 1.5em 0; padding: 0.6em;"
            " background: #fff; box-shadow: 0 1px 3px rgba(0, 0, 0, 0.25); }\n"
            "img { display: block; max-width: min(92vw, 960px); max-height: 540px; }\n"
            "figcaption { max-width: min(92vw, 960px); margin-top: 0.4em; font-size: 0.9em; }\n"
            "code { display: block; margin-top: 0.3em; white-space: pre-wrap; word-break: break-all; }\n"
            "</style>\n</head>\n<body>\n<h1>fcu gallery</h1>\n<p>" +
            Html(name) + ", " + std::to_string(size.width) + " x " + std::to_string(size.height) + ", " +
            MountName(s_.base.mount) + " mount, circle rectangle " + FormatRect(s_.base.rect) + "." + ScaleNote() +
            " Each caption is the command that makes the picture.</p>\n";
        // Figures follow the order of saving. The width and height attributes tell the browser the
        // picture's shape before the lazily loaded file arrives, while the auto style lets the
        // max-width and max-height rules shrink it in proportion.
        for (const Picture &p : pictures_) {
            html += "<figure>\n<a href=\"" + Html(p.file) + "\"><img src=\"" + Html(p.file) + "\" alt=\"" +
                    Html(p.title) + "\" width=\"" + std::to_string(p.width) + "\" height=\"" +
                    std::to_string(p.height) + "\" style=\"width: auto; height: auto;\" loading=\"lazy\"></a>\n" +
                    "<figcaption><b>" + Html(p.title) + "</b>, " + std::to_string(p.width) + " x " +
                    std::to_string(p.height) + "<code>" + Html(p.command) + "</code></figcaption>\n</figure>\n";
        }
        html += "</body>\n</html>\n";
        OutputFile index(dir_ + "index.html");
        index.Write(html.data(), html.size());
        index.Commit();
    }

    GallerySettings s_; // a copy: an automatic rectangle is replaced by the one found
    std::string input_;
    std::string dir_;
    std::string ext_;
    StreamInfo info_;
    bool fullRange_ = false;
    // Filled by Save; the source of both the index and the final count.
    std::vector<Picture> pictures_;
};

} // namespace

// Both checks come before the input is opened, so an unusable setting is reported without decoding
// anything. The closing message relies on Dir() ending in a slash to form the path of index.html.
void RunGallery(const GallerySettings &settings, const std::string &input, const std::string &dir)
{
    if (dir.empty())
        throw UsageError("-o: the gallery needs a directory");
    CheckPictureSettings(settings.base.picture, settings.png ? OutputFormat::Png : OutputFormat::Jpeg, "--format png");
    GalleryWriter writer(settings, input, dir);
    writer.Run();
    if (!Quiet())
        std::printf("fcu gallery: wrote %zu %s pictures into %s; the index page is %sindex.html\n", writer.Pictures(),
                    settings.png ? "PNG" : "JPEG", writer.Dir().c_str(), writer.Dir().c_str());
}

} // namespace fcu
