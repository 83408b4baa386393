#include "linux/discrec/IsoImage.h"

#include "Foundation/Log.h"

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace DiscRec::LibBurn {

namespace {

// libisofs's struct iso_stream, whose first member is named `class` and is
// therefore left out of the header for C++: the same members in the same
// order. libisofs frees it with free(), so it is made with calloc.
struct StreamObject {
  IsoStreamIface* iface;
  int refcount;
  void* data;
};

// Our streams' file-system id: any value libisofs does not use itself, so
// that no two of our files are taken for one hard-linked file.
constexpr unsigned int streamFsId = 0x56583544;
std::atomic<ino_t> gNextStreamIno{1};

struct StreamData {
  ObjectRef file;  // keeps the node alive while libisofs holds the stream
  VirtualNode* node = nullptr;
  std::shared_ptr<ProductionState> failure;
  std::uint64_t size = 0;
  bool sized = false;
  bool sizeFailed = false;
  std::uint64_t position = 0;
  ino_t ino = 0;
};

StreamData& dataOf(IsoStream* stream) {
  return *static_cast<StreamData*>(reinterpret_cast<StreamObject*>(stream)->data);
}

off_t streamGetSize(IsoStream* stream) {
  StreamData& d = dataOf(stream);
  if (!d.sized) {
    // libisofs wants one size for the whole write: measure once.
    ForkSizeInfo info{0, 0, 0};
    const std::int32_t status = d.node->producer(d.node->context, d.file, FileMessages::forkSize, &info);
    d.sized = true;
    if (status != 0 || info.size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      LOGG_ERROR << "Could not get the size of " << d.node->name << ": " << status;
      d.sizeFailed = true;
      d.failure->failed = true;
    } else {
      d.size = info.size;
    }
  }
  return static_cast<off_t>(d.size);
}

int streamOpen(IsoStream* stream) {
  StreamData& d = dataOf(stream);
  streamGetSize(stream);
  if (d.sizeFailed) {
    d.failure->failed = true;
    return ISO_FILE_DOESNT_EXIST;
  }
  d.position = 0;
  return 1;
}

int streamClose(IsoStream* stream) {
  StreamData& d = dataOf(stream);
  d.node->producer(d.node->context, d.file, FileMessages::release, nullptr);
  return 1;
}

// Delivers the whole count unless the file ends; a producer that fails or
// gives nothing before the measured end fails the file (never zeros).
int streamRead(IsoStream* stream, void* buffer, size_t count) {
  StreamData& d = dataOf(stream);
  if (d.failure->stop) return ISO_INTERRUPTED;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  count = std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<int>::max()));
  while (done < count && d.position < d.size) {
    ProductionInfo info{};
    info.requestedAddress = d.position;
    info.buffer = out + done;
    info.requestedCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, d.size - d.position));
    info.blockSize = 2048;
    const std::int32_t status = d.node->producer(d.node->context, d.file, FileMessages::produceData, &info);
    if (status != 0 || info.actualCount == 0 || info.actualCount > info.requestedCount) {
      LOGG_ERROR << "Could not read " << d.node->name << " at " << d.position << ": " << status;
      d.failure->failed = true;
      return ISO_FILE_READ_ERROR;
    }
    done += info.actualCount;
    d.position += info.actualCount;
  }
  return static_cast<int>(done);
}

int streamIsRepeatable(IsoStream*) { return 1; }

void streamGetId(IsoStream* stream, unsigned int* fsId, dev_t* devId, ino_t* inoId) {
  *fsId = streamFsId;
  *devId = 0;
  *inoId = dataOf(stream).ino;
}

void streamFree(IsoStream* stream) { delete &dataOf(stream); }

int streamUpdateSize(IsoStream*) { return 1; }

IsoStreamIface gStreamClass = {1, {'u', 's', 'e', 'r'}, streamOpen, streamClose, streamGetSize, streamRead,
                               streamIsRepeatable, streamGetId, streamFree, streamUpdateSize, nullptr, nullptr,
                               nullptr};

IsoStream* newStream(const ObjectRef& file, const std::shared_ptr<ProductionState>& failure) {
  auto* object = static_cast<StreamObject*>(std::calloc(1, sizeof(StreamObject)));
  if (!object) return nullptr;
  auto* data = new StreamData;
  data->file = file;
  data->node = static_cast<VirtualNode*>(file.get());
  data->failure = failure;
  data->ino = gNextStreamIno++;
  object->iface = &gStreamClass;
  object->refcount = 1;
  object->data = data;
  return reinterpret_cast<IsoStream*>(object);
}

