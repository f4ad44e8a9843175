/*
 * The chunked lookup table of 32-bit source offsets and the map-table
 * records that the panorama, chord-stretch and PTZ-plane views share.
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
    int32_t iStrideC;  /* (iStride + 1) >> 1 */
    FCU_LUT_S *pstLutY;
    FCU_LUT_S *pstLutC; /* serves both chroma planes */
} FCU_MAP_PLANE_S;

typedef struct FCU_MAP_TABLE_S {
    FCU_MAP_PLANE_S stMain;
    FCU_MAP_PLANE_S stAux;
} FCU_MAP_TABLE_S;

/* Gives back the chunks and the index block of a table; null is ignored. */
int32_t FCU_ReleaseLut(FCU_LUT_S *pstLut);
/* Gives back the four table pointers of a record and clears them. */
int32_t FCU_ReleaseMapTable(FCU_MAP_TABLE_S *pstTable, int32_t iSeg);

#endif /* FCU_LUT_H */
