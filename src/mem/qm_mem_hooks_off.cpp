/*
 * The memory service's hooks as the shared library has them: no allocation
 * is made to fail and nobody observes. The test versions live in
 * qm_mem_test.cpp, which only the static library links.
 */
#include "mem/qm_mem_internal.h"

int32_t QM_MEM_HookShouldFail(void)
{
    return 0;
}

void QM_MEM_HookNotify(int32_t iOp, int32_t iSeg, int32_t iSize, const char *pcTag, int32_t iLine, void *pPtr)
{
    (void)iOp;
    (void)iSeg;
    (void)iSize;
    (void)pcTag;
    (void)iLine;
    (void)pPtr;
}
