// fcu_example (C++): corrects every frame of a fisheye video with
// qm_algo_fcu and writes two views of it, a 360-degree panorama and a
// virtual PTZ view of a ceiling camera, as raw I420 files (pano360.yuv and
// ptz.yuv in the current directory).
//
//   fcu_example_cpp INPUT L,R,T,B [WxH]
//
// INPUT is a Y4M stream (4:2:0) or, with WxH, raw I420 frames back to back;
// L,R,T,B is the rectangle that holds the fisheye circle, as fractions of
// the frame's width and height. The library's C interface, wrapped in a
// handle that is released on every path; copy it and change the requests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "qm_algo_fcu.h"

namespace {

size_t I420Bytes(int32_t w, int32_t h)
{
    return size_t(w) * size_t(h) + 2 * (size_t(w + 1) / 2) * (size_t(h + 1) / 2);
}

// A handle configured once for the frames' size and circle rectangle.
class Corrector {
  public:
    Corrector(int32_t w, int32_t h, const float rect[4]) : handle_(QmAlgo_FCU_Creat(1), &QmAlgo_FCU_Release)
    {
        if (!handle_)
            throw std::runtime_error("QmAlgo_FCU_Creat failed");
        FCU_INIT_PARAM_S cfg{};
        cfg.iSrcWidth = w;
        cfg.iSrcHeight = h;
        cfg.iTableMode = 1; // build the panorama and lookup tables
        cfg.f32Left = rect[0];
        cfg.f32Right = rect[1];
        cfg.f32Top = rect[2];
        cfg.f32Bottom = rect[3];
        Check(QmAlgo_FCU_Init(handle_.get(), &cfg), "QmAlgo_FCU_Init");
        Check(QmAlgo_FCU_GetGeometry(handle_.get(), &geometry_), "QmAlgo_FCU_GetGeometry");
    }

    const FCU_GEOMETRY_S &Geometry() const { return geometry_; }

    // The size of the view a request gives, before any frame.
    FCU_VIEW_SIZE_S ViewSize(const FCU_PROC_PARAM_S &req) const
    {
        FCU_VIEW_SIZE_S size{};
        Check(QmAlgo_FCU_GetViewSize(handle_.get(), &req, &size), "QmAlgo_FCU_GetViewSize");
        return size;
    }

    // Runs one request on a contiguous I420 frame; the view is written from
    // the start of `buffer` and its size returned in `w` x `h`.
    void View(std::vector<uint8_t> &frame, int32_t frameW, int32_t frameH, const FCU_PROC_PARAM_S &req,
              std::vector<uint8_t> &buffer, int32_t &w, int32_t &h)
    {
        // Both chroma pointers are given, so the planes sit where I420 puts
        // them, for odd sizes too. The library does not write the source.
        FCU_IMAGE_S src{};
        src.iWidth = frameW;
        src.iHeight = frameH;
        src.pu8Y = frame.data();
        src.pu8U = src.pu8Y + size_t(frameW) * size_t(frameH);
        src.pu8V = src.pu8U + (size_t(frameW + 1) / 2) * (size_t(frameH + 1) / 2);
        FCU_IMAGE_S dst{};
        dst.pu8Y = buffer.data();
        FCU_PROC_OUT_S out{};
        out.pstImage = &dst;
        // A PTZ window pulled back inside the circle returns FCU_ERR_PARAM
        // with a view rendered all the same; here every code but 0 fails.
        Check(QmAlgo_FCU_Process(handle_.get(), &src, &req, &out), "QmAlgo_FCU_Process");
        w = dst.iWidth;
        h = dst.iHeight;
    }

  private:
    static void Check(int32_t ret, const char *what)
    {
        if (ret != 0)
            throw std::runtime_error(std::string(what) + " returned " + std::to_string(ret));
    }

    std::unique_ptr<void, int32_t (*)(void *)> handle_;
    FCU_GEOMETRY_S geometry_{};
};

// Frames of a Y4M stream or of a raw I420 file.
class FrameReader {
  public:
    FrameReader(const std::string &path, const std::string &size) : in_(path, std::ios::binary)
    {
        if (!in_)
            throw std::runtime_error(path + ": cannot open");
        if (size.empty()) {
            std::string header;
            std::getline(in_, header);
            if (header.compare(0, 10, "YUV4MPEG2 ") != 0)
                throw std::runtime_error(path + ": not a Y4M stream (give WxH for raw I420)");
            std::istringstream tokens(header.substr(10));
            for (std::string t; tokens >> t;) {
                if (t[0] == 'W')
                    width_ = std::stoi(t.substr(1));
                else if (t[0] == 'H')
                    height_ = std::stoi(t.substr(1));
                else if (t[0] == 'C' && t.compare(0, 4, "C420") != 0)
                    throw std::runtime_error(path + ": only 4:2:0 Y4M streams are read, not " + t);
            }
            y4m_ = true;
        } else if (std::sscanf(size.c_str(), "%dx%d", &width_, &height_) != 2) {
            throw std::runtime_error("bad size " + size + " (WxH)");
        }
        if (width_ <= 0 || height_ <= 0)
            throw std::runtime_error(path + ": no frame size");
    }

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    // The next frame into `frame`; false at the end of the input.
    bool Next(std::vector<uint8_t> &frame)
    {
        frame.resize(I420Bytes(width_, height_));
        if (y4m_) {
            std::string line;
            if (!std::getline(in_, line))
                return false;
            if (line.compare(0, 5, "FRAME") != 0)
                throw std::runtime_error("a Y4M frame does not start with FRAME");
        }
        in_.read(reinterpret_cast<char *>(frame.data()), std::streamsize(frame.size()));
        if (in_.gcount() == 0 && !y4m_)
            return false;
        if (size_t(in_.gcount()) != frame.size())
            throw std::runtime_error("truncated frame");
        return true;
    }

