/*
 * Process-wide settings of the memory service, set by the embedding program
 * through the exported QM_MEM_Set* functions and read on every call.
 */
#ifndef QM_MEM_SETTINGS_H
#define QM_MEM_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#define QM_MEM_LOG_PATH_MAX 4096

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the current log path, zero-terminated, into pcBuf. */
void QM_MEM_GetLogPath(char *pcBuf, size_t uSize);

/* Hands one formatted message to the embedding program's log sink. Returns 1
 * when a sink is set (the message is then the sink's alone), 0 when not. */
int32_t QM_MEM_SendToLogSink(int32_t iLevel, const char *pcMsg);

#ifdef __cplusplus
}
#endif

#endif /* QM_MEM_SETTINGS_H */
