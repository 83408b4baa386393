// The NTFS reader over a volume mkntfs made and ntfs-3g filled through its
// FUSE driver (skipped where FUSE cannot mount): a table of what NTFS keeps
// unlike FAT (resident, sparse and compressed data, DOS and Unicode names,
// deep folders, orphans, overwritten deleted files, the EFS flag, names in
// extension records), then
// the volume damaged: record 0 of $MFT lost to its mirror, and mutated MFT
// records that must never crash or loop the reader.

#include "FileSystems/Ntfs/Lznt1.h"
#include "FileSystems/Ntfs/NtfsAttributes.h"
#include "FileSystems/Ntfs/NtfsMftRecord.h"
#include "FileSystems/Ntfs/NtfsReader.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObject.h"
#include "FileSystems/LayoutAnalyzer.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Noise.h"
#include "TestKit/NtfsImage.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace FileSystems {
namespace NtfsReaderTestFile {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCluster = 4096;

Bytes wholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes textData(std::size_t size, const std::string& line) {
  Bytes b;
  for (std::size_t i = 0; b.size() < size; ++i) {
    const std::string l = line + " " + std::to_string(i) + "\n";
    b.insert(b.end(), l.begin(), l.end());
  }
  b.resize(size);
  return b;
}

struct Volume {
  TestKit::TempDir Dir;
  Bytes Image;
  std::map<std::string, Bytes> Data;  // by path
};

const std::string kUnicode = "\xC3\x9C" "ber s\xC3\xBC\xC3\x9F " "\xE5\x86\x99\xE7\x9C\x9F.jpg";  // Über süß 写真.jpg
const std::string kDeep = "a/b/c/d/e/f/g/h/deep.txt";

// The volume every case of the table reads; made once.
const Volume* sharedVolume() {
  static std::unique_ptr<Volume> volume = [] {
    auto v = std::make_unique<Volume>();
    const std::string path = v->Dir.file("ntfs.img");
    if (!TestKit::makeNtfsImage(path, 16384, "TRIP")) return std::unique_ptr<Volume>();
    {
      TestKit::NtfsMount mount(path, v->Dir.file("mnt"), "compression");
      if (!mount.ok()) return std::unique_ptr<Volume>();
      std::uint64_t seed = 7;
      auto add = [&](const std::string& name, Bytes bytes, bool append = false) {
        EXPECT_TRUE(mount.write(name, bytes, append)) << name;
        Bytes& kept = v->Data[name];
        if (!append) kept.clear();
        kept.insert(kept.end(), bytes.begin(), bytes.end());
      };
      add("note.txt", textData(300, "a resident note"));
      add(kUnicode, TestKit::noise(2 * kCluster + 11, seed++));
      add("Long Name Document.txt", textData(5000, "long"));
      const char dos[] = "LONGNA~1.TXT";
      EXPECT_EQ(::setxattr(mount.path("Long Name Document.txt").c_str(), "system.ntfs_dos_name", dos,
                           std::strlen(dos), 0),
                0);
      std::string folder;
      for (const char* part : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        folder += std::string(folder.empty() ? "" : "/") + part;
        EXPECT_TRUE(mount.makeDirectory(folder));
      }
      add(kDeep, textData(200, "deep"));
      // Compressed: written into a folder marked compressed.
      EXPECT_TRUE(mount.makeDirectory("packed"));
      EXPECT_TRUE(mount.setAttributes("packed", 0x800));
      add("packed/report.txt", textData(150000, "compressible line of a report"));
      // Sparse: a hole of 64 clusters between two written pieces.
      add("sparse.bin", TestKit::noise(kCluster, seed++));
      {
        std::fstream f(mount.path("sparse.bin"), std::ios::binary | std::ios::in | std::ios::out);
        const Bytes tail = TestKit::noise(1000, seed++);
        f.seekp(65 * kCluster);
        f.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        Bytes& kept = v->Data["sparse.bin"];
        kept.resize(65 * kCluster, 0);
        kept.insert(kept.end(), tail.begin(), tail.end());
      }
      // Fragmented: two pieces with a file written between them.
      const Bytes clip = TestKit::noise(5 * kCluster + 3, seed++);
      add("clip.mov", Bytes(clip.begin(), clip.begin() + 2 * kCluster));
      add("pad.bin", TestKit::noise(kCluster, seed++));
      add("clip.mov", Bytes(clip.begin() + 2 * kCluster, clip.end()), true);
      // Twelve hard links of long names: more $FILE_NAMEs than a record
      // holds, so ntfs-3g moves them into extension records named by the
      // base record's $ATTRIBUTE_LIST.
      EXPECT_TRUE(mount.makeDirectory("links"));
      add("links/linked.bin", TestKit::noise(20000, seed++));
      for (int i = 0; i < 12; ++i)
        EXPECT_EQ(::link(mount.path("links/linked.bin").c_str(),
                         mount.path("links/" + std::string(200, 'L') + std::to_string(i)).c_str()),
                  0);
      // Named streams, through ntfs-3g's xattr interface ("user.NAME" is
      // the stream NAME): a resident zone mark and a thumbnail in runs.
      add("marked.jpg", TestKit::noise(kCluster + 5, seed++));
      for (const auto& [stream, bytes] : {std::pair<std::string, Bytes>{"Zone.Identifier", textData(26, "[ZoneTransfer]")},
                                          std::pair<std::string, Bytes>{"thumb", TestKit::noise(3 * kCluster + 17, seed++)}}) {
        EXPECT_EQ(::setxattr(mount.path("marked.jpg").c_str(), ("user." + stream).c_str(), bytes.data(), bytes.size(), 0),
                  0)
            << stream;
        v->Data["marked.jpg:" + stream] = bytes;
      }
      add("gone.jpg", TestKit::noise(3 * kCluster, seed++));
      add("kept.jpg", TestKit::noise(2 * kCluster, seed++));
      add("secret.doc", TestKit::noise(kCluster, seed++));
      // A folder deleted with its file, at the end: both stay, deleted, in
      // place.
      EXPECT_TRUE(mount.makeDirectory("Old Trip"));
      add("Old Trip/sea.jpg", TestKit::noise(2 * kCluster + 9, seed++));
      EXPECT_TRUE(mount.remove("Old Trip/sea.jpg"));
      EXPECT_EQ(::rmdir(mount.path("Old Trip").c_str()), 0);
      // Deleted after the last file was written: its clusters stay free.
      EXPECT_TRUE(mount.remove("gone.jpg"));
      EXPECT_TRUE(mount.unmount());
    }
    v->Image = wholeFile(path);
    return v;
  }();
  return volume.get();
}

struct Read {
  std::unique_ptr<TestKit::BorrowedDataView> View;
  std::unique_ptr<NtfsReader> Reader;
  std::map<std::string, const VolumeObject*> Entries;
};

// Opens and walks the volume `info` describes at the start of `image` as
// the engine would; Reader is null when the volume is refused. The walk is
// bounded, so a loop in the tree fails.
Read readVolume(std::span<const std::uint8_t> image, const FileSystemInfo& info) {
  Read r;
  r.View = std::make_unique<TestKit::BorrowedDataView>(image);
  r.Reader = std::make_unique<NtfsReader>(info, *r.View);
  if (r.Reader->open() != ErrorCodes::resOK) {
    r.Reader.reset();
    return r;
  }
  EXPECT_EQ(r.Reader->process(0), ErrorCodes::resOK);
  EXPECT_EQ(r.Reader->nextSector(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(r.Reader->finish(), ErrorCodes::resOK);
  std::vector<std::pair<const VolumeObject*, std::string>> pending{{r.Reader->volume()->rootDirectory(), ""}};
  std::size_t visited = 0;
  while (!pending.empty()) {
    auto [dir, prefix] = pending.back();
    pending.pop_back();
    if (++visited > 100000) {
      ADD_FAILURE() << "the tree does not end";
      break;
    }
    for (unsigned i = 0; i < dir->childCount(); ++i) {
      const VolumeObject* child = dir->child(i);
      const std::string path = prefix + (child->name() != nullptr ? child->name() : "");
      r.Entries.emplace(path, child);
      if (child->isDirectory()) pending.emplace_back(child, path + "/");
    }
  }
  return r;
}

// The same, the volume found by its boot sector at the image's start.
Read readVolume(const Bytes& image) {
  TestKit::BorrowedDataView view(image);
  const std::optional<FileSystemInfo> info = NtfsReader::probe(image.data(), 0, &view, ~0u);
  if (!info) return Read();
  return readVolume(image, *info);
}

// The bytes of an entry as the writer would assemble them: resident bytes,
// or the data runs (holes as zeros, compression units decoded), or the
// extents.
Bytes contentOf(const Bytes& image, const VolumeObject& entry) {
  if (entry.isResident()) return entry.residentData();
  Bytes data;
  auto piece = [&](std::uint64_t offset, std::uint64_t length) {
    const std::uint64_t end = std::min<std::uint64_t>(offset + length, image.size());
    if (offset < end) data.insert(data.end(), image.begin() + offset, image.begin() + end);
  };
  if (entry.compressionUnit() != 0) {
    // Unit by unit: compressed clusters followed by a sparse tail; a unit
    // with no sparse tail is stored as it reads.
    const std::uint64_t unit = entry.compressionUnit();
    Bytes raw;
    std::uint64_t rawLength = 0;
    bool hole = false;
    auto flush = [&] {
      Bytes out(unit, 0);
      if (hole && !raw.empty()) {
        std::size_t produced = 0;
        EXPECT_EQ(decodeLznt1Unit(raw, out, produced), ErrorCodes::resOK);
      } else if (!hole) {
        std::copy(raw.begin(), raw.end(), out.begin());
      }
      data.insert(data.end(), out.begin(), out.end());
      raw.clear();
      rawLength = 0;
      hole = false;
    };
    for (const DataRun& run : entry.dataRuns()) {
      std::uint64_t left = run.Length;
      std::uint64_t at = run.Offset;
      while (left != 0) {
        const std::uint64_t take = std::min(left, unit - rawLength);
        if (run.Sparse) hole = true;
        else raw.insert(raw.end(), image.begin() + at, image.begin() + at + take);
        rawLength += take;
        at += take;
        left -= take;
        if (rawLength == unit) flush();
      }
    }
    if (rawLength != 0) flush();
  } else if (!entry.dataRuns().empty()) {
    for (const DataRun& run : entry.dataRuns()) {
      if (run.Sparse) data.resize(data.size() + run.Length, 0);
      else piece(run.Offset, run.Length);
    }
  } else {
    for (const Utils::Extent& e : entry.extentList()) piece(e.begin(), e.size());
  }
  if (data.size() > entry.size()) data.resize(entry.size());
  return data;
}

enum EKind { kResident, kRuns, kSparse, kCompressed };

struct EntryCase {
  const char* Name;
  std::string Path;
  bool Deleted;
  EChainCheck Chain;
  EKind Kind;
  bool ContentKnown;  // the bytes are the ones written
};

class NtfsEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(NtfsEntryTest, ReadsEntry) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const EntryCase& c = GetParam();
  const Read r = readVolume(v->Image);
  ASSERT_NE(r.Reader, nullptr);
  const auto it = r.Entries.find(c.Path);
  ASSERT_NE(it, r.Entries.end()) << c.Path;
  const VolumeObject& entry = *it->second;
  EXPECT_EQ(entry.isDeleted(), c.Deleted);
  EXPECT_EQ(r.Reader->checkChain(entry), c.Chain);
  EXPECT_NE(entry.entryNumber(), noEntryNumber);
  EXPECT_EQ(entry.isResident(), c.Kind == kResident);
  EXPECT_EQ(entry.compressionUnit() != 0, c.Kind == kCompressed);
  if (c.Kind == kSparse) {
    EXPECT_TRUE(std::any_of(entry.dataRuns().begin(), entry.dataRuns().end(), [](const DataRun& d) { return d.Sparse; }));
  }
  if (!c.ContentKnown) return;
  std::string key = c.Path;
  if (key.rfind("Lost folders/", 0) == 0) key = "Trip/" + key.substr(key.rfind('/') + 1);
  const Bytes& expected = v->Data.at(key);
  EXPECT_EQ(entry.size(), expected.size());
  EXPECT_TRUE(contentOf(v->Image, entry) == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NtfsEntryTest,
    ::testing::Values(
        EntryCase{"ResidentSmallFile", "note.txt", false, ccChain, kResident, true},
        EntryCase{"UnicodeName", kUnicode, false, ccChain, kRuns, true},
        EntryCase{"LongNameBesideDos", "Long Name Document.txt", false, ccChain, kRuns, true},
        EntryCase{"DeepFolders", kDeep, false, ccChain, kResident, true},
        EntryCase{"Compressed", "packed/report.txt", false, ccChain, kCompressed, true},
        EntryCase{"Sparse", "sparse.bin", false, ccChain, kSparse, true},
        EntryCase{"Fragmented", "clip.mov", false, ccChain, kRuns, true},
        EntryCase{"DeletedInDeletedFolder", "Old Trip/sea.jpg", true, ccChain, kRuns, true},
        EntryCase{"DeletedIntact", "gone.jpg", true, ccChain, kRuns, true},
        EntryCase{"NamedStreamResident", "marked.jpg:Zone.Identifier", false, ccChain, kResident, true},
        EntryCase{"NamedStreamInRuns", "marked.jpg:thumb", false, ccChain, kRuns, true},
        EntryCase{"FileBesideItsStreams", "marked.jpg", false, ccChain, kRuns, true}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(NtfsReaderTest, NamesTreeAndFlags) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const Read r = readVolume(v->Image);
  ASSERT_NE(r.Reader, nullptr);
  EXPECT_EQ(r.Reader->label(*r.View), "TRIP");
  EXPECT_EQ(r.Reader->damagedRecordCount(), 0u);
  EXPECT_FALSE(r.Reader->usedMirror());
  // No system file is listed.
  for (const auto& [path, entry] : r.Entries) EXPECT_NE(path.front(), '$') << path;
  // The long name is the name, the DOS name the alternative.
  const VolumeObject* doc = r.Entries.at("Long Name Document.txt");
  ASSERT_NE(doc->alternativeName(), nullptr);
  EXPECT_STREQ(doc->alternativeName(), "LONGNA~1.TXT");
  EXPECT_EQ(r.Entries.count("LONGNA~1.TXT"), 0u);
  // Folders by parent reference, eight deep.
  EXPECT_EQ(r.Entries.at(kDeep)->parent(), r.Entries.at("a/b/c/d/e/f/g/h"));
  EXPECT_TRUE(r.Entries.at("a/b/c/d/e/f/g/h")->isDirectory());
  EXPECT_TRUE(r.Entries.at("Old Trip")->isDeleted());
  // Times from $STANDARD_INFORMATION.
  EXPECT_GT(r.Entries.at("clip.mov")->modifyTime().getUnixTime(), 1700000000u);
  EXPECT_FALSE(r.Entries.at("secret.doc")->isEncrypted());
}

// Patches record `number`'s bytes (the copy at `image`, its fixups undone
// and done again) through `edit`.
void patchRecord(Bytes& image, std::uint64_t mftOffset, std::uint64_t number,
                 const std::function<void(std::span<std::uint8_t>)>& edit) {
  const std::size_t at = mftOffset + number * 1024;
  std::span<std::uint8_t> record(image.data() + at, 1024);
  ASSERT_EQ(applyNtfsFixups(record), ErrorCodes::resOK);
  edit(record);
  // Done again: each stride's tail saved into the array, the sequence number put there.
  const std::size_t array = record[4] | record[5] << 8;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t tail = (i + 1) * 512 - 2;
    record[array + 2 + 2 * i] = record[tail];
    record[array + 3 + 2 * i] = record[tail + 1];
    record[tail] = record[array];
    record[tail + 1] = record[array + 1];
  }
}

std::uint64_t mftOffset(const Bytes& image) {
  std::uint64_t cluster = 0;
  std::memcpy(&cluster, image.data() + 0x30, 8);
  return cluster * kCluster;
}

TEST(NtfsReaderTest, EncryptedFlagIsKept) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const std::uint64_t number = readVolume(v->Image).Entries.at("secret.doc")->entryNumber();
  Bytes image = v->Image;
  // EFS cannot be made here: the flag is set in $STANDARD_INFORMATION as
  // Windows sets it.
  patchRecord(image, mftOffset(image), number, [](std::span<std::uint8_t> record) {
    NtfsRecordHeader header;
    ASSERT_EQ(readNtfsRecordHeader(record, header), ErrorCodes::resOK);
    (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
      if (a.Type != ntfsStandardInformation) return;
      std::uint8_t* flags = record.data() + (a.Value.data() - record.data()) + 0x21;
      *flags |= 0x40;
    });
  });
  const Read r = readVolume(image);
  ASSERT_NE(r.Reader, nullptr);
  EXPECT_TRUE(r.Entries.at("secret.doc")->isEncrypted());
  EXPECT_FALSE(r.Entries.at("kept.jpg")->isEncrypted());
}

// A file whose names fill extension records: one entry, its extension
// records joined to it through its $ATTRIBUTE_LIST (which ntfs-3g made
// non-resident here), never listed on their own.
TEST(NtfsReaderTest, ExtensionRecordsJoinTheirBase) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const Bytes& image = v->Image;
  const Read r = readVolume(image);
  ASSERT_NE(r.Reader, nullptr);
  // One entry per hard link, each with the file's data and entry number.
  const VolumeObject* links = r.Entries.at("links");
  ASSERT_EQ(links->childCount(), 13u);
  const VolumeObject& linked = *r.Entries.at("links/linked.bin");
  for (std::size_t i = 0; i < links->childCount(); ++i) {
    EXPECT_TRUE(contentOf(image, *links->child(i)) == v->Data.at("links/linked.bin")) << links->child(i)->name();
    EXPECT_EQ(links->child(i)->entryNumber(), linked.entryNumber());
  }
  for (int i = 0; i < 12; ++i) EXPECT_EQ(r.Entries.count("links/" + std::string(200, 'L') + std::to_string(i)), 1u) << i;
  // Its extension records: every record whose base is the file's.
  std::set<std::uint64_t> extensions;
  for (std::uint64_t n = 16; n < 128; ++n) {
    std::vector<std::uint8_t> record(image.begin() + mftOffset(image) + n * 1024,
                                     image.begin() + mftOffset(image) + n * 1024 + 1024);
    NtfsRecordHeader header;
    if (applyNtfsFixups(record) == ErrorCodes::resOK && readNtfsRecordHeader(record, header) == ErrorCodes::resOK &&
        header.Base.Record == linked.entryNumber())
      extensions.insert(n);
  }
  EXPECT_GE(extensions.size(), 5u);
  for (const auto& [path, entry] : r.Entries) EXPECT_EQ(extensions.count(entry->entryNumber()), 0u) << path;

