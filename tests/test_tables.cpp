// The table step: plane sizes, the 360-degree and chord-stretch tables, and
// the chunked table layout.
#include <gtest/gtest.h>

#include <vector>

#include "core/fcu_context.h"
#include "core/fcu_lut.h"
#include "setup/fcu_build.h"
#include "tables/fcu_tables.h"
#include "test_util.h"

namespace {

// A context holding only what the table builders read.
FCU_CONTEXT_S TableContext(int32_t iRadiusUse, int32_t iTableMode)
{
    // Value-initialised, so every table pointer starts null and any field not set below is 0.
    FCU_CONTEXT_S x{};
    x.iRadiusUse = iRadiusUse;
    x.iInnerRadius = 10;
    x.iTableMode = iTableMode;
    // The circle keeps 2 pixels clear of the source edges: radius 100 gives centre 102 in a 204 x
    // 204 source.
    x.iCenterX = iRadiusUse + 2;
    x.iCenterY = iRadiusUse + 2;
    x.stParam.iSrcWidth = 2 * iRadiusUse + 4;
    x.stParam.iSrcHeight = 2 * iRadiusUse + 4;
    x.iSeg = 1;
    return x;
}

// For contexts built in table mode 1. The Sizes test leaves a made-up pointer in its context, so
// that context must not be passed here.
void ReleaseTables(FCU_CONTEXT_S *pstCtx)
{
    FCU_ReleaseBuild(pstCtx);
}

TEST(Pano360Table, Sizes)
{
    // The main width fits the circumference rounded down to a multiple of 8, and the height fits
    // the radius less the inner radius 10, made even: 801 gives 5032.8 -> 5032 and 791 -> 790. At
    // 800 the second plane still equals the main one; at 801 it is halved and rounded down again,
    // 2516 -> 2512 and 395 -> 392.
    const struct {
        int32_t iC;
        int32_t iW, iH, iWs, iHs, iWsC, iHsC;
    } aCases[] = {
        {100, 624, 90, 624, 90, 312, 45},
        {800, 5024, 790, 5024, 790, 2512, 395},
        {801, 5032, 790, 2512, 392, 1256, 196},
        {1000, 6280, 990, 3136, 492, 1568, 246},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iC);
        FCU_CONTEXT_S x = TableContext(c.iC, 0);
        // An address that belongs to no table: it is only compared, never followed, and shows
        // whether the sizes-only path writes to the pointer field.
        FCU_LUT_S *pstSentinel = reinterpret_cast<FCU_LUT_S *>(static_cast<uintptr_t>(0x1230));
        x.astMapTable[1].stMain.pstLutC = pstSentinel;
        ASSERT_EQ(0, FCU_InitPano360Table(&x));
        // Records 0 and 1 differ in the direction their tables look, not in size, so one set of
        // numbers serves both.
        for (int m = 0; m < 2; m++) {
            const FCU_MAP_TABLE_S &t = x.astMapTable[m];
            EXPECT_EQ(c.iW, t.stMain.iWidth);
            EXPECT_EQ(c.iH, t.stMain.iHeight);
            EXPECT_EQ((c.iW + 1) >> 1, t.stMain.iWidthC);
            EXPECT_EQ((c.iH + 1) >> 1, t.stMain.iHeightC);
            EXPECT_EQ(x.stParam.iSrcWidth, t.stMain.iStride);
            EXPECT_EQ((x.stParam.iSrcWidth + 1) >> 1, t.stMain.iStrideC);
            EXPECT_EQ(c.iWs, t.stAux.iWidth);
            EXPECT_EQ(c.iHs, t.stAux.iHeight);
            EXPECT_EQ(c.iWsC, t.stAux.iWidthC);
            EXPECT_EQ(c.iHsC, t.stAux.iHeightC);
            // Null here is the value left by the zeroed context, since table mode 0 builds
            // nothing.
            EXPECT_EQ(nullptr, t.stMain.pstLutY);
        }
        // Without tables the records get their sizes and keep their pointers.
        EXPECT_EQ(pstSentinel, x.astMapTable[1].stMain.pstLutC);
    }
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_InitPano360Table(nullptr));
}

