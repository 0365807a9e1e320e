// The reference grid of ITU-T T.800 Annex B: tiles, components, resolutions and orientations.
//
// Resolution r of N decomposition levels is the image divided by 2^(N - r): 0 is the smallest and N is full size.
// Rectangles exclude x1 and y1. Take care of the order: a VexaRect is x0, y0, x1, y1, but four output pointers are
// x0, x1, y0, y1.
#pragma once

#include "vexa/Platform.h"

class IVexaImageGeometry;
class VexaBlkAllocator;

struct VexaRect {
    int32_t x0, y0, x1, y1;
};

struct VexaPoint {
    int32_t x, y;
};

struct VexaSize {
    uint32_t width, height;
};

/// The values of a SIZ marker segment. The three arrays have an entry for each component.
struct VexaImageGeometryParams {
    uint32_t numComponents;
    uint32_t* depths;
    uint32_t Xsiz, Ysiz;    ///< The far corner of the image on the grid.
    uint32_t XOsiz, YOsiz;  ///< Its near corner.
    uint32_t* XRsiz;        ///< Subsampling factors, at least 1.
    uint32_t* YRsiz;
    uint32_t XTsiz, YTsiz;    ///< The size of a tile.
    uint32_t XTOsiz, YTOsiz;  ///< The near corner of the first tile.
};

/// One component of one tile.
struct VexaTileGeometry {
    IVexaImageGeometry* geometry;  ///< What it was filled from; NULL in the records of an image.
    VexaBlkAllocator* allocator;   ///< NULL.
    uint32_t component;
    uint32_t tile;
    uint32_t depth;
    uint32_t XRsiz, YRsiz;
    int32_t x0, y0, x1, y1;  ///< On the component's grid.
};

extern "C" {

/// A new, empty geometry that the host destroys; NULL when out of memory.
VEXA_API IVexaImageGeometry* VexaImageGeometryCreate();
/// Returns 0, also for NULL. Not for one that a VexaEncOpt still owns; that of a decoded file is left alone.
VEXA_API int32_t VexaImageGeometryDestroy(IVexaImageGeometry* geometry);

/// Fill a geometry with a copy of the values, as often as wanted. 0, also for inconsistent values and (doing nothing)
/// for a NULL argument; kVexaOutOfMemory.
VEXA_API int32_t VexaImageGeometryInit(IVexaImageGeometry* geometry, const VexaImageGeometryParams* params);
VEXA_API int32_t VexaImageGeometryCopyInit(IVexaImageGeometry* geometry, const IVexaImageGeometry* source);

/// The values, with the geometry's own arrays; all zero for NULL.
VEXA_API VexaImageGeometryParams VexaImageGeometryGetParams(IVexaImageGeometry* geometry);
/// True for NULL, and for offsets and sizes that break the rules of T.800 B.3.
VEXA_API bool VexaImageGeometryParamsAreInConsistent(IVexaImageGeometry* geometry);

/// The tile grid: its columns and rows, and between a tile's index and its column and row. -1 for NULL.
VEXA_API int32_t VexaImageGeometryGetNumXTiles(IVexaImageGeometry* geometry);
VEXA_API int32_t VexaImageGeometryGetNumYTiles(IVexaImageGeometry* geometry);
VEXA_API int32_t VexaImageGeometryGetTileNum(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty);
VEXA_API int32_t VexaImageGeometryGetXIndex(IVexaImageGeometry* geometry, int32_t tile);
VEXA_API int32_t VexaImageGeometryGetYIndex(IVexaImageGeometry* geometry, int32_t tile);

// The bounding boxes return 0, or kVexaBadArgument for a NULL pointer that they need, a component that is not there, or
// r > N.

/// The tile in column tx and row ty, on the reference grid.
VEXA_API int32_t VexaImageGeometryGetTileBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty,
                                                     int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);
/// The tile on the grid of component c.
VEXA_API int32_t VexaImageGeometryGetTileCompBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty,
                                                         int32_t c, int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);
/// The tile at resolution r: the size and place of the samples that decoding it gives.
VEXA_API int32_t VexaImageGeometryGetTileResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t tx, uint32_t ty,
                                                               uint32_t r, uint32_t N, int32_t* x0, int32_t* x1,
                                                               int32_t* y0, int32_t* y1);
/// The tile on the grid of component c, at resolution r.
VEXA_API int32_t VexaImageGeometryGetTileCompResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t tx,
                                                                   uint32_t ty, int32_t c, uint32_t r, uint32_t N,
                                                                   int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);
