/*
 * pool_example: an embedding program that serves every block of the library
 * from pools of its own. It installs one pool per size class, grown from a
 * memory region the program owns and locked by the program's pthread
 * mutexes, switches pool mode on, runs a create, init, process, release
 * cycle on two handles at once (one per thread), and takes everything down.
 *
 * Uses the public header and the shared library only. Exits 0 when every
 * cycle succeeded and every block came back; prints what it used.
 */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qm_algo_fcu.h"

#define EXAMPLE_REGION_BYTES ((size_t)256 << 20)
#define EXAMPLE_WIDTH 640
#define EXAMPLE_HEIGHT 480

/* The program's allocator: one region carved front to back under a lock.
 * Pools never give a block back while their configuration is installed, so
 * the region never frees single blocks; it goes as a whole at the end. */
typedef struct EXAMPLE_REGION_S {
    pthread_mutex_t stLock;
    unsigned char *pu8Base;
    size_t uSize;
    size_t uUsed;
    int iTaken;
    int iGivenBack;
} EXAMPLE_REGION_S;

static void *Example_RegionAlloc(QM_MEM_DYN_PARAM_S *pstParam)
{
    EXAMPLE_REGION_S *pstRegion = (EXAMPLE_REGION_S *)pstParam->pvUser;
    size_t uSize = ((size_t)pstParam->iMemSize + 63u) & ~(size_t)63u;
    void *pvBlock = NULL;

    pthread_mutex_lock(&pstRegion->stLock);
    if (pstRegion->uSize - pstRegion->uUsed >= uSize) {
        pvBlock = pstRegion->pu8Base + pstRegion->uUsed;
        pstRegion->uUsed += uSize;
        pstRegion->iTaken++;
    }
    pthread_mutex_unlock(&pstRegion->stLock);
    return pvBlock;
}

static void Example_RegionRelease(QM_MEM_DYN_PARAM_S *pstParam, void *pvAddr)
{
    EXAMPLE_REGION_S *pstRegion = (EXAMPLE_REGION_S *)pstParam->pvUser;

    (void)pvAddr;
    pthread_mutex_lock(&pstRegion->stLock);
    pstRegion->iGivenBack++;
    pthread_mutex_unlock(&pstRegion->stLock);
}

static void Example_Lock(void *pvLock)
{
    pthread_mutex_lock((pthread_mutex_t *)pvLock);
}

static void Example_Unlock(void *pvLock)
{
    pthread_mutex_unlock((pthread_mutex_t *)pvLock);
}

/* One handle's life: create, init with tables, a few views, release. */
static void *Example_Cycle(void *pvSeg)
{
    int32_t iSeg = (int32_t)(intptr_t)pvSeg;
    static const int32_t aiModes[][2] = {{FCU_MODE_PANO360, FCU_MOUNT_CEILING},
                                         {FCU_MODE_PANO180, FCU_MOUNT_DESKTOP},
                                         {FCU_MODE_REMAP, FCU_MOUNT_WALL},
                                         {FCU_MODE_PTZ, FCU_MOUNT_CEILING}};
    size_t uSrc = (size_t)EXAMPLE_WIDTH * EXAMPLE_HEIGHT * 3 / 2;
    unsigned char *pu8Src = (unsigned char *)malloc(uSrc);
    unsigned char *pu8Dst = (unsigned char *)malloc((size_t)8 << 20);
    FCU_INIT_PARAM_S stInit;
    void *pvHandle = NULL;
    intptr_t iFailed = 1;
    size_t i;

    if (pu8Src == NULL || pu8Dst == NULL) {
        goto done;
    }
    for (i = 0; i < uSrc; i++) {
        pu8Src[i] = (unsigned char)((i * 2654435761u) >> 24);
    }
    pvHandle = QmAlgo_FCU_Creat(iSeg);
    if (pvHandle == NULL) {
        fprintf(stderr, "segment %d: QmAlgo_FCU_Creat failed\n", (int)iSeg);
        goto done;
    }
    memset(&stInit, 0, sizeof(stInit));
    stInit.iSrcWidth = EXAMPLE_WIDTH;
    stInit.iSrcHeight = EXAMPLE_HEIGHT;
    stInit.iTableMode = 1;
    stInit.f32Left = 0.125f;
    stInit.f32Right = 0.875f;
    stInit.f32Top = 0.0f;
    stInit.f32Bottom = 1.0f;
    if (QmAlgo_FCU_Init(pvHandle, &stInit) != 0) {
        fprintf(stderr, "segment %d: QmAlgo_FCU_Init failed\n", (int)iSeg);
        goto done;
    }
    for (i = 0; i < sizeof(aiModes) / sizeof(aiModes[0]); i++) {
        FCU_IMAGE_S stSrc = {EXAMPLE_WIDTH, EXAMPLE_HEIGHT, pu8Src, NULL, NULL};
        FCU_IMAGE_S stDst = {0, 0, pu8Dst, NULL, NULL};
        FCU_PROC_OUT_S stOut = {0, &stDst, NULL};
        FCU_PROC_PARAM_S stReq;
        int32_t iRet;

        memset(&stReq, 0, sizeof(stReq));
        stReq.iViewMode = aiModes[i][0];
        stReq.iMountType = aiModes[i][1];
        stReq.f32Angle = 30.0f;
        stReq.f32PosX = 0.6f;
        stReq.f32PosY = 0.3f;
        stReq.f32Zoom = 1.3f;
        stReq.iOutWidth = 320;
        stReq.iOutHeight = 240;
        iRet = QmAlgo_FCU_Process(pvHandle, &stSrc, &stReq, &stOut);
        if (iRet != 0) {
            fprintf(stderr, "segment %d: view 0x%x: %d\n", (int)iSeg, (unsigned)aiModes[i][0], (int)iRet);
            goto done;
        }
        printf("segment %d: view 0x%x is %d x %d\n", (int)iSeg, (unsigned)aiModes[i][0], (int)stDst.iWidth,
               (int)stDst.iHeight);
    }
    iFailed = 0;
done:
    if (pvHandle != NULL) {
        QmAlgo_FCU_Release(pvHandle);
    }
    free(pu8Dst);
    free(pu8Src);
    return (void *)iFailed;
}

