/*
 * The run-time version of the library: the numbers of the header it was
 * built with, so that a program can compare them with the header it was
 * compiled against.
 */
#include "qm_algo_fcu.h"

int32_t QmAlgo_FCU_GetVersion(void)
{
    return FCU_VERSION;
}