  // The base's own names taken away: its name comes from an extension record.
  Bytes nameless = image;
  std::size_t removed = 0;
  patchRecord(nameless, mftOffset(nameless), linked.entryNumber(), [&removed](std::span<std::uint8_t> record) {
    NtfsRecordHeader header;
    ASSERT_EQ(readNtfsRecordHeader(record, header), ErrorCodes::resOK);
    std::vector<std::size_t> at;
    (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
      if (a.Type == ntfsFileName) at.push_back(static_cast<std::size_t>(a.Value.data() - record.data()));
    });
    ASSERT_FALSE(at.empty());
    removed = at.size();
    // A resident attribute's value follows its 0x18-byte header, whose
    // first byte is the type.
    for (std::size_t value : at) {
      ASSERT_EQ(record[value - 0x18], 0x30);
      record[value - 0x18] = 0xE0;
    }
  });
  const Read joined = readVolume(nameless);
  ASSERT_NE(joined.Reader, nullptr);
  const VolumeObject* rest = joined.Entries.at("links");
  // The names the extension records hold (linked.bin was the base's own).
  ASSERT_GE(removed, 1u);
  ASSERT_EQ(rest->childCount(), 13u - removed);
  for (std::size_t i = 0; i < rest->childCount(); ++i) {
    EXPECT_EQ(std::string(rest->child(i)->name()).substr(0, 10), std::string(10, 'L'));
    EXPECT_TRUE(contentOf(nameless, *rest->child(i)) == v->Data.at("links/linked.bin"));
  }
}

