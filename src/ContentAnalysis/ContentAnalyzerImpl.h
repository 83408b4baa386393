#pragma once

#include "BlockIO/ExtentSet.h"
#include "ContentAnalysis/ContentRecognizer.h"
#include "ContentAnalysis/ContentTypeEnableListener.h"
#include "ContentAnalysis/KnownFileData.h"
#include "ContentAnalysis/ReassemblyHook.h"
#include "ContentAnalysis/RecognizedFile.h"
#include "ContentAnalysis/ScanSignatureID.h"
#include "Foundation/ErrorCodes.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace ContentRecognition {

class ContentAnalyzerScanView;
class ContentType;
class ContentTypeImpl;
class ContentTypeRegister;
class RecognitionAhead;
struct ContentTypeDefinition;
struct ContentTypeSignature;

// Carves files out of a byte view by their content, block by block. At every
// scan position it matches the header signatures of the active content types,
// tries the matching types in priority order, lets their recognizers confirm
// and measure the file, checks the size against the type's limits and queues
// a RecognizedFile. Size-unknown types stay open until the next recognized
// file or their maximum size. A file whose recognizer verified only the
// start of the size it claims (a header's size field) is held likewise: it
// ends at the first file found past its verified part inside the claim, or
// is taken whole once the scan has passed its end.
//
// Every decision is taken on the caller's thread. With more than one thread,
// workers assemble the reassembly's candidates and run recognizers ahead of
// it (AssemblyAhead, RecognitionAhead); the caller's thread takes their
// answers where it would have worked them out itself. The analyzed view and
// the register belong to the caller and must outlive the analyzer (the view:
// the scan).
class ContentAnalyzerImpl final : public ContentTypeEnableListener {
 public:
  // One content type per registration of `reg`, in its order. `reassembly`
  // makes the reassembly manager of a scan with reassembly switched on.
  explicit ContentAnalyzerImpl(ContentTypeRegister& reg,
                               ReassemblyFactory reassembly = defaultReassemblyFactory());
  ~ContentAnalyzerImpl();
  ContentAnalyzerImpl(const ContentAnalyzerImpl&) = delete;
  ContentAnalyzerImpl& operator=(const ContentAnalyzerImpl&) = delete;

  unsigned contentTypeCount() const;
  // Null for an index not below the count.
  ContentType* contentType(std::uint32_t index) const;
  // The first registration with that Name; null when unknown.
  ContentType* contentTypeByName(const char* name) const;

  // resActive while a scan is set up.
  ErrorCodes::EResult setScanRecognizedData(bool scan);
  ErrorCodes::EResult setDefragEnabled(bool enabled);
  ErrorCodes::EResult setReassemblyUnit(std::uint32_t bytes);
  ErrorCodes::EResult setReassemblyUnits(const ReassemblyUnits& units);
  ErrorCodes::EResult setKnownFileData(std::shared_ptr<const KnownFileData> known);
  using ThreadViewMaker = std::function<std::shared_ptr<Utils::DataView>()>;
  ErrorCodes::EResult setThreads(std::uint32_t count, ThreadViewMaker makeView, ThreadViewMaker makeAheadView = {});

  // Sets up a scan of blocks [firstBlock, endBlock) of the view, at the byte
  // offsets [firstOffsetInBlock, endOffsetInBlock) of each block.
  ErrorCodes::EResult beginScan(Utils::DataView& view, std::uint64_t firstBlock, std::uint64_t endBlock,
                                std::uint32_t firstOffsetInBlock, std::uint32_t endOffsetInBlock);
  // Scans the positions of one block, or passes over a run of blocks
  // (passableBlocks). A failure sticks: every later call answers it again
  // until endScan.
  // limitBlock: a run passed at once ends there.
  ErrorCodes::EResult scanNextBlock(std::uint64_t limitBlock);
  bool isFinished() const;
  std::uint64_t currentProgress() const;
  std::uint64_t endProgress() const;
  std::uint64_t firstOffsetStillNeeded() const;
  void holdWorkers(bool held);
  // Every open size-unknown file ends at endPosition or its maximum end,
  // whichever comes first, clipped to the view.
  ErrorCodes::EResult closeOpenFiles(std::uint64_t endPosition);
  // False when the ready list is empty (out is left alone).
  [[nodiscard]] bool popRecognizedFile(RecognizedFile& out);
  // Drops the ready files and the open size-unknown files.
  ErrorCodes::EResult endScan();

