/*
 * Settings of the memory service: pool mode, log level, log path and log
 * sink. They are 0, 0, "D:\log.txt" and none at load; only the embedding
 * program changes them. The two numbers are read without a lock on every
 * call, as relaxed atomics; the path is copied under a lock of its own; the
 * sink is called under its own lock, so that it is never called by two
 * threads at once nor after it has been replaced.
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
static QM_MEM_LOG_SINK_PFN s_pfnLogSink;
static void *s_pvLogSinkCtx;
static std::mutex s_stSinkLock;
/* Set while this thread runs the sink: a sink that logs or replaces itself
 * would otherwise wait for its own lock. */
static thread_local bool s_bInLogSink;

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

void QM_MEM_SetLogSink(QM_MEM_LOG_SINK_PFN pfnSink, void *pvCtx)
{
    if (s_bInLogSink) {
        return;
    }
    std::lock_guard<std::mutex> stGuard(s_stSinkLock);
    s_pfnLogSink = pfnSink;
    s_pvLogSinkCtx = pvCtx;
}

int32_t QM_MEM_SendToLogSink(int32_t iLevel, const char *pcMsg)
{
    /* A message the sink itself causes is dropped: it cannot go to the sink,
     * and the file and standard output are off while a sink is set. */
    if (s_bInLogSink) {
        return 1;
    }
    std::lock_guard<std::mutex> stGuard(s_stSinkLock);
    if (s_pfnLogSink == NULL) {
        return 0;
    }
    s_bInLogSink = true;
    try {
        s_pfnLogSink(s_pvLogSinkCtx, iLevel, pcMsg);
    } catch (...) {
        /* The embedding program's exception must not unwind through the library's callers. */
    }
    s_bInLogSink = false;
    return 1;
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
