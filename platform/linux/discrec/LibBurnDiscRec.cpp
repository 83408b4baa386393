#include "linux/discrec/LibBurnDiscRec.h"

#include "Foundation/Log.h"
#include "linux/discrec/BurnLibrary.h"
#include "linux/discrec/IsoImage.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

namespace DiscRec {

namespace fs = std::filesystem;
using LibBurn::IsoImage;
using LibBurn::RecorderSpec;
using LibBurn::VirtualNode;

namespace LibBurn {

struct DriveState {
  RecorderSpec spec;
  burn::burn_drive_info* grabbed = nullptr;  // held: the reservation, or a burn that grabbed it
  bool burning = false;
  ValueRef statusWhileBurning;  // the drive is not asked while it writes
};

}  // namespace LibBurn

namespace {

using LibBurn::DriveState;

constexpr auto pollInterval = std::chrono::milliseconds(100);
constexpr std::uint64_t blockBytes = 2048;

struct DriveObject : PlatformObject {
  explicit DriveObject(std::size_t i) : index(i) {}
  std::size_t index;
};

struct TrackObject : PlatformObject {
  ObjectRef root;
};

struct BurnObject : PlatformObject {
  ~BurnObject() override { discard(); }
  // Frees the write; the image last, as the disc's track holds the source.
  void discard() {
    if (options) burn::burn_write_opts_free(options);
    options = nullptr;
    if (disc) burn::burn_disc_free(disc);
    disc = nullptr;
    image.reset();
  }
  std::size_t drive = 0;
  ValueRef properties;
  std::unique_ptr<IsoImage> image;
  burn::burn_disc* disc = nullptr;
  burn::burn_write_opts* options = nullptr;
  bool started = false;
  bool finished = false;
  bool ownsGrab = false;
  LibBurn::MessageCounts countsAtStart;
  // A pseudo-drive's file as it was before the burn, to undo a failed one.
  bool targetExisted = false;
};

bool isPseudo(const RecorderSpec& spec) { return spec.address.starts_with("stdio:"); }
std::string pseudoPath(const RecorderSpec& spec) { return spec.address.substr(6); }

// A pseudo-drive's medium is blank while its file is missing or empty.
bool pseudoBlank(const RecorderSpec& spec, bool* exists = nullptr) {
  std::error_code ec;
  const fs::path path = pseudoPath(spec);
  const bool present = fs::exists(path, ec);
  if (exists) *exists = present;
  if (!present) return true;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec;
}

burn::burn_drive_info* grab(const std::string& address, bool load) {
  std::vector<char> text(address.begin(), address.end());
  text.push_back('\0');
  burn::burn_drive_info* info = nullptr;
  const int result = burn::burn_drive_scan_and_grab(&info, text.data(), load ? 1 : 0);
  LibBurn::drainMessages();
  if (result != 1) {
    LOGG_WARNING << "Could not grab the drive " << address;
    return nullptr;
  }
  return info;
}

void release(burn::burn_drive_info*& info, bool eject) {
  if (!info) return;
  burn::burn_drive_release(info->drive, eject ? 1 : 0);
  burn::burn_drive_info_free(info);
  info = nullptr;
  LibBurn::drainMessages();
}

const char* mediaTypeOfProfile(int profile) {
  switch (profile) {
    case 0x08: return MediaTypes::cdrom;
    case 0x09: return MediaTypes::cdr;
    case 0x0a: return MediaTypes::cdrw;
    case 0x10: return MediaTypes::dvdrom;
    case 0x11:
    case 0x15: return MediaTypes::dvdr;
    case 0x12: return MediaTypes::dvdram;
    case 0x13:
    case 0x14: return MediaTypes::dvdrw;
    case 0x1a: return MediaTypes::dvdPlusRW;
    case 0x1b: return MediaTypes::dvdPlusR;
    case 0x2b: return MediaTypes::dvdPlusRDoubleLayer;
    // libburn's own profile for a file: random access, rewritable.
    case 0xffff: return MediaTypes::dvdram;
    default: return MediaTypes::unknown;
  }
}

std::int64_t toInt64(std::uint64_t value) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

std::uint64_t availableBlocks(const DriveState& state, burn::burn_drive* drive) {
  if (state.spec.capacityBlocks) return *state.spec.capacityBlocks;
  const off_t bytes = burn::burn_disc_available_space(drive, nullptr);
  return bytes > 0 ? static_cast<std::uint64_t>(bytes) / blockBytes : 0;
}

ValueRef noMedium() { return makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStateNone)}}); }