// The runs of record `number`'s unnamed $DATA, read with the library's own
// parsers from the image.
std::vector<NtfsRun> dataRunsOf(Bytes image, std::uint64_t number) {
  std::span<std::uint8_t> record(image.data() + mftOffset(image) + number * 1024, 1024);
  std::vector<NtfsRun> runs;
  NtfsRecordHeader header;
  if (applyNtfsFixups(record) != ErrorCodes::resOK || readNtfsRecordHeader(record, header) != ErrorCodes::resOK)
    return runs;
  (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
    if (a.Type == ntfsData && !a.Named && a.NonResident) (void)decodeNtfsRunList(a.Runs, a.FirstVcn, 1u << 20, runs);
  });
  return runs;
}

TEST(NtfsReaderTest, DeletedFileWhoseClustersWereTakenIsGuessed) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  Bytes image = v->Image;
  const std::uint64_t gone = readVolume(image).Entries.at("gone.jpg")->entryNumber();
  // What a later file's allocation does: its clusters marked used in $Bitmap.
  const std::vector<NtfsRun> bitmap = dataRunsOf(image, 6);
  ASSERT_EQ(bitmap.size(), 1u);
  for (const NtfsRun& run : dataRunsOf(image, gone))
    for (std::uint64_t lcn = run.Lcn; lcn < run.Lcn + run.Length; ++lcn)
      image[bitmap[0].Lcn * kCluster + lcn / 8] |= static_cast<std::uint8_t>(1u << (lcn % 8));
  const Read r = readVolume(image);
  ASSERT_NE(r.Reader, nullptr);
  const VolumeObject* entry = r.Entries.at("gone.jpg");
  EXPECT_EQ(r.Reader->checkChain(*entry), ccGuessed);
  // The record's runs are kept: still the best word on where the data was.
  EXPECT_EQ(entry->extentList().size(), 1u);
  EXPECT_EQ(r.Reader->checkChain(*r.Entries.at("kept.jpg")), ccChain);
}

