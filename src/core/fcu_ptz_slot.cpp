/*
 * Release of a PTZ channel cache. The blocks carry their segment in their
 * prefix, so FCU_Free gives them back under the segment they were taken with.
 */
#include "core/fcu_ptz_slot.h"

#include <stddef.h>

#include "base/fcu_alloc.h"

void FCU_ReleasePTZSlot(FCU_PTZ_SLOT_S *pstSlot)
{
    FCU_Free(pstSlot->pstMapY);
    pstSlot->pstMapY = NULL;
    FCU_Free(pstSlot->pstMapC);
    pstSlot->pstMapC = NULL;
    FCU_Free(pstSlot->pstPolar);
    pstSlot->pstPolar = NULL;
}

void FCU_InvalidatePTZSlot(FCU_PTZ_SLOT_S *pstSlot)
{
    /* No request has a window of width 0 or a mount index of -1, so neither
     * the tables nor the polar values can be taken as they stand. */
    pstSlot->iWidth = 0;
    pstSlot->iHeight = 0;
    pstSlot->iMountIdx = -1;
    pstSlot->iPolarMountIdx = -1;
}