ValueRef statusOf(const DriveState& state, burn::burn_drive* drive, bool reserved) {
  const burn::burn_disc_status disc = burn::burn_disc_get_status(drive);
  LibBurn::drainMessages();
  if (disc == burn::BURN_DISC_EMPTY || disc == burn::BURN_DISC_UNGRABBED) return noMedium();
  if (disc == burn::BURN_DISC_UNREADY)
    return makeDictionary({{Keys::mediaState, Value::string(Keys::mediaStateInTransition)}});
  int profile = 0;
  char profileName[80] = {};
  burn::burn_disc_get_profile(drive, &profile, profileName);
  bool blank = disc == burn::BURN_DISC_BLANK;
  if (isPseudo(state.spec)) blank = pseudoBlank(state.spec);
  std::uint64_t free = 0;
  if (blank || (!isPseudo(state.spec) && disc == burn::BURN_DISC_APPENDABLE)) free = availableBlocks(state, drive);
  return makeDictionary(
      {{Keys::mediaState, Value::string(Keys::mediaStatePresent)},
       {Keys::mediaInfo, makeDictionary({{Keys::mediaIsBlank, Value::boolean(blank)},
                                         {Keys::mediaIsReserved, Value::boolean(reserved)},
                                         {Keys::mediaBlocksFree, Value::integer(toInt64(free))},
                                         {Keys::mediaType, Value::string(mediaTypeOfProfile(profile))}})}});
}

ValueRef statusInfo(const char* state, double fraction) {
  return makeDictionary({{Keys::statusState, Value::string(state)}, {Keys::statusPercentComplete, Value::real(fraction)}});
}

// The notifications of one burn, each stage reported once and in order; a
// stage the drive passed between two polls is reported all the same.
class StageReporter {
public:
  enum EStage { Preparing, SessionOpen, TrackOpen, TrackWrite, TrackClose, SessionClose };

  explicit StageReporter(const BurnStatusCallback& callback) : FCallback(callback) {}

  // Reports every stage up to `stage` not yet reported; false once the
  // callback asked to stop.
  bool reach(EStage stage, double fraction) {
    while (!FStopped && FNext <= stage) {
      FStopped = FCallback(statusInfo(nameOf(static_cast<EStage>(FNext)), fraction));
      ++FNext;
    }
    return !FStopped;
  }
  // Reports the write's progress when it changed, while the track is open.
  bool writing(double fraction) {
    if (!reach(TrackOpen, 0.0)) return false;
    if (FNext > TrackWrite + 1 || (FNext == TrackWrite + 1 && fraction == FLastFraction)) return true;
    FStopped = FCallback(statusInfo(StatusStates::trackWrite, fraction));
    FNext = TrackWrite + 1;
    FLastFraction = fraction;
    return !FStopped;
  }
  bool end(bool ok) {
    // A write that went well wrote everything, whatever the last poll saw.
    if (ok && (!writing(1.0) || !reach(SessionClose, 1.0))) return false;
    if (!FStopped) FStopped = FCallback(statusInfo(ok ? StatusStates::done : StatusStates::failed, 1.0));
    FEnded = true;
    return !FStopped;
  }
  bool stopped() const { return FStopped; }
  bool ended() const { return FEnded; }

private:
  static const char* nameOf(EStage stage) {
    switch (stage) {
      case Preparing: return StatusStates::preparing;
      case SessionOpen: return StatusStates::sessionOpen;
      case TrackOpen: return StatusStates::trackOpen;
      case TrackWrite: return StatusStates::trackWrite;
      case TrackClose: return StatusStates::trackClose;
      case SessionClose: return StatusStates::sessionClose;
    }
    return StatusStates::none;
  }

