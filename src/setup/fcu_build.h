/*
 * What Init and a rebuilding Ctrl build from the circle on, and its release:
 * the planes, the tables of every view family, the home points and the
 * coordinate mapping. This is the one layer that calls into every view
 * family at configuration time, so it sits above them and below the entry
 * points.
 */
#ifndef FCU_BUILD_H
#define FCU_BUILD_H

#include "core/fcu_context.h"

/* Releases everything a build made from the circle on (the tables of the
 * map-table records and the coordinate-mapping table) and clears the
 * pointers. The PTZ channel caches and the handle stay. */
void FCU_ReleaseBuild(FCU_CONTEXT_S *pstCtx);
/* Builds everything from the circle on, from the working frame and crop
 * window in place: the circle and its square (refusing a circle the views
 * cannot use), the planes and tables, the home points, the coordinate
 * mapping. The first failing step ends it. */
int32_t FCU_BuildFromCircle(FCU_CONTEXT_S *pstCtx);
/* Gives back a previous build and makes every PTZ channel cache rebuild. */
void FCU_ResetBuild(FCU_CONTEXT_S *pstCtx);

/* The table step: the PTZ and wall plane sizes, the 360-degree tables of the
 * ceiling and desktop mounts and the wall-view table (the tables only when
 * iTableMode is 1). */
int32_t FCU_InitMapTables(FCU_CONTEXT_S *pstCtx);

#endif /* FCU_BUILD_H */
