/* Compiles the public header as C11 and pins the layout of every record that
 * crosses the library boundary (x86-64 / AArch64 LP64 natural alignment). */
#include <stddef.h>
#include <stdio.h>

#include "qm_algo_fcu.h"

#define PIN_SIZE(T, n) _Static_assert(sizeof(T) == (n), #T " size")
#define PIN_OFF(T, m, n) _Static_assert(offsetof(T, m) == (n), #T "." #m " offset")

PIN_SIZE(QM_ALG_POINT_S, 8);
PIN_OFF(QM_ALG_POINT_S, iY, 4);

PIN_SIZE(FCU_POINTF_S, 8);
PIN_OFF(FCU_POINTF_S, f32Y, 4);

PIN_SIZE(FCU_IMAGE_S, 32);
PIN_OFF(FCU_IMAGE_S, iHeight, 4);
PIN_OFF(FCU_IMAGE_S, pu8Y, 8);
PIN_OFF(FCU_IMAGE_S, pu8U, 16);
PIN_OFF(FCU_IMAGE_S, pu8V, 24);

PIN_SIZE(FCU_FRAME_S, 48);
PIN_OFF(FCU_FRAME_S, iWidth, 4);
PIN_OFF(FCU_FRAME_S, iHeight, 8);
PIN_OFF(FCU_FRAME_S, aiStride, 12);
PIN_OFF(FCU_FRAME_S, apu8Plane, 24);

PIN_SIZE(FCU_VIEW_SIZE_S, 16);
PIN_OFF(FCU_VIEW_SIZE_S, iHeight, 4);
PIN_OFF(FCU_VIEW_SIZE_S, iWidthC, 8);
PIN_OFF(FCU_VIEW_SIZE_S, iHeightC, 12);

PIN_SIZE(FCU_INIT_PARAM_S, 132);
PIN_OFF(FCU_INIT_PARAM_S, iSrcWidth, 4);
PIN_OFF(FCU_INIT_PARAM_S, iSrcHeight, 8);
PIN_OFF(FCU_INIT_PARAM_S, iTableMode, 12);
PIN_OFF(FCU_INIT_PARAM_S, f32Left, 16);
PIN_OFF(FCU_INIT_PARAM_S, f32Right, 20);
PIN_OFF(FCU_INIT_PARAM_S, f32Top, 24);
PIN_OFF(FCU_INIT_PARAM_S, f32Bottom, 28);
PIN_OFF(FCU_INIT_PARAM_S, aiReserved, 32);

PIN_SIZE(FCU_PROC_PARAM_S, 52);
PIN_OFF(FCU_PROC_PARAM_S, iMountType, 4);
PIN_OFF(FCU_PROC_PARAM_S, iViewMode, 8);
PIN_OFF(FCU_PROC_PARAM_S, iReserved1, 12);
PIN_OFF(FCU_PROC_PARAM_S, iPtzChannel, 16);
PIN_OFF(FCU_PROC_PARAM_S, f32PosX, 20);
PIN_OFF(FCU_PROC_PARAM_S, f32PosY, 24);
PIN_OFF(FCU_PROC_PARAM_S, f32Zoom, 28);
PIN_OFF(FCU_PROC_PARAM_S, iOutWidth, 32);
PIN_OFF(FCU_PROC_PARAM_S, iOutHeight, 36);
PIN_OFF(FCU_PROC_PARAM_S, iOutline, 40);
PIN_OFF(FCU_PROC_PARAM_S, f32Angle, 44);
PIN_OFF(FCU_PROC_PARAM_S, iSizeMode, 48);

PIN_SIZE(FCU_POLYLINE_S, 16);
PIN_OFF(FCU_POLYLINE_S, pstPoints, 8);

PIN_SIZE(FCU_OUTLINE_S, 264);
PIN_OFF(FCU_OUTLINE_S, astLine, 8);

PIN_SIZE(FCU_PROC_OUT_S, 24);
PIN_OFF(FCU_PROC_OUT_S, pstImage, 8);
PIN_OFF(FCU_PROC_OUT_S, pstOutline, 16);

PIN_SIZE(FCU_POINT_PARAM_S, 36);
PIN_OFF(FCU_POINT_PARAM_S, iMountType, 4);
PIN_OFF(FCU_POINT_PARAM_S, iReserved1, 8);
PIN_OFF(FCU_POINT_PARAM_S, f32PosX, 12);
PIN_OFF(FCU_POINT_PARAM_S, f32PosY, 16);
PIN_OFF(FCU_POINT_PARAM_S, iSrcMode, 20);
PIN_OFF(FCU_POINT_PARAM_S, iDstMode, 24);
PIN_OFF(FCU_POINT_PARAM_S, iZoom, 28);
PIN_OFF(FCU_POINT_PARAM_S, iSizeMode, 32);