  const BurnStatusCallback& FCallback;
  int FNext = Preparing;
  double FLastFraction = -1;
  bool FStopped = false;
  bool FEnded = false;
};

void waitIdle(burn::burn_drive* drive) {
  while (burn::burn_drive_get_status(drive, nullptr) != burn::BURN_DRIVE_IDLE) {
    burn::burn_drive_cancel(drive);
    std::this_thread::sleep_for(pollInterval);
  }
  LibBurn::drainMessages();
}

}  // namespace

// ---- Devices ----------------------------------------------------------------

LibBurnDiscRec::LibBurnDiscRec() : LibBurnDiscRec(LibBurn::readSysfsRecorders("/sys")) {}

LibBurnDiscRec::LibBurnDiscRec(std::vector<RecorderSpec> recorders) {
  for (auto& spec : recorders) {
    auto state = std::make_unique<DriveState>();
    state->spec = std::move(spec);
    FDrives.push_back(std::move(state));
    FDevices.push_back(std::make_shared<DriveObject>(FDrives.size() - 1));
  }
}

LibBurnDiscRec::~LibBurnDiscRec() {
  std::lock_guard<std::mutex> lock(FMutex);
  for (auto& state : FDrives)
    if (state->grabbed) {
      waitIdle(state->grabbed->drive);
      release(state->grabbed, false);
    }
}

DriveState* LibBurnDiscRec::driveOf(const DeviceRef& device) {
  auto* object = dynamic_cast<DriveObject*>(device.get());
  if (!object || object->index >= FDrives.size()) return nullptr;
  return FDrives[object->index].get();
}

std::vector<DeviceRef> LibBurnDiscRec::copyDeviceArray() { return FDevices; }

ValueRef LibBurnDiscRec::deviceCopyInfo(const DeviceRef& device) {
  DriveState* state = driveOf(device);
  if (!state) return nullptr;
  // A value that could not be read is left out, so the drive is no recorder.
  std::vector<std::pair<std::string, ValueRef>> entries;
  if (!state->spec.id.empty()) entries.emplace_back(Keys::registryPath, Value::string(state->spec.id));
  if (!state->spec.vendor.empty()) entries.emplace_back(Keys::vendorName, Value::string(state->spec.vendor));
  if (!state->spec.product.empty()) entries.emplace_back(Keys::productName, Value::string(state->spec.product));
  if (!state->spec.revision.empty()) entries.emplace_back(Keys::firmwareRevision, Value::string(state->spec.revision));
  return makeDictionary(std::move(entries));
}

ValueRef LibBurnDiscRec::deviceCopyStatus(const DeviceRef& device) {
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState* state = driveOf(device);
  if (!state || !LibBurn::initialise()) return nullptr;
  if (state->burning) return state->statusWhileBurning;
  if (state->grabbed) return statusOf(*state, state->grabbed->drive, true);
  burn::burn_drive_info* info = grab(state->spec.address, false);
  if (!info) return noMedium();
  ValueRef status = statusOf(*state, info->drive, false);
  release(info, false);
  return status;
}

// Opening the tray gives the drive up with an eject; a running burn keeps it.
int LibBurnDiscRec::deviceOpenTray(const DeviceRef& device) {
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState* state = driveOf(device);
  if (!state || !LibBurn::initialise() || state->burning) return -1;
  if (!state->grabbed) state->grabbed = grab(state->spec.address, false);
  if (!state->grabbed) return -1;
  release(state->grabbed, true);
  return 0;
}

