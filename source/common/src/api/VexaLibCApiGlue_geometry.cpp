// The exports of vexa/Geometry.h.

#include "api/VexaLibCApiGlue.h"

namespace {

// What the exports that return a rectangle give back after a failure. They have no image to store
// the error in, so this value is the host's one sign of it.
constexpr VexaRect kNoRect{-1, -1, -1, -1};
// The starting angle for the forms that take a single angle.
constexpr int32_t kUpright = 0;

// The host's four result pointers, in the order of the C signatures: both x values, then both y
// values. VexaRect orders them by corner, so its fields are matched by name and not by place.
struct Coordinates {
    int32_t *x0, *x1, *y0, *y1;
};

// Computes a rectangle and spreads it over the host's four pointers, for the exports that return a
// status. The operation runs inside Status, so it may raise freely, for instance through Given on
// a NULL argument; the host's variables then stay as they were.
template <class Operation>
int32_t ReportRect(Coordinates out, Operation operation) {
    return Status(nullptr, [&] {
        const VexaRect rect = operation();
        // Both ties are built before anything is assigned, so a NULL among the four pointers
        // raises kVexaBadArgument with none of the others written. The corners (0, 0) and (64, 32)
        // are stored as x0 = 0, x1 = 64, y0 = 0 and y1 = 32.
        std::tie(Given(out.x0), Given(out.x1), Given(out.y0), Given(out.y1)) =
            std::tie(rect.x0, rect.x1, rect.y0, rect.y1);
    });
}

// Resolution N is full size and each step below it is one reduction: with N = 5, r = 3 asks for 2
// reductions and r = 5 for none. The parameters are 64 bits wide because callers pass signed and
// unsigned values. A negative r is refused, a negative N leaves no valid r, and 4294967295 stays a
// large number instead of becoming -1.
VexaRect AtResolution(const VexaRect& rect, int64_t r, int64_t N) {
    Require(r >= 0 && r <= N, kVexaBadArgument);
    // N has no upper limit of its own, so the difference is capped before it is narrowed to int;
    // without that, N = 4294967295 with r = 0 would not fit.
    return MapRectToLowerRes(rect, static_cast<int>(std::min<int64_t>(N - r, kMaxLevels)));
}

// The tile's box is found on the canvas first and then mapped to the grid of component c. A NULL
// geometry raises, so this must run inside ReportRect or Guarded.
VexaRect TileComponentRect(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty, int32_t c) {
    return Given(geometry).MapCanvasCoordRectToComponentRect(Given(geometry).GetTileBoundingBox(tx, ty), c);
}

void FillTileGeometry(VexaTileGeometry& record, IVexaImageGeometry& geometry, uint32_t c, uint32_t tile) {
    record = geometry.GetTileGeometry(static_cast<int32_t>(c), static_cast<int32_t>(tile));
    // This must follow the assignment above, which replaces the whole record, this pointer
    // included. The record borrows the geometry and does not keep it alive.
    record.geometry = &geometry;
}

}  // namespace

IVexaImageGeometry* VexaImageGeometryCreate() {
    return Create<IVexaImageGeometry>();
}

// A geometry goes through GeometryDelete, not through the default HostDelete that suffices for a
// tile record.
int32_t VexaImageGeometryDestroy(IVexaImageGeometry* geometry) {
    return Destroy(geometry, GeometryDelete());
}

// With a NULL for either argument nothing happens and the result is still kVexaOk, so that status
// does not prove that the geometry was set up.
int32_t VexaImageGeometryInit(IVexaImageGeometry* geometry, const VexaImageGeometryParams* params) {
    return Status(nullptr, [&] {
        if (geometry && params) geometry->Init(*params);
    });
}

// A NULL source is passed on as NULL parameters, which leaves the geometry as it was and returns
// kVexaOk.
int32_t VexaImageGeometryCopyInit(IVexaImageGeometry* geometry, const IVexaImageGeometry* source) {
    return VexaImageGeometryInit(geometry, source ? &source->GetParams() : nullptr);
}

VexaImageGeometryParams VexaImageGeometryGetParams(IVexaImageGeometry* geometry) {
    return geometry ? geometry->GetParams() : VexaImageGeometryParams{};
}

