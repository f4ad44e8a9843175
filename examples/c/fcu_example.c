/*
 * fcu_example: corrects every frame of a fisheye video with qm_algo_fcu and
 * writes two views of it, a 360-degree panorama and a virtual PTZ view of a
 * ceiling camera, as raw I420 files (pano360.yuv and ptz.yuv in the current
 * directory).
 *
 *   fcu_example INPUT L,R,T,B [WxH]
 *
 * INPUT is a Y4M stream (4:2:0) or, with WxH, raw I420 frames back to back;
 * L,R,T,B is the rectangle that holds the fisheye circle, as fractions of the
 * frame's width and height. It uses the public header and the shared library
 * only: copy it and change the requests.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qm_algo_fcu.h"

/* An I420 frame: three planes back to back, the chroma planes of
 * ((w + 1) / 2) x ((h + 1) / 2) bytes. */
typedef struct FRAME_S {
    int32_t iWidth;
    int32_t iHeight;
    uint8_t *pu8Data;
} FRAME_S;

static size_t I420Bytes(int32_t iWidth, int32_t iHeight)
{
    return (size_t)iWidth * (size_t)iHeight + 2 * ((size_t)(iWidth + 1) / 2) * ((size_t)(iHeight + 1) / 2);
}

/* The memory service's messages, should it have any, go to standard error
 * rather than to its default log file and standard output. */
static void LogToStderr(void *pvCtx, int32_t iLevel, const char *pcMsg)
{
    (void)pvCtx;
    fprintf(stderr, "qm_algo_fcu [%d]: %s", (int)iLevel, pcMsg);
}

/* Reads the Y4M stream header; leaves the file at the first frame. */
static int ReadY4MHeader(FILE *pstFile, int32_t *piWidth, int32_t *piHeight)
{
    char acLine[1024];
    char *pcTok;

    if (fgets(acLine, sizeof(acLine), pstFile) == NULL || strncmp(acLine, "YUV4MPEG2 ", 10) != 0) {
        return -1;
    }
    *piWidth = 0;
    *piHeight = 0;
    for (pcTok = strtok(acLine + 10, " \n"); pcTok != NULL; pcTok = strtok(NULL, " \n")) {
        if (pcTok[0] == 'W') {
            *piWidth = atoi(pcTok + 1);
        } else if (pcTok[0] == 'H') {
            *piHeight = atoi(pcTok + 1);
        } else if (pcTok[0] == 'C' && strncmp(pcTok, "C420", 4) != 0) {
            fprintf(stderr, "only 4:2:0 Y4M streams are read, not %s\n", pcTok);
            return -1;
        }
    }
    return *piWidth > 0 && *piHeight > 0 ? 0 : -1;
}

/* Reads the next frame: 1 read, 0 end of input, -1 a truncated frame. */
static int ReadFrame(FILE *pstFile, int iY4M, FRAME_S *pstFrame)
{
    size_t uBytes = I420Bytes(pstFrame->iWidth, pstFrame->iHeight);
    size_t uGot;

    if (iY4M) {
        char acLine[256];
        if (fgets(acLine, sizeof(acLine), pstFile) == NULL) {
            return 0;
        }
        if (strncmp(acLine, "FRAME", 5) != 0) {
            return -1;
        }
    }
    uGot = fread(pstFrame->pu8Data, 1, uBytes, pstFile);
    if (uGot == 0 && !iY4M) {
        return 0;
    }
    return uGot == uBytes ? 1 : -1;
}

/* Runs one request on a frame and appends the view to a file; *pstView
 * receives the size the view came out at. */
