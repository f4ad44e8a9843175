// Helpers of the fcu command-line tests: running the program, temporary
// directories, and image, video and library calls written here on their
// own (libpng, libjpeg, the public header), so that the program's output is
// checked against code that does not share its readers and writers.
#ifndef FCU_CLI_UTIL_H
#define FCU_CLI_UTIL_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"

namespace cli {

// ---------------------------------------------------------------------------
// Running the program

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out; // standard output, unless redirected to a file
    std::string err; // standard error
};

struct RunOptions {
    std::string stdinPath;                           // empty: /dev/null
    std::string stdoutPath;                          // empty: captured into Result::out
    bool stderrOnTerminal = false;                   // standard error on a pseudo-terminal
    bool closeStdoutPipe = false;                    // standard output a pipe whose reader has gone
    const std::vector<uint8_t> *stdinData = nullptr; // standard input a pipe that carries these bytes
};

// Runs the fcu program with the arguments, in the working directory `cwd`.
Result Run(const std::vector<std::string> &args, const std::string &cwd, const RunOptions &opt = {});

// ---------------------------------------------------------------------------
// Files

std::vector<uint8_t> ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::vector<uint8_t> &data);
void WriteText(const std::string &path, const std::string &text);
std::string ReadText(const std::string &path);
bool Exists(const std::string &path);

// ---------------------------------------------------------------------------
// Pictures

struct Rgb8 {
    int w = 0, h = 0;
    std::vector<uint8_t> px; // R, G, B
};

struct I420 {
    int w = 0, h = 0;
    std::vector<uint8_t> data; // Y, then U and V of ((w+1)/2) x ((h+1)/2)
    int cw() const { return (w + 1) / 2; }
    int ch() const { return (h + 1) / 2; }
    uint8_t *y() { return data.data(); }
    uint8_t *u() { return data.data() + static_cast<size_t>(w) * h; }
    uint8_t *v() { return u() + static_cast<size_t>(cw()) * ch(); }
    const uint8_t *y() const { return data.data(); }
    const uint8_t *u() const { return data.data() + static_cast<size_t>(w) * h; }
    const uint8_t *v() const { return u() + static_cast<size_t>(cw()) * ch(); }
};

I420 MakeI420(int w, int h, int seed);
Rgb8 MakeRgb(int w, int h);

bool WritePng(const std::string &path, const Rgb8 &img);
std::optional<Rgb8> ReadPng(const std::string &path);
bool WriteJpeg(const std::string &path, const Rgb8 &img, int quality);
std::optional<Rgb8> ReadJpeg(const std::string &path);
// The first quantisation table of a JPEG file (the luma one), 64 values in
// natural (row by row) order.
std::optional<std::vector<int>> ReadJpegLumaTable(const std::string &path);

// ---------------------------------------------------------------------------
// Y4M

std::vector<uint8_t> Y4mBytes(const std::string &tags, const std::vector<I420> &frames);

struct Y4m {
    bool ok = false;
    std::map<char, std::string> tags; // first letter -> rest (X tags joined)
    int w = 0, h = 0;
    std::vector<std::vector<uint8_t>> frames;
};
Y4m ParseY4m(const std::vector<uint8_t> &bytes);

// ---------------------------------------------------------------------------
// Videos, through FFmpeg's libraries (fcu_cli_video.cpp)

#ifdef FCU_TEST_HAVE_AV
// Writes the frames as a video: `muxer` is FFmpeg's name of the container
// (mp4, matroska, mpegts, ...), the codec libx264 where FFmpeg has it, else
// mpeg4; frame i has timestamp i at fpsNum/fpsDen frames a second. With
// pixFmt yuv444p (chroma repeated over each 2 x 2 block) or gray8 (luma
// only) the codec is FFV1; with nv12, raw video. False when FFmpeg refuses any step.
bool WriteVideo(const std::string &path, const std::string &muxer, const std::vector<I420> &frames, int fpsNum,
                int fpsDen, const std::string &pixFmt = "yuv420p");
// The encoder WriteVideo uses.
std::string TestEncoder();

struct Video {
    bool ok = false;
    std::string codec;
    int w = 0, h = 0;
    int fpsNum = 0, fpsDen = 0;  // the stream's average frame rate
    std::string colour;          // primaries/transfer/matrix
    std::vector<double> seconds; // each frame's timestamp
    std::vector<I420> frames;    // decoded, when asked for
};
Video ReadVideo(const std::string &path, bool keepFrames);
#endif

// ---------------------------------------------------------------------------
// The library, called directly

struct Rect {
    float l = 0.0f, r = 1.0f, t = 0.0f, b = 1.0f;
};

class Lib {
  public:
    Lib(int w, int h, Rect rect, bool tables, bool outlines = false);
    ~Lib();
    Lib(const Lib &) = delete;
    Lib &operator=(const Lib &) = delete;
    bool ok() const { return ok_; }
    void *get() const { return h_; }
    FCU_GEOMETRY_S Geometry() const;

    // The result of one request on a copy of `src`: its size and planes, or
    // the library's code.
    int32_t View(const I420 &src, const FCU_PROC_PARAM_S &req, I420 &out) const;
    // Outline polylines of a request on its view (fractions).
    int32_t Outline(const FCU_PROC_PARAM_S &req, std::vector<std::vector<FCU_POINTF_S>> &lines) const;

  private:
    void *h_ = nullptr;
    bool ok_ = false;
};

FCU_PROC_PARAM_S Request(int32_t mount, int32_t mode);

} // namespace cli

#endif