// Closing it is a grab that loads the medium.
int LibBurnDiscRec::deviceCloseTray(const DeviceRef& device) {
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState* state = driveOf(device);
  if (!state || !LibBurn::initialise()) return -1;
  if (state->grabbed) return 0;
  burn::burn_drive_info* info = grab(state->spec.address, true);
  if (!info) return -1;
  release(info, false);
  return 0;
}

void LibBurnDiscRec::deviceAcquireMediaReservation(const DeviceRef& device) {
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState* state = driveOf(device);
  if (!state || state->grabbed || !LibBurn::initialise()) return;
  state->grabbed = grab(state->spec.address, false);
}

void LibBurnDiscRec::deviceReleaseMediaReservation(const DeviceRef& device) {
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState* state = driveOf(device);
  // A running burn gives the drive up itself when it ends.
  if (!state || state->burning) return;
  release(state->grabbed, false);
}

std::uint64_t LibBurnDiscRec::nowMS() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// ---- Burning ----------------------------------------------------------------

BurnRef LibBurnDiscRec::burnCreate(const DeviceRef& device) {
  auto* object = dynamic_cast<DriveObject*>(device.get());
  if (!object || object->index >= FDrives.size()) return nullptr;
  auto burn = std::make_shared<BurnObject>();
  burn->drive = object->index;
  burn->properties = makeDictionary({{Keys::burnVerifyDisc, Value::boolean(true)}});
  return burn;
}

ValueRef LibBurnDiscRec::burnGetProperties(const BurnRef& burn) {
  auto* b = dynamic_cast<BurnObject*>(burn.get());
  return b ? b->properties : nullptr;
}

void LibBurnDiscRec::burnSetProperties(const BurnRef& burn, const ValueRef& properties) {
  if (auto* b = dynamic_cast<BurnObject*>(burn.get())) b->properties = properties;
}

