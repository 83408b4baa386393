#pragma once

#include "Foundation/SequentialInStream.h"
#include "Foundation/SequentialOutStream.h"

namespace Utils {

// A stream that can be both read and written.
class SequentialDuplexStream : public SequentialInStream, public SequentialOutStream {};

}  // namespace Utils
