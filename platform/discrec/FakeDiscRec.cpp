#include "discrec/FakeDiscRec.h"

#include <algorithm>
#include <chrono>

namespace DiscRec {

namespace {

struct FakeDevice : PlatformObject {
  explicit FakeDevice(std::size_t i) : index(i) {}
  std::size_t index;
};

std::size_t gLiveNodes = 0;
std::mutex gLiveMutex;

}  // namespace

struct FakeDiscRec::Node : PlatformObject {
  Node() {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    ++gLiveNodes;
  }
  ~Node() override {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    --gLiveNodes;
  }
  std::string name;
  bool folder = false;
  std::uint32_t mask = 0;
  FileProducer producer = nullptr;
  void* context = nullptr;
  std::vector<ObjectRef> children;
};

namespace {

struct FakeTrack : PlatformObject {
  ObjectRef root;
};

struct FakeBurn : PlatformObject {
  std::size_t recorder = 0;
  ValueRef properties;
  ObjectRef track;
  bool started = false;
};

using Node = FakeDiscRec::Node;

std::uint64_t treeBytes(const Node& node) {
  std::uint64_t total = 0;
  for (const auto& c : node.children) {
    auto* child = static_cast<Node*>(c.get());
    if (child->folder) {
      total += treeBytes(*child);
    } else {
      ForkSizeInfo info{0, 0, 0};
      if (child->producer && child->producer(child->context, c, FileMessages::forkSize, &info) == 0) total += info.size;
    }
  }
  return total;
}

// Pulls one file through its producer; false when the producer fails.
bool produceFile(const ObjectRef& ref, std::vector<std::uint8_t>& out) {
  auto* file = static_cast<Node*>(ref.get());
  if (!file->producer) return false;
  ForkSizeInfo info{0, 0, 0};
  if (file->producer(file->context, ref, FileMessages::forkSize, &info) != 0) return false;
  std::vector<std::uint8_t> chunk(65536);
  std::uint64_t address = 0;
  bool ok = true;
  while (address < info.size) {
    ProductionInfo prod{};
    prod.requestedAddress = address;
    prod.buffer = chunk.data();
    prod.requestedCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.size(), info.size - address));
    prod.blockSize = 2048;
    if (file->producer(file->context, ref, FileMessages::produceData, &prod) != 0 || prod.actualCount == 0 ||
        prod.actualCount > prod.requestedCount) {
      ok = false;
      break;
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + prod.actualCount);
    address += prod.actualCount;
  }
  file->producer(file->context, ref, FileMessages::release, nullptr);
  return ok;
}

bool burnTree(const Node& folder, const std::string& path, std::map<std::string, std::vector<std::uint8_t>>& disc) {
  bool ok = true;
  for (const auto& c : folder.children) {
    auto* child = static_cast<Node*>(c.get());
    std::string childPath = path.empty() ? child->name : path + "/" + child->name;
    if (child->folder) {
      ok = burnTree(*child, childPath, disc) && ok;
    } else {
      std::vector<std::uint8_t> bytes;
      if (!produceFile(c, bytes)) ok = false;
      disc[childPath] = std::move(bytes);
    }
  }
  return ok;
}

ValueRef statusInfo(const char* state, double fraction) {
  return makeDictionary({{Keys::statusState, Value::string(state)}, {Keys::statusPercentComplete, Value::real(fraction)}});
}

}  // namespace

std::uint64_t FakeDiscRec::nowMS() {
  if (FNow != 0) return FNow;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

std::size_t FakeDiscRec::addRecorder(Recorder recorder) {
  std::lock_guard<std::mutex> lock(FMutex);
  FRecorders.push_back(std::move(recorder));
  FDevices.push_back(std::make_shared<FakeDevice>(FRecorders.size() - 1));
  return FRecorders.size() - 1;
}

FakeDiscRec::Recorder& FakeDiscRec::recorder(std::size_t index) { return FRecorders.at(index); }

std::vector<std::string> FakeDiscRec::journal() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FJournal;
}

std::size_t FakeDiscRec::liveObjects() const {
  std::lock_guard<std::mutex> lock(gLiveMutex);
  return gLiveNodes;
}

FakeDiscRec::Recorder* FakeDiscRec::recorderOf(const DeviceRef& device) {
  auto* fake = dynamic_cast<FakeDevice*>(device.get());
  if (!fake || fake->index >= FRecorders.size()) return nullptr;
  return &FRecorders[fake->index];
}

std::vector<DeviceRef> FakeDiscRec::copyDeviceArray() {
  std::lock_guard<std::mutex> lock(FMutex);
  return FDevices;
}

ValueRef FakeDiscRec::deviceCopyInfo(const DeviceRef& device) {
  Recorder* r = recorderOf(device);
  return r ? r->info : nullptr;
}

ValueRef FakeDiscRec::withReserved(const ValueRef& status, bool reserved) const {
  if (!status) return status;
  ValueRef media = status->find(Keys::mediaInfo);
  if (!media || media->typeId() != tidDictionary) return status;
  return withEntry(status, Keys::mediaInfo, withEntry(media, Keys::mediaIsReserved, Value::boolean(reserved)));
}

ValueRef FakeDiscRec::deviceCopyStatus(const DeviceRef& device) {
  Recorder* r = recorderOf(device);
  if (!r) return nullptr;
  ++r->statusReads;
  return withReserved(r->status, r->reserved);
}

int FakeDiscRec::deviceOpenTray(const DeviceRef& device) {
  Recorder* r = recorderOf(device);
  if (!r) return -1;
  ++r->trayOpenings;
  return r->trayResult;
}