int LibBurnDiscRec::burnWriteLayout(const BurnRef& burn, const TrackRef& track) {
  auto* b = dynamic_cast<BurnObject*>(burn.get());
  auto* t = dynamic_cast<TrackObject*>(track.get());
  if (!b || !t) return -50;
  if (b->started || !LibBurn::initialise()) return -1;
  std::lock_guard<std::mutex> lock(FMutex);
  DriveState& state = *FDrives.at(b->drive);
  if (state.burning) {
    LOGG_ERROR << "The drive " << state.spec.address << " is already writing";
    return -1;
  }
  if (!state.grabbed) {
    state.grabbed = grab(state.spec.address, false);
    if (!state.grabbed) return -1;
    b->ownsGrab = true;
  }
  burn::burn_drive* drive = state.grabbed->drive;
  auto refuse = [&](int code) {
    b->discard();
    if (b->ownsGrab) release(state.grabbed, false);
    return code;
  };

  const bool blank = isPseudo(state.spec) ? pseudoBlank(state.spec, &b->targetExisted)
                                          : burn::burn_disc_get_status(drive) == burn::BURN_DISC_BLANK;
  if (!blank) {
    LOGG_ERROR << "The medium in " << state.spec.address << " is not blank";
    return refuse(-1);
  }
  // The fit is tested on the laid-out size before any file data is read.
  std::uint64_t imageBlocks = 0;
  {
    auto sized = IsoImage::build(t->root, true);
    // A file that cannot even be measured would be written as an empty one.
    if (!sized || sized->production()->failed) return refuse(-1);
    imageBlocks = (sized->sizeBytes() + blockBytes - 1) / blockBytes;
  }
  const std::uint64_t freeBlocks = availableBlocks(state, drive);
  if (imageBlocks > freeBlocks) {
    LOGG_ERROR << "The image of " << imageBlocks << " blocks does not fit into the " << freeBlocks
               << " free blocks of " << state.spec.address;
    return refuse(-1);
  }

  b->image = IsoImage::build(t->root, false);
  if (!b->image) return refuse(-1);
  b->disc = burn::burn_disc_create();
  burn::burn_session* session = burn::burn_session_create();
  burn::burn_track* disctrack = burn::burn_track_create();
  burn::burn_disc_add_session(b->disc, session, BURN_POS_END);
  burn::burn_track_define_data(disctrack, 0, 0, 1, BURN_MODE1);
  const bool sourced = burn::burn_track_set_source(disctrack, b->image->source()) == burn::BURN_SOURCE_OK;
  burn::burn_session_add_track(session, disctrack, BURN_POS_END);
  burn::burn_track_free(disctrack);
  burn::burn_session_free(session);
  if (!sourced) {
    LOGG_ERROR << "Could not attach the image to the track";
    return refuse(-1);
  }

  b->options = burn::burn_write_opts_new(drive);
  burn::burn_write_opts_set_perform_opc(b->options, 0);
  burn::burn_write_opts_set_multi(b->options, 0);
  burn::burn_write_opts_set_simulate(b->options, 0);
  burn::burn_write_opts_set_underrun_proof(b->options, 1);
  char reasons[BURN_REASONS_LEN] = {};
  if (burn::burn_write_opts_auto_write_type(b->options, b->disc, reasons, 0) == burn::BURN_WRITE_NONE ||
      burn::burn_precheck_write(b->options, b->disc, reasons, 0) <= 0) {
    LibBurn::drainMessages();
    LOGG_ERROR << "The drive " << state.spec.address << " refuses the write: " << reasons;
    return refuse(-1);
  }

  b->countsAtStart = LibBurn::drainMessages();
  state.statusWhileBurning = statusOf(state, drive, true);
  state.burning = true;
  burn::burn_disc_write(b->options, b->disc);
  if (burn::burn_drive_get_status(drive, nullptr) == burn::BURN_DRIVE_IDLE && !burn::burn_drive_wrote_well(drive)) {
    LibBurn::drainMessages();
    LOGG_ERROR << "The write on " << state.spec.address << " did not begin";
    state.burning = false;
    return refuse(-1);
  }
  b->started = true;
  return 0;
}

void LibBurnDiscRec::burnWait(const BurnRef& burn, const BurnStatusCallback& callback) {
  auto* b = dynamic_cast<BurnObject*>(burn.get());
  if (!b || !b->started || b->finished) return;
  DriveState& state = *FDrives.at(b->drive);
  burn::burn_drive* drive = state.grabbed->drive;
  StageReporter report(callback);

  bool failing = false;
  LibBurn::MessageCounts counts = b->countsAtStart;
  report.reach(StageReporter::Preparing, 0.0);
  while (!report.stopped()) {
    burn::burn_progress progress{};
    const burn::burn_drive_status status = burn::burn_drive_get_status(drive, &progress);
    counts = LibBurn::drainMessages();
    // A file that failed must not end up on the disc as zeros: stop writing.
    failing = failing || b->image->production()->failed || counts.imageMishaps > b->countsAtStart.imageMishaps;
    if (status == burn::BURN_DRIVE_IDLE) break;
    if (failing) {
      b->image->production()->stop = true;
      burn::burn_drive_cancel(drive);
    }
    switch (status) {
      case burn::BURN_DRIVE_WRITING_LEADIN:
      case burn::BURN_DRIVE_WRITING_PREGAP: report.reach(StageReporter::TrackOpen, 0.0); break;
      case burn::BURN_DRIVE_WRITING:
      case burn::BURN_DRIVE_WRITING_SYNC:
        report.writing(progress.sectors > 0 ? static_cast<double>(progress.sector) / progress.sectors : 0.0);
        break;
      case burn::BURN_DRIVE_WRITING_LEADOUT:
      case burn::BURN_DRIVE_CLOSING_TRACK: report.reach(StageReporter::TrackClose, 1.0); break;
      case burn::BURN_DRIVE_CLOSING_SESSION: report.reach(StageReporter::SessionClose, 1.0); break;
      default: break;
    }
    if (!report.stopped()) std::this_thread::sleep_for(pollInterval);
  }

  // Asked to stop early: end the image's production, cancel the write and
  // wait for the drive to be idle.
  if (burn::burn_drive_get_status(drive, nullptr) != burn::BURN_DRIVE_IDLE) b->image->production()->stop = true;
  waitIdle(drive);
  counts = LibBurn::drainMessages();
  failing = failing || b->image->production()->failed || counts.imageMishaps > b->countsAtStart.imageMishaps;
  const bool ok = !failing && burn::burn_drive_wrote_well(drive) && counts.burnFailures == b->countsAtStart.burnFailures;
  if (!report.stopped()) report.end(ok);

  std::lock_guard<std::mutex> lock(FMutex);
  b->finished = true;
  if (!ok) {
    LOGG_ERROR << "The burn on " << state.spec.address << " failed";
    if (isPseudo(state.spec)) {
      // Leave the pseudo-drive's file as it was: missing or empty.
      std::error_code ec;
      if (b->targetExisted)
        fs::resize_file(pseudoPath(state.spec), 0, ec);
      else
        fs::remove(pseudoPath(state.spec), ec);
    }
  }
  b->discard();
  state.burning = false;
  state.statusWhileBurning.reset();
  if (b->ownsGrab) release(state.grabbed, false);
}

