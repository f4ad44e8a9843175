/*
 * View mode codes and mount types of the requests, turned into the view flag
 * and the mount index that select a producer and its table set.
 */
#include "core/fcu_context.h"

int32_t FCU_ViewFlagOf(int32_t iViewMode)
{
    switch (iViewMode) {
    case 0x500:
    case 0x1000:
    case 0x40000:
        return FCU_VIEW_SOURCE;
    case 0x100:
    case 0x50000:
        return FCU_VIEW_PTZ;
    case 0x200:
    case 0x2000:
    case 0x10000:
        return FCU_VIEW_PANO180;
    case 0x300:
    case 0x3000:
    case 0x20000:
        return FCU_VIEW_PANO360;
    default:
        return FCU_VIEW_REMAP;
    }
}

int32_t FCU_MountIndexOf(int32_t iMountType)
{
    switch (iMountType) {
    case FCU_MOUNT_CEILING:
        return FCU_MOUNT_IDX_CEILING;
    case FCU_MOUNT_DESKTOP:
        return FCU_MOUNT_IDX_DESKTOP;
    default:
        return FCU_MOUNT_IDX_WALL;
    }
}