  private:
    std::ifstream in_;
    bool y4m_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

void Append(std::ofstream &out, const std::vector<uint8_t> &view, int32_t w, int32_t h)
{
    out.write(reinterpret_cast<const char *>(view.data()), std::streamsize(I420Bytes(w, h)));
    if (!out)
        throw std::runtime_error("cannot write a view");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: " << argv[0] << " INPUT L,R,T,B [WxH]\n";
        return 2;
    }
    // The header this program was compiled with must match the library it runs with.
    const int32_t version = QmAlgo_FCU_GetVersion();
    if ((version >> 16) != FCU_VERSION_MAJOR || version < FCU_VERSION) {
        std::cerr << "qm_algo_fcu " << std::hex << version << " is loaded, " << FCU_VERSION
                  << " or a later 1.x is needed\n";
        return 1;
    }
    // The memory service's messages, should it have any, go to standard
    // error rather than to its default log file and standard output.
    QM_MEM_SetLogSink(
        [](void *, int32_t level, const char *msg) { std::cerr << "qm_algo_fcu [" << level << "]: " << msg; }, nullptr);
    QM_MEM_SetLogLevel(7);

    int status = 0;
    try {
        float rect[4];
        if (std::sscanf(argv[2], "%f,%f,%f,%f", &rect[0], &rect[1], &rect[2], &rect[3]) != 4)
            throw std::runtime_error("the rectangle is L,R,T,B, e.g. 0.2,0.8,0,1");
        FrameReader reader(argv[1], argc == 4 ? argv[3] : "");
        Corrector corrector(reader.Width(), reader.Height(), rect);
        const FCU_GEOMETRY_S &g = corrector.Geometry();
        if (!g.iHasTables)
            throw std::runtime_error("the circle is too small for a panorama");

        // A 360-degree panorama, and a PTZ view aimed at the middle of the
        // top half of the circle, 640 x 480 asked for.
        FCU_PROC_PARAM_S pano{};
        pano.iMountType = FCU_MOUNT_CEILING;
        pano.iViewMode = FCU_MODE_PANO360;
        FCU_PROC_PARAM_S ptz = pano;
        ptz.iViewMode = FCU_MODE_PTZ;
        ptz.f32PosX = 0.5f;
        ptz.f32PosY = 0.25f;
        ptz.f32Zoom = 1.0f;
        ptz.iOutWidth = 640;
        ptz.iOutHeight = 480;

        // Buffers of the sizes the library gives for the two requests.
        const FCU_VIEW_SIZE_S panoSize = corrector.ViewSize(pano);
        const FCU_VIEW_SIZE_S ptzSize = corrector.ViewSize(ptz);
        std::vector<uint8_t> panoView(I420Bytes(panoSize.iWidth, panoSize.iHeight));
        std::vector<uint8_t> ptzView(I420Bytes(ptzSize.iWidth, ptzSize.iHeight));
        std::ofstream panoOut("pano360.yuv", std::ios::binary);
        std::ofstream ptzOut("ptz.yuv", std::ios::binary);
        if (!panoOut || !ptzOut)
            throw std::runtime_error("cannot create pano360.yuv and ptz.yuv");

        std::vector<uint8_t> frame;
        int frames = 0;
        int32_t panoW = 0, panoH = 0, ptzW = 0, ptzH = 0;
        while (reader.Next(frame)) {
            corrector.View(frame, reader.Width(), reader.Height(), pano, panoView, panoW, panoH);
            Append(panoOut, panoView, panoW, panoH);
            corrector.View(frame, reader.Width(), reader.Height(), ptz, ptzView, ptzW, ptzH);
            Append(ptzOut, ptzView, ptzW, ptzH);
            frames++;
        }
        panoOut.close();
        ptzOut.close();
        if (!panoOut || !ptzOut)
            throw std::runtime_error("cannot write pano360.yuv and ptz.yuv");
        std::cout << "pano360.yuv " << panoW << "x" << panoH << ", ptz.yuv " << ptzW << "x" << ptzH
                  << " (I420), frames: " << frames << "\n";
    } catch (const std::exception &e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        status = 1;
    }
    QM_MEM_SetLogSink(nullptr, nullptr);
    return status;
}
