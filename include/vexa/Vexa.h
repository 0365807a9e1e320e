// Vexa, a JPEG 2000 codec library. This header brings in the whole interface.
//
// A host installs its memory table (Library.h), describes its streams (Stream.h), creates an image (Image.h) and
// initialises it for decoding (Decode.h) or encoding (Encode.h). The library opens no file, starts no thread and
// allocates nothing but through the host's callbacks, which it calls synchronously on the caller's thread. Only the C++
// runtime takes memory of its own, for a failure while it is thrown and caught inside the library. An image and all
// that it borrows are used by one thread at a time; different images share no mutable state.
#pragma once

#include "vexa/Boxes.h"
#include "vexa/Decode.h"
#include "vexa/Encode.h"
#include "vexa/Errors.h"
#include "vexa/Geometry.h"
#include "vexa/Image.h"
#include "vexa/ImageData.h"
#include "vexa/Library.h"
#include "vexa/Metadata.h"
#include "vexa/Options.h"
#include "vexa/Stream.h"
#include "vexa/TileComponent.h"
