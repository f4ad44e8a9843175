// Helpers of the fcu command-line tests.
#include "fcu_cli_util.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <jpeglib.h>
#include <png.h>

namespace cli {

// ---------------------------------------------------------------------------
// Running the program

namespace {

// Runs the fcu program as a child process and collects its status and output, makes test pictures,
// and converts them to and from PNG, JPEG and Y4M. Run gets redirected output back through
// temporary files, which ReadAll loads, or through a pseudo-terminal. The JPEG functions open or
// load the file themselves and pass it to inner functions that libjpeg errors leave by longjmp.
// Lib owns one library handle from constructor to destructor and turns pictures and requests into
// library calls.
std::string ReadAll(std::FILE *f)
{
    std::string s;
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so
    // without the rewind reading would start at the end of the output.
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

} // namespace

// Forks, connects the child's descriptors 0 to 2 as the options ask and executes the program. The
// parent then feeds standard input, reads the terminal to its end, waits for the child and only
// then loads the temporary files. If a pipe or terminal cannot be made, the result keeps its
// initial status of -1.
Result Run(const std::vector<std::string> &args, const std::string &cwd, const RunOptions &opt)
{
    std::vector<std::string> argv_s;
    argv_s.push_back(FCU_CLI_PATH);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers refer into the strings of argv_s, so that vector must be complete before this
    // loop and stay unchanged until execv. The null pointer added afterwards ends the list.
    for (std::string &a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Files instead of pipes let the child write any amount to both streams without blocking while
    // the parent is busy elsewhere.
    std::FILE *outF = std::tmpfile();
    std::FILE *errF = std::tmpfile();
    int master = -1, slave = -1;
    if (opt.stderrOnTerminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return {};
    int pipefd[2] = {-1, -1};
    if (opt.closeStdoutPipe && pipe(pipefd) != 0)
        return {};
    int feed[2] = {-1, -1};
    if (opt.stdinData != nullptr && pipe(feed) != 0)
        return {};

    const pid_t pid = fork();
    if (pid == 0) {
        // Runs before the redirections, so relative stdin and stdout paths are resolved against
        // cwd. The child leaves through _exit, which does not flush stdio buffers inherited from
        // the parent.
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        if (feed[0] >= 0) {
            dup2(feed[0], 0);
            close(feed[0]);
            // The child must drop its own copy of the write end, or it would never see end of file
            // on its standard input.
            close(feed[1]);
        } else {
            const int in = open(opt.stdinPath.empty() ? "/dev/null" : opt.stdinPath.c_str(), O_RDONLY);
            dup2(in, 0);
        }
        if (opt.closeStdoutPipe) {
            dup2(pipefd[1], 1);
            close(pipefd[0]);
            close(pipefd[1]);
        } else if (!opt.stdoutPath.empty()) {
            const int out = open(opt.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        } else {
            dup2(fileno(outF), 1);
        }
        if (slave >= 0) {
            dup2(slave, 2);
            close(master);
        } else {
            dup2(fileno(errF), 2);
        }
        execv(argv[0], argv.data());
        // Reached only if execv failed; the test then sees 127 as the exit status.
        _exit(127);
    }

    Result r;
    std::thread feeder;
    if (feed[0] >= 0) {
        std::signal(SIGPIPE, SIG_IGN); // a reader that stops early is no failure here
        // Written from a thread of its own: the program may read only part
        // of it, or write its output before it has read everything.
        close(feed[0]);
        // The lambda refers to opt, which stays valid because the thread is joined before Run
        // returns. One write may take only part of the data, so the position advances by what was
        // accepted; an error such as a closed pipe ends the loop.
        feeder = std::thread([&opt, fd = feed[1]] {
            size_t at = 0;
            while (at < opt.stdinData->size()) {
                const ssize_t n = write(fd, opt.stdinData->data() + at, opt.stdinData->size() - at);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
            // Closing the last write end is what gives the program its end of file.
            close(fd);
        });
    }
    if (opt.closeStdoutPipe) {
        // The reader goes away before the program writes anything.
        close(pipefd[0]);
        close(pipefd[1]);
    }
    if (master >= 0) {
        // While the parent holds the slave side open, reading the master would not end after the
        // child exits. Once it is closed everywhere, read returns 0 or an error, and either stops
        // the loop.
        close(slave);
        char buf[4096];
        ssize_t n;
        while ((n = read(master, buf, sizeof buf)) > 0)
            r.err.append(buf, static_cast<size_t>(n));
        close(master);
    }
    int status = 0;
    // Waiting comes before joining: when the child has gone, a feeder still blocked in write gets
    // an error and finishes.
    waitpid(pid, &status, 0);
    if (feeder.joinable())
        feeder.join();
    // A normal exit gives its own code; a child killed by signal 11 gives 128 + 11 = 139.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outF);
    if (master < 0)
        r.err = ReadAll(errF);
    std::fclose(outF);
    std::fclose(errF);
    return r;
}

// ---------------------------------------------------------------------------
// Files

std::vector<uint8_t> ReadFile(const std::string &path)
{
    // A file that cannot be opened yields an empty vector, just like an empty file.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const std::string &path, const std::string &text)
{
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> d = ReadFile(path);
    return std::string(d.begin(), d.end());
}

bool Exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// ---------------------------------------------------------------------------
// Pictures

I420 MakeI420(int w, int h, int seed)
{
    I420 f;
    f.w = w;
    f.h = h;
    // Chroma sides round up: a 5 x 3 picture takes 15 luma bytes and 2 * 3 * 2 chroma bytes, 27 in
    // all.
    f.data.resize(static_cast<size_t>(w) * h + 2 * static_cast<size_t>(f.cw()) * f.ch());
    // Luma is a ramp from 0 to 200 across the width, a sawtooth over 40 rows and a checkerboard of
    // 16-pixel squares. With seed 0 the sum is at most 200 + 39 + 15 = 254; larger seeds may wrap
    // modulo 256. The max keeps a width of 1 from dividing by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.y()[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(x * 200 / std::max(w - 1, 1) + y % 40 + seed * 37 + ((x / 16 + y / 16) % 2) * 15);
    // U changes only along x and V only along y, so swapped planes or axes become visible.
    for (int y = 0; y < f.ch(); ++y)
        for (int x = 0; x < f.cw(); ++x) {
            f.u()[static_cast<size_t>(y) * f.cw() + x] = static_cast<uint8_t>(x * 2 + seed * 11);
            f.v()[static_cast<size_t>(y) * f.cw() + x] = static_cast<uint8_t>(y * 3 + seed * 23);
        }
    return f;
}

// Red rises from 0 to 255 across the width and green down the height, while blue alternates
// between 30 and 230 in 20-pixel squares.
Rgb8 MakeRgb(int w, int h)
{
    Rgb8 img;
    img.w = w;
    img.h = h;
    img.px.resize(static_cast<size_t>(3) * w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &img.px[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
            p[2] = static_cast<uint8_t>(((x / 20 + y / 20) % 2) * 200 + 30);
        }
    return img;
}

bool WritePng(const std::string &path, const Rgb8 &img)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(img.w);
    png.height = static_cast<png_uint_32>(img.h);
    png.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that rows are packed, which is how Rgb8 stores them.
    return png_image_write_to_file(&png, path.c_str(), 0, img.px.data(), 0, nullptr) != 0;
}

std::optional<Rgb8> ReadPng(const std::string &path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return std::nullopt;
    // Must be set between the two read calls: it makes libpng convert the file's pixels to RGB,
    // and PNG_IMAGE_SIZE below depends on it.
    png.format = PNG_FORMAT_RGB;
    Rgb8 img;
    img.w = static_cast<int>(png.width);
    img.h = static_cast<int>(png.height);
    img.px.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.px.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return img;
}

namespace {

// The manager must stay the first member, because libjpeg hands back only a pointer to it and
// CliJpegError casts that to the whole struct.
struct JErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// to the setjmp turns an error into a false result. The jump runs no destructors, so the functions
// that use it keep no locals that need one and take vectors and pictures by pointer.
extern "C" void CliJpegError(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<JErr *>(c->err)->jump, 1);
}

bool JpegWrite(std::FILE *f, const Rgb8 *img, int quality)
{
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    JErr err;
    // jpeg_std_error fills in all the handlers, so the own error_exit has to be installed after
    // it.
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = CliJpegError;
    // Armed before the first call that can fail. The struct was zeroed above, so destroying it
    // works even if creation itself fails.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(img->w);
    c.image_height = static_cast<JDIMENSION>(img->h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, which must be set first, and they include a
    // quality, so the caller's quality has to follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // libjpeg advances next_scanline itself. The cast is needed because its row type is not
        // const, although the compressor only reads the row.
        JSAMPROW row = const_cast<JSAMPROW>(&img->px[static_cast<size_t>(c.next_scanline) * 3 * img->w]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

bool JpegRead(const std::vector<uint8_t> *data, Rgb8 *img)
{
    jpeg_decompress_struct c;
    std::memset(&c, 0, sizeof c);
    JErr err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = CliJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data->data(), static_cast<unsigned long>(data->size()));
    jpeg_read_header(&c, TRUE);
    // Reading the header picks a default output colour space, so the choice goes after it, and
    // before the start call that fixes the output size used for the buffer.
    c.out_color_space = JCS_RGB;
    jpeg_start_decompress(&c);
    img->w = static_cast<int>(c.output_width);
    img->h = static_cast<int>(c.output_height);
    img->px.resize(static_cast<size_t>(3) * c.output_width * c.output_height);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = &img->px[static_cast<size_t>(c.output_scanline) * 3 * c.output_width];
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

// Stops after the header, since tables defined ahead of the first scan are already loaded by then;
// no pixels are decoded.
bool JpegLumaTable(const std::vector<uint8_t> *data, std::vector<int> *table)
{
    jpeg_decompress_struct c;
    std::memset(&c, 0, sizeof c);
    JErr err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = CliJpegError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data->data(), static_cast<unsigned long>(data->size()));
    jpeg_read_header(&c, TRUE);
    // Slot 0 stays null if the header defined no such table.
    const bool ok = c.quant_tbl_ptrs[0] != nullptr;
    if (ok)
        table->assign(c.quant_tbl_ptrs[0]->quantval, c.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    jpeg_destroy_decompress(&c);
    return ok;
}

} // namespace

std::optional<std::vector<int>> ReadJpegLumaTable(const std::string &path)
{
    const std::vector<uint8_t> data = ReadFile(path);
    // The two bytes are the JPEG start marker. The size test also turns away a file that could not
    // be read, before libjpeg sees an empty buffer.
    if (data.size() < 3 || data[0] != 0xff || data[1] != 0xd8)
        return std::nullopt;
    std::vector<int> table;
    if (!JpegLumaTable(&data, &table))
        return std::nullopt;
    return table;
}

bool WriteJpeg(const std::string &path, const Rgb8 &img, int quality)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = JpegWrite(f, &img, quality);
    // fclose stands first so that the file is closed even after a failed write, and its own
    // failure to flush counts as an error.
    return std::fclose(f) == 0 && ok;
}

std::optional<Rgb8> ReadJpeg(const std::string &path)
{
    const std::vector<uint8_t> data = ReadFile(path);
    if (data.size() < 3 || data[0] != 0xff || data[1] != 0xd8)
        return std::nullopt;
    Rgb8 img;
    if (!JpegRead(&data, &img))
        return std::nullopt;
    return img;
}

// ---------------------------------------------------------------------------
// Y4M

std::vector<uint8_t> Y4mBytes(const std::string &tags, const std::vector<I420> &frames)
{
    // The header takes its size from the first frame alone, so all frames must share it; an empty
    // list makes at() throw.
    std::string head = "YUV4MPEG2 W" + std::to_string(frames.at(0).w) + " H" + std::to_string(frames.at(0).h);
    if (!tags.empty())
        head += " " + tags;
    head += "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (const I420 &f : frames) {
        static const char kFrame[] = "FRAME\n";
        // Six bytes leave out the literal's terminating null.
        out.insert(out.end(), kFrame, kFrame + 6);
        out.insert(out.end(), f.data.begin(), f.data.end());
    }
    return out;
}

// Sets ok only when the input ends exactly after a whole frame. An early return leaves ok false
// but keeps the tags and frames found so far.
Y4m ParseY4m(const std::vector<uint8_t> &bytes)
{
    Y4m y;
    const auto nl = std::find(bytes.begin(), bytes.end(), '\n');
    if (nl == bytes.end())
        return y;
    std::istringstream head(std::string(bytes.begin(), nl));
    std::string tok;
    head >> tok;
    if (tok != "YUV4MPEG2")
        return y;
    while (head >> tok) {
        // X may occur several times: "XA=1 XB=2" is stored as "A=1 B=2". For other letters the
        // last tag wins.
        if (tok[0] == 'X' && y.tags.count('X'))
            y.tags['X'] += " " + tok.substr(1);
        else
            y.tags[tok[0]] = tok.substr(1);
    }
    y.w = std::atoi(y.tags['W'].c_str());
    y.h = std::atoi(y.tags['H'].c_str());
    // The size is that of 4:2:0 with chroma sides rounded up, whatever the tags say. A missing W
    // or H counts as 0.
    const size_t frameBytes = static_cast<size_t>(y.w) * y.h + 2 * static_cast<size_t>((y.w + 1) / 2) * ((y.h + 1) / 2);
    size_t at = static_cast<size_t>(nl - bytes.begin()) + 1;
    while (at < bytes.size()) {
        // The length is tested before the comparison so that it cannot read past the end. A frame
        // line with parameters does not match and ends the parse.
        if (bytes.size() - at < 6 || std::memcmp(&bytes[at], "FRAME\n", 6) != 0)
            return y;
        at += 6;
        if (bytes.size() - at < frameBytes)
            return y;
        y.frames.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
        at += frameBytes;
    }
    y.ok = true;
    return y;
}

// ---------------------------------------------------------------------------
// The library

Lib::Lib(int w, int h, Rect rect, bool tables, bool outlines)
{
    h_ = QmAlgo_FCU_Creat(1);
    if (h_ == nullptr)
        return;
    FCU_INIT_PARAM_S p{};
    p.iSrcWidth = w;
    p.iSrcHeight = h;
    p.iTableMode = tables ? 1 : 0;
    p.f32Left = rect.l;
    p.f32Right = rect.r;
    p.f32Top = rect.t;
    p.f32Bottom = rect.b;
    ok_ = QmAlgo_FCU_Init(h_, &p) == 0;
    // Configures the same handle a second time, now with table mode 0 and all other values
    // unchanged; ok_ then reports this second step.
    if (ok_ && outlines) {
        p.iTableMode = 0;
        ok_ = QmAlgo_FCU_Ctrl(h_, &p) == 0;
    }
}

Lib::~Lib()
{
    // Depends on the handle alone, so one whose initialisation failed is released too.
    if (h_ != nullptr)
        QmAlgo_FCU_Release(h_);
}

FCU_GEOMETRY_S Lib::Geometry() const
{
    FCU_GEOMETRY_S g{};
    QmAlgo_FCU_GetGeometry(h_, &g);
    return g;
}

int32_t Lib::View(const I420 &src, const FCU_PROC_PARAM_S &req, I420 &out) const
{
    // The library gets pointers to a writable copy, so the caller's picture cannot change.
    std::vector<uint8_t> in = src.data;
    FCU_IMAGE_S s{};
    s.iWidth = src.w;
    s.iHeight = src.h;
    s.pu8Y = in.data();
    s.pu8U = in.data() + static_cast<size_t>(src.w) * src.h;
    s.pu8V = s.pu8U + static_cast<size_t>(src.cw()) * src.ch();
    // The result size is known only after the call, so the buffer has room for four times the
    // input plus 4 MiB.
    std::vector<uint8_t> buf(4 * in.size() + (1u << 22));
    FCU_IMAGE_S r{};
    r.pu8Y = buf.data();
    FCU_PROC_OUT_S o{};
    o.pstImage = &r;
    const int32_t ret = QmAlgo_FCU_Process(h_, &s, &req, &o);
    if (ret != 0)
        return ret;
    // The size and the U and V pointers come from the record as the call left it; only the Y
    // pointer was set here. On failure, out is left untouched.
    out.w = r.iWidth;
    out.h = r.iHeight;
    out.data.resize(static_cast<size_t>(out.w) * out.h + 2 * static_cast<size_t>(out.cw()) * out.ch());
    std::memcpy(out.y(), r.pu8Y, static_cast<size_t>(out.w) * out.h);
    std::memcpy(out.u(), r.pu8U, static_cast<size_t>(out.cw()) * out.ch());
    std::memcpy(out.v(), r.pu8V, static_cast<size_t>(out.cw()) * out.ch());
    return 0;
}

int32_t Lib::Outline(const FCU_PROC_PARAM_S &req, std::vector<std::vector<FCU_POINTF_S>> &lines) const
{
    std::vector<FCU_POINTF_S> pts(FCU_OUTLINE_MAX_POINTS);
    FCU_OUTLINE_S ol{};
    ol.astLine[0].pstPoints = pts.data();
    FCU_PROC_OUT_S o{};
    o.pstOutline = &ol;
    FCU_PROC_PARAM_S r = req;
    r.iOutline = 1;
    const int32_t ret = QmAlgo_FCU_Process(h_, nullptr, &r, &o);
    lines.clear();
    // The points are copied because pts ends with this function. A failed call leaves lines empty.
    for (int32_t j = 0; ret == 0 && j < ol.iLineNum; ++j)
        lines.emplace_back(ol.astLine[j].pstPoints, ol.astLine[j].pstPoints + ol.astLine[j].iPointNum);
    return ret;
}

// A starting request for tests to adjust; fields not set here are zero.
FCU_PROC_PARAM_S Request(int32_t mount, int32_t mode)
{
    FCU_PROC_PARAM_S r{};
    r.iMountType = mount;
    r.iViewMode = mode;
    r.f32PosX = 0.5f;
    r.f32PosY = 0.25f;
    r.f32Zoom = 1.0f;
    r.iOutWidth = 640;
    r.iOutHeight = 480;
    return r;
}

} // namespace cli