// A missing geometry counts as inconsistent.
bool VexaImageGeometryParamsAreInConsistent(IVexaImageGeometry* geometry) {
    return !geometry || geometry->ParamsAreInConsistent();
}

// This and the four functions after it answer -1 for a NULL geometry.
int32_t VexaImageGeometryGetNumXTiles(IVexaImageGeometry* geometry) {
    return geometry ? geometry->GetNumXTiles() : kNoCount;
}

int32_t VexaImageGeometryGetNumYTiles(IVexaImageGeometry* geometry) {
    return geometry ? geometry->GetNumYTiles() : kNoCount;
}

int32_t VexaImageGeometryGetTileNum(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty) {
    return geometry ? geometry->GetTileNum(tx, ty) : kNoCount;
}

int32_t VexaImageGeometryGetXIndex(IVexaImageGeometry* geometry, int32_t tile) {
    return geometry ? geometry->GetXIndex(tile) : kNoCount;
}

int32_t VexaImageGeometryGetYIndex(IVexaImageGeometry* geometry, int32_t tile) {
    return geometry ? geometry->GetYIndex(tile) : kNoCount;
}

int32_t VexaImageGeometryGetTileBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty, int32_t* x0,
                                            int32_t* x1, int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return Given(geometry).GetTileBoundingBox(tx, ty); });
}

int32_t VexaImageGeometryGetTileCompBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty, int32_t c,
                                                int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return TileComponentRect(geometry, tx, ty, c); });
}

int32_t VexaImageGeometryGetTileResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty,
                                                      uint32_t r, uint32_t N, int32_t* x0, int32_t* x1, int32_t* y0,
                                                      int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(Given(geometry).GetTileBoundingBox(tx, ty), r, N); });
}

// The mapping to the component's grid comes first, then the reduction to resolution r.
int32_t VexaImageGeometryGetTileCompResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty,
                                                          int32_t c, uint32_t r, uint32_t N, int32_t* x0, int32_t* x1,
                                                          int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(TileComponentRect(geometry, tx, ty, c), r, N); });
}

// The geometry and the tile indices are ignored, so the geometry may be NULL. The region is
// reduced as given and is not clipped to a tile.
int32_t VexaImageGeometryGetTileResolutionBoundingBoxOfRegion(IVexaImageGeometry*, const VexaRect* region, uint32_t,
                                                              uint32_t, uint32_t r, uint32_t N, int32_t* x0,
                                                              int32_t* x1, int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(Given(region), r, N); });
}

int32_t VexaImageGeometryGetImageResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t r, uint32_t N,
                                                       int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(Given(geometry).GetImageRect(), r, N); });
}

VexaRect VexaImageGeometryMapCanvasCoordRectToComponentRect(IVexaImageGeometry* geometry, const VexaRect* rect,
                                                            int32_t c) {
    return Guarded(nullptr, kNoRect, [&] { return Given(geometry).MapCanvasCoordRectToComponentRect(Given(rect), c); });
}

// N comes before r here, the reverse of the exports above, and the call to AtResolution puts them
// back in order. The geometry is not used.
VexaRect VexaImageGeometryMapRectToLowerRes(IVexaImageGeometry*, const VexaRect* rect, uint32_t N, int32_t r) {
    return Guarded(nullptr, kNoRect, [&] { return AtResolution(Given(rect), r, N); });
}

VexaRect VexaImageGeometryMapCanvasCoordRectToLowerResComponentRect(IVexaImageGeometry* geometry, const VexaRect* rect,
                                                                    int32_t c, uint32_t N, int32_t r) {
    return Guarded(nullptr, kNoRect, [&] {
        return AtResolution(Given(geometry).MapCanvasCoordRectToComponentRect(Given(rect), c), r, N);
    });
}

void VexaImageGeometryComputeTransformedPoint(IVexaImageGeometry* geometry, uint32_t x, uint32_t y, uint32_t* outX,
                                              uint32_t* outY, int32_t angle) {
    VexaImageGeometryComputeTransformedPointUsingOrientations(geometry, x, y, kUpright, outX, outY, angle);
}