  void contentTypeEnabledChanged(ContentTypeImpl* type, bool enabled) override;

  // For ContentAnalyzer's range analyzers (see there).
  ContentTypeRegister& contentTypeRegister() const { return FRegister; }
  bool scanning() const { return FScanView != nullptr; }
  // The switches, the known data and every type's flag and options of
  // `other`; one thread, no reassembly. Not while a scan is set up.
  void copySettingsFrom(const ContentAnalyzerImpl& other);
  std::uint64_t scanPosition() const { return FScanView ? FCurrentBlock * FBlockSize : 0; }
  [[nodiscard]] bool describeState(std::string& out) const;

  // FCurrentBlock, FBeginBlock, FEndBlock, FEndOfRecognizedData.
  void log(Log::ObjectLogger& logger) const;

 private:
  // One node of the offset-0 signature trie: it stands for the bytes on its
  // path, and its entries are the signatures that equal that path. The nodes
  // live in one vector (the root first) and name their children by index:
  // thousands of nodes made one by one, each with 256 pointers and room for
  // entries most never hold, were a tenth of a small scan's start.
  struct SignatureTrieNode {
    // Signatures that share one header beyond this many are still kept, and
    // the header is logged: that many usually means a table mistake.
    static constexpr std::uint32_t entryCapacity = 32;
    static constexpr std::uint32_t noChild = 0;  // the root is nobody's child
    std::uint32_t FChildren[256] = {};
    std::vector<ScanSignatureID> FEntries;
  };
  // One open size-unknown file.
  struct Pending {
    std::uint32_t contentType;
    std::shared_ptr<ContentRecognizer> recognizer;  // kept for its definition only
    std::unique_ptr<ContentAnalyzerScanView> view;  // standing at the file's first byte
  };
  // A found file held while its size is only claimed (see holdClaim).
  struct HeldClaim {
    std::uint64_t begin;        // the candidate position
    std::uint64_t verifiedEnd;  // what the recognizer's walk vouches for, up to here
    std::uint64_t end;          // the claim's end (the extents' furthest end)
    std::uint32_t contentType;
    FileInf::EFileType fileType;
    Utils::ExtentList extents;  // absolute
    std::string name;
  };
  // A content type that matched at the position, with its recognizer when
  // one was needed to confirm it.
  struct Candidate {
    std::uint32_t contentType;
    std::shared_ptr<ContentRecognizer> recognizer;
  };

