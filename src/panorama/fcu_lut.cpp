/*
 * Release of a chunked lookup table: the chunks in order, then the index
 * block. Building lives with the table builders.
 */
#include "panorama/fcu_lut.h"

#include "api/fcu_internal.h"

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