TEST(Pano360Table, ChunkLayout)
{
    // The row counts fit chunks of at most 5 MiB of 4-byte entries. For radius 800 a row has 5024
    // entries, so 5242880 / 20096 gives 260 rows; the 790 table rows then need 4 chunks, the last
    // holding only 10. For radius 801 the halved plane has 392 rows, which fit in one chunk of
    // 521.
    const struct {
        int32_t iC;
        int32_t iChunks, iRows;
    } aCases[] = {{800, 4, 260}, {801, 1, 521}, {100, 1, 2100}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iC);
        FCU_CONTEXT_S x = TableContext(c.iC, 1);
        ASSERT_EQ(0, FCU_InitPano360Table(&x));
        const FCU_LUT_S *pstLut = x.astMapTable[0].stMain.pstLutY;
        ASSERT_NE(nullptr, pstLut);
        EXPECT_EQ(c.iChunks, pstLut->iChunkNum);
        EXPECT_EQ(c.iRows, pstLut->iChunkRows);
        // The chunk length counts entries, not bytes, and follows the stAux width because the
        // tables are built for that plane.
        EXPECT_EQ(c.iRows * x.astMapTable[0].stAux.iWidth, pstLut->iChunkLen);
        EXPECT_EQ(c.iChunks, x.astMapTable[1].stMain.pstLutY->iChunkNum);
        ReleaseTables(&x);
    }
}

// Column 0 looks straight down; row 0 of the ceiling table samples the outer
// radius, row 0 of the desktop table the inner one.
TEST(Pano360Table, FirstEntries)
{
    FCU_LUT_S *pstCeil = nullptr;
    FCU_LUT_S *pstDesk = nullptr;
    const int32_t iCx = 300, iCy = 280, iS = 640, iA = 10, iC = 100;
    ASSERT_EQ(0, FCU_CreatePano360Lut(624, 90, iCx, iCy, iS, 480, iA, iC, 1.0f, 1.0f, 0, 0, &pstCeil, &pstDesk, 1, nullptr));
    // An entry is x + y * stride. The ceiling table starts at radius 100 below the centre, (300,
    // 380), which is 300 + 380 * 640 = 243500; the desktop table starts at radius 10, (300, 290).
    EXPECT_EQ(iCx + (iCy + iC) * iS, FCU_LutRow(pstCeil, 0, 624)[0]);
    EXPECT_EQ(iCx + (iCy + iA) * iS, FCU_LutRow(pstDesk, 0, 624)[0]);
    // A quarter turn on: the ceiling table looks left, the desktop table right.
    EXPECT_EQ(iCx - iC + iCy * iS, FCU_LutRow(pstCeil, 0, 624)[156]);
    // Column 156 is 624 / 4. The two tables run round the circle in opposite directions, so the
    // same column lands on opposite sides of the centre.
    EXPECT_EQ(iCx + iA + iCy * iS, FCU_LutRow(pstDesk, 0, 624)[156]);
    FCU_ReleaseLut(pstCeil);
    FCU_ReleaseLut(pstDesk);
}

// Entries that the geometry puts outside the source plane are clamped to its
// last row or column when the table is built.
TEST(Pano360Table, EntriesStayInsideThePlane)
{
    FCU_LUT_S *apstLut[2] = {nullptr, nullptr};
    const int32_t iS = 150, iRows = 130;
    // A circle of radius 100 centred near the plane's corner, crop offset pushing it further out.
    ASSERT_EQ(0, FCU_CreatePano360Lut(624, 90, 20, 110, iS, iRows, 10, 100, 1.25f, 1.0f, 7, 9, &apstLut[0],
                                      &apstLut[1], 1, nullptr));
    for (FCU_LUT_S *pstLut : apstLut) {
        bool bEdge = false;
        for (int32_t k = 0; k < 90; k++) {
            const int32_t *piRow = FCU_LutRow(pstLut, k, 624);
            for (int32_t j = 0; j < 624; j++) {
                ASSERT_GE(piRow[j], 0);
                ASSERT_LT(piRow[j], iS * iRows);
                // Column 0 or the last row. At least one such entry is required, so the range
                // checks cannot pass on a geometry that stays well inside the plane.
                bEdge = bEdge || piRow[j] % iS == 0 || piRow[j] / iS == iRows - 1;
            }
        }
        EXPECT_TRUE(bEdge);
        FCU_ReleaseLut(pstLut);
    }
}

