/*
 * The log of the memory service: messages of levels 7 and 8 are appended to
 * the log file and printed to standard output when the log level allows, or
 * handed to the embedding program's sink instead when it has set one.
 * The file and standard output take no lock (messages of concurrent threads
 * may interleave there); the file is opened and closed for every message.
 */
#include <stdarg.h>
#include <stdio.h>

#include "mem/qm_mem.h"
#include "mem/qm_mem_settings.h"

#define QM_MEM_LOG_BUF_SIZE 1024

void Public_WriteLogFile(const char *pcPath, const char *pcFormat, ...)
{
    va_list stArgs;
    FILE *pstFile = fopen(pcPath, "a");

    if (pstFile == NULL) {
        return;
    }
    va_start(stArgs, pcFormat);
    vfprintf(pstFile, pcFormat, stArgs);
    va_end(stArgs);
    va_start(stArgs, pcFormat);
    vfprintf(stdout, pcFormat, stArgs);
    va_end(stArgs);
    fflush(stdout);
    fclose(pstFile);
}

/* A log context is not used: every message goes to the sink or the log file.
 * A message longer than the buffer is cut to its first 1023 bytes. */
void Public_Log(void *pvLogCtx, int32_t iLevel, const char *pcFormat, ...)
{
    char acBuf[QM_MEM_LOG_BUF_SIZE];
    char acPath[QM_MEM_LOG_PATH_MAX];
    va_list stArgs;

    (void)pvLogCtx;
    if (iLevel != QM_MEM_LOG_ERROR && iLevel != QM_MEM_LOG_DETAIL) {
        return;
    }
    if (QM_MEM_GetLogLevel() < iLevel) {
        return;
    }
    va_start(stArgs, pcFormat);
    vsnprintf(acBuf, sizeof(acBuf), pcFormat, stArgs);
    va_end(stArgs);
    if (QM_MEM_SendToLogSink(iLevel, acBuf) != 0) {
        return;
    }
    QM_MEM_GetLogPath(acPath, sizeof(acPath));
    Public_WriteLogFile(acPath, "%s", acBuf);
}
