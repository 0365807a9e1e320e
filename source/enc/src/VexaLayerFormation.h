// Post-compression rate-distortion optimisation (T.800 J.14): for each layer, the search for the one slope at which the
// hulls of all code-blocks together meet the layer's target.
#pragma once

#include "VexaEncContext.h"
#include "core/VexaProgress.h"

struct VexaLayerSearch {
    /// The colour components of every tile, tile after tile.
    std::span<VexaEncContext* const> groups;
    VexaSlopeRange slopes;
    float regionWeight;
    /// Lifts the slopes of a shifted region above all others, so that no layer takes any of the background before
    /// all of the region.
    float regionBoost;
    VexaProgress& progress;
};

struct VexaPsnrTarget {
    float decibels;
    double numSamples;
    /// The error of every `stride`-th group counts, times `weight`.
    size_t stride;
    float weight;
    bool isReversible;
};

/// Forms a layer for each target, in bytes. A last target of `fullSize` takes every pass.
void AllocateLayersBySize(const VexaLayerSearch& search, std::span<const int64_t> targets, int64_t fullSize);
/// Forms one layer.
void AllocateLayersByPsnr(const VexaLayerSearch& search, const VexaPsnrTarget& target);