// A folder whose record was reused (the sequence number its entries name
// is gone) or lost no longer holds its entries: they go to
// "Lost folders/<its record number>".
TEST(NtfsReaderTest, OrphansGoUnderLostFolders) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const std::uint64_t trip = readVolume(v->Image).Entries.at("Old Trip")->entryNumber();
  const std::string folder = "Lost folders/" + std::to_string(trip);
  for (const char* damage : {"reused", "lost"}) {
    SCOPED_TRACE(damage);
    Bytes image = v->Image;
    if (std::string(damage) == "reused") {
      // As the file system leaves a record it gave to a new folder.
      patchRecord(image, mftOffset(image), trip, [](std::span<std::uint8_t> record) {
        record[0x10] = static_cast<std::uint8_t>(record[0x10] + 3);
        record[0x16] |= 0x01;
      });
    } else {
      std::memset(image.data() + mftOffset(image) + trip * 1024, 0, 1024);
    }
    const Read r = readVolume(image);
    ASSERT_NE(r.Reader, nullptr);
    ASSERT_EQ(r.Entries.count(folder + "/sea.jpg"), 1u);
    EXPECT_EQ(r.Entries.count("Old Trip/sea.jpg"), 0u);
    EXPECT_TRUE(r.Entries.at(folder)->isDeleted());
    const VolumeObject& sea = *r.Entries.at(folder + "/sea.jpg");
    EXPECT_TRUE(sea.isDeleted());
    EXPECT_TRUE(contentOf(image, sea) == v->Data.at("Old Trip/sea.jpg"));
  }
}

