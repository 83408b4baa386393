#include "TestKit/ContentTypeCorpus.h"

#include "ContentAnalysis/ContentTypeDefinition.h"
#include "TestKit/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace TestKit {

using namespace ContentRecognition;

namespace {

constexpr const char* kNoWriter = "no sample, no Debian writer";
constexpr const char* kHandBuilt = "no sample, no Debian writer; its tests build one from the format's layout";
constexpr const char* kDefinitionOnly = "a definition only, sized until the next file: no sample, no Debian writer";

CorpusRow file(EContentTypeRow row, const char* path, FileInf::EFileType fileType) {
  return {.row = row, .file = path, .fileType = fileType};
}

CorpusRow none(EContentTypeRow row, const char* reason) {
  return {.row = row, .state = CorpusState::NoRealFile, .reason = reason};
}

}  // namespace

const std::vector<CorpusRow>& contentTypeCorpus() {
  static const std::vector<CorpusRow> rows = {
      none(ctrAdobeDirectorCompressedResource, kHandBuilt),
      file(ctrAdvancedAudioCoding, "audio/adts-44100.aac", FileInf::ftAAC),
      file(ctrAdvancedSystemsFormat, "samples/ASF.wmv", FileInf::ftWMV),
      file(ctrAIFF, "samples/AIFF.aif", FileInf::ftAIFF),
      file(ctrAMR, "audio/sox-8000.amr", FileInf::ftAMR),
      none(ctrAppleQuickTake, kHandBuilt),
      file(ctrArchiverTellmar, "containers/stored.arj", FileInf::ftARJ),
      none(ctrAutocadDrawing, kHandBuilt),
      file(ctrBitmap, "samples/BMP.bmp", FileInf::ftBMP),
      file(ctrCabinet, "recognizers/stored.cab", FileInf::ftCAB),
      // The sample's maker name lies at 576, too early for a camera's file
      // (CanonRaw.crw); grow-crw.py moves it behind 1024. Found to the end of
      // its root heap: the 560 bytes the sample carries behind it belong to no
      // structure.
      {.row = ctrCanonCRW, .file = "recognizers/canon-grown.crw", .fileType = FileInf::ftCRW, .found = 7280},
      file(ctrCHM, "containers/tiny.chm", FileInf::ftCHM),
      none(ctrDigitalSpeechStandard,
           "Olympus.dss is a dictation header without the audio blocks of a recording; no Debian writer"),
      file(ctrDolbyDigital, "audio/ac3-32000.ac3", FileInf::ftAC3),
      file(ctrExifJPEG, "samples/Canon.jpg", FileInf::ftExifJPEG),
      file(ctrFLV, "samples/Flash.flv", FileInf::ftFLV),
      file(ctrFoveonX3F, "samples/Sigma.x3f", FileInf::ftX3F),
      file(ctrFujifilmRAF, "samples/FujiFilm.raf", FileInf::ftRAF),
      file(ctrGenericJPEG, "samples/ExtendedXMP.jpg", FileInf::ftGenericJPEG),
      file(ctrGraphicsInterchangeFormat, "samples/GIF.gif", FileInf::ftGIF),
      file(ctrIconCursor, "samples/ICO.ico", FileInf::ftICO),
      file(ctrJFIFJPEG, "samples/CasioQVCI.jpg", FileInf::ftJFIFJPEG),
      none(ctrKodakCommonInfoRAW, kHandBuilt),
      none(ctrKodakDC2, kHandBuilt),
      none(ctrKorgSong, kHandBuilt),
      none(ctrMagicLantern, kHandBuilt),
      none(ctrMinoltaMRW, "Minolta.mrw is cut short: its header gives 12056628 bytes; no Debian writer"),
      file(ctrMPEG, "streams/mpeg1.mpg", FileInf::ftMPEG1),
      file(ctrMPEG3, "audio/crc-32k.mp3", FileInf::ftMP3),
      file(ctrMTS, "streams/mpeg2.ts", FileInf::ftMTS),
      file(ctrMusicalInstrumentDigitalInterface, "recognizers/tune.mid", FileInf::ftMID),
      file(ctrMXF, "samples/MXF.mxf", FileInf::ftMXF),
      none(ctrNikonNDF, kHandBuilt),
      // Vorbis.ogg is cut short inside the header of its last page.
      file(ctrOGG, "samples/Opus.opus", FileInf::ftOGG),
      file(ctrOLEStream, "samples/FlashPix.ppt", FileInf::ftPPT),
      // No sample; an ImageMagick TIFF with the magic of an Olympus raw (make-raw-fixtures.sh).
      file(ctrOlympusORF, "recognizers/olympus-mmor.orf", FileInf::ftORF),
      file(ctrPaintShopPro, "samples/PSP.psp", FileInf::ftPSP),
      none(ctrPanasonicRAW, "Panasonic.rw2 is cut short: its header gives 11743266 bytes; no Debian writer"),
      file(ctrPDF, "samples/PDF.pdf", FileInf::ftPDF),
      // The raw block ("IIII") of the sample, behind its TIFF header; the
      // block's directory ends it 2560 bytes later.
      {.row = ctrPhaseOneRawTIF, .file = "samples/PhaseOne.iiq", .fileType = FileInf::ftPhaseOneRawTIF, .from = 8,
       .length = 2560},
      // 75 bytes of text behind the document that no section describes.
      {.row = ctrPhotoShopData, .file = "samples/Photoshop.psd", .fileType = FileInf::ftPSD, .found = 17294},
      file(ctrPortableExecutable, "samples/EXE.exe", FileInf::ftEXE),
      file(ctrPortableNetworkGraphics, "samples/PNG.png", FileInf::ftPNG),
      file(ctrQuickTime, "samples/QuickTime.mov", FileInf::ftMOV),
      none(ctrRoshalArchive,
           "ZIP.rar is a RAR 5 archive (another signature); no Debian writer; its tests build a stored RAR 4"),
      none(ctrRealAudio,
           "Real.ra is cut short: 130 bytes of the 704 KB its header gives; ffmpeg writes RealMedia only"),
      // ffmpeg declares the DATA chunk 18 bytes longer than it writes: the
      // walk ends 10 bytes behind the file.
      {.row = ctrRealMedia, .file = "video/rm-audio.rm", .fileType = FileInf::ftRMA, .found = 652 + 10},
      // The sample is cut short at 1160 of the 4096 bytes its header gives;
      // zeros stand in for the rest.
      {.row = ctrRedcode, .file = "samples/Red.r3d", .fileType = FileInf::ftR3D, .padTo = 4096},
      file(ctrResourceInterchangeFileFormat, "recognizers/sine.wav", FileInf::ftWAV),
      file(ctrRTF, "samples/RTF.rtf", FileInf::ftRTF),
      file(ctrShockwaveFlash, "swf/plain.swf", FileInf::ftSWF),
      none(ctrSinarIA, kHandBuilt),
      file(ctrSyntheticmusicMobileApplicationFormat, "recognizers/tone.mmf", FileInf::ftSMAF),
      file(ctrTapeArchive, "recognizers/ustar-b1.tar", FileInf::ftTAR),
      file(ctrTaggedImageFileFormat, "samples/ExifTool.tif", FileInf::ftTIFF),
      file(ctrUnixArchive, "containers/plain.a", FileInf::ftAR),
      none(ctrWindowsMetaFile, kNoWriter),
      file(ctrZIP, "samples/OOXML.docx", FileInf::ftZIP),
      file(ctrZSoftPCX, "recognizers/palette8.pcx", FileInf::ftPCX),
      none(ctr123, kDefinitionOnly),
      none(ctr12M, kDefinitionOnly),
      none(ctr3DM, kDefinitionOnly),
      none(ctr68K, kDefinitionOnly),
      none(ctrADM, kDefinitionOnly),
      file(ctrAFM, "samples/Font.afm", FileInf::ftAFM),
      none(ctrANM, kDefinitionOnly),
      none(ctrAPD, kDefinitionOnly),
      file(ctrAU, "corpus/tone.au", FileInf::ftAU),
      none(ctrAW, kDefinitionOnly),
      none(ctrBDR, kDefinitionOnly),
      none(ctrBOO, kDefinitionOnly),
      none(ctrBQY, kDefinitionOnly),
      none(ctrBTR, kDefinitionOnly),
      none(ctrCCP, kDefinitionOnly),
      none(ctrCDD, kDefinitionOnly),
      none(ctrCGD, kDefinitionOnly),
      none(ctrCGG, kDefinitionOnly),
      none(ctrCGT, kDefinitionOnly),
      file(ctrCLASS, "corpus/Hello.class", FileInf::ftCLASS),
      none(ctrCLX, kDefinitionOnly),
      none(ctrCNT, kDefinitionOnly),
      none(ctrCPI, kDefinitionOnly),
      none(ctrCRV, kDefinitionOnly),
      none(ctrCV5, kDefinitionOnly),
      none(ctrCVI, kDefinitionOnly),
      none(ctrCWL, kDefinitionOnly),
      none(ctrDCA, kDefinitionOnly),
      none(ctrDRW, kDefinitionOnly),
      none(ctrDSN, kDefinitionOnly),
      none(ctrDUN, kDefinitionOnly),
      none(ctrDXF, kDefinitionOnly),
      none(ctrEBX, kDefinitionOnly),
      none(ctrECF, kDefinitionOnly),
      none(ctrEDB, kDefinitionOnly),
      none(ctrEudoraMBX, kDefinitionOnly),
      none(ctrFFX, kDefinitionOnly),
      none(ctrFH3, kDefinitionOnly),
      none(ctrFH8, kDefinitionOnly),
      none(ctrFH9, kDefinitionOnly),
      none(ctrFM, kDefinitionOnly),
      none(ctrFM3, kDefinitionOnly),
      none(ctrFMB, kDefinitionOnly),
      none(ctrFTS1, kDefinitionOnly),
      none(ctrFTS2, kDefinitionOnly),
      none(ctrHLP, kDefinitionOnly),
      none(ctrHQX, kDefinitionOnly),
      none(ctrICM, kDefinitionOnly),
      none(ctrICW, kDefinitionOnly),
      none(ctrIDF, kDefinitionOnly),
      none(ctrIDX, kDefinitionOnly),
      none(ctrILK, kDefinitionOnly),
      none(ctrIMG, kDefinitionOnly),
      none(ctrIND, kDefinitionOnly),
      none(ctrISU, kDefinitionOnly),
      none(ctrLDB, kDefinitionOnly),
      none(ctrLIB, kDefinitionOnly),
      file(ctrLNK, "samples/LNK.lnk", FileInf::ftLNK),
      none(ctrLWP, kDefinitionOnly),
      none(ctrLotusFMT, kDefinitionOnly),
      none(ctrMAC, kDefinitionOnly),
      none(ctrMBD, kDefinitionOnly),
      none(ctrMBW, kDefinitionOnly),
      none(ctrMCD, kDefinitionOnly),
      none(ctrMDB, kDefinitionOnly),
      none(ctrMIF, kDefinitionOnly),
      none(ctrMPD, kDefinitionOnly),
      none(ctrMSV, kDefinitionOnly),
      none(ctrMapGuidePDB, kDefinitionOnly),
      none(ctrMicrosoftFMT, kDefinitionOnly),
      none(ctrMicrosoftPDB, kDefinitionOnly),
      none(ctrNLM, kDefinitionOnly),
      none(ctrNSF, kDefinitionOnly),
      none(ctrNTF, kDefinitionOnly),
      none(ctrOTP, kDefinitionOnly),
      none(ctrOutlookMBX, kDefinitionOnly),
      none(ctrP3C, kDefinitionOnly),
      none(ctrPBD, kDefinitionOnly),
      // A PostScript font: the PDF type's "%!PS-Adobe" matches as well, but the
      // font has no end marker of its own; this type takes it up to the next file.
      file(ctrPFB, "samples/Font.pfa", FileInf::ftPFB),
      none(ctrPIC, kDefinitionOnly),
      file(ctrPKR, "corpus/public.pkr", FileInf::ftPKR),
      none(ctrPP5, kDefinitionOnly),
      none(ctrPPC, kDefinitionOnly),
      none(ctrPRC1, kDefinitionOnly),
      none(ctrPRC2, kDefinitionOnly),
      none(ctrPRE, kDefinitionOnly),
      none(ctrPRZ, kDefinitionOnly),
      none(ctrPT, kDefinitionOnly),
      none(ctrPWD, kDefinitionOnly),
      none(ctrPWL, kDefinitionOnly),
      none(ctrPWP, kDefinitionOnly),
      none(ctrPalmMidiPDB, kDefinitionOnly),
      none(ctrQBW, kDefinitionOnly),
      none(ctrQDA, kDefinitionOnly),
      none(ctrQXD, kDefinitionOnly),
      none(ctrREG, kDefinitionOnly),
      none(ctrRegistryData, kDefinitionOnly),
      none(ctrSAM, kDefinitionOnly),
      // A project of the scratch package; the type keeps whole sectors.
      {.row = ctrScratch1, .file = "recognizers/mouse-recorder.sb", .fileType = FileInf::ftSB, .found = kWholeSectors},
      none(ctrSCC, kDefinitionOnly),
      none(ctrSCD, kDefinitionOnly),
      none(ctrSCM, kDefinitionOnly),
      none(ctrSFW, kDefinitionOnly),
      none(ctrSHX, kDefinitionOnly),
      none(ctrSIT, kDefinitionOnly),
      // gpg exports a secret key under another protection than the old
      // keyrings: a different packet length, which the signature holds.
      none(ctrSKR, kDefinitionOnly),
      none(ctrSLB, kDefinitionOnly),
      none(ctrSLD, kDefinitionOnly),
      none(ctrSMI, kDefinitionOnly),
      none(ctrSPA, kDefinitionOnly),
      none(ctrTEX, kDefinitionOnly),
      none(ctrTLB, kDefinitionOnly),
      none(ctrTLX, kDefinitionOnly),
      none(ctrTTF, kDefinitionOnly),
      none(ctrUPI, kDefinitionOnly),
      file(ctrURL, "samples/LNK.url", FileInf::ftURL),
      none(ctrUSR, kDefinitionOnly),
      file(ctrVOC, "corpus/tone.voc", FileInf::ftVOC),
      none(ctrVSD, kDefinitionOnly),
      none(ctrWK1, kDefinitionOnly),
      none(ctrWK3, kDefinitionOnly),
      none(ctrWK4, kDefinitionOnly),
      none(ctrWRI, kDefinitionOnly),
      none(ctrZOO, kDefinitionOnly),
      // Rows added after the first table.
      file(ctrMatroska, "matroska/vp9-opus.webm", FileInf::ftWEBM),
  };
  return rows;
}

