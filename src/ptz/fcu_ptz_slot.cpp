/*
 * Release of a PTZ channel cache. The blocks carry their segment in their
 * prefix, so FCU_Free gives them back under the segment they were taken with.
 */
#include "ptz/fcu_ptz_slot.h"

#include "api/fcu_internal.h"

void FCU_ReleasePTZSlot(FCU_PTZ_SLOT_S *pstSlot)
{
    FCU_Free(pstSlot->pstMapY);
    pstSlot->pstMapY = NULL;
    FCU_Free(pstSlot->pstMapC);
    pstSlot->pstMapC = NULL;
    FCU_Free(pstSlot->pstPolar);
    pstSlot->pstPolar = NULL;
}
