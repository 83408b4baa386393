#pragma once

#include "BlockIO/SequentialInStream.h"
#include "BlockIO/SequentialOutStream.h"

namespace Utils {

// A stream that can be both read and written.
class SequentialDuplexStream : public SequentialInStream, public SequentialOutStream {};

}  // namespace Utils