void applyMask(IsoNode* node, std::uint32_t mask) {
  // A mask of 0 was never set: such objects go into both trees.
  if (mask == 0) return;
  int hidden = 0;
  if (!(mask & fsMaskISO9660)) hidden |= LIBISO_HIDE_ON_RR;
  if (!(mask & fsMaskJoliet)) hidden |= LIBISO_HIDE_ON_JOLIET;
  if (hidden) iso_node_set_hidden(node, hidden);
}

struct ImageDeleter {
  void operator()(::IsoImage* image) const { iso_image_unref(image); }
};
struct OptsDeleter {
  void operator()(IsoWriteOpts* opts) const { iso_write_opts_free(opts); }
};

// Copies the virtual tree into the libisofs tree, without recursion so that
// a deep tree cannot exhaust the stack.
bool addTree(::IsoImage* image, const VirtualNode& root, const std::shared_ptr<ProductionState>& failure) {
  std::vector<std::pair<const VirtualNode*, IsoDir*>> pending{{&root, iso_image_get_root(image)}};
  while (!pending.empty()) {
    auto [folder, dir] = pending.back();
    pending.pop_back();
    for (const ObjectRef& childRef : folder->children) {
      auto* child = dynamic_cast<VirtualNode*>(childRef.get());
      if (!child) continue;
      int result = 0;
      if (child->folder) {
        IsoDir* newDir = nullptr;
        result = iso_image_add_new_dir(image, dir, child->name.c_str(), &newDir);
        if (result >= 0) {
          applyMask(reinterpret_cast<IsoNode*>(newDir), child->mask);
          pending.emplace_back(child, newDir);
        }
      } else {
        if (!child->producer) {
          LOGG_ERROR << "File " << child->name << " has no data producer";
          return false;
        }
        IsoStream* stream = newStream(childRef, failure);
        if (!stream) return false;
        IsoFile* file = nullptr;
        result = iso_image_add_new_file(image, dir, child->name.c_str(), stream, &file);
        if (result < 0)
          iso_stream_unref(stream);
        else
          applyMask(reinterpret_cast<IsoNode*>(file), child->mask);
      }
      if (result < 0) {
        LOGG_ERROR << "Could not put '" << child->name << "' on the disc: " << iso_error_to_msg(result);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

IsoImage::~IsoImage() {
  if (!FSource) return;
  // Stops a writer thread that may still be producing, then drops our hold.
  if (FSource->version >= 1 && FSource->cancel) FSource->cancel(FSource);
  burn::burn_source_free(FSource);
}

std::unique_ptr<IsoImage> IsoImage::build(const ObjectRef& root, bool sizeOnly) {
  auto* rootNode = dynamic_cast<VirtualNode*>(root.get());
  if (!rootNode || !rootNode->folder) return nullptr;
  std::unique_ptr<IsoImage> result(new IsoImage);

  ::IsoImage* rawImage = nullptr;
  if (int r = iso_image_new("ROOT", &rawImage); r < 0) {
    LOGG_ERROR << "Could not create the disc image: " << iso_error_to_msg(r);
    return nullptr;
  }
  std::unique_ptr<::IsoImage, ImageDeleter> image(rawImage);
  if (!addTree(image.get(), *rootNode, result->FProduction)) return nullptr;

  IsoWriteOpts* rawOpts = nullptr;
  if (int r = iso_write_opts_new(&rawOpts, 0); r < 0) {
    LOGG_ERROR << "Could not create the image options: " << iso_error_to_msg(r);
    return nullptr;
  }
  std::unique_ptr<IsoWriteOpts, OptsDeleter> opts(rawOpts);
  // Level 3 stores files of 4 GiB and more; Joliet carries the real names.
  // Deep folders and long paths are allowed so that no file is left out.
  iso_write_opts_set_iso_level(opts.get(), 3);
  iso_write_opts_set_rockridge(opts.get(), 0);
  iso_write_opts_set_joliet(opts.get(), 1);
  iso_write_opts_set_joliet_long_names(opts.get(), 1);
  iso_write_opts_set_joliet_longer_paths(opts.get(), 1);
  iso_write_opts_set_allow_deep_paths(opts.get(), 1);
  iso_write_opts_set_allow_longer_paths(opts.get(), 1);
  iso_write_opts_set_will_cancel(opts.get(), sizeOnly ? 1 : 0);

  ::burn_source* source = nullptr;
  if (int r = iso_image_create_burn_source(image.get(), opts.get(), &source); r < 0) {
    LOGG_ERROR << "Could not lay out the disc image: " << iso_error_to_msg(r);
    return nullptr;
  }
  // The same C struct as libburn's, declared by each header in its own scope.
  result->FSource = reinterpret_cast<burn::burn_source*>(source);
  const off_t size = result->FSource->get_size(result->FSource);
  result->FSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  return result;
}

}  // namespace DiscRec::LibBurn