TEST(ChordTable, SizesAndCentreEntries)
{
    // Both sides fit the diameter 2C: the width rounded down to a multiple of 8, the height 9/16
    // of 2C rounded down to a multiple of 4. For 398 that is 796 -> 792 and 447.75 -> 444.
    const struct {
        int32_t iC;
        int32_t iW, iH, iWc, iHc;
    } aCases[] = {{100, 200, 112, 100, 56}, {398, 792, 444, 396, 222}};
    for (const auto &c : aCases) {
        SCOPED_TRACE(c.iC);
        FCU_CONTEXT_S x = TableContext(c.iC, 1);
        ASSERT_EQ(0, FCU_InitWallViewTable(&x));
        const FCU_MAP_PLANE_S &p = x.astMapTable[2].stMain;
        EXPECT_EQ(c.iW, p.iWidth);
        EXPECT_EQ(c.iH, p.iHeight);
        EXPECT_EQ(c.iWc, p.iWidthC);
        EXPECT_EQ(c.iHc, p.iHeightC);
        EXPECT_EQ(x.stParam.iSrcWidth, p.iStride);
        const int32_t iS = x.stParam.iSrcWidth;
        const int32_t *piMid = FCU_LutRow(p.pstLutY, c.iH >> 1, c.iW);
        // In the middle row one table column is one source pixel. For radius 100 the centre entry
        // is 102 + 102 * 204 = 20910 and column 0 is 100 less, 20810.
        EXPECT_EQ(x.iCenterX + x.iCenterY * iS, piMid[c.iW >> 1]);
        // W2 = 2C here: column 0 of the middle row is the left end of the diameter.
        EXPECT_EQ(x.iCenterX - (c.iW >> 1) + x.iCenterY * iS, piMid[0]);
        const int32_t iSc = (iS + 1) >> 1;
        // The chroma table indexes a half-size plane, so centre and stride are both halved: 51 +
        // 51 * 102 = 5253 for radius 100.
        EXPECT_EQ((x.iCenterX >> 1) + (x.iCenterY >> 1) * iSc, FCU_LutRow(p.pstLutC, c.iHc >> 1, c.iWc)[c.iWc >> 1]);
        ReleaseTables(&x);
    }
}

TEST(ChordTable, WithoutTablesTheRecordHasSizesOnly)
{
    FCU_CONTEXT_S x = TableContext(100, 0);
    // Non-null on purpose: the zeroed context would hold null anyway, so only this shows that the
    // call clears the field. The 360-degree records behave differently and keep their pointers.
    x.astMapTable[2].stMain.pstLutY = reinterpret_cast<FCU_LUT_S *>(static_cast<uintptr_t>(0x40));
    ASSERT_EQ(0, FCU_InitWallViewTable(&x));
    EXPECT_EQ(200, x.astMapTable[2].stMain.iWidth);
    EXPECT_EQ(nullptr, x.astMapTable[2].stMain.pstLutY);
    EXPECT_EQ(nullptr, x.astMapTable[2].stMain.pstLutC);
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_InitWallViewTable(nullptr));
}

