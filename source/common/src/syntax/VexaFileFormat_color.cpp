/*
 * Supplies the default parameters of the CIELab and CIEJab colour spaces, and tells whether a
 * colour specification suits a plain JP2 file. DefaultsOf is the one source of the defaults:
 * SetDefaultCIEParams copies from it and AreDefaultCIEParams compares with it. Both check the
 * depths against the same upper limits first.
 */
#include "syntax/VexaFileFormat.h"

namespace {

constexpr uint32_t kD50 = 0x443530;

constexpr uint32_t PowerOfTwo(uint32_t exponent) {
    // The modulo keeps the shift defined when an exponent such as depthA - 1 wraps below zero.
    return uint32_t{1} << exponent % 32;
}

VexaCIEParams DefaultsOf(uint32_t type, uint32_t depthA, uint32_t depthB) {
    const uint32_t OA = PowerOfTwo(depthA - 1);
    if (type == kVexaJabParams) return {type, 100, 0, 255, OA, 255, PowerOfTwo(depthB - 1), kVexaNoIlluminant, 0, 0};
    // For depths of 8 and 8, OA is 128 and OB is 32 + 64 = 96.
    return {type, 100, 0, 170, OA, 200, PowerOfTwo(depthB - 3) + PowerOfTwo(depthB - 2), kVexaNamedIlluminant, kD50, 0};
}

bool IsCIEType(uint32_t type) {
    return type == kVexaLabParams || type == kVexaJabParams;
}

bool AreWithinMaxima(uint32_t type, uint32_t depthA, uint32_t depthB) {
    // Lab allows 33 because its largest exponent is depthB - 2, which is then 31.
    return depthA <= 32 && depthB <= (type == kVexaLabParams ? 33u : 32u);
}

}  // namespace

int32_t SetDefaultCIEParams(int32_t type, VexaCIEParams* params, uint32_t depthA, uint32_t depthB) {
    if (!params || !IsCIEType(type)) return kVexaBadArgument;
    params->type = type;
    const uint32_t leastB = params->type == kVexaLabParams ? 3 : 1;
    if (depthA < 1 || depthB < leastB || !AreWithinMaxima(type, depthA, depthB)) return kVexaBadArgument;
    // The caller's OL survives the assignment of the defaults.
    const uint32_t OL = params->OL;
    *params = DefaultsOf(type, depthA, depthB);
    params->OL = OL;
    return kVexaOk;
}

bool AreDefaultCIEParams(const VexaCIEParams* params, uint32_t depthA, uint32_t depthB) {
    if (!params || !IsCIEType(params->type) || !AreWithinMaxima(params->type, depthA, depthB)) return false;
    const VexaCIEParams& a = *params;
    const VexaCIEParams b = DefaultsOf(a.type, depthA, depthB);
    return a.RL == b.RL && a.OL == b.OL && a.RA == b.RA && a.OA == b.OA && a.RB == b.RB && a.OB == b.OB &&
           (a.type == kVexaJabParams || (a.illuminantKind == b.illuminantKind && a.illuminant == b.illuminant));
}

bool IsJP2Compatible(const VexaColorSpec* spec) {
    if (!spec) return false;
    return spec->METH == kVexaRestrictedICC ||
           (spec->METH == kVexaEnumeratedColor && spec->EnumCS >= kVexaSRGB && spec->EnumCS <= kVexaSYCC);
}
