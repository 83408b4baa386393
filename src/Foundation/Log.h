#pragma once

// Logging at a call site:
//   in a member function of a class with `void log(Log::ObjectLogger&) const`:
//     LOG_ERROR << "Read failed at " << offset;     (names *this)
//   anywhere else:
//     LOGG_ERROR << "getfsstat failed: " << err;   (instance "this=[Global:]")
//   inside a `log` member:
//     Log::logField(logger, "FState", FState);
// The level test comes first, so a disabled statement builds nothing; nor
// does one that no sink would keep (a full hold sink only counts it).

#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "Foundation/ObjectLogLine.h"
#include "Foundation/ObjectLogSpecializedValue.h"
#include "Foundation/ObjectLogger.h"

// A one-pass loop rather than if/else: it needs no braces around an unbraced
// `if` at the call site and draws no dangling-else warning there.
#define VX_LOG_LINE_AT(level)                                                        \
  for (bool vxLogLineOn = ::Log::globalLevel <= (level) && ::Log::recordWanted(level); vxLogLineOn; \
       vxLogLineOn = false)                                                                    \
  ::Log::ObjectLogLine(__func__, __FILE__, __LINE__, (level))

#define VX_LOG_OBJECT_AT(level) VX_LOG_LINE_AT(level).setLoggingInstance(*this)
#define VX_LOG_GLOBAL_AT(level) VX_LOG_LINE_AT(level).setGlobalLoggingInstance()

#define LOG_TRACE VX_LOG_OBJECT_AT(::Log::llTrace)
#define LOG_DEBUG VX_LOG_OBJECT_AT(::Log::llDebug)
#define LOG_INFO VX_LOG_OBJECT_AT(::Log::llInfo)
#define LOG_WARNING VX_LOG_OBJECT_AT(::Log::llWarning)
#define LOG_ERROR VX_LOG_OBJECT_AT(::Log::llError)

#define LOGG_TRACE VX_LOG_GLOBAL_AT(::Log::llTrace)
#define LOGG_DEBUG VX_LOG_GLOBAL_AT(::Log::llDebug)
#define LOGG_INFO VX_LOG_GLOBAL_AT(::Log::llInfo)
#define LOGG_WARNING VX_LOG_GLOBAL_AT(::Log::llWarning)
#define LOGG_ERROR VX_LOG_GLOBAL_AT(::Log::llError)