TEST(NtfsReaderTest, DamagedRecordZeroIsReadFromTheMirror) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const Read whole = readVolume(v->Image);
  for (const char* damage : {"signature", "fixup"}) {
    SCOPED_TRACE(damage);
    Bytes image = v->Image;
    const std::uint64_t mft = mftOffset(image);
    if (std::string(damage) == "signature") std::memcpy(image.data() + mft, "BAAD", 4);
    else image[mft + 510] ^= 0xFF;
    const Read r = readVolume(image);
    ASSERT_NE(r.Reader, nullptr);
    EXPECT_TRUE(r.Reader->usedMirror());
    EXPECT_EQ(r.Entries.size(), whole.Entries.size());
    EXPECT_EQ(r.Entries.count("clip.mov"), 1u);
  }
  // Both copies gone: $MFT's runs are unknown, its records are found by
  // their signature (RecordZeroLostInBothCopiesRebuildsFromFoundRecords).
  Bytes image = v->Image;
  std::memcpy(image.data() + mftOffset(image), "BAAD", 4);
  std::uint64_t mirror = 0;
  std::memcpy(&mirror, image.data() + 0x38, 8);
  std::memcpy(image.data() + mirror * kCluster, "BAAD", 4);
  const Read r = readVolume(image);
  ASSERT_NE(r.Reader, nullptr);
  EXPECT_TRUE(r.Reader->foundRecordsBySignature());
  EXPECT_EQ(r.Entries.size(), whole.Entries.size());
}

// Counts the bytes handed out: how often the device is read.
class CountingView : public TestKit::BorrowedDataView {
 public:
  explicit CountingView(std::span<const std::uint8_t> bytes) : TestKit::BorrowedDataView(bytes) {}
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    const std::uint8_t* bytes = TestKit::BorrowedDataView::getData(offset, length);
    if (bytes != nullptr) FServed += length;
    return bytes;
  }
  std::uint64_t served() const { return FServed; }

 private:
  std::uint64_t FServed = 0;
};

// The layout search over `device` looking for NTFS boot sectors (the full
// search when `full`), which must find one volume: its record into `info`.
void findTheVolume(Utils::DataView& device, bool full, FileSystemInfo& info) {
  LayoutAnalyzer layout(&device);
  if (full) layout.setOption(laoMode, 2);
  layout.setOption(laoNTFSBootSector, 1);
  ASSERT_EQ(layout.prepare(), ErrorCodes::resOK);
  while (layout.state() != lasFinished) ASSERT_EQ(layout.step(), ErrorCodes::resOK);
  ASSERT_EQ(layout.fileSystemCount(), 1u);
  info = layout.fileSystemInfo(0);
}

// The volume in an MBR partition: found by its boot sector, and by the copy
// at its last sector once the first is lost; one record either way.
TEST(NtfsReaderTest, LostBootSectorIsFoundByItsBackup) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  constexpr std::uint64_t kStart = 2048;
  TestKit::TempDir dir;
  const std::string path = dir.file("disk.img");
  const std::uint64_t sectors = v->Image.size() / 512;
  ASSERT_TRUE(TestKit::partitionDisk(path, (kStart + sectors) * 512,
                                     "label: dos\nstart=2048, size=" + std::to_string(sectors) + ", type=7\n"));
  TestKit::patchFile(path, kStart * 512, v->Image);
  const Bytes whole = wholeFile(path);
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "boot sector lost" : "boot sector whole");
    Bytes disk = whole;
    if (lost) std::fill(disk.begin() + kStart * 512, disk.begin() + kStart * 512 + 512, 0);
    TestKit::BorrowedDataView device(disk);
    FileSystemInfo info;
    ASSERT_NO_FATAL_FAILURE(findTheVolume(device, false, info));
    EXPECT_EQ(info.FileSystem, fsNTFS);
    EXPECT_EQ(info.FirstSector, kStart);
    EXPECT_EQ(info.EndSector, kStart + sectors);
    TestKit::BorrowedDataView volume(std::span<const std::uint8_t>(disk).subspan(kStart * 512));
    NtfsReader reader(info, volume);
    ASSERT_EQ(reader.open(), ErrorCodes::resOK);
    EXPECT_EQ(reader.finish(), ErrorCodes::resOK);
    EXPECT_GT(reader.volume()->fileCount(), 10u);
  }
}

// Both boot sectors lost, no partition table: the full layout search
// rebuilds the volume around $MFT's first record (or the mirror's copy of
// it, when that record is lost too) and the reader reads it whole.
TEST(NtfsReaderTest, VolumeWithoutBootSectorsIsRebuiltFromMft) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  constexpr std::uint64_t kStart = 2048;
  const std::size_t expected = readVolume(v->Image).Entries.size();
  for (const bool mftLost : {false, true}) {
    SCOPED_TRACE(mftLost ? "record 0 lost too" : "boot sectors lost");
    Bytes disk(kStart * 512, 0);
    disk.insert(disk.end(), v->Image.begin(), v->Image.end());
    std::fill(disk.begin() + kStart * 512, disk.begin() + kStart * 512 + 512, 0);
    std::fill(disk.end() - 512, disk.end(), 0);
    if (mftLost) std::memcpy(disk.data() + kStart * 512 + mftOffset(v->Image), "BAAD", 4);
    TestKit::BorrowedDataView device(disk);
    FileSystemInfo info;
    ASSERT_NO_FATAL_FAILURE(findTheVolume(device, true, info));
    EXPECT_EQ(info.FileSystem, fsNTFS);
    EXPECT_EQ(info.FirstSector, kStart);
    EXPECT_EQ(info.BlockSize, kCluster);
    TestKit::BorrowedDataView volume(std::span<const std::uint8_t>(disk).subspan(kStart * 512));
    NtfsReader reader(info, volume);
    ASSERT_EQ(reader.open(), ErrorCodes::resOK);
    EXPECT_EQ(reader.finish(), ErrorCodes::resOK);
    EXPECT_EQ(reader.usedMirror(), mftLost);
    EXPECT_GE(reader.volume()->fileCount() + reader.volume()->directoryCount(), expected);
  }
}