  // One scan position: the scan view's begin offset.
  ErrorCodes::EResult doScanStep();
  // The candidates at the position in the order in which they are tried.
  ErrorCodes::EResult recognize(std::vector<Candidate>& candidates);
  // One warning for a recognizer of `type` that threw at the scan position.
  void warnRecognizerFailed(std::uint32_t type, const char* what) const;
  // The bytes from the current block on that a run may look at in one piece
  // (available), with limit lowered to the blocks before anything due (a
  // type to enable again, an open file reaching its maximum end or a
  // rebuilt file's first byte, a held claim's end); null when no run can
  // begin here.
  const std::uint8_t* runBytes(std::uint64_t& limit, std::uint64_t& available);
  // limit lowered to the blocks before anything due at a position (a type
  // to enable again, an open file's maximum end or a rebuilt file's first
  // byte, a held claim's end).
  std::uint64_t dueLimit(std::uint64_t limit) const;
  // The blocks from the current one on, before limit, whose positions look
  // only at bytes the view knows to read as zeros without reading them (a
  // hole of a sparse image file), when no active signature can match a run
  // of zeros: passed in one step. 0 otherwise.
  std::uint64_t holeBlocks(std::uint64_t limit) const;
  // Of runBytes' blocks, those the scan can pass over at once: at every
  // position in them, every byte a signature would compare is one byte that
  // no active signature is made of (never-written zeros). 0 when the
  // current block must be scanned as usual.
  std::uint64_t constantRunBlocks(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t limit) const;
  // Of runBytes' blocks, those at whose positions no signature of any type
  // matches (random data, most of a disk's foreign bytes): doScanStep would
  // find no candidate at any of them. 0 when the current block must be
  // scanned.
  std::uint64_t signatureFreeBlocks(const std::uint8_t* bytes, std::uint64_t available, std::uint64_t limit) const;
  // FPassPairs, FPassOffsetSignatures and FPassReach for the scan's positions.
  void rebuildPassSignatures();
  // The blocks from the current one on, before limit, whose positions all
  // lie inside known file data past a known file's first byte
  // (setKnownFileData): what began there would be part of a file already
  // known whole. 0 while an open file or a held claim waits for the next
  // file to begin, which may be in there; 0 when the block must be scanned.
  std::uint64_t knownDataBlocks(std::uint64_t limit);
  // The blocks the scan passes over at once: a constant run, known data, or
  // blocks where no signature matches.
  std::uint64_t passableBlocks(std::uint64_t limit);
  // The blocks the scan may pass over from the current one on: with
  // reassembly, those before the next block where the manager is polled.
  std::uint64_t runLimit() const;
  bool isPollBlock(std::uint64_t block) const;
  // With reassembly, a hole the scan may pass over whole, up to the last
  // poll block inside it, without the polls between: the manager has
  // searched up to the hole and nothing of it waits for a position, so those
  // polls would each search zeros and resolve nothing. 0 otherwise.
  std::uint64_t quietHoleBlocks(std::uint64_t limit);
  // With reassembly, the manager is polled at the first position of a block
  // on a poll boundary (pollReassembly). A block there the scan may pass
  // over (passableBlocks) is polled as that position polls it, without
  // matching signatures. Answers
  // the first offset in the block still to scan position by position:
  // FEndOffsetInBlock when the block is done, FFirstOffsetInBlock when it is
  // no such block, the next offset when the poll made something due in it.
  std::uint32_t pollInPassableBlock();
  // FRunSkippable and FRunRanges from the enabled types' signatures.
  void rebuildRunSkippable();
  // Whether a candidate of the type in a run of `value` is refused by its
  // recognizer's promise (ContentTypeRegister::ConstantRunRefusal).
  bool refusesRunOf(std::uint32_t type, std::uint8_t value) const;
  // The trie's signatures that match the window, in the order they are tried.
  void collectTrieHits(const std::uint8_t* window, std::uint32_t length);
  // The trie of the enabled types' signatures at the position, then the
  // offset list. A type disabled for a while during the scan (tempDisable)
  // stays in both: its matches are passed over instead (isHeldOff), for a
  // rebuild at each found file and again when the type came back cost more
  // than the positions it spared.
  void rebuildSignatureTrie();
  // The enabled types' signatures that stand at an offset from the position.
  void rebuildOffsetSignatures();
  void addToTrie(const ContentTypeSignature& signature, ScanSignatureID id);
  // FTriePairs from the trie as it now stands.
  void rebuildTriePairs();
  // Enabled and not disabled for a while.
  bool isActive(std::uint32_t type) const;
  // Disabled for a while during the scan (tempDisable).
  bool isHeldOff(std::uint32_t type) const;
  // Bytes of the 32-byte window that exist at the position (fewer only in the
  // last 31 bytes of the view).
  std::uint32_t windowLengthAt(std::uint64_t position) const;

  // Queues the sized file of candidate `c` found at position p; whether a
  // file within its type's size limits was taken.
  [[nodiscard]] bool acceptFiles(const Candidate& c, std::uint64_t p);
  void finalize(std::uint32_t type, FileInf::EFileType fileType, const Utils::ExtentList& extents,
                std::string_view name);
  // The extents cut at the end of the analyzed view; false when nothing is left.
  bool clipToView(const Utils::ExtentList& extents, Utils::ExtentList& clipped) const;

