#include "linux/discrec/BurnLibrary.h"

#include "Foundation/Log.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <cstring>
#include <mutex>
#include <string>

namespace DiscRec::LibBurn {

namespace {

std::mutex gMessageMutex;
MessageCounts gCounts;

// libburn and libisofs share one severity scale; the log has five levels.
int logLevelFor(const char* severity) {
  const std::string s = severity;
  if (s == "ABORT" || s == "FATAL" || s == "FAILURE" || s == "MISHAP" || s == "SORRY") return Log::llError;
  if (s == "WARNING") return Log::llWarning;
  if (s == "HINT" || s == "NOTE") return Log::llInfo;
  return Log::llDebug;
}

bool atLeastFailure(const char* severity) {
  const std::string s = severity;
  return s == "ABORT" || s == "FATAL" || s == "FAILURE";
}

bool atLeastMishap(const char* severity) { return atLeastFailure(severity) || std::string(severity) == "MISHAP"; }

void logMessage(const char* library, const char* severity, int code, const char* text) {
  switch (logLevelFor(severity)) {
    case Log::llError: LOGG_ERROR << library << " " << severity << " " << code << ": " << text; break;
    case Log::llWarning: LOGG_WARNING << library << " " << severity << " " << code << ": " << text; break;
    case Log::llInfo: LOGG_INFO << library << " " << severity << " " << code << ": " << text; break;
    default: LOGG_DEBUG << library << " " << severity << " " << code << ": " << text; break;
  }
}

bool start() {
  if (burn::burn_initialize() != 1) {
    LOGG_ERROR << "libburn could not be initialised";
    return false;
  }
  // Queue everything, print nothing: the log is the only place for them.
  burn::burn_msgs_set_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("libburn: "));
  if (iso_init() < 0) {
    LOGG_ERROR << "libisofs could not be initialised";
    return false;
  }
  iso_set_msgs_severities(const_cast<char*>("ALL"), const_cast<char*>("NEVER"), const_cast<char*>("libisofs: "));
  // A source file that cannot be read is reported as a MISHAP, after which
  // libisofs would go on and write zeros in its place: abort instead.
  iso_set_abort_severity(const_cast<char*>("MISHAP"));
  // Disc names come from the program as UTF-8, whatever the locale says.
  iso_set_local_charset(const_cast<char*>("UTF-8"), 0);
  return true;
}

}  // namespace

bool initialise() {
  static const bool started = start();
  return started;
}

MessageCounts drainMessages() {
  std::lock_guard<std::mutex> lock(gMessageMutex);
  char text[BURN_MSGS_MESSAGE_LEN];
  char severity[80];
  int code = 0;
  int osErrno = 0;
  while (burn::burn_msgs_obtain(const_cast<char*>("ALL"), &code, text, &osErrno, severity) == 1) {
    if (osErrno != 0) {
      const std::string withErrno = std::string(text) + " (" + std::strerror(osErrno) + ")";
      logMessage("libburn", severity, code, withErrno.c_str());
    } else {
      logMessage("libburn", severity, code, text);
    }
    if (atLeastFailure(severity)) ++gCounts.burnFailures;
  }
  int imageId = 0;
  while (iso_obtain_msgs(const_cast<char*>("ALL"), &code, &imageId, text, severity) == 1) {
    logMessage("libisofs", severity, code, text);
    if (atLeastMishap(severity)) ++gCounts.imageMishaps;
  }
  return gCounts;
}

}  // namespace DiscRec::LibBurn