int FakeDiscRec::deviceCloseTray(const DeviceRef& device) {
  Recorder* r = recorderOf(device);
  return r ? r->trayResult : -1;
}

void FakeDiscRec::deviceAcquireMediaReservation(const DeviceRef& device) {
  Recorder* r = recorderOf(device);
  if (!r) return;
  ++r->reservationRequests;
  if (r->reservable) r->reserved = true;
}

void FakeDiscRec::deviceReleaseMediaReservation(const DeviceRef& device) {
  if (Recorder* r = recorderOf(device)) r->reserved = false;
}

BurnRef FakeDiscRec::burnCreate(const DeviceRef& device) {
  auto* fake = dynamic_cast<FakeDevice*>(device.get());
  Recorder* r = recorderOf(device);
  if (!r || r->refuseBurnCreate) return nullptr;
  ++r->burnsCreated;
  auto burn = std::make_shared<FakeBurn>();
  burn->recorder = fake->index;
  burn->properties = makeDictionary({{Keys::burnVerifyDisc, Value::boolean(true)}});
  return burn;
}

ValueRef FakeDiscRec::burnGetProperties(const BurnRef& burn) {
  auto* b = dynamic_cast<FakeBurn*>(burn.get());
  return b ? b->properties : nullptr;
}

void FakeDiscRec::burnSetProperties(const BurnRef& burn, const ValueRef& properties) {
  if (auto* b = dynamic_cast<FakeBurn*>(burn.get())) b->properties = properties;
}

int FakeDiscRec::burnWriteLayout(const BurnRef& burn, const TrackRef& track) {
  auto* b = dynamic_cast<FakeBurn*>(burn.get());
  if (!b || !dynamic_cast<FakeTrack*>(track.get())) return -50;
  if (FRecorders.at(b->recorder).refuseStart) return -1;
  b->track = track;
  b->started = true;
  return 0;
}

void FakeDiscRec::burnWait(const BurnRef& burn, const BurnStatusCallback& callback) {
  auto* b = dynamic_cast<FakeBurn*>(burn.get());
  if (!b || !b->started) return;
  Recorder& r = FRecorders.at(b->recorder);
  if (callback(statusInfo(StatusStates::preparing, 0.0))) return;
  if (r.silentBurn) return;
  if (callback(statusInfo(StatusStates::trackWrite, 0.0))) return;
  auto* root = static_cast<Node*>(static_cast<FakeTrack*>(b->track.get())->root.get());
  r.disc.clear();
  bool ok = burnTree(*root, "", r.disc);
  if (callback(statusInfo(StatusStates::trackWrite, 1.0))) return;
  if (callback(statusInfo(StatusStates::finishing, 1.0))) return;
  callback(statusInfo(ok && !r.failBurn ? StatusStates::done : StatusStates::failed, 1.0));
}

FolderRef FakeDiscRec::folderCreateVirtual(const std::string& name) {
  auto node = std::make_shared<Node>();
  node->name = name;
  node->folder = true;
  return node;
}

FileRef FakeDiscRec::fileCreateVirtual(const std::string& name, FileProducer producer, void* context) {
  auto node = std::make_shared<Node>();
  node->name = name;
  node->producer = producer;
  node->context = context;
  return node;
}

void FakeDiscRec::setFilesystemMask(const ObjectRef& object, std::uint32_t mask) {
  if (auto* n = dynamic_cast<Node*>(object.get())) n->mask = mask;
}

void FakeDiscRec::folderAddChild(const FolderRef& parent, const ObjectRef& child) {
  auto* p = dynamic_cast<Node*>(parent.get());
  auto* c = dynamic_cast<Node*>(child.get());
  if (!p || !c || !p->folder) return;
  p->children.push_back(child);
  std::lock_guard<std::mutex> lock(FMutex);
  FJournal.push_back("add " + p->name + "/" + c->name);
}

void FakeDiscRec::folderRemoveChild(const FolderRef& parent, const ObjectRef& child) {
  auto* p = dynamic_cast<Node*>(parent.get());
  auto* c = dynamic_cast<Node*>(child.get());
  if (!p || !c) return;
  auto it = std::find(p->children.begin(), p->children.end(), child);
  if (it != p->children.end()) p->children.erase(it);
  std::lock_guard<std::mutex> lock(FMutex);
  FJournal.push_back("remove " + p->name + "/" + c->name);
}

TrackRef FakeDiscRec::filesystemTrackCreate(const FolderRef& root) {
  if (!dynamic_cast<Node*>(root.get())) return nullptr;
  auto track = std::make_shared<FakeTrack>();
  track->root = root;
  return track;
}

ValueRef FakeDiscRec::trackGetProperties(const TrackRef& track) {
  auto* t = dynamic_cast<FakeTrack*>(track.get());
  if (!t) return nullptr;
  // Length in 2048-byte blocks: the content plus a small fixed overhead.
  std::uint64_t bytes = treeBytes(*static_cast<Node*>(t->root.get()));
  return makeDictionary({{Keys::trackLength, Value::integer(static_cast<std::int64_t>((bytes + 2047) / 2048 + 32))}});
}

namespace {
std::mutex gPlatformMutex;
std::shared_ptr<Platform> gPlatform;
}  // namespace

Platform& platform() {
  std::lock_guard<std::mutex> lock(gPlatformMutex);
  if (!gPlatform) gPlatform = std::make_shared<FakeDiscRec>();
  return *gPlatform;
}

std::shared_ptr<Platform> setPlatform(std::shared_ptr<Platform> backend) {
  std::lock_guard<std::mutex> lock(gPlatformMutex);
  std::swap(gPlatform, backend);
  return backend;
}

}  // namespace DiscRec