  // Holds a file that its recognizer verified only up to `verifiedEnd`
  // (absolute) of a claim that runs further; false when nothing past the
  // verified part is left to watch (finalize it as it is).
  [[nodiscard]] bool holdClaim(std::uint32_t type, const ContentRecognizer::RecognizedFile& file,
                               const Utils::ExtentList& extents, std::uint64_t verifiedEnd);
  // A file was found at `position`: every held claim whose verified part
  // ends at or before it, and that runs past it, ends there.
  void endClaimsAt(std::uint64_t position);
  // Claims the scan has passed (end at or below position) are found whole.
  void releaseClaimsUpTo(std::uint64_t position);
  void releaseAllClaims();
  void finalizeClaim(const HeldClaim& claim, const Utils::ExtentList& extents);

  void flushPending(Pending& entry, std::uint64_t end);
  void flushPendingUpTo(std::uint64_t end, std::uint64_t limit);
  void flushAllPending();
  // Every open file runs to `end`, or to its maximum end when that comes
  // first: at the end of the scan, `end` is the end of the scanned range.
  void flushPendingAt(std::uint64_t end);
  void raiseEndOfRecognizedData(std::uint64_t offset);

  void tempDisable(std::uint32_t type, std::uint64_t until);
  void reenableUntilOffset(std::uint64_t position);

