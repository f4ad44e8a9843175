// fcu_geometry: configures a handle for a source size and circle rectangle,
// prints the geometry the library derives from them, and releases it.
//
//   fcu_geometry 1920x1080 [LEFT,RIGHT,TOP,BOTTOM]
//
// A developer's tool: it reads the handle's internal record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/fcu_internal.h"
#include "qm_algo_fcu.h"

// Runs one configuration through the library and prints what it computed. main parses the size and
// the optional rectangle, creates a handle, initialises it, reads the results straight out of the
// handle's record and then releases it. ErrorName turns the status of a failed initialisation into
// text for the message. The exit status is 2 for bad arguments, 1 for a failed library call and 0
// otherwise.
static const char *ErrorName(int32_t iRet)
{
    switch (iRet) {
    case 0:
        return "ok";
    case FCU_ERR_PARAM:
        return "FCU_ERR_PARAM";
    case FCU_ERR_NULLPTR:
        return "FCU_ERR_NULLPTR";
    case FCU_ERR_NOMEM:
        return "FCU_ERR_NOMEM";
    default:
        return "unknown error";
    }
}

int main(int argc, char **argv)
{
    // Zeroed first, so left and top stay 0; with right and bottom at 1 the default rectangle spans
    // the whole frame.
    FCU_INIT_PARAM_S stParam{};
    stParam.f32Right = 1.0f;
    stParam.f32Bottom = 1.0f;

    if (argc < 2 || argc > 3 || std::sscanf(argv[1], "%dx%d", &stParam.iSrcWidth, &stParam.iSrcHeight) != 2) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT [LEFT,RIGHT,TOP,BOTTOM]\n", argv[0]);
        return 2;
    }
    // The values are stored in the order left, right, top, bottom, not as two corner points:
    // "0.1,0.9,0,1" trims a tenth off each side and keeps the full height.
    if (argc == 3 && std::sscanf(argv[2], "%f,%f,%f,%f", &stParam.f32Left, &stParam.f32Right, &stParam.f32Top,
                                 &stParam.f32Bottom) != 4) {
        std::fprintf(stderr, "%s: the rectangle is four fractions LEFT,RIGHT,TOP,BOTTOM, not '%s'\n", argv[0],
                     argv[2]);
        return 2;
    }

    void *pvHandle = QmAlgo_FCU_Creat(1);
    if (pvHandle == nullptr) {
        std::fprintf(stderr, "%s: cannot create a handle\n", argv[0]);
        return 1;
    }
    int32_t iRet = QmAlgo_FCU_Init(pvHandle, &stParam);
    if (iRet != 0) {
        std::fprintf(stderr, "%s: %dx%d with rectangle %g,%g,%g,%g: %s\n", argv[0], stParam.iSrcWidth,
                     stParam.iSrcHeight, (double)stParam.f32Left, (double)stParam.f32Right, (double)stParam.f32Top,
                     (double)stParam.f32Bottom, ErrorName(iRet));
        // The handle exists even though its initialisation failed, so it is released on this path
        // too.
        QmAlgo_FCU_Release(pvHandle);
        return 1;
    }

    // Holds only while the handle points directly at an FCU_CONTEXT_S and this tool is built with
    // the same definition of it as the library. x refers to the handle's own memory, so every read
    // has to come before the release.
    const FCU_CONTEXT_S &x = *static_cast<const FCU_CONTEXT_S *>(pvHandle);
    std::printf("source         %d x %d\n", x.stParam.iSrcWidth, x.stParam.iSrcHeight);
    // These come from the record, not from the local stParam, so they can differ from the
    // fractions given on the command line.
    std::printf("rectangle      left %.6g right %.6g top %.6g bottom %.6g (as adjusted)\n",
                (double)x.stParam.f32Left, (double)x.stParam.f32Right, (double)x.stParam.f32Top,
                (double)x.stParam.f32Bottom);
    std::printf("shape          %s\n", x.iElliptic ? "elliptic (anamorphic square working frame)" : "circular");
    std::printf("working frame  %d x %d\n", x.iWorkWidth, x.iWorkHeight);
    std::printf("crop window    luma (%d, %d) %d x %d, chroma (%d, %d) %d x %d\n", x.iCropX, x.iCropY, x.iCropW,
                x.iCropH, x.iCropXC, x.iCropYC, x.iCropWC, x.iCropHC);
    std::printf("circle         centre (%d, %d), radius %d, usable radius %d\n", x.iCenterX, x.iCenterY, x.iRadius,
                x.iRadiusUse);
    std::printf("square         (%d, %d) side %d\n", x.iSquareX, x.iSquareY, x.iSquareW);
    std::printf("radii          reference %d, third %.6g, wide %.6g, inner %d\n", x.iRadiusRef,
                (double)x.f32RadiusThird, (double)x.f32RadiusWide, x.iInnerRadius);
    return QmAlgo_FCU_Release(pvHandle) == 0 ? 0 : 1;
}