std::vector<std::uint8_t> corpusBytes(const CorpusRow& row) {
  const std::string path = row.file;
  const std::string samples = "samples/";
  std::vector<std::uint8_t> bytes = readFileBytes(path.rfind(samples, 0) == 0 ? samplePath(path.substr(samples.size()))
                                                                             : fixturePath(path));
  if (row.from != 0 || row.length != 0) {
    const std::uint64_t from = std::min<std::uint64_t>(row.from, bytes.size());
    const std::uint64_t end = row.length == 0 ? bytes.size() : std::min<std::uint64_t>(bytes.size(), from + row.length);
    EXPECT_EQ(end - from, row.length == 0 ? bytes.size() - from : row.length) << path << " is shorter than its part";
    bytes = std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (bytes.size() < row.padTo) bytes.resize(row.padTo, 0);
  return bytes;
}

bool sizedUntilNextFile(const CorpusRow& row) {
  return contentTypeTable[row.row].SizeCalculationMethod == scmUntilNextFile;
}

std::vector<CorpusFile> corpusFiles() {
  std::vector<CorpusFile> files;
  for (const bool untilNextFile : {true, false}) {
    for (const CorpusRow& row : contentTypeCorpus()) {
      if (row.state != CorpusState::File || sizedUntilNextFile(row) != untilNextFile) continue;
      KnownFile known{row.file, corpusBytes(row), contentTypeTable[row.row].Name, row.fileType};
      known.foundSize = row.found == kWholeSectors ? roundUpToSector(known.bytes.size()) : row.found;
      files.push_back({&row, std::move(known)});
    }
  }
  return files;
}

namespace {

std::vector<KnownFile> knownOf(const std::vector<CorpusFile>& files) {
  std::vector<KnownFile> known;
  for (const CorpusFile& f : files) known.push_back(f.known);
  return known;
}

// What the scan must find of the files laid at `at`, in the image's order: a
// type sized until the next file ends where the next one begins, or at its
// largest size.
CorpusImage expectFilesAt(ImageBuilder image, const std::vector<CorpusFile>& files,
                          const std::vector<std::uint64_t>& at) {
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
  CorpusImage result{std::move(image), {}, {}};
  for (std::size_t k = 0; k < order.size(); ++k) {
    const CorpusFile& f = files[order[k]];
    const std::uint64_t begin = at[order[k]];
    std::uint64_t end = begin + f.known.found();
    if (sizedUntilNextFile(*f.row)) {
      end = k + 1 < order.size() ? at[order[k + 1]] : result.image.size();
      end = std::min(end, begin + contentTypeTable[f.row->row].MaxAllowedSize);
    }
    result.expected.push_back({f.known.contentType, f.known.fileType, {{begin, end}}});
    result.rows.push_back(f.row);
  }
  return result;
}

// Where the file lies in the image: at a sector start (a fresh volume stores
// each file contiguously from a cluster start).
std::uint64_t locate(const ImageBuilder& image, const std::vector<std::uint8_t>& bytes) {
  const std::vector<std::uint8_t>& all = image.bytes();
  for (std::uint64_t at = 0; at + bytes.size() <= all.size(); at += kScanSector)
    if (std::memcmp(all.data() + at, bytes.data(), bytes.size()) == 0) return at;
  ADD_FAILURE() << "not in the image";
  return all.size();
}

}  // namespace

CorpusImage corpusInRandomData() {
  const std::vector<CorpusFile> files = corpusFiles();
  const std::vector<KnownFile> known = knownOf(files);
  constexpr std::uint64_t first = 3 * kScanSector;
  constexpr std::uint64_t gapSectors = 3;
  ImageBuilder image(sectorStartsImageSize(known, first, gapSectors), 20261214);
  const std::vector<std::uint64_t> at = layAtSectorStarts(image, known, first, gapSectors);
  return expectFilesAt(std::move(image), files, at);
}

CorpusImage corpusOnFat32Volume() {
  const std::vector<CorpusFile> files = corpusFiles();
  ImageBuilder image = fat32VolumeWith(knownOf(files));
  std::vector<std::uint64_t> at;
  for (const CorpusFile& f : files) {
    SCOPED_TRACE(f.known.name);
    at.push_back(locate(image, f.known.bytes));
  }
  return expectFilesAt(std::move(image), files, at);
}

}  // namespace TestKit