TEST(MapTables, PlanesOfTheWorkedExample)
{
    fcu_test::Handle h(1);
    const float af32Full[4] = {0, 1, 0, 1};
    ASSERT_EQ(0, h.Init(1080, 1080, af32Full, 0));
    const FCU_CONTEXT_S &x = *h.Ctx();
    EXPECT_EQ(1592, x.stPtzPlane.stMain.iWidth);
    EXPECT_EQ(1068, x.stPtzPlane.stMain.iHeight);
    EXPECT_EQ(796, x.stPtzPlane.stMain.iWidthC);
    EXPECT_EQ(534, x.stPtzPlane.stMain.iHeightC);
    // The stride is that of the working frame, 1072 for a 1080 source, not the source width
    // itself.
    EXPECT_EQ(1072, x.stPtzPlane.stMain.iStride);
    EXPECT_EQ(1068, x.stPtzPlane.stAux.iWidth);
    EXPECT_EQ(1068, x.stPtzPlane.stAux.iHeight);
    EXPECT_EQ(534, x.stPtzPlane.stAux.iWidthC);
    // The usable radius here is (1072 - 4) / 2 = 534, and its circumference 3355.2 rounds down to
    // 3352.
    EXPECT_EQ(3352, x.astMapTable[0].stMain.iWidth);
    EXPECT_EQ(524, x.astMapTable[1].stAux.iHeight);
    EXPECT_EQ(1064, x.astMapTable[2].stMain.iWidth);
    EXPECT_EQ(600, x.astMapTable[2].stMain.iHeight);
    // The wall view has no second plane; its picture size is the one in stMain.
    EXPECT_EQ(0, x.astMapTable[2].stAux.iWidth);
    EXPECT_EQ(FCU_ERR_NULLPTR, FCU_InitMapTables(nullptr));
}

TEST(MapTables, PtzPlaneSizes)
{
    // In each row the PTZ height and the wall side are the working width less 4.
    const struct {
        int32_t iWork;
        int32_t iPw, iPh, iWall;
    } aCases[] = {{1072, 1592, 1068, 1068}, {1088, 1616, 1084, 1084}, {1000, 1484, 996, 996}};
    for (const auto &c : aCases) {
        fcu_test::Handle h(1);
        // A square source whose whole-frame circle gives this working frame.
        const float af32Rect[4] = {0, static_cast<float>(c.iWork + 8) / 2000.0f, 0,
                                   static_cast<float>(c.iWork + 8) / 2000.0f};
        ASSERT_EQ(0, h.Init(2000, 2000, af32Rect, 0));
        // Checked first because the sizes below hold only for this frame: for 1072 the rectangle
        // covers 1080 of the 2000 pixels.
        ASSERT_EQ(c.iWork, h.Ctx()->iWorkWidth);
        EXPECT_EQ(c.iPw, h.Ctx()->stPtzPlane.stMain.iWidth) << c.iWork;
        EXPECT_EQ(c.iPh, h.Ctx()->stPtzPlane.stMain.iHeight) << c.iWork;
        EXPECT_EQ(c.iWall, h.Ctx()->stPtzPlane.stAux.iWidth) << c.iWork;
    }
}

// With tables, a usable radius below 12 is refused before anything is built;
// without, radii from 2 up are accepted.
TEST(MapTables, RadiusRule)
{
    // The usable radius is (frame - 4) / 2: a frame of 24 gives 10 and is refused with tables, 32
    // gives 14 and passes, 8 gives 2 and passes without. Mode 2 follows the rule without tables.
    const struct {
        int32_t iWork;
        int32_t iTableMode;
        int32_t iRet;
    } aCases[] = {{24, 1, FCU_ERR_PARAM}, {32, 1, 0}, {8, 0, 0}, {8, 2, 0}, {8, 1, FCU_ERR_PARAM}};
    const int32_t iBefore = fcu_test::TotalHeld();
    for (const auto &c : aCases) {
        fcu_test::Handle h(1);
        const float af32Rect[4] = {0, static_cast<float>(c.iWork + 4) / 1000.0f, 0,
                                   static_cast<float>(c.iWork + 4) / 1000.0f};
        // Taken after the handle exists, so its own memory is not counted as left over from a
        // refused Init.
        const int32_t iHeld = fcu_test::TotalHeld();
        EXPECT_EQ(c.iRet, h.Init(1000, 1000, af32Rect, c.iTableMode)) << c.iWork << "/" << c.iTableMode;
        // A refused configuration leaves the handle as it was (here: new).
        EXPECT_EQ(c.iRet == 0 ? c.iWork : 0, h.Ctx()->iWorkWidth);
        if (c.iRet != 0) {
            EXPECT_EQ(iHeld, fcu_test::TotalHeld());
        }
    }
    // By now each handle has gone out of scope, so this also covers the accepted configurations
    // and the tables built for frame 32.
    EXPECT_EQ(iBefore, fcu_test::TotalHeld());
}

} // namespace
