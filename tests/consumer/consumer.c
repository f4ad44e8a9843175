/* Uses the library built from the source tree by the enclosing project:
 * checks the version, configures a handle and copies one small frame. */
#include <stdio.h>
#include <string.h>

#include "qm_algo_fcu.h"

/* Sends a 64 x 48 frame through create, init, process and release, and passes only if the result
   equals the input byte for byte. */
int main(void)
{
    enum { W = 64, H = 48 };
    static uint8_t au8Src[W * H * 3 / 2], au8Dst[W * H * 3 / 2];
    FCU_INIT_PARAM_S stCfg;
    FCU_PROC_PARAM_S stReq;
    FCU_IMAGE_S stSrc, stDst;
    FCU_PROC_OUT_S stOut;
    void *pvHandle;
    int32_t iRet;
    size_t i;

    if (QmAlgo_FCU_GetVersion() != FCU_VERSION) {
        return 1;
    }
    /* An odd factor makes the bytes take all 256 values before they repeat: index 36 gives 252,
       index 37 gives 259, stored as 3. */
    for (i = 0; i < sizeof(au8Src); i++) {
        au8Src[i] = (uint8_t)(i * 7u);
    }
    memset(&stCfg, 0, sizeof(stCfg));
    stCfg.iSrcWidth = W;
    stCfg.iSrcHeight = H;
    stCfg.f32Right = 1.0f;
    stCfg.f32Bottom = 1.0f;
    pvHandle = QmAlgo_FCU_Creat(1);
    if (pvHandle == NULL || QmAlgo_FCU_Init(pvHandle, &stCfg) != 0) {
        return 1;
    }
    memset(&stReq, 0, sizeof(stReq));
    stReq.iMountType = FCU_MOUNT_CEILING;
    stReq.iViewMode = FCU_MODE_SOURCE;
    memset(&stSrc, 0, sizeof(stSrc));
    stSrc.iWidth = W;
    stSrc.iHeight = H;
    /* Only the Y pointer is set, yet the comparison below covers the chroma behind the luma too,
       4608 bytes in all. */
    stSrc.pu8Y = au8Src;
    memset(&stDst, 0, sizeof(stDst));
    stDst.pu8Y = au8Dst;
    memset(&stOut, 0, sizeof(stOut));
    stOut.pstImage = &stDst;
    iRet = QmAlgo_FCU_Process(pvHandle, &stSrc, &stReq, &stOut);
    /* Released before the result is judged, so both outcomes free the handle. */
    QmAlgo_FCU_Release(pvHandle);
    if (iRet != 0 || memcmp(au8Src, au8Dst, sizeof(au8Src)) != 0) {
        printf("source copy failed: %d\n", (int)iRet);
        return 1;
    }
    printf("qm_algo_fcu %d.%d.%d from the source tree: ok\n", FCU_VERSION_MAJOR, FCU_VERSION_MINOR, FCU_VERSION_PATCH);
    return 0;
}