// With a NULL geometry or result pointer it returns without storing anything, and having no status
// it cannot say so.
void VexaImageGeometryComputeTransformedPointUsingOrientations(IVexaImageGeometry* geometry, uint32_t x, uint32_t y,
                                                               int32_t fromAngle, uint32_t* outX, uint32_t* outY,
                                                               int32_t toAngle) {
    if (!geometry || !outX || !outY) return;
    const VexaPoint point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    // The point is turned as a rectangle whose two corners coincide, so it does not matter which
    // corner the turn puts first, and reading x0 and y0 is enough.
    const VexaRect turned =
        geometry->TransformRectUsingOrientations({point.x, point.y, point.x, point.y}, fromAngle, toAngle);
    Report(outX, turned.x0);
    Report(outY, turned.y0);
}

VexaRect VexaImageGeometryComputeTransformedRect(IVexaImageGeometry* geometry, const VexaRect* rect, int32_t angle) {
    return VexaImageGeometryComputeTransformedRectUsingOrientations(geometry, rect, kUpright, angle);
}

// Returns the turned rectangle and leaves the host's own unchanged. A NULL geometry or rectangle
// gives kNoRect.
VexaRect VexaImageGeometryComputeTransformedRectUsingOrientations(IVexaImageGeometry* geometry, const VexaRect* rect,
                                                                  int32_t fromAngle, int32_t toAngle) {
    return Guarded(nullptr, kNoRect,
                   [&] { return Given(geometry).TransformRectUsingOrientations(Given(rect), fromAngle, toAngle); });
}

void VexaImageGeometryTransformRect(IVexaImageGeometry* geometry, VexaRect* rect, int32_t angle) {
    VexaImageGeometryTransformRectUsingOrientations(geometry, rect, kUpright, angle);
}

// Works in place, unlike the Compute functions: the new rectangle is complete before it overwrites
// the old one. With a NULL argument nothing changes.
void VexaImageGeometryTransformRectUsingOrientations(IVexaImageGeometry* geometry, VexaRect* rect, int32_t fromAngle,
                                                     int32_t toAngle) {
    if (geometry && rect) *rect = geometry->TransformRectUsingOrientations(*rect, fromAngle, toAngle);
}

VexaTileGeometry* VexaTileGeometryCreate() {
    return Create<VexaTileGeometry>();
}

// NULL is accepted, because HostDelete skips it, and the result is kVexaOk in either case.
int32_t VexaTileGeometryDestroy(VexaTileGeometry* record) {
    return Destroy(record);
}

int32_t VexaTileGeometryInit(VexaTileGeometry* record, IVexaImageGeometry* geometry, uint32_t c, uint32_t tile) {
    return Status(nullptr, [&] { FillTileGeometry(Given(record), Given(geometry), c, tile); });
}

// A NULL geometry makes the tile number -1, which turns into 4294967295 as a uint32_t. It is not
// used, because VexaTileGeometryInit refuses the NULL geometry first with kVexaBadArgument.
int32_t VexaTileGeometryInitUsingTileIndices(VexaTileGeometry* record, IVexaImageGeometry* geometry, uint32_t c,
                                             uint32_t tx, uint32_t ty) {
    return VexaTileGeometryInit(record, geometry, c, VexaImageGeometryGetTileNum(geometry, tx, ty));
}

int32_t VexaTileGeometryGetResolutionCoords(VexaTileGeometry* record, uint32_t r, int32_t N, int32_t* x0, int32_t* x1,
                                            int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(RectOf(Given(record)), r, N); });
}

// The record is ignored and may be NULL; the region alone is reduced.
int32_t VexaTileGeometryGetResolutionCoordsofRegion(VexaTileGeometry*, const VexaRect* region, uint32_t r, int32_t N,
                                                    int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) {
    return ReportRect({x0, x1, y0, y1}, [&] { return AtResolution(Given(region), r, N); });
}

// A NULL on either side answers false. The region must equal the record's own rectangle; lying
// inside it is not enough.
bool VexaTileGeometryRegionIsTile(VexaTileGeometry* record, const VexaRect* region) {
    return record && region && RectOf(*record) == *region;
}

// A NULL on either side gives kVexaBadArgument and copies nothing.
int32_t VexaCopyRect(VexaRect* destination, const VexaRect* source) {
    return Status(nullptr, [&] { Given(destination) = Given(source); });
}
