/*
 * Checks the geometry functions of the C API against numbers worked out by hand. The fixture
 * describes a canvas of 1000 by 500 whose image starts at (101, 20), with tiles of 256 by 300 from
 * (0, 10) and a second component subsampled by 2 and 3. These uneven numbers make each clipping
 * and each rounding up show in the results.
 */
#include "support/Testing.h"

namespace {

// Members are initialised in the order of their declaration, so owner has to stay ahead of g, and
// params is complete before the constructor's body hands it over.
struct Geometry : testing::Test {
    Geometry() { VexaImageGeometryInit(g, &params); }

    uint32_t depths[2] = {8, 12}, XRsiz[2] = {1, 2}, YRsiz[2] = {1, 3};
    VexaImageGeometryParams params{2, depths, 1000, 500, 101, 20, XRsiz, YRsiz, 256, 300, 0, 10};
    const Owner<IVexaImageGeometry> owner{VexaImageGeometryCreate(), VexaImageGeometryDestroy};
    IVexaImageGeometry* const g = owner.get();
    VexaRect r{};
};

}  // namespace

TEST_F(Geometry, MapsTilesToComponentsAndResolutions) {
    // Across, 1000 / 256 rounds up to 4 tiles; down, (500 - 10) / 300 rounds up to 2. Tile 7 is
    // therefore column 3 of row 1, and its box is cut at the image's edges.
    EXPECT_EQ(std::pair(VexaImageGeometryGetNumXTiles(g), VexaImageGeometryGetNumYTiles(g)), std::pair(4, 2));
    EXPECT_EQ(std::pair(VexaImageGeometryGetXIndex(g, 7), VexaImageGeometryGetYIndex(g, 7)), std::pair(3, 1));
    VexaImageGeometryGetTileBoundingBox(g, 3, 1, &r.x0, &r.x1, &r.y0, &r.y1);
    EXPECT_EQ(Corners(r), Corners({768, 310, 1000, 500}));
    // Tile 0 covers (101, 20) to (256, 310) on the canvas. Dividing by 2 and 3 and rounding up
    // gives 51, 7, 128 and 104.
    VexaImageGeometryGetTileCompBoundingBox(g, 0, 0, 1, &r.x0, &r.x1, &r.y0, &r.y1);
    EXPECT_EQ(Corners(r), Corners({51, 7, 128, 104}));
    // Resolution 1 of 3 levels is two halvings down, so the box is divided by 4, again rounded up:
    // 51 becomes 13.
    VexaImageGeometryGetTileCompResolutionBoundingBox(g, 0, 0, 1, 1, 3, &r.x0, &r.x1, &r.y0, &r.y1);
    EXPECT_EQ(Corners(r), Corners({13, 2, 32, 26}));
    const VexaRect tile{101, 20, 256, 310};
    EXPECT_EQ(Corners(VexaImageGeometryMapCanvasCoordRectToLowerResComponentRect(g, &tile, 1, 3, 1)), Corners(r));
    VexaImageGeometryGetImageResolutionBoundingBox(g, 1, 3, &r.x0, &r.x1, &r.y0, &r.y1);
    EXPECT_EQ(Corners(r), Corners({26, 5, 250, 125}));

    const Owner<VexaTileGeometry> record(VexaTileGeometryCreate(), VexaTileGeometryDestroy);
    ASSERT_EQ(VexaTileGeometryInitUsingTileIndices(record.get(), g, 1, 0, 0), kVexaOk);
    const VexaRect component = VexaImageGeometryMapCanvasCoordRectToComponentRect(g, &tile, 1);
    EXPECT_TRUE(VexaTileGeometryRegionIsTile(record.get(), &component));
    // Here the divisor is 2^32, too large for a shift of a 32-bit value. Every positive coordinate
    // rounds up to 1.
    VexaTileGeometryGetResolutionCoords(record.get(), 0, 32, &r.x0, &r.x1, &r.y0, &r.y1);
    EXPECT_EQ(Corners(r), Corners({1, 1, 1, 1}));
}

TEST_F(Geometry, TurnsWithTheGrid) {
    const VexaRect upright{10, 20, 30, 40};
    // A quarter turn maps x to 500 - y and y to x, so the edges 20 and 40 become 480 and 460. An
    // angle that is no multiple of 90 leaves the rectangle as it is.
    const std::pair<int32_t, VexaRect> cases[] = {
        {90, {460, 10, 480, 30}}, {180, {970, 460, 990, 480}}, {270, {20, 970, 40, 990}}, {45, upright}};
    for (const auto& [angle, turned] : cases) {
        r = VexaImageGeometryComputeTransformedRect(g, &upright, angle);
        EXPECT_EQ(Corners(r), Corners(turned));
        VexaImageGeometryTransformRectUsingOrientations(g, &r, angle, 0);
        EXPECT_EQ(Corners(r), Corners(upright));
    }
    uint32_t x = 0, y = 0;
    VexaImageGeometryComputeTransformedPoint(g, 10, 20, &x, &y, 90);
    EXPECT_EQ(std::pair(x, y), std::pair(480u, 10u));
    // From 90 to 270 is a half turn on a canvas that is now 500 wide and 1000 high: 500 - 480 = 20
    // and 1000 - 10 = 990.
    VexaImageGeometryComputeTransformedPointUsingOrientations(g, x, y, 90, &x, &y, 270);
    EXPECT_EQ(std::pair(x, y), std::pair(20u, 990u));
}

TEST_F(Geometry, RefusesWhatItCannotAnswer) {
    EXPECT_EQ(VexaImageGeometryGetTileCompBoundingBox(g, 0, 0, 2, &r.x0, &r.x1, &r.y0, &r.y1), kVexaBadArgument);
    EXPECT_EQ(VexaImageGeometryGetTileResolutionBoundingBox(g, 0, 0, 4, 3, &r.x0, &r.x1, &r.y0, &r.y1),
              kVexaBadArgument);
    EXPECT_EQ(Corners(VexaImageGeometryComputeTransformedRect(g, nullptr, 90)), Corners({-1, -1, -1, -1}));
    EXPECT_EQ(VexaImageGeometryGetNumXTiles(nullptr), -1);
    EXPECT_EQ(VexaCopyRect(&r, nullptr), kVexaBadArgument);

    EXPECT_FALSE(VexaImageGeometryParamsAreInConsistent(g));
    using P = VexaImageGeometryParams;
    // Each entry spoils one field of a fresh copy: a grid that starts right of the image, a first
    // tile that ends at 101 where the image begins, a tile of no height, an origin below the
    // image, and a right edge left of the origin. Init accepts them all; only the separate check
    // reports them.
    const std::pair<uint32_t P::*, uint32_t> faults[] = {
        {&P::XTOsiz, 102}, {&P::XTsiz, 101}, {&P::YTsiz, 0}, {&P::YOsiz, 1u << 31}, {&P::Xsiz, 100}};
    for (const auto& [field, value] : faults) {
        VexaImageGeometryParams faulty = params;
        faulty.*field = value;
        EXPECT_EQ(VexaImageGeometryInit(g, &faulty), kVexaOk);
        EXPECT_TRUE(VexaImageGeometryParamsAreInConsistent(g)) << value;
    }
}