/// `region` at resolution r; tx and ty are not used.
VEXA_API int32_t VexaImageGeometryGetTileResolutionBoundingBoxOfRegion(IVexaImageGeometry* geometry,
                                                                       const VexaRect* region, uint32_t tx, uint32_t ty,
                                                                       uint32_t r, uint32_t N, int32_t* x0, int32_t* x1,
                                                                       int32_t* y0, int32_t* y1);
/// The whole image at resolution r.
VEXA_API int32_t VexaImageGeometryGetImageResolutionBoundingBox(IVexaImageGeometry* geometry, uint32_t r, uint32_t N,
                                                                int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1);

/// A rectangle of the reference grid on the grid of component c, at resolution r, or both. Four times -1 for the
/// arguments that the bounding boxes refuse.
VEXA_API VexaRect VexaImageGeometryMapCanvasCoordRectToComponentRect(IVexaImageGeometry* geometry, const VexaRect* rect,
                                                                     int32_t c);
VEXA_API VexaRect VexaImageGeometryMapRectToLowerRes(IVexaImageGeometry* geometry, const VexaRect* rect, uint32_t N,
                                                     int32_t r);
VEXA_API VexaRect VexaImageGeometryMapCanvasCoordRectToLowerResComponentRect(IVexaImageGeometry* geometry,
                                                                             const VexaRect* rect, int32_t c,
                                                                             uint32_t N, int32_t r);

// An angle of 90, 180 or 270 turns the whole Xsiz x Ysiz grid clockwise; any other leaves it alone. The
// UsingOrientations forms undo `fromAngle` and then apply `toAngle`. With a NULL pointer, those that return a rectangle
// return four times -1 and the others do nothing.

VEXA_API void VexaImageGeometryComputeTransformedPoint(IVexaImageGeometry* geometry, uint32_t x, uint32_t y,
                                                       uint32_t* outX, uint32_t* outY, int32_t angle);
VEXA_API void VexaImageGeometryComputeTransformedPointUsingOrientations(IVexaImageGeometry* geometry, uint32_t x,
                                                                        uint32_t y, int32_t fromAngle, uint32_t* outX,
                                                                        uint32_t* outY, int32_t toAngle);
VEXA_API VexaRect VexaImageGeometryComputeTransformedRect(IVexaImageGeometry* geometry, const VexaRect* rect,
                                                          int32_t angle);
VEXA_API VexaRect VexaImageGeometryComputeTransformedRectUsingOrientations(IVexaImageGeometry* geometry,
                                                                           const VexaRect* rect, int32_t fromAngle,
                                                                           int32_t toAngle);
VEXA_API void VexaImageGeometryTransformRect(IVexaImageGeometry* geometry, VexaRect* rect, int32_t angle);
VEXA_API void VexaImageGeometryTransformRectUsingOrientations(IVexaImageGeometry* geometry, VexaRect* rect,
                                                              int32_t fromAngle, int32_t toAngle);

/// A zeroed record that the host destroys; NULL when out of memory.
VEXA_API VexaTileGeometry* VexaTileGeometryCreate();
/// Returns 0.
VEXA_API int32_t VexaTileGeometryDestroy(VexaTileGeometry* record);
/// Fill the record for component c of a tile. 0 or kVexaBadArgument, as the bounding boxes.
VEXA_API int32_t VexaTileGeometryInit(VexaTileGeometry* record, IVexaImageGeometry* geometry, uint32_t c,
                                      uint32_t tile);
VEXA_API int32_t VexaTileGeometryInitUsingTileIndices(VexaTileGeometry* record, IVexaImageGeometry* geometry,
                                                      uint32_t c, uint32_t tx, uint32_t ty);
/// The record's rectangle, or `region`, at resolution r. 0 or kVexaBadArgument, as the bounding boxes.
VEXA_API int32_t VexaTileGeometryGetResolutionCoords(VexaTileGeometry* record, uint32_t r, int32_t N, int32_t* x0,
                                                     int32_t* x1, int32_t* y0, int32_t* y1);
VEXA_API int32_t VexaTileGeometryGetResolutionCoordsofRegion(VexaTileGeometry* record, const VexaRect* region,
                                                             uint32_t r, int32_t N, int32_t* x0, int32_t* x1,
                                                             int32_t* y0, int32_t* y1);
/// Whether `region` is the record's rectangle; false for NULL.
VEXA_API bool VexaTileGeometryRegionIsTile(VexaTileGeometry* record, const VexaRect* region);

/// 0, or kVexaBadArgument for NULL.
VEXA_API int32_t VexaCopyRect(VexaRect* destination, const VexaRect* source);
}