PIN_SIZE(FCU_GEOMETRY_S, 27 * 4);

_Static_assert(FCU_ERR_PARAM == -2 && FCU_ERR_NULLPTR == -8 && FCU_ERR_NOMEM == -9 && FCU_ERR_NOCIRCLE == -11,
               "error codes");

PIN_SIZE(FCU_CIRCLE_S, 40);
PIN_OFF(FCU_CIRCLE_S, f32Left, 0);
PIN_OFF(FCU_CIRCLE_S, f32Bottom, 12);
PIN_OFF(FCU_CIRCLE_S, iElliptic, 16);
PIN_OFF(FCU_CIRCLE_S, f32Confidence, 20);
PIN_OFF(FCU_CIRCLE_S, f32CenterX, 24);
PIN_OFF(FCU_CIRCLE_S, f32RadiusY, 36);
_Static_assert(FCU_MOUNT_WALL == 1 && FCU_MOUNT_DESKTOP == 2 && FCU_MOUNT_CEILING == 3, "mount types");
_Static_assert(FCU_VIEW_SOURCE == 1 && FCU_VIEW_PTZ == 2 && FCU_VIEW_PANO180 == 4 && FCU_VIEW_PANO360 == 8 &&
                   FCU_VIEW_REMAP == 16,
               "view flags");

/* The header's version is the project's (the build passes the project version in). */
_Static_assert(FCU_VERSION_MAJOR == FCU_PROJECT_VERSION_MAJOR && FCU_VERSION_MINOR == FCU_PROJECT_VERSION_MINOR &&
                   FCU_VERSION_PATCH == FCU_PROJECT_VERSION_PATCH,
               "header version");
_Static_assert(FCU_VERSION == ((FCU_PROJECT_VERSION_MAJOR << 16) | (FCU_PROJECT_VERSION_MINOR << 8) |
                               FCU_PROJECT_VERSION_PATCH),
               "packed version");

/* Taking the address of every entry point from C proves their C linkage. */
int main(void)
{
    void *apv[] = {(void *)QmAlgo_FCU_Creat, (void *)QmAlgo_FCU_Init, (void *)QmAlgo_FCU_Ctrl,
                   (void *)QmAlgo_FCU_Release, (void *)QmAlgo_FCU_GetLibInfo, (void *)QmAlgo_FCU_Process,
                   (void *)QmAlgo_FCU_Point_Transform, (void *)QmAlgo_FCU_CorrectPoint,
                   (void *)QmAlgo_FCU_DetectCircle, (void *)QmAlgo_FCU_DetectCircleFrames,
                   (void *)QM_MEM_SetPoolMode, (void *)QM_MEM_SetLogLevel, (void *)QM_MEM_SetLogPath,
                   (void *)QmAlgo_FCU_GetVersion, (void *)QM_MEM_SetLogSink, (void *)QmAlgo_FCU_ProcessFrame,
                   (void *)QmAlgo_FCU_GetViewSize};
    size_t i;

    for (i = 0; i < sizeof(apv) / sizeof(apv[0]); i++) {
        if (apv[i] == NULL) {
            return 1;
        }
    }
    if (g_iPTZ_x != 0 || g_iPTZ_y != 0 || g_Fish_x != 0 || g_Fish_y != 0 || g_Lat_x != 0 || g_Lat_y != 0 ||
        g_astPointOn360[3].iY != 0 || g_astPointOnPTZ[0].iX != 0 || g_astPointOnFish[0].iX != 0) {
        return 1;
    }
    if (QmAlgo_FCU_GetLibInfo(NULL) != 0) {
        return 1;
    }
    /* The library that is loaded was built from this header. */
    if (QmAlgo_FCU_GetVersion() != FCU_VERSION) {
        printf("library version %#x, header %#x\n", (unsigned)QmAlgo_FCU_GetVersion(), (unsigned)FCU_VERSION);
        return 1;
    }
    if (QmAlgo_FCU_DetectCircle(NULL, 64, 64, 64, NULL) != FCU_ERR_NULLPTR) {
        return 1;
    }
    puts("header compiles as C; records pinned");
    return 0;
}
