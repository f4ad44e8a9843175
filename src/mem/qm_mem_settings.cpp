/*
 * Settings of the memory service: pool mode, log level and log path. They are
 * 0, 0 and "D:\log.txt" at load; only the embedding program changes them.
 * The two numbers are read without a lock on every call, as relaxed atomics;
 * the path is copied under a lock of its own.
 */
#include <mutex>
#include <string.h>

#include "qm_algo_fcu.h"
#include "mem/qm_mem.h"
#include "mem/qm_mem_settings.h"

static int32_t g_iMemPoolMode;
static int32_t g_iMemLogLevel;
static char s_acLogPath[QM_MEM_LOG_PATH_MAX] = QM_MEM_DEFAULT_LOG_PATH;
static std::mutex s_stPathLock;

void QM_MEM_SetPoolMode(int32_t iMode)
{
    __atomic_store_n(&g_iMemPoolMode, iMode, __ATOMIC_RELAXED);
}

void QM_MEM_SetLogLevel(int32_t iLevel)
{
    __atomic_store_n(&g_iMemLogLevel, iLevel, __ATOMIC_RELAXED);
}

int32_t QM_MEM_SetLogPath(const char *pcPath)
{
    const char *pcNew = pcPath != NULL ? pcPath : QM_MEM_DEFAULT_LOG_PATH;
    size_t uLen = strlen(pcNew);

    if (uLen >= QM_MEM_LOG_PATH_MAX) {
        return FCU_ERR_PARAM;
    }
    std::lock_guard<std::mutex> stGuard(s_stPathLock);
    memcpy(s_acLogPath, pcNew, uLen + 1);
    return 0;
}

int32_t QM_MEM_GetPoolMode(void)
{
    return __atomic_load_n(&g_iMemPoolMode, __ATOMIC_RELAXED);
}

int32_t QM_MEM_GetLogLevel(void)
{
    return __atomic_load_n(&g_iMemLogLevel, __ATOMIC_RELAXED);
}

void QM_MEM_GetLogPath(char *pcBuf, size_t uSize)
{
    std::lock_guard<std::mutex> stGuard(s_stPathLock);
    strncpy(pcBuf, s_acLogPath, uSize - 1);
    pcBuf[uSize - 1] = '\0';
}