static int WriteView(void *pvHandle, const FRAME_S *pstSrc, const FCU_PROC_PARAM_S *pstReq, uint8_t *pu8Buffer,
                     FILE *pstOut, const char *pcName, FRAME_S *pstView)
{
    FCU_IMAGE_S stSrc, stDst;
    FCU_PROC_OUT_S stOut;
    size_t uLuma;
    int32_t iRet;

    /* Both chroma pointers are given, so the planes sit where I420 puts
     * them, for odd sizes too. The library does not write the source planes. */
    memset(&stSrc, 0, sizeof(stSrc));
    stSrc.iWidth = pstSrc->iWidth;
    stSrc.iHeight = pstSrc->iHeight;
    stSrc.pu8Y = pstSrc->pu8Data;
    stSrc.pu8U = stSrc.pu8Y + (size_t)pstSrc->iWidth * (size_t)pstSrc->iHeight;
    stSrc.pu8V = stSrc.pu8U + ((size_t)(pstSrc->iWidth + 1) / 2) * ((size_t)(pstSrc->iHeight + 1) / 2);

    /* The result is written contiguously from pu8Y; the library fills in
     * its size and chroma pointers. */
    memset(&stDst, 0, sizeof(stDst));
    stDst.pu8Y = pu8Buffer;
    memset(&stOut, 0, sizeof(stOut));
    stOut.pstImage = &stDst;

    iRet = QmAlgo_FCU_Process(pvHandle, &stSrc, pstReq, &stOut);
    if (iRet != 0) {
        /* A PTZ window that had to be pulled back inside the circle also
         * returns FCU_ERR_PARAM (with a view rendered); this program treats
         * every non-zero code as a failure. */
        fprintf(stderr, "%s: QmAlgo_FCU_Process returned %d\n", pcName, (int)iRet);
        return -1;
    }
    pstView->iWidth = stDst.iWidth;
    pstView->iHeight = stDst.iHeight;
    uLuma = (size_t)stDst.iWidth * (size_t)stDst.iHeight;
    if (fwrite(stDst.pu8Y, 1, uLuma, pstOut) != uLuma ||
        fwrite(stDst.pu8U, 1, uLuma / 4, pstOut) != uLuma / 4 || /* the views have even sides */
        fwrite(stDst.pu8V, 1, uLuma / 4, pstOut) != uLuma / 4) {
        fprintf(stderr, "%s: cannot write\n", pcName);
        return -1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    FCU_INIT_PARAM_S stCfg;
    FCU_GEOMETRY_S stGeo;
    FCU_PROC_PARAM_S stPano, stPtz;
    FRAME_S stFrame = {0, 0, NULL}, stPanoView = {0, 0, NULL}, stPtzView = {0, 0, NULL};
    FILE *pstIn = NULL, *pstPano = NULL, *pstPtz = NULL;
    uint8_t *pu8PanoBuf = NULL, *pu8PtzBuf = NULL;
    void *pvHandle = NULL;
    FCU_VIEW_SIZE_S stPanoSize, stPtzSize;
    int32_t iFrames = 0;
    int iY4M, iRead, iStatus = 1;

    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s INPUT L,R,T,B [WxH]\n", argv[0]);
        return 2;
    }
    /* The header this program was compiled with must match the library it runs with. */
    if ((QmAlgo_FCU_GetVersion() >> 16) != FCU_VERSION_MAJOR || QmAlgo_FCU_GetVersion() < FCU_VERSION) {
        fprintf(stderr, "qm_algo_fcu %#x is loaded, %#x or a later 1.x is needed\n", (unsigned)QmAlgo_FCU_GetVersion(),
                (unsigned)FCU_VERSION);
        return 1;
    }
    QM_MEM_SetLogSink(LogToStderr, NULL);
    QM_MEM_SetLogLevel(7);

    memset(&stCfg, 0, sizeof(stCfg));
    if (sscanf(argv[2], "%f,%f,%f,%f", &stCfg.f32Left, &stCfg.f32Right, &stCfg.f32Top, &stCfg.f32Bottom) != 4) {
        fprintf(stderr, "the rectangle is L,R,T,B, e.g. 0.2,0.8,0,1\n");
        return 2;
    }
    pstIn = fopen(argv[1], "rb");
    if (pstIn == NULL) {
        perror(argv[1]);
        return 1;
    }
    iY4M = argc == 3;
    if (iY4M ? ReadY4MHeader(pstIn, &stFrame.iWidth, &stFrame.iHeight) != 0
             : sscanf(argv[3], "%dx%d", &stFrame.iWidth, &stFrame.iHeight) != 2) {
        fprintf(stderr, "%s: %s\n", argv[1], iY4M ? "not a 4:2:0 Y4M stream (give WxH for raw I420)" : "bad WxH");
        goto done;
    }

    /* One handle, configured once for the frames' size and circle. */
    stCfg.iSrcWidth = stFrame.iWidth;
    stCfg.iSrcHeight = stFrame.iHeight;
    stCfg.iTableMode = 1; /* build the panorama and lookup tables */
    pvHandle = QmAlgo_FCU_Creat(1);
    if (pvHandle == NULL || QmAlgo_FCU_Init(pvHandle, &stCfg) != 0 || QmAlgo_FCU_GetGeometry(pvHandle, &stGeo) != 0) {
        fprintf(stderr, "cannot configure a handle for %dx%d frames\n", (int)stFrame.iWidth, (int)stFrame.iHeight);
        goto done;
    }
    if (!stGeo.iHasTables) {
        fprintf(stderr, "the circle is too small for a panorama\n");
        goto done;
    }

    /* The two requests: a 360-degree panorama, and a PTZ view aimed at the
     * middle of the top half of the circle, 640 x 480 asked for. */
    memset(&stPano, 0, sizeof(stPano));
    stPano.iMountType = FCU_MOUNT_CEILING;
    stPano.iViewMode = FCU_MODE_PANO360;
    stPano.f32Angle = 0.0f;
    stPtz = stPano;
    stPtz.iViewMode = FCU_MODE_PTZ;
    stPtz.iPtzChannel = 0;
    stPtz.f32PosX = 0.5f;
    stPtz.f32PosY = 0.25f;
    stPtz.f32Zoom = 1.0f;
    stPtz.iOutWidth = 640;
    stPtz.iOutHeight = 480;

    /* Result buffers of the sizes the library gives for the two requests
     * (the PTZ size depends on the request, not only on the geometry). */
    if (QmAlgo_FCU_GetViewSize(pvHandle, &stPano, &stPanoSize) != 0 ||
        QmAlgo_FCU_GetViewSize(pvHandle, &stPtz, &stPtzSize) != 0) {
        fprintf(stderr, "the requests give no view for this circle\n");
        goto done;
    }
    stFrame.pu8Data = (uint8_t *)malloc(I420Bytes(stFrame.iWidth, stFrame.iHeight));
    pu8PanoBuf = (uint8_t *)malloc(I420Bytes(stPanoSize.iWidth, stPanoSize.iHeight));
    pu8PtzBuf = (uint8_t *)malloc(I420Bytes(stPtzSize.iWidth, stPtzSize.iHeight));
    pstPano = fopen("pano360.yuv", "wb");
    pstPtz = fopen("ptz.yuv", "wb");
    if (stFrame.pu8Data == NULL || pu8PanoBuf == NULL || pu8PtzBuf == NULL || pstPano == NULL || pstPtz == NULL) {
        fprintf(stderr, "cannot allocate or open the outputs\n");
        goto done;
    }

    while ((iRead = ReadFrame(pstIn, iY4M, &stFrame)) == 1) {
        if (WriteView(pvHandle, &stFrame, &stPano, pu8PanoBuf, pstPano, "pano360.yuv", &stPanoView) != 0 ||
            WriteView(pvHandle, &stFrame, &stPtz, pu8PtzBuf, pstPtz, "ptz.yuv", &stPtzView) != 0) {
            goto done;
        }
        iFrames++;
    }
    if (iRead < 0) {
        fprintf(stderr, "%s: truncated frame after %d frames\n", argv[1], (int)iFrames);
        goto done;
    }
    printf("pano360.yuv %dx%d, ptz.yuv %dx%d (I420), frames: %d\n", (int)stPanoView.iWidth, (int)stPanoView.iHeight,
           (int)stPtzView.iWidth, (int)stPtzView.iHeight, (int)iFrames);
    iStatus = 0;

done:
    if (pvHandle != NULL) {
        QmAlgo_FCU_Release(pvHandle);
    }
    if (pstPano != NULL && fclose(pstPano) != 0) {
        iStatus = 1;
    }
    if (pstPtz != NULL && fclose(pstPtz) != 0) {
        iStatus = 1;
    }
    fclose(pstIn);
    free(stFrame.pu8Data);
    free(pu8PanoBuf);
    free(pu8PtzBuf);
    QM_MEM_SetLogSink(NULL, NULL);
    return iStatus;
}