// The bytes of every file entry of `r` by path (folders left out).
std::map<std::string, Bytes> filesOf(const Bytes& image, const std::map<std::string, const VolumeObject*>& entries) {
  std::map<std::string, Bytes> files;
  for (const auto& [path, entry] : entries)
    if (!entry->isDirectory()) files[path] = contentOf(image, *entry);
  return files;
}

// Record 0 lost in $MFT and in $MFTMirr, and the boot sector with it: $MFT's
// runs are unknown, so its records are found by their signature wherever
// they lie (one moved out to free space, as a fragment would lie) and the
// folders rebuilt from their parent references. The geometry comes from
// the backup boot sector, found through the partition table or by the full
// search.
TEST(NtfsReaderTest, RecordZeroLostInBothCopiesRebuildsFromFoundRecords) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const Read whole = readVolume(v->Image);
  ASSERT_NE(whole.Reader, nullptr);
  const std::map<std::string, Bytes> expected = filesOf(v->Image, whole.Entries);
  Bytes damaged = v->Image;
  const std::uint64_t mft = mftOffset(damaged);
  std::uint64_t mirror = 0;
  std::memcpy(&mirror, damaged.data() + 0x38, 8);
  std::fill_n(damaged.begin(), 512, 0);
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(mft), 1024, 0);
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(mirror * kCluster), 1024, 0);
  // clip.mov's record moved into the last free clusters before the backup
  // boot sector.
  const std::uint64_t clip = whole.Entries.at("clip.mov")->entryNumber();
  const std::size_t moved = damaged.size() - 4 * kCluster;
  ASSERT_TRUE(std::all_of(damaged.begin() + static_cast<std::ptrdiff_t>(moved),
                          damaged.begin() + static_cast<std::ptrdiff_t>(moved + 1024), [](std::uint8_t b) { return b == 0; }));
  std::copy_n(damaged.begin() + static_cast<std::ptrdiff_t>(mft + clip * 1024), 1024,
              damaged.begin() + static_cast<std::ptrdiff_t>(moved));
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(mft + clip * 1024), 1024, 0);
  EXPECT_EQ(readVolume(damaged).Reader, nullptr) << "no boot sector at the start";

  constexpr std::uint64_t kStart = 2048;
  const std::uint64_t sectors = damaged.size() / 512;
  enum EPlace { kPartition, kNoPartitionTable, kNoBackupEither };
  for (const EPlace place : {kPartition, kNoPartitionTable, kNoBackupEither}) {
    SCOPED_TRACE(place == kPartition ? "in a partition" : place == kNoPartitionTable ? "no partition table" : "no backup");
    const bool partitioned = place == kPartition;
    TestKit::TempDir dir;
    Bytes disk(kStart * 512, 0);
    if (partitioned) {
      const std::string path = dir.file("disk.img");
      ASSERT_TRUE(TestKit::partitionDisk(path, (kStart + sectors) * 512,
                                         "label: dos\nstart=2048, size=" + std::to_string(sectors) + ", type=7\n"));
      disk = wholeFile(path);
      disk.resize(kStart * 512);
    }
    disk.insert(disk.end(), damaged.begin(), damaged.end());
    // Without the backup boot sector, the start and the cluster size come
    // from where the folders' index blocks and the mirror lie.
    if (place == kNoBackupEither) std::fill(disk.end() - 512, disk.end(), 0);
    CountingView device(disk);
    FileSystemInfo info;
    ASSERT_NO_FATAL_FAILURE(findTheVolume(device, !partitioned, info));
    // The full search notes the records as it reads: the loose records'
    // volume is rebuilt without reading its range again.
    if (place == kNoBackupEither) EXPECT_LT(device.served(), disk.size() + disk.size() / 4);
    EXPECT_EQ(info.FileSystem, fsNTFS);
    EXPECT_EQ(info.FirstSector, kStart);
    EXPECT_EQ(info.BlockSize, kCluster);
    const Read r = readVolume(std::span<const std::uint8_t>(disk).subspan(kStart * 512), info);
    ASSERT_NE(r.Reader, nullptr);
    EXPECT_TRUE(r.Reader->foundRecordsBySignature());
    EXPECT_EQ(r.Reader->label(*r.View), "TRIP");
    // Every file under its name in its folder, byte-exact, and nothing more.
    const std::map<std::string, Bytes> found = filesOf(damaged, r.Entries);
    EXPECT_EQ(found.size(), expected.size());
    for (const auto& [path, content] : expected) {
      const auto it = found.find(path);
      ASSERT_NE(it, found.end()) << path;
      EXPECT_TRUE(it->second == content) << path;
    }
    EXPECT_EQ(r.Entries.at(kDeep)->parent(), r.Entries.at("a/b/c/d/e/f/g/h"));
    EXPECT_TRUE(r.Entries.at("Old Trip/sea.jpg")->isDeleted());
  }
}

