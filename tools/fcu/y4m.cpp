// Y4M reading and writing.
#include "y4m.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "options.h"

namespace fcu {
namespace {

// Parses and writes Y4M streams: a text header line, then frames that are each a short text marker
// followed by raw picture bytes. The reader's constructor consumes the header and fixes the frame
// size, so the calls to Next that follow find the file at a frame marker and read one payload
// each. The writer puts its header off until the first frame supplies a size, and sends its bytes
// through Put. Malformed input and I/O failures throw an Error, while a vanished pipe reader is
// reported as false.
constexpr size_t kMaxHeaderLine = 4096;

// Empty pieces are dropped, so repeated or trailing spaces do no harm and the header parser can
// read t[0] of each token unchecked. "W640  H480" gives "W640" and "H480".
std::vector<std::string> Tokens(const std::string &line)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = line.find(' ', at);
        const size_t stop = end == std::string::npos ? line.size() : end;
        if (stop > at)
            out.push_back(line.substr(at, stop - at));
        at = stop + 1;
    }
    return out;
}

// Wants digits on both sides of one colon. Only the first colon is exempt from the digit test, so
// "30000:1001" passes while "25", ":1" and "1:2:3" fail.
bool IsRatio(const std::string &text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != colon && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

std::optional<int32_t> Side(const std::string &text)
{
    // Six digits give at most 999999, so the sum below cannot overflow int32_t. Zero is let
    // through here and refused by the constructor's range check.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

Y4mReader::Y4mReader(std::FILE *file, const std::string &consumed, const std::string &name) : file_(file), name_(name)
{
    std::string line = consumed;
    for (;;) {
        const int c = std::fgetc(file_);
        if (c == EOF)
            throw Error(name_ + ": truncated Y4M stream (the header line does not end)");
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
        if (line.size() > kMaxHeaderLine)
            throw Error(name_ + ": not a Y4M stream (header line longer than " + std::to_string(kMaxHeaderLine) +
                        " bytes)");
    }
    // The line already includes the consumed magic; the 1 is for the newline, which was read but
    // not stored.
    headerBytes_ = line.size() + 1;

    // Needs `consumed` to hold the whole magic, as substr skips that many bytes without comparing
    // them.
    const std::vector<std::string> tokens = Tokens(line.substr(kY4mMagicBytes));
    std::optional<int32_t> w, h;
    for (const std::string &t : tokens) {
        const std::string value = t.substr(1);
        switch (t[0]) {
        case 'W':
            w = Side(value);
            if (!w)
                throw Error(name_ + ": bad Y4M width '" + value + "'");
            break;
        case 'H':
            h = Side(value);
            if (!h)
                throw Error(name_ + ": bad Y4M height '" + value + "'");
            break;
        case 'F':
            // IsRatio runs first, so value is not empty when its first character is read. The
            // extra test refuses a zero rate such as "0:1"; the aspect below has no such test and
            // accepts "0:0".
            if (!IsRatio(value) || value[0] == '0')
                throw Error(name_ + ": bad Y4M frame rate '" + value + "'");
            info_.rate = value;
            break;
        case 'A':
            if (!IsRatio(value))
                throw Error(name_ + ": bad Y4M pixel aspect '" + value + "'");
            info_.aspect = value;
            break;
        case 'C':
            if (value != "420" && value != "420jpeg" && value != "420paldv" && value != "420mpeg2")
                throw Error(name_ + ": Y4M colour space C" + value +
                            " is not 8-bit 4:2:0 (fcu reads C420, C420jpeg, C420paldv and C420mpeg2)");
            info_.chroma = value;
            break;
        case 'X':
            if (value == "COLORRANGE=FULL")
                info_.fullRange = true;
            else if (value == "COLORRANGE=LIMITED")
                info_.fullRange = false;
            break;
        default: // I (interlacing) and unknown tags: the frames are read as they are
            break;
        }
    }
    // Reports one missing side: the height if a width was found, otherwise the width, even when
    // both are absent.
    if (!w || !h)
        throw Error(name_ + ": the Y4M header gives no " + (w ? "height" : "width"));
    if (*w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide)
        throw Error(name_ + ": a " + std::to_string(*w) + "x" + std::to_string(*h) +
                    " Y4M stream is outside the sizes the library takes (1 to " + std::to_string(kMaxSide) +
                    " pixels a side)");
    width_ = *w;
    height_ = *h;
}

bool Y4mReader::Next(Frame &frame)
{
    const std::string where = name_ + ": frame " + std::to_string(frames_ + 1);
    // "FRAME", optional parameters, newline.
    int c = std::fgetc(file_);
    if (c == EOF) {
        // fgetc returns EOF for a failed read as well as for the end, so only ferror tells a
        // broken input from a finished one.
        if (std::ferror(file_))
            throw Error(where + ": read error (" + std::strerror(errno) + ")");
        return false;
    }
    std::string head;
    while (c != EOF && c != '\n' && head.size() <= kMaxHeaderLine) {
        head.push_back(static_cast<char>(c));
        c = std::fgetc(file_);
    }
    if (c == EOF)
        throw Error(where + ": truncated Y4M stream (the frame header does not end)");
    // A longer word such as "FRAMES" is refused, because a sixth character must be the space that
    // starts the parameters.
    if (head.compare(0, 5, "FRAME") != 0 || (head.size() > 5 && head[5] != ' '))
        throw Error(where + ": not a Y4M frame header");

    frame.EnsureSize(width_, height_);
    // The stream carries no payload length, so the size of frame.data after EnsureSize decides how
    // much is read. A wrong size would leave the next call in the middle of a picture.
    const size_t want = frame.data.size();
    const size_t got = std::fread(frame.data.data(), 1, want, file_);
    if (got != want) {
        if (std::ferror(file_))
            throw Error(where + ": read error (" + std::strerror(errno) + ")");
        throw Error(where + ": truncated Y4M stream (" + std::to_string(got) + " of " + std::to_string(want) +
                    " bytes)");
    }
    ++frames_;
    return true;
}

Y4mWriter::Y4mWriter(std::FILE *file, const StreamInfo &info, const std::string &name)
    : file_(file), info_(info), name_(name)
{
}

bool Y4mWriter::Put(const void *data, size_t bytes)
{
    // Cleared so that an EPIPE left by an earlier call is not taken for this one's. The EPIPE
    // result also depends on SIGPIPE being ignored; otherwise the signal ends the program first.
    errno = 0;
    if (std::fwrite(data, 1, bytes, file_) == bytes)
        return true;
    if (errno == EPIPE)
        return false;
    throw Error(name_ + ": write error (" + std::strerror(errno) + ")");
}

bool Y4mWriter::Write(const Frame &frame)
{
    // A zero width means that no header has been written yet. With the default StreamInfo, a first
    // frame of 640x480 gives "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C420jpeg".
    if (width_ == 0) {
        width_ = frame.width;
        height_ = frame.height;
        std::string header = std::string(kY4mMagic) + "W" + std::to_string(width_) + " H" + std::to_string(height_) +
                             " F" + info_.rate + " Ip A" + info_.aspect + " C" + info_.chroma;
        if (info_.fullRange)
            header += " XCOLORRANGE=FULL";
        header += "\n";
        if (!Put(header.data(), header.size()))
            return false;
    } else if (frame.width != width_ || frame.height != height_) {
        throw Error(name_ + ": a " + std::to_string(frame.width) + "x" + std::to_string(frame.height) + " frame in a " +
                    std::to_string(width_) + "x" + std::to_string(height_) + " Y4M stream");
    }
    static const char kFrame[] = "FRAME\n";
    // The size leaves out the terminating NUL, so six bytes go out. If the marker fails, the
    // payload is not attempted.
    return Put(kFrame, sizeof kFrame - 1) && Put(frame.data.data(), frame.data.size());
}

bool Y4mWriter::Flush()
{
    errno = 0;
    // Buffered bytes may reach the pipe only here, so a reader that has gone can first show up in
    // this call even after every Write returned true.
    if (std::fflush(file_) == 0)
        return true;
    if (errno == EPIPE)
        return false;
    throw Error(name_ + ": write error (" + std::strerror(errno) + ")");
}

} // namespace fcu