int main(void)
{
    EXAMPLE_REGION_S stRegion;
    pthread_mutex_t astPoolLock[QM_MEM_POOL_CLASSES];
    QM_MEM_POOL_DESC_S astPool[QM_MEM_POOL_CLASSES];
    QM_MEM_CFG_S stCfg;
    pthread_t astThread[2];
    int iFailed = 0;
    int k;

    memset(&stRegion, 0, sizeof(stRegion));
    pthread_mutex_init(&stRegion.stLock, NULL);
    stRegion.uSize = EXAMPLE_REGION_BYTES;
    stRegion.pu8Base = (unsigned char *)malloc(stRegion.uSize);
    if (stRegion.pu8Base == NULL) {
        fprintf(stderr, "no memory for the region\n");
        return 1;
    }

    /* One pool per size class, each with a block of the class's largest
     * size and a mutex of the program as its lock. */
    memset(astPool, 0, sizeof(astPool));
    for (k = 0; k < QM_MEM_POOL_CLASSES; k++) {
        pthread_mutex_init(&astPoolLock[k], NULL);
        astPool[k].eType = QM_MEM_MALLOC;
        astPool[k].iPoolID = k;
        astPool[k].iBlkSize = (int32_t)((int64_t)4096 << k);
        astPool[k].pvLock = &astPoolLock[k];
        astPool[k].pfnLock = Example_Lock;
        astPool[k].pfnUnlock = Example_Unlock;
    }
    memset(&stCfg, 0, sizeof(stCfg));
    stCfg.pstPools = astPool;
    stCfg.iPoolNum = QM_MEM_POOL_CLASSES;
    stCfg.pfnAlloc = Example_RegionAlloc;
    stCfg.pfnRelease = Example_RegionRelease;
    stCfg.stParam.pvUser = &stRegion;
    if (QM_MEM_SetConfig(&stCfg) != 0) {
        fprintf(stderr, "the pool configuration was refused\n");
        return 1;
    }
    QM_MEM_SetPoolMode(1);

    /* Two handles on two threads share the pools. */
    for (k = 0; k < 2; k++) {
        if (pthread_create(&astThread[k], NULL, Example_Cycle, (void *)(intptr_t)(k + 1)) != 0) {
            fprintf(stderr, "cannot start a thread\n");
            return 1;
        }
    }
    for (k = 0; k < 2; k++) {
        void *pvFailed = NULL;
        pthread_join(astThread[k], &pvFailed);
        iFailed |= pvFailed != NULL;
    }

    /* Every handle is released: pool mode off, then the pools go. */
    QM_MEM_SetPoolMode(0);
    if (QM_MEM_SetConfig(NULL) != 0) {
        fprintf(stderr, "a pool block is still handed out\n");
        iFailed = 1;
    }
    printf("pools took %d blocks (%zu KiB of the region) and gave back %d\n", stRegion.iTaken,
           stRegion.uUsed >> 10, stRegion.iGivenBack);
    iFailed |= stRegion.iTaken != stRegion.iGivenBack;

    for (k = 0; k < QM_MEM_POOL_CLASSES; k++) {
        pthread_mutex_destroy(&astPoolLock[k]);
    }
    pthread_mutex_destroy(&stRegion.stLock);
    free(stRegion.pu8Base);
    return iFailed ? 1 : 0;
}
