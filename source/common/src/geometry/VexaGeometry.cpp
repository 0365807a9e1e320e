/*
 * Keeps the size parameters of an image and works out from them where tiles, components and turned
 * rectangles lie. Init copies the values and counts the tiles, and the queries read what it
 * stored, so it has to run first. It takes inconsistent values too; ParamsAreInConsistent tells
 * whether the tile arithmetic can be relied on. Both directions share the same one-axis
 * arithmetic, which is done in 64 bits and narrowed at the end.
 */
#include "geometry/VexaGeometry.h"

namespace {

/// One axis of the reference grid. Its values count as signed, so that those of 2^31 and more are inconsistent.
struct Axis {
    Axis(uint32_t end, uint32_t offset, uint32_t tileSize, uint32_t tileOffset)
        : end(static_cast<int32_t>(end)),
          offset(static_cast<int32_t>(offset)),
          tileSize(static_cast<int32_t>(tileSize)),
          tileOffset(static_cast<int32_t>(tileOffset)) {}

    // T.800 B-3 and B-4.
    bool IsConsistent() const {
        // A tile size of 0 fails here as well: with the tile origin at or before the image offset,
        // the first tile could not reach beyond that offset.
        return tileOffset >= 0 && tileOffset <= offset && tileOffset + tileSize > offset && offset <= end &&
               tileOffset < end;
    }

    // T.800 B-5.
    int32_t NumTiles() const {
        // Init counts before anyone has checked the values, so a tile size of 0 must not reach the
        // division. An end of 1000 with a tile origin of 100 and a size of 256 gives 4 tiles.
        return tileSize > 0 && end > tileOffset ? static_cast<int32_t>(CeilDiv(end - tileOffset, tileSize)) : 0;
    }

    // T.800 B-7.
    int32_t TileStart(int64_t index) const { return static_cast<int32_t>(std::max(Line(index), offset)); }
    // Outer tiles are cut to the image. With offset 10, end 250 and tiles of 100 from 0, tile 0
    // covers 10 to 100 and tile 2 covers 200 to 250.
    int32_t TileEnd(int64_t index) const { return static_cast<int32_t>(std::min(Line(index + 1), end)); }
    int64_t Line(int64_t index) const { return tileOffset + index * tileSize; }

    // 64 bits wide, as the line after the last tile may lie beyond 2^31 before it is limited to
    // the end.
    int64_t end, offset, tileSize, tileOffset;
};

Axis Across(const VexaImageGeometryParams& siz) {
    return {siz.Xsiz, siz.XOsiz, siz.XTsiz, siz.XTOsiz};
}

Axis Down(const VexaImageGeometryParams& siz) {
    return {siz.Ysiz, siz.YOsiz, siz.YTsiz, siz.YTOsiz};
}

/// Turns a rectangle clockwise with its grid of `width` by `height`.
VexaRect Turn(const VexaRect& r, int32_t angle, int32_t width, int32_t height) {
    // The half turn, from which the quarter turns take one axis each. The ends swap so that the
    // rectangle stays ordered: in a width of 100, 10 to 30 becomes 70 to 90.
    const VexaRect mirrored{WrapSub(width, r.x1), WrapSub(height, r.y1), WrapSub(width, r.x0), WrapSub(height, r.y0)};
    switch (angle) {
        // On a grid of 100 by 50, {10, 5, 30, 15} becomes {35, 10, 45, 30}.
        case 90: return {mirrored.y0, r.x0, mirrored.y1, r.x1};
        case 180: return mirrored;
        case 270: return {r.y0, mirrored.x0, r.y1, mirrored.x1};
        // Any other angle, 0 and 360 among them, leaves the rectangle as it is.
        default: return r;
    }
}

}  // namespace