// The records a search that reads sector by sector collects give, for a
// range it looked at whole, what the record search of that range gives; a
// range with a sector it never saw gives nothing (the caller searches it).
TEST(NtfsReaderTest, CollectedRecordsAreThoseTheSearchFinds) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  Bytes image = v->Image;
  // A second, older copy of record 5 near the end: the search keeps the newer.
  const std::uint64_t mft = mftOffset(image);
  const std::size_t copy = image.size() - 8 * kCluster;
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(mft + 5 * 1024), 1024,
              image.begin() + static_cast<std::ptrdiff_t>(copy));
  TestKit::BorrowedDataView view(image);
  const std::uint64_t gap = image.size() / 2 / 512 * 512;
  NtfsRecordCollector all;
  NtfsRecordCollector holed;
  for (std::uint64_t at = 0; at + 512 <= image.size(); at += 512) {
    const std::uint8_t* sector = view.getData(at, 512);
    ASSERT_NE(sector, nullptr);
    all.look(view, at, sector);
    if (at != gap) holed.look(view, at, sector);
  }
  const auto same = [&](std::uint64_t begin, std::uint64_t end) {
    const std::optional<NtfsRecordScan> collected = all.take(begin, end);
    ASSERT_TRUE(collected.has_value());
    const NtfsRecordScan searched = scanNtfsRecords(view, begin, end, true);
    ASSERT_EQ(collected->Records.size(), searched.Records.size());
    for (std::size_t i = 0; i < searched.Records.size(); ++i) {
      EXPECT_EQ(collected->Records[i].Offset, searched.Records[i].Offset) << i;
      EXPECT_EQ(collected->Records[i].Number, searched.Records[i].Number) << i;
      EXPECT_EQ(collected->Records[i].Lsn, searched.Records[i].Lsn) << i;
    }
    EXPECT_EQ(collected->MirrorRecordCopies, searched.MirrorRecordCopies);
    ASSERT_EQ(collected->IndexBlocks.size(), searched.IndexBlocks.size());
    for (std::size_t i = 0; i < searched.IndexBlocks.size(); ++i) {
      EXPECT_EQ(collected->IndexBlocks[i].Offset, searched.IndexBlocks[i].Offset);
      EXPECT_EQ(collected->IndexBlocks[i].Folder, searched.IndexBlocks[i].Folder);
    }
    EXPECT_EQ(collected->Duplicates, searched.Duplicates);
  };
  {
    SCOPED_TRACE("the whole volume");
    same(0, image.size());
    EXPECT_GT(all.take(0, image.size())->Records.size(), 10u);
  }
  {
    SCOPED_TRACE("from $MFT's record 4 to the copy's end");
    same(mft + 4 * 1024, copy + 1024);
  }
  EXPECT_FALSE(holed.take(0, image.size()).has_value());
  EXPECT_TRUE(holed.take(gap + 512, image.size()).has_value());
  // A range that begins inside a record is left to the search.
  EXPECT_FALSE(all.take(mft + 5 * 1024 + 512, image.size()).has_value());
}

// The record search over the real volume: one record per number; of two
// copies the one written last (larger LSN) wins, wherever it lies; a record
// cut by the end of the range, or whose fixups fail, is not taken.
TEST(NtfsReaderTest, RecordSearchKeepsTheLatestCopy) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const std::uint64_t kept = readVolume(v->Image).Entries.at("kept.jpg")->entryNumber();
  const std::uint64_t secret = readVolume(v->Image).Entries.at("secret.doc")->entryNumber();
  Bytes image = v->Image;
  const std::uint64_t mft = mftOffset(image);
  // The LSN (bytes 8-15, which no fixup touches) of the record at `at`.
  const auto setLsn = [&](std::size_t at, std::uint64_t lsn) { std::memcpy(image.data() + at + 8, &lsn, 8); };
  const auto copyRecord = [&](std::uint64_t number, std::size_t to, std::uint64_t lsn) {
    setLsn(mft + number * 1024, 100);
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(mft + number * 1024), 1024,
                image.begin() + static_cast<std::ptrdiff_t>(to));
    setLsn(to, lsn);
  };
  const std::size_t newer = image.size() - 8 * kCluster;
  const std::size_t older = image.size() - 6 * kCluster;
  const std::size_t torn = image.size() - 4 * kCluster;
  copyRecord(kept, newer, 101);
  copyRecord(secret, older, 99);
  copyRecord(secret, torn, 105);
  image[torn + 1022] ^= 0xFF;  // its second sector's fixup no longer holds
  TestKit::BorrowedDataView view(image);
  const NtfsRecordScan whole = scanNtfsRecords(view, 0, image.size(), false);
  const auto at = [](const NtfsRecordScan& scan, std::uint64_t number) {
    for (const NtfsFoundRecord& r : scan.Records)
      if (r.Number == number) return r.Offset;
    return std::uint64_t{0};
  };
  EXPECT_EQ(at(whole, kept), newer);
  EXPECT_EQ(at(whole, secret), mft + secret * 1024);
  EXPECT_EQ(at(whole, 5), mft + 5 * 1024);
  EXPECT_EQ(whole.Damaged, 1u);
  EXPECT_GE(whole.Duplicates, 2u + 3u);  // the two copies, and the mirror's records 0-3
  EXPECT_GE(whole.MirrorRecordCopies.size(), 2u);
  for (std::size_t i = 1; i < whole.Records.size(); ++i) EXPECT_LT(whole.Records[i - 1].Number, whole.Records[i].Number);
  // The newer copy cut by the range's end: not taken.
  const NtfsRecordScan cut = scanNtfsRecords(view, 0, newer + 512, false);
  EXPECT_EQ(at(cut, kept), mft + kept * 1024);
}

