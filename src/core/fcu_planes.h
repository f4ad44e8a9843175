/*
 * The planes of one frame as the plane loops address them: a pointer and a
 * row stride per plane, and the step between two chroma samples of a row.
 * Planar chroma (I420) has step 1; interleaved chroma (NV12) has step 2 and
 * its V plane starts one byte after its U plane, so that a plane loop sees
 * two planes either way and an interleaving loop writes both at once.
 */
#ifndef FCU_PLANES_H
#define FCU_PLANES_H

#include <stdint.h>

#include "qm_algo_fcu.h"

typedef struct FCU_PLANES_S {
    int32_t iWidth;        /* luma size; chroma ((iWidth + 1) >> 1) x ((iHeight + 1) >> 1) */
    int32_t iHeight;
    uint8_t *apu8Plane[3]; /* Y, U, V */
    int32_t aiStride[3];   /* bytes from one row to the next */
    int32_t iStepC;        /* bytes from one chroma sample to the next: 1 planar, 2 interleaved */
} FCU_PLANES_S;

/* The planes of a planar image whose rows are back to back: luma rows of
 * iWidth bytes and chroma rows of iChromaStride bytes (the library's
 * contiguous images use (iWidth + 1) >> 1; the PTZ intermediate planes use
 * iWidth >> 1 for their even widths). */
static inline FCU_PLANES_S FCU_PlanesOfImage(const FCU_IMAGE_S *pstImg, int32_t iChromaStride)
{
    FCU_PLANES_S st;

    st.iWidth = pstImg->iWidth;
    st.iHeight = pstImg->iHeight;
    st.apu8Plane[0] = pstImg->pu8Y;
    st.apu8Plane[1] = pstImg->pu8U;
    st.apu8Plane[2] = pstImg->pu8V;
    st.aiStride[0] = pstImg->iWidth;
    st.aiStride[1] = iChromaStride;
    st.aiStride[2] = iChromaStride;
    st.iStepC = 1;
    return st;
}

/* Whether the chroma of a frame is interleaved (one U/V plane). */
static inline int32_t FCU_PlanesInterleaved(const FCU_PLANES_S *pstPlanes)
{
    return pstPlanes->iStepC == 2;
}

#endif /* FCU_PLANES_H */
