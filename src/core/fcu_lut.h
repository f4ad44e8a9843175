/*
 * The chunked lookup table of 32-bit source offsets and the map-table
 * records that the panorama, wall-view and PTZ-plane views share.
 */
#ifndef FCU_LUT_H
#define FCU_LUT_H

#include <stdint.h>

/* Largest number of entries in one chunk (5 MiB of int32). */
#define FCU_LUT_CHUNK_ENTRIES 1310720

/*
 * Index block of a table: four int32, then iChunkNum pointers to the chunks
 * (FCU_LutChunks). A chunk holds iChunkRows whole rows, so a row never spans
 * two chunks; entry e = row * width + column lies in chunk e / iChunkLen at
 * e % iChunkLen.
 */
typedef struct FCU_LUT_S {
    int32_t iChunkNum;
    int32_t iChunkLen;
    int32_t iChunkRows;
    int32_t iReserved;
} FCU_LUT_S;

static inline int32_t **FCU_LutChunks(FCU_LUT_S *pstLut)
{
    return (int32_t **)(pstLut + 1);
}

static inline int32_t *const *FCU_LutChunksConst(const FCU_LUT_S *pstLut)
{
    return (int32_t *const *)(pstLut + 1);
}

/* One half of a map-table record: a view's size and its tables. */
typedef struct FCU_MAP_PLANE_S {
    int32_t iWidth;
    int32_t iWidthC;   /* (iWidth + 1) >> 1 */
    int32_t iHeight;
    int32_t iHeightC;  /* (iHeight + 1) >> 1 */
    int32_t iStride;   /* luma stride of the source plane the tables index */
    int32_t iStrideC;  /* chroma stride of it: (iStride + 1) >> 1 as built */
    int32_t iStepC;    /* bytes between two chroma samples of a row the tables index: 1 as built, 2 for NV12 */
    FCU_LUT_S *pstLutY;
    FCU_LUT_S *pstLutC; /* serves both chroma planes */
} FCU_MAP_PLANE_S;

typedef struct FCU_MAP_TABLE_S {
    FCU_MAP_PLANE_S stMain;
    FCU_MAP_PLANE_S stAux;
} FCU_MAP_TABLE_S;

/* Row k of a table of width iWidth: a row lies whole in one chunk. */
static inline int32_t *FCU_LutRow(const FCU_LUT_S *pstLut, int32_t k, int32_t iWidth)
{
    return FCU_LutChunksConst(pstLut)[k / pstLut->iChunkRows] + (k % pstLut->iChunkRows) * iWidth;
}

/* Offset of source pixel (iX, iY) in a plane of iStride x iRows bytes. The
 * position is clamped to the plane's last column and row first, so that no
 * frame remapped through a table can read outside its source plane, whatever
 * the crop window or the rectangle. */
static inline int32_t FCU_LutEntry(int32_t iX, int32_t iY, int32_t iStride, int32_t iRows)
{
    iX = iX < 0 ? 0 : (iX > iStride - 1 ? iStride - 1 : iX);
    iY = iY < 0 ? 0 : (iY > iRows - 1 ? iRows - 1 : iY);
    return iX + iY * iStride;
}

/* Allocates the index block of a table of iWidth x iHeight entries, zeroed,
 * with its chunk layout filled in and no chunks yet; null when the memory
 * service refuses or the size has no layout (a side below 1, or a width
 * beyond FCU_LUT_CHUNK_ENTRIES). */
FCU_LUT_S *FCU_AllocLutIndex(int32_t iWidth, int32_t iHeight, int32_t iSeg);
/* Allocates chunk i of a table (iChunkLen entries); 0 or FCU_ERR_NOMEM. */
int32_t FCU_AllocLutChunk(FCU_LUT_S *pstLut, int32_t i, int32_t iSeg);

/* Gives back the chunks and the index block of a table; null is ignored. */
int32_t FCU_ReleaseLut(FCU_LUT_S *pstLut);

#endif /* FCU_LUT_H */