// A volume of 4096-byte sectors (mkntfs -s 4096, as on 4Kn disks): records
// of 4 KiB whose fixups still guard every 512 bytes, the backup boot sector
// one 4 KiB sector at the end. Read whole; with both boot sectors lost
// (rebuilt around $MFT's first record); and with record 0 lost in $MFT and
// $MFTMirr as well as the first boot sector (records found by signature,
// the geometry from the backup). Names, folders, resident, fragmented and
// deleted files come back byte-exact each time.
TEST(NtfsReaderTest, FourKibSectorVolume) {
  TestKit::TempDir dir;
  const std::string path = dir.file("4kn.img");
  ASSERT_TRUE(TestKit::makeNtfsImage(path, 16384, "FOURK", 4096)) << "mkntfs (ntfs-3g)";
  std::map<std::string, Bytes> data;
  std::set<std::string> deleted;
  {
    TestKit::NtfsMount mount(path, dir.file("mnt"));
    if (!mount.ok()) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
    std::uint64_t seed = 41;
    const auto add = [&](const std::string& name, const Bytes& bytes, bool append = false) {
      EXPECT_TRUE(mount.write(name, bytes, append)) << name;
      Bytes& kept = data[name];
      if (!append) kept.clear();
      kept.insert(kept.end(), bytes.begin(), bytes.end());
    };
    add("note.txt", textData(700, "a resident note"));
    EXPECT_TRUE(mount.makeDirectory("Fotos"));
    EXPECT_TRUE(mount.makeDirectory("Fotos/2026"));
    add("Fotos/2026/" + kUnicode, TestKit::noise(2 * kCluster + 11, seed++));
    const Bytes clip = TestKit::noise(5 * kCluster + 3, seed++);
    add("Fotos/clip.mov", Bytes(clip.begin(), clip.begin() + 2 * kCluster));
    add("pad.bin", TestKit::noise(kCluster, seed++));
    add("Fotos/clip.mov", Bytes(clip.begin() + 2 * kCluster, clip.end()), true);
    add("Fotos/gone.jpg", TestKit::noise(3 * kCluster + 100, seed++));
    add("small gone.txt", textData(400, "resident and deleted"));
    EXPECT_TRUE(mount.remove("Fotos/gone.jpg"));
    EXPECT_TRUE(mount.remove("small gone.txt"));
    deleted = {"Fotos/gone.jpg", "small gone.txt"};
    ASSERT_TRUE(mount.unmount());
  }
  const Bytes image = wholeFile(path);
  ASSERT_EQ(image[0x0B] | image[0x0C] << 8, 4096);
  const std::uint64_t mft = mftOffset(image);
  ASSERT_EQ(std::memcmp(image.data() + mft, "FILE", 4), 0);
  ASSERT_EQ(image[mft + 6] | image[mft + 7] << 8, 9) << "an update sequence entry per 512 bytes";
  std::uint64_t mirror = 0;
  std::memcpy(&mirror, image.data() + 0x38, 8);

  constexpr std::uint64_t kStart = 2048;
  enum EDamage { kWhole, kBootSectorsLost, kRecordZeroLost };
  for (const EDamage damage : {kWhole, kBootSectorsLost, kRecordZeroLost}) {
    SCOPED_TRACE(damage == kWhole ? "whole" : damage == kBootSectorsLost ? "boot sectors lost" : "record 0 lost");
    Bytes disk(kStart * 512, 0);
    disk.insert(disk.end(), image.begin(), image.end());
    Bytes::iterator volume = disk.begin() + static_cast<std::ptrdiff_t>(kStart * 512);
    if (damage != kWhole) std::fill_n(volume, 4096, 0);
    if (damage == kBootSectorsLost) std::fill(disk.end() - 4096, disk.end(), 0);
    if (damage == kRecordZeroLost) {
      std::fill_n(volume + static_cast<std::ptrdiff_t>(mft), 4096, 0);
      std::fill_n(volume + static_cast<std::ptrdiff_t>(mirror * kCluster), 4096, 0);
    }
    TestKit::BorrowedDataView device(disk);
    FileSystemInfo info;
    ASSERT_NO_FATAL_FAILURE(findTheVolume(device, true, info));
    EXPECT_EQ(info.FirstSector, kStart);
    EXPECT_EQ(info.BlockSize, kCluster);
    EXPECT_EQ(info.NTFS.RecordSize, 4096u);
    const std::span<const std::uint8_t> bytes = std::span<const std::uint8_t>(disk).subspan(kStart * 512);
    const Read r = readVolume(bytes, info);
    ASSERT_NE(r.Reader, nullptr);
    EXPECT_EQ(r.Reader->foundRecordsBySignature(), damage == kRecordZeroLost);
    EXPECT_EQ(r.Reader->damagedRecordCount(), 0u);
    EXPECT_EQ(r.Reader->label(*r.View), "FOURK");
    const Bytes volumeBytes(bytes.begin(), bytes.end());
    for (const auto& [name, content] : data) {
      const auto it = r.Entries.find(name);
      ASSERT_NE(it, r.Entries.end()) << name;
      EXPECT_EQ(it->second->isDeleted(), deleted.count(name) != 0) << name;
      EXPECT_TRUE(contentOf(volumeBytes, *it->second) == content) << name;
    }
    EXPECT_TRUE(r.Entries.at("note.txt")->isResident());
    EXPECT_GE(r.Entries.at("Fotos/clip.mov")->extentList().size(), 2u);
    EXPECT_EQ(r.Reader->checkChain(*r.Entries.at("Fotos/gone.jpg")), ccChain);
  }
}

// Cuts and flips over the MFT of the real volume: the reader refuses or
// reads what it can, never crashes (run under the sanitizer build) and its
// tree always ends.
TEST(NtfsReaderTest, MutatedMftNeverCrashes) {
  const Volume* v = sharedVolume();
  if (v == nullptr) GTEST_SKIP() << "ntfs-3g cannot mount here (FUSE, root)";
  const std::uint64_t mft = mftOffset(v->Image);
  const std::size_t records = 110;
  std::uint64_t state = 12345;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::size_t read = 0;
  for (int variant = 0; variant < 120; ++variant) {
    Bytes image = v->Image;
    if (variant % 10 == 9) {
      // Cut short in the MFT.
      image.resize(mft + next() % (records * 1024));
    } else {
      for (int flip = 0; flip < 1 + variant % 16; ++flip) {
        const std::uint64_t at = mft + next() % (records * 1024);
        image[at] ^= static_cast<std::uint8_t>(1u << (next() % 8));
      }
      if (variant % 4 == 0) {
        // A burst of noise over one record's attributes.
        const std::uint64_t at = mft + (next() % records) * 1024 + 0x38;
        for (int k = 0; k < 64; ++k) image[at + k] = static_cast<std::uint8_t>(next());
      }
    }
    const Read r = readVolume(image);
    if (r.Reader != nullptr) ++read;
  }
  EXPECT_GT(read, 60u) << "most flips leave the volume readable";
}

}  // namespace
}  // namespace NtfsReaderTestFile
}  // namespace FileSystems
