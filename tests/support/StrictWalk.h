#pragma once

#include "support/Host.h"

/// What the decoder would forgive in a written file (box lengths, a JP2 brand on a file whose first colour
/// specification a JP2 reader cannot use, channels associated with colours that are not there, Psot, TPsot and TNsot,
/// the numbers of SOP segments, markers within packets, EOC): the first such fault in words, or nothing.
std::string FindFormalFault(const Bytes& file);