  // With more than one thread: FRecognitionAhead over the scan's range, for
  // the types active as it begins.
  void startRecognitionAhead();
  void pollReassembly();
  // Moves the manager's ready files into the ready list; position is the
  // scan's position (the end of the scanned range once the scan is over).
  void drainReassembly(std::uint64_t position);
  // An open size-unknown file ends where the next rebuilt file's bytes begin
  // after its own first byte, as it ends at that file's header without
  // reassembly; only beginnings up to position (the scan's position) count.
  void endPendingAtRebuiltData(std::uint64_t position);
  // With reassembly on: lets the manager try a header of a reassembled type
  // first, and answers whether a file it rebuilt holds position (then the
  // candidate there is not carved again).
  [[nodiscard]] bool leftToReassembly(std::uint32_t type, std::uint64_t position);
  static constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};
  bool insideRebuiltFileOfAnotherType(const RecognizedFile& file) const;
  void finishReassembly();

  const ContentTypeDefinition& definitionOf(std::uint32_t type) const;

  ContentTypeRegister& FRegister;
  ReassemblyFactory FReassemblyFactory;

  Utils::DataView* FView = nullptr;
  std::unique_ptr<ContentAnalyzerScanView> FScanView;
  // Empty until built; FSignatureTrie[0] is the root.
  std::vector<SignatureTrieNode> FSignatureTrie;
  // Bit (b0 << 8 | b1) is set when the trie holds an entry on the path of a
  // window starting b0 b1: a signature starting with them or one byte b0.
  std::bitset<65536> FTriePairs;
  // Bit b is set when no active signature (at the position or at an offset)
  // is made of byte b alone, or each that is belongs to a type whose
  // recognizer refuses a run of b from its first maxSignatureLength bytes: a
  // window of b repeated then gives no candidate, or none that is a file.
  std::bitset<256> FRunSkippable;
  // The bytes of a block, as [begin, end) from its start, that the
  // signatures of its scan positions compare (sorted, apart), and the end of
  // the last.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FRunRanges;
  std::uint64_t FRunReach = 0;
  // For signatureFreeBlocks, from every type: bit (b0 << 8 | b1) set where
  // an offset-0 signature begins b0 b1 (or is b0 alone), the signatures at
  // other offsets, and the bytes from a block's start they compare (0: no
  // block is passed).
  std::bitset<65536> FPassPairs;
  std::vector<const ContentTypeSignature*> FPassOffsetSignatures;
  std::uint64_t FPassReach = 0;
  bool FScanRecognizedData = true;
  bool FDefragEnabled = false;
  std::uint32_t FReassemblyUnit = kDefaultReassemblyUnit;
  ReassemblyUnits FReassemblyUnits{kDefaultReassemblyUnit};
  std::shared_ptr<const KnownFileData> FKnownFileData;
  KnownDataWalk FKnownDataWalk;  // over FKnownFileData, from the scan's first position
  std::uint32_t FThreadCount = 1;
  ThreadViewMaker FThreadViewMaker;
  ThreadViewMaker FAheadViewMaker;
  std::vector<std::unique_ptr<ContentTypeImpl>> FContentTypes;
  // Recognizers run ahead of the scan on workers, with more than one thread.
  // After FContentTypes: its workers use them.
  std::unique_ptr<RecognitionAhead> FRecognitionAhead;
  std::list<RecognizedFile> FRecognizedFiles;
  std::map<std::string, std::uint32_t> FContentTypeIndex;
  // The active signatures that do not stand at the position itself, by
  // ascending priority (equal priorities in the order of the types).
  struct OffsetSignature {
    std::uint32_t priority;
    ScanSignatureID id;
    const ContentTypeSignature* signature;
  };
  std::vector<OffsetSignature> FOffsetSignatures;
  std::vector<const OffsetSignature*> FOffsetHits;  // those matching at the position
  // Cache lines of the window beyond the first that offset signatures read.
  std::vector<std::uint32_t> FOffsetSignatureLines;
  // Bytes from a scan position that hold every active signature the window
  // can serve: the trie's 32 and the reach of the offset signatures.
  std::uint32_t FSignatureWindowLength = 32;
  bool FTrieDirty = true;
  bool FOffsetSignaturesDirty = true;
  std::uint64_t FCurrentBlock = 0;
  std::uint64_t FBeginBlock = 0;
  std::uint64_t FEndBlock = 0;
  std::uint64_t FEndOfRecognizedData = 0;
  std::uint32_t FFirstOffsetInBlock = 0;
  std::uint32_t FEndOffsetInBlock = 0;
  ErrorCodes::EResult FScanResult = ErrorCodes::resOK;
  std::multimap<std::uint64_t, Pending> FPending;
  // Held claims in the order found, and the lowest end among them.
  std::vector<HeldClaim> FClaims;
  std::uint64_t FClaimsDueAt = ~std::uint64_t{0};
  std::map<std::uint32_t, std::uint32_t> FDisableCounts;
  std::multimap<std::uint64_t, std::uint32_t> FReenableOffsets;
  std::shared_ptr<ReassemblyHook> FDefragManager;
  // The known file's first byte whose candidates the recognizers try before
  // the manager (ReassemblyHook::leavesToRecognizers), while they do.
  std::uint64_t FRecognizersFirstAt = kNoPosition;
  // The bytes of the files the manager delivered.
  Utils::ExtentSet FReassembled;
  // The same by file type: a rebuilt file wholly inside one of another type
  // (a Motion-JPEG frame of a rebuilt movie) is part of it. The placements
  // of one file's gaps share their type and all come out.
  std::map<std::uint32_t, Utils::ExtentSet> FReassembledByType;
  // Where each extent of a rebuilt file begins (the set above merges
  // touching extents, and with them the boundary between two files).
  std::set<std::uint64_t> FRebuiltBegins;

  // Bytes of the analyzed view, fixed at beginScan.
  std::uint64_t FViewSize = 0;
  // The view's block size, read once when the scan begins: the scan asks for
  // it several times at every block, each time through a chain of views.
  std::uint32_t FBlockSize = 0;
  // Blocks from one reassembly poll block to the next (a power of two).
  std::uint64_t FPollStepBlocks = 1;
  // The furthest position the manager was asked to search up to.
  std::uint64_t FPolledThrough = 0;
  // Scratch lists of one position, kept to spare allocations.
  std::vector<ScanSignatureID> FTrieHits;
  std::vector<ScanSignatureID> FMatchOrder;
  std::vector<Candidate> FCandidates;
};

}  // namespace ContentRecognition
