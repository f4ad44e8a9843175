// Numeric helpers of the end-to-end tests' own references: the conversions
// toward zero the library makes, and the chroma side of a luma side.
#ifndef FCU_E2E_UTIL_H
#define FCU_E2E_UTIL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qm_algo_fcu.h"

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

constexpr size_t kGuard = 256;
constexpr uint8_t kFill = 0xA7;

// A result buffer of a given size followed by a guard, all marker bytes, and
// a result record with marker values, so that a test sees every byte and
// member the library wrote.
struct Result {
    explicit Result(size_t n) : buf(n + kGuard, kFill), n_(n) { img = {-1, -1, buf.data(), nullptr, nullptr}; }
    FCU_PROC_OUT_S Out() { return {0, &img, nullptr}; }
    bool GuardIntact() const
    {
        return std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(n_), buf.end(),
                           [](uint8_t b) { return b == kFill; });
    }
    bool BytesUntouched() const
    {
        return std::all_of(buf.begin(), buf.end(), [](uint8_t b) { return b == kFill; });
    }
    // No byte and no member of the record written.
    bool Untouched() const
    {
        return BytesUntouched() && img.iWidth == -1 && img.iHeight == -1 && img.pu8Y == buf.data() &&
               img.pu8U == nullptr && img.pu8V == nullptr;
    }
    std::vector<uint8_t> Bytes() const { return {buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n_)}; }
    std::vector<uint8_t> buf;
    FCU_IMAGE_S img;

  private:
    size_t n_;
};

} // namespace fcu_e2e

#endif // FCU_E2E_UTIL_H
