/*
 * The chunked lookup table: allocation of the index block and the chunks,
 * and release. No allocation holds more than FCU_LUT_CHUNK_ENTRIES entries.
 * The builders fill the entries; nothing here reads them.
 */
#include "core/fcu_lut.h"

#include <string.h>

#include "base/fcu_alloc.h"
#include "qm_algo_fcu.h"

FCU_LUT_S *FCU_AllocLutIndex(int32_t iWidth, int32_t iHeight, int32_t iSeg)
{
    FCU_LUT_S *pstLut;
    int32_t iRows;
    int32_t iNum;
    int32_t iBytes;

    if (iWidth < 1 || iWidth > FCU_LUT_CHUNK_ENTRIES || iHeight < 1) {
        return NULL;
    }
    iRows = FCU_LUT_CHUNK_ENTRIES / iWidth;
    iNum = (iHeight + iRows - 1) / iRows;
    iBytes = (int32_t)sizeof(FCU_LUT_S) + iNum * (int32_t)sizeof(int32_t *);
    pstLut = (FCU_LUT_S *)FCU_Malloc(iSeg, iBytes);
    if (pstLut == NULL) {
        return NULL;
    }
    memset(pstLut, 0, (size_t)iBytes);
    pstLut->iChunkNum = iNum;
    pstLut->iChunkLen = iRows * iWidth;
    pstLut->iChunkRows = iRows;
    return pstLut;
}

int32_t FCU_AllocLutChunk(FCU_LUT_S *pstLut, int32_t i, int32_t iSeg)
{
    int32_t *piChunk = (int32_t *)FCU_Malloc(iSeg, pstLut->iChunkLen * (int32_t)sizeof(int32_t));

    if (piChunk == NULL) {
        return FCU_ERR_NOMEM;
    }
    FCU_LutChunks(pstLut)[i] = piChunk;
    return 0;
}

int32_t FCU_ReleaseLut(FCU_LUT_S *pstLut)
{
    int32_t **ppiChunk;
    int32_t i;

    if (pstLut == NULL) {
        return 0;
    }
    ppiChunk = FCU_LutChunks(pstLut);
    for (i = 0; i < pstLut->iChunkNum; i++) {
        FCU_Free(ppiChunk[i]);
    }
    FCU_Free(pstLut);
    return 0;
}
