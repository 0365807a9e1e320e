#pragma once

#include "VexaOwners.h"
#include "geometry/VexaRects.h"

/// The most tiles that a code stream can number.
inline constexpr int64_t kMaxTiles = 65535;

/// The deepest samples that are decoded or delivered.
inline constexpr uint32_t kMaxSampleDepth = 32;

class IVexaImageGeometry {
public:
    /// Copies the values, consistent or not.
    void Init(const VexaImageGeometryParams& params);
    const VexaImageGeometryParams& GetParams() const { return siz; }
    bool ParamsAreInConsistent() const;

    int32_t GetNumComponents() const { return static_cast<int32_t>(siz.numComponents); }
    int32_t GetDepth(int32_t c) const { return static_cast<int32_t>(depths[c]); }
    bool IsSubsampled(int32_t c) const { return XRsiz[c] != 1 || YRsiz[c] != 1; }
    bool HaveSameSampling(int32_t a, int32_t b) const { return XRsiz[a] == XRsiz[b] && YRsiz[a] == YRsiz[b]; }
    /// Whether components 0 to 2 exist and are alike, as a component transform requires (T.800 G.2).
    bool AllowsComponentTransform() const;

    int32_t GetNumXTiles() const { return numXTiles; }
    int32_t GetNumYTiles() const { return numYTiles; }
    int64_t GetNumTiles() const { return int64_t{numXTiles} * numYTiles; }
    int32_t GetTileNum(uint32_t tx, uint32_t ty) const { return static_cast<int32_t>(tx + numXTiles * ty); }
    int32_t GetXIndex(int32_t tile) const { return numXTiles > 0 ? tile % numXTiles : -1; }
    int32_t GetYIndex(int32_t tile) const { return numXTiles > 0 ? tile / numXTiles : -1; }
    /// The tile that holds a point of the image.
    int32_t GetTileAt(int32_t x, int32_t y) const;

    VexaRect GetImageRect() const;
    VexaRect GetTileBoundingBox(uint32_t tx, uint32_t ty) const;
    VexaRect GetTileRect(int32_t tile) const { return GetTileBoundingBox(GetXIndex(tile), GetYIndex(tile)); }
    VexaRect MapCanvasCoordRectToComponentRect(const VexaRect& rect, int32_t c) const;
    VexaTileGeometry GetTileGeometry(int32_t c, int32_t tile) const;

    /// Undoes one turn of the grid and applies another.
    VexaRect TransformRectUsingOrientations(const VexaRect& rect, int32_t fromAngle, int32_t toAngle) const;

    /// It is part of a decoded file's records, and ends with them.
    bool isLent = false;

private:
    VexaImageGeometryParams siz{};
    OwnedArray<uint32_t> depths, XRsiz, YRsiz;
    int32_t numXTiles = 0, numYTiles = 0;
};

struct GeometryDelete {
    void operator()(IVexaImageGeometry* geometry) const noexcept {
        if (geometry && !geometry->isLent) HostDelete()(geometry);
    }
};

constexpr VexaRect RectOf(const VexaTileGeometry& record) {
    return {record.x0, record.y0, record.x1, record.y1};
}