void IVexaImageGeometry::Init(const VexaImageGeometryParams& params) {
    // The arguments may be this object's own arrays, and a failure must leave it whole.
    const auto copy = [&](const uint32_t* values) {
        return OwnedArray<uint32_t>::CopyOf(values, params.numComponents);
    };
    OwnedArray<uint32_t> copies[] = {copy(params.depths), copy(params.XRsiz), copy(params.YRsiz)};
    const auto adopt = [](OwnedArray<uint32_t>& array, OwnedArray<uint32_t>& values) {
        if (array.size() == values.size()) {
            // An equal count reuses the storage, so pointers taken earlier from GetParams stay
            // valid and see the new values.
            std::ranges::copy(values, array.begin());
        } else {
            array = std::move(values);
        }
        return array.data();
    };
    // This brings in the caller's pointers too, which the next three lines replace with this
    // object's own.
    siz = params;
    siz.depths = adopt(depths, copies[0]);
    siz.XRsiz = adopt(XRsiz, copies[1]);
    siz.YRsiz = adopt(YRsiz, copies[2]);
    numXTiles = Across(siz).NumTiles();
    numYTiles = Down(siz).NumTiles();
}

bool IVexaImageGeometry::ParamsAreInConsistent() const {
    return !Across(siz).IsConsistent() || !Down(siz).IsConsistent();
}

bool IVexaImageGeometry::AllowsComponentTransform() const {
    // The count comes first, as it guards the indices 1 and 2.
    return siz.numComponents >= 3 && depths[0] == depths[1] && depths[0] == depths[2] && HaveSameSampling(0, 1) &&
           HaveSameSampling(0, 2);
}

int32_t IVexaImageGeometry::GetTileAt(int32_t x, int32_t y) const {
    // The point must not lie before the tile origin, and tile sizes must not be 0. With tiles of
    // 256 from 0 in 4 columns, the point (300, 600) is in column 1 and row 2, which is tile 9.
    return GetTileNum((x - siz.XTOsiz) / siz.XTsiz, (y - siz.YTOsiz) / siz.YTsiz);
}

VexaRect IVexaImageGeometry::GetImageRect() const {
    // For consistent values this is the image offset and size, since the outer tiles are cut to
    // them. An axis without tiles asks for the end of tile -1, which is not past the start, so the
    // result is empty.
    return {Across(siz).TileStart(0), Down(siz).TileStart(0), Across(siz).TileEnd(numXTiles - 1),
            Down(siz).TileEnd(numYTiles - 1)};
}

VexaRect IVexaImageGeometry::GetTileBoundingBox(uint32_t tx, uint32_t ty) const {
    // GetTileRect may pass -1 through the unsigned parameter, and this cast restores it.
    const auto column = static_cast<int32_t>(tx);
    const auto row = static_cast<int32_t>(ty);
    return {Across(siz).TileStart(column), Down(siz).TileStart(row), Across(siz).TileEnd(column),
            Down(siz).TileEnd(row)};
}

VexaRect IVexaImageGeometry::MapCanvasCoordRectToComponentRect(const VexaRect& rect, int32_t c) const {
    Require(c >= 0 && c < GetNumComponents() && XRsiz[c] != 0 && YRsiz[c] != 0, kVexaBadArgument);
    // Both edges round up, so neighbouring tiles still meet without overlap: 5 to 12 at a factor
    // of 2 becomes 3 to 6.
    return Subsample(rect, XRsiz[c], YRsiz[c]);
}

VexaTileGeometry IVexaImageGeometry::GetTileGeometry(int32_t c, int32_t tile) const {
    // Comes first because it checks `c` before the arrays are indexed with it.
    const VexaRect rect = MapCanvasCoordRectToComponentRect(GetTileRect(tile), c);
    return {.geometry = nullptr,
            .allocator = nullptr,
            .component = static_cast<uint32_t>(c),
            .tile = static_cast<uint32_t>(tile),
            .depth = depths[c],
            .XRsiz = XRsiz[c],
            .YRsiz = YRsiz[c],
            .x0 = rect.x0,
            .y0 = rect.y0,
            .x1 = rect.x1,
            .y1 = rect.y1};
}

VexaRect IVexaImageGeometry::TransformRectUsingOrientations(const VexaRect& rect, int32_t fromAngle,
                                                            int32_t toAngle) const {
    const auto width = static_cast<int32_t>(siz.Xsiz);
    const auto height = static_cast<int32_t>(siz.Ysiz);
    // A grid after a quarter turn is `height` wide and `width` high, hence the swapped arguments.
    // A half turn undoes itself.
    const VexaRect upright =
        IsQuarterTurn(fromAngle) ? Turn(rect, 360 - fromAngle, height, width) : Turn(rect, fromAngle, width, height);
    return Turn(upright, toAngle, width, height);
}
