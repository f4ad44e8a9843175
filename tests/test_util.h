// Small helpers shared by the tests: configuration records and a handle that
// is released when the test ends.
#ifndef FCU_TEST_UTIL_H
#define FCU_TEST_UTIL_H

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "core/fcu_context.h"
#include "mem/qm_mem_internal.h"
#include "qm_algo_fcu.h"

namespace fcu_test {

// Builds init records, ties a library handle to a scope, and reads files and memory counters for
// the tests. Handle::Init goes through Param, so both take the rectangle in the order left, right,
// top, bottom.
inline FCU_INIT_PARAM_S Param(int32_t iW, int32_t iH, const float af32Rect[4], int32_t iTableMode)
{
    // Zeroed first, so a field not assigned below is 0.
    FCU_INIT_PARAM_S st{};
    st.iSrcWidth = iW;
    st.iSrcHeight = iH;
    st.iTableMode = iTableMode;
    st.f32Left = af32Rect[0];
    st.f32Right = af32Rect[1];
    st.f32Top = af32Rect[2];
    st.f32Bottom = af32Rect[3];
    return st;
}

class Handle {
public:
    explicit Handle(int32_t iSeg) : pv_(QmAlgo_FCU_Creat(iSeg)) {}
    ~Handle() { Release(); }
    // A copy would release the same handle twice.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    int32_t Init(int32_t iW, int32_t iH, const float af32Rect[4], int32_t iTableMode)
    {
        FCU_INIT_PARAM_S st = Param(iW, iH, af32Rect, iTableMode);
        return QmAlgo_FCU_Init(pv_, &st);
    }
    // Clears the pointer, so a second call, or the destructor after an explicit release, returns 0
    // without reaching the library.
    int32_t Release()
    {
        int32_t iRet = pv_ != nullptr ? QmAlgo_FCU_Release(pv_) : 0;
        pv_ = nullptr;
        return iRet;
    }
    void *Get() const { return pv_; }
    FCU_CONTEXT_S *Ctx() const { return static_cast<FCU_CONTEXT_S *>(pv_); }

private:
    void *pv_;
};

inline std::string ReadFile(const std::string &path)
{
    // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline QM_MEM_STATS_S Stats()
{
    QM_MEM_STATS_S st;
    QM_MEM_TestGetStats(&st);
    return st;
}

inline int32_t TotalHeld()
{
    // Queried afresh on each call, not cached.
    QM_MEM_STATS_S st;
    QM_MEM_TestGetStats(&st);
    return st.iTotal;
}

} // namespace fcu_test

#endif // FCU_TEST_UTIL_H
