/*
 * Numeric helpers of the geometry: conversions to 32-bit integers toward
 * zero. A float-to-int conversion of NaN or of a value outside the int32
 * range is undefined in C++; the geometry relies on the one result the
 * hardware conversion gives for them, the most negative 32-bit integer, so
 * these helpers return it explicitly.
 */
#ifndef FCU_NUMERIC_H
#define FCU_NUMERIC_H

#include <stdint.h>

static inline int32_t FCU_TruncF(float f32V)
{
    /* -2147483904.0f is the float just below -2^31; 2147483648.0f is 2^31. */
    if (f32V > -2147483904.0f && f32V < 2147483648.0f) {
        return (int32_t)f32V;
    }
    return INT32_MIN;
}

static inline int32_t FCU_TruncD(double d64V)
{
    if (d64V > -2147483649.0 && d64V < 2147483648.0) {
        return (int32_t)d64V;
    }
    return INT32_MIN;
}

static inline int32_t FCU_Min32(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

static inline int32_t FCU_Max32(int32_t a, int32_t b)
{
    return a > b ? a : b;
}

/* Whether rows [iFirstRow, iFirstRow + iRowCount) lie inside 0..iRows: the
 * row range every plane loop takes. Written so that no sum overflows. */
static inline int32_t FCU_RowRangeIsValid(int32_t iRows, int32_t iFirstRow, int32_t iRowCount)
{
    return iFirstRow >= 0 && iRowCount >= 0 && iFirstRow <= iRows - iRowCount;
}

#endif /* FCU_NUMERIC_H */