// ---- Content ----------------------------------------------------------------

FolderRef LibBurnDiscRec::folderCreateVirtual(const std::string& name) {
  auto node = std::make_shared<VirtualNode>();
  node->name = name;
  node->folder = true;
  return node;
}

FileRef LibBurnDiscRec::fileCreateVirtual(const std::string& name, FileProducer producer, void* context) {
  auto node = std::make_shared<VirtualNode>();
  node->name = name;
  node->producer = producer;
  node->context = context;
  return node;
}

void LibBurnDiscRec::setFilesystemMask(const ObjectRef& object, std::uint32_t mask) {
  if (auto* node = dynamic_cast<VirtualNode*>(object.get())) node->mask = mask;
}

void LibBurnDiscRec::folderAddChild(const FolderRef& parent, const ObjectRef& child) {
  auto* p = dynamic_cast<VirtualNode*>(parent.get());
  if (!p || !p->folder || !dynamic_cast<VirtualNode*>(child.get())) return;
  p->children.push_back(child);
}

void LibBurnDiscRec::folderRemoveChild(const FolderRef& parent, const ObjectRef& child) {
  auto* p = dynamic_cast<VirtualNode*>(parent.get());
  if (!p) return;
  auto it = std::find(p->children.begin(), p->children.end(), child);
  if (it != p->children.end()) p->children.erase(it);
}

TrackRef LibBurnDiscRec::filesystemTrackCreate(const FolderRef& root) {
  auto* node = dynamic_cast<VirtualNode*>(root.get());
  if (!node || !node->folder) return nullptr;
  auto track = std::make_shared<TrackObject>();
  track->root = root;
  return track;
}

// The length is the laid-out image's, in 2048-byte blocks; no data is read.
ValueRef LibBurnDiscRec::trackGetProperties(const TrackRef& track) {
  auto* t = dynamic_cast<TrackObject*>(track.get());
  if (!t) return nullptr;
  if (!LibBurn::initialise()) return makeDictionary({});
  auto image = IsoImage::build(t->root, true);
  LibBurn::drainMessages();
  if (!image) return makeDictionary({});
  return makeDictionary(
      {{Keys::trackLength, Value::integer(toInt64((image->sizeBytes() + blockBytes - 1) / blockBytes))}});
}

}  // namespace DiscRec
