/*
 * The coordinate-mapping table: release of its parameter records. The common
 * record is shared by all entries and given back through the source entry.
 */
#include "mapping/fcu_coord_map.h"

#include "api/fcu_internal.h"

int32_t FCU_ReleaseCoordMap(FCU_COORD_MAP_S *pstMap)
{
    FCU_COORD_ENTRY_S *apstEntry[4];
    int32_t i;

    if (pstMap == NULL) {
        return 0;
    }
    if (pstMap->stSource.pvParam != NULL) {
        FCU_COORD_SRC_S *pstSrc = (FCU_COORD_SRC_S *)pstMap->stSource.pvParam;
        FCU_Free(pstSrc->pstCommon);
        pstSrc->pstCommon = NULL;
    }
    apstEntry[0] = &pstMap->stSource;
    apstEntry[1] = &pstMap->stPanoCeiling;
    apstEntry[2] = &pstMap->stPanoDesktop;
    apstEntry[3] = &pstMap->stLookup;
    for (i = 0; i < 4; i++) {
        FCU_Free(apstEntry[i]->pvParam);
        apstEntry[i]->pvParam = NULL;
    }
    return 0;
}
