// Numeric helpers of the end-to-end tests' own references: the conversions
// toward zero the library makes, and the chroma side of a luma side.
#ifndef FCU_E2E_UTIL_H
#define FCU_E2E_UTIL_H

#include <cstdint>

namespace fcu_e2e {

// Conversion toward zero; a NaN or a value outside int32 becomes INT32_MIN,
// as in the library.
inline int32_t TruncF(float f)
{
    return (f >= -2147483648.0f && f < 2147483648.0f) ? static_cast<int32_t>(f) : INT32_MIN;
}

inline int32_t TruncD(double d)
{
    return (d > -2147483649.0 && d < 2147483648.0) ? static_cast<int32_t>(d) : INT32_MIN;
}

inline int32_t Half(int32_t v)
{
    return (v + 1) >> 1;
}

} // namespace fcu_e2e

#endif // FCU_E2E_UTIL_H
