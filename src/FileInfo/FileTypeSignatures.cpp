#include "FileInfo/FileTypeSignature.h"

#include "FileInfo/Archives/FileTypeARJ.h"
#include "FileInfo/Archives/FileTypeCAB.h"
#include "FileInfo/Archives/FileTypeRAR.h"
#include "FileInfo/Archives/FileTypeZIP.h"
#include "FileInfo/Audio/FileTypeAIFF.h"
#include "FileInfo/Audio/FileTypeAMR.h"
#include "FileInfo/Audio/FileTypeDSS.h"
#include "FileInfo/Audio/FileTypeMID.h"
#include "FileInfo/Audio/FileTypeMP3.h"
#include "FileInfo/Audio/FileTypeRA.h"
#include "FileInfo/CameraRaw/FileTypeCanonCRW.h"
#include "FileInfo/CameraRaw/FileTypeDC2.h"
#include "FileInfo/CameraRaw/FileTypeFoveonX3F.h"
#include "FileInfo/CameraRaw/FileTypeFujiRAF.h"
#include "FileInfo/CameraRaw/FileTypeKodakCommonInfoRAW.h"
#include "FileInfo/CameraRaw/FileTypeMinoltaMRW.h"
#include "FileInfo/CameraRaw/FileTypeNikonNDF.h"
#include "FileInfo/CameraRaw/FileTypePhaseOneRawTIF.h"
#include "FileInfo/CameraRaw/FileTypeSinarIA.h"
#include "FileInfo/Documents/FileTypeCHM.h"
#include "FileInfo/Documents/FileTypeDWG.h"
#include "FileInfo/Documents/FileTypeOLEStream.h"
#include "FileInfo/Documents/FileTypePDF.h"
#include "FileInfo/Documents/FileTypeRTF.h"
#include "FileInfo/Jpeg/FileTypeJPEG.h"
#include "FileInfo/Pictures/FileTypeBitmap.h"
#include "FileInfo/Pictures/FileTypeGIF.h"
#include "FileInfo/Pictures/FileTypeICO.h"
#include "FileInfo/Pictures/FileTypePCX.h"
#include "FileInfo/Pictures/FileTypePNG.h"
#include "FileInfo/Pictures/FileTypePSP.h"
#include "FileInfo/Pictures/FileTypePhotoshop.h"
#include "FileInfo/Pictures/FileTypeQTK.h"
#include "FileInfo/Pictures/FileTypeWMF.h"
#include "FileInfo/QuickTime/FileTypeQuickTime.h"
#include "FileInfo/Tiff/FileTypeTIFF.h"
#include "FileInfo/Video/FileTypeASF.h"
#include "FileInfo/Video/FileTypeFLV.h"
#include "FileInfo/Video/FileTypeMPEG.h"
#include "FileInfo/Video/FileTypeMTS.h"
#include "FileInfo/Video/FileTypeMXF.h"
#include "FileInfo/Video/FileTypeMagicLantern.h"
#include "FileInfo/Video/FileTypeRIFF.h"
#include "FileInfo/Video/FileTypeRM.h"
#include "FileInfo/Video/FileTypeRedcode.h"
#include "FileInfo/Video/FileTypeSWF.h"

namespace FileInf {

// The records in the order in which identification tries them; the first
// record whose pattern matches and whose handler accepts the file decides.
// Order matters because patterns overlap: only a pattern's first n - 1 bytes
// are compared, so the one-byte patterns of the QuickTime (00), MPEG audio (FF)
// and Redcode (00) records and the empty transport-stream pattern match every
// file, and every file that starts 00 00 also reaches the icon record. A file
// is offered to those catch-alls only after every earlier record rejected it.
//
// A record joins in its own slot, together with the handler it creates:
//   static constexpr FileTypeSignature bitmap{{filePattern("BM"), filePattern("BR")},
//                                             &FileTypeBitmap::create};
//   registry.push_back(&bitmap);
// A slot whose handler is not built yet stays a comment, so nothing answers
// for a format the program cannot read yet.
void registerFileTypeSignatures(FileTypeSignatures& registry) {
  //  1 FileTypeBitmap             42 4D ("BM"); 42 52 ("BR")
  static constexpr FileTypeSignature bitmap{{filePattern("BM"), filePattern("BR")}, &FileTypeBitmap::create};
  registry.push_back(&bitmap);
  //  2 FileTypePCX                0A 00 01; 0A 02 01; 0A 03 01; 0A 04 01; 0A 05 01
  static constexpr FileTypeSignature pcx{{filePattern({0x0A, 0x00, 0x01}), filePattern({0x0A, 0x02, 0x01}),
                                          filePattern({0x0A, 0x03, 0x01}), filePattern({0x0A, 0x04, 0x01}),
                                          filePattern({0x0A, 0x05, 0x01})},
                                         &FileTypePCX::create};
  registry.push_back(&pcx);
  //  3 FileTypeTIFF: the parser's own signature test then decides on all four bytes.
  static constexpr FileTypeSignature tiff{{filePattern({0x4D, 0x4D, 0x00, 0x2A}), filePattern({0x49, 0x49, 0x2A, 0x00}),
                                           filePattern("IIRS"), filePattern("IIRO"), filePattern("MMOR"),
                                           filePattern({0x49, 0x49, 0x55, 0x00})},
                                          &FileTypeTIFF::create};
  registry.push_back(&tiff);
  //  4 FileTypeJPEG
  static constexpr FileTypeSignature jpeg{{filePattern({0xFF, 0xD8, 0xFF})}, &FileTypeJPEG::create};
  registry.push_back(&jpeg);
  //  5 FileTypeMinoltaMRW         00 4D 52 4D
  static constexpr FileTypeSignature minoltaMRW{{filePattern({0x00, 0x4D, 0x52, 0x4D})}, &FileTypeMinoltaMRW::create};
  registry.push_back(&minoltaMRW);
  //  6 FileTypeFujiRAF            "FUJIFILMCCD-RAW"
  static constexpr FileTypeSignature fujiRAF{{filePattern("FUJIFILMCCD-RAW")}, &FileTypeFujiRAF::create};
  registry.push_back(&fujiRAF);
  //  7 FileTypePNG                89 50 4E 47 0D 0A 1A 0A
  static constexpr FileTypeSignature png{{filePattern({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})},
                                         &FileTypePNG::create};
  registry.push_back(&png);
  //  8 FileTypeFoveonX3F          "FOVb"
  static constexpr FileTypeSignature foveonX3F{{filePattern("FOVb")}, &FileTypeFoveonX3F::create};
  registry.push_back(&foveonX3F);
  //  9 FileTypeCanonCRW           49 49 1A 00 00 00 48 45 41 50 43 43 44 52
  static constexpr FileTypeSignature canonCRW{
      {filePattern({0x49, 0x49, 0x1A, 0x00, 0x00, 0x00, 0x48, 0x45, 0x41, 0x50, 0x43, 0x43, 0x44, 0x52})},
      &FileTypeCanonCRW::create};
  registry.push_back(&canonCRW);
  // 10 FileTypeNikonNDF           4E 44 46 00
  static constexpr FileTypeSignature nikonNDF{{filePattern({0x4E, 0x44, 0x46, 0x00})}, &FileTypeNikonNDF::create};
  registry.push_back(&nikonNDF);
  // 11 FileTypeKodakCommonInfoRAW "KodakCommonInfo"
  static constexpr FileTypeSignature kodakCommonInfo{{filePattern("KodakCommonInfo")},
                                                     &FileTypeKodakCommonInfoRAW::create};
  registry.push_back(&kodakCommonInfo);
  // 12 FileTypeGIF                "GIF87a"; "GIF89a"
  static constexpr FileTypeSignature gif{{filePattern("GIF87a"), filePattern("GIF89a")}, &FileTypeGIF::create};
  registry.push_back(&gif);
  // 13 FileTypePhotoshop          "8BPS"
  static constexpr FileTypeSignature photoshop{{filePattern("8BPS")}, &FileTypePhotoshop::create};
  registry.push_back(&photoshop);
  // 14 FileTypeSinarIA            "PWAD"
  static constexpr FileTypeSignature sinarIA{{filePattern("PWAD")}, &FileTypeSinarIA::create};
  registry.push_back(&sinarIA);
  // 15 FileTypePhaseOneRawTIF     "IIII"; "MMMM"
  static constexpr FileTypeSignature phaseOne{{filePattern("IIII"), filePattern("MMMM")},
                                              &FileTypePhaseOneRawTIF::create};
  registry.push_back(&phaseOne);
  // 16 FileTypeMPEG               00 00 01 BA
  static constexpr FileTypeSignature mpeg{{filePattern({0x00, 0x00, 0x01, 0xBA})}, &FileTypeMPEG::create};
  registry.push_back(&mpeg);
  // 17 FileTypeQuickTime          00: compares no byte, so it sees every file the
  //    records above refused; its parser decides.
  static constexpr FileTypeSignature quickTime{{filePattern({0x00})}, &FileTypeQuickTime::create};
  registry.push_back(&quickTime);
  // 18 FileTypeRIFF               "RIFF"
  static constexpr FileTypeSignature riff{{filePattern("RIFF")}, &FileTypeRIFF::create};
  registry.push_back(&riff);
  // 19 FileTypeASF                30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C
  static constexpr FileTypeSignature asf{
      {filePattern({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C})},
      &FileTypeASF::create};
  registry.push_back(&asf);
  // 20 FileTypeMP3                FF; "ID3" (FF compares no byte: every file gets here)
  static constexpr FileTypeSignature mp3{{filePattern({0xFF}), filePattern("ID3")}, &FileTypeMP3::create};
  registry.push_back(&mp3);
  // 21 FileTypeRA                 2E 72 61 FD
  static constexpr FileTypeSignature ra{{filePattern({0x2E, 0x72, 0x61, 0xFD})}, &FileTypeRA::create};
  registry.push_back(&ra);
  // 22 FileTypeRM                 ".RMF"
  static constexpr FileTypeSignature rm{{filePattern(".RMF")}, &FileTypeRM::create};
  registry.push_back(&rm);
  // 23 FileTypeRedcode            00: after QuickTime, which claims a movie first
  static constexpr FileTypeSignature redcode{{filePattern({0x00})}, &FileTypeRedcode::create};
  registry.push_back(&redcode);
  // 24 FileTypeMagicLantern       "MLVI"
  static constexpr FileTypeSignature magicLantern{{filePattern("MLVI")}, &FileTypeMagicLantern::create};
  registry.push_back(&magicLantern);
  // 25 FileTypeDC2                01 20 01 00 00 00; 01 20 0D 00 00 00; 01 20 01 00 01 00; 01 20 0D 00 01 00
  static constexpr FileTypeSignature dc2{{filePattern({0x01, 0x20, 0x01, 0x00, 0x00, 0x00}),
                                          filePattern({0x01, 0x20, 0x0D, 0x00, 0x00, 0x00}),
                                          filePattern({0x01, 0x20, 0x01, 0x00, 0x01, 0x00}),
                                          filePattern({0x01, 0x20, 0x0D, 0x00, 0x01, 0x00})},
                                         &FileTypeDC2::create};
  registry.push_back(&dc2);
  // 26 FileTypeQTK                "qktk"; "qktn"
  static constexpr FileTypeSignature qtk{{filePattern("qktk"), filePattern("qktn")}, &FileTypeQTK::create};
  registry.push_back(&qtk);
  // 27 FileTypeCAB                "MSCF"
  static constexpr FileTypeSignature cab{{filePattern("MSCF")}, &FileTypeCAB::create};
  registry.push_back(&cab);
  // 28 FileTypeZIP                50 4B 03 04
  static constexpr FileTypeSignature zip{{filePattern({0x50, 0x4B, 0x03, 0x04})}, &FileTypeZIP::create};
  registry.push_back(&zip);
  // 29 FileTypeARJ                60 EA (compares one byte: the parser tests both)
  static constexpr FileTypeSignature arj{{filePattern({0x60, 0xEA})}, &FileTypeARJ::create};
  registry.push_back(&arj);
  // 30 FileTypeRAR                52 61 72 21 1A 07 00 (compares six bytes, so RAR 5
  //    archives reach it too: the parser tests all seven)
  static constexpr FileTypeSignature rar{{filePattern({0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00})},
                                         &FileTypeRAR::create};
  registry.push_back(&rar);
  // 31 FileTypeMID                "MThd"
  static constexpr FileTypeSignature mid{{filePattern("MThd")}, &FileTypeMID::create};
  registry.push_back(&mid);
  // 32 FileTypeWMF                D7 CD C6 9A 00 00; 01 00 00 00 58 00 00 00
  static constexpr FileTypeSignature wmf{{filePattern({0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00}),
                                          filePattern({0x01, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00})},
                                         &FileTypeWMF::create};
  registry.push_back(&wmf);
  // 33 FileTypeOLEStream          D0 CF 11 E0 A1 B1 1A E1
  static constexpr FileTypeSignature oleStream{{filePattern({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})},
                                               &FileTypeOLEStream::create};
  registry.push_back(&oleStream);
  // 34 FileTypeAMR                23 21 41 4D 52 0A
  static constexpr FileTypeSignature amr{{filePattern({0x23, 0x21, 0x41, 0x4D, 0x52, 0x0A})}, &FileTypeAMR::create};
  registry.push_back(&amr);
  // 35 FileTypeDSS                02 64 73 73 01 00; 03 64 73 32 02 00
  static constexpr FileTypeSignature dss{{filePattern({0x02, 0x64, 0x73, 0x73, 0x01, 0x00}),
                                          filePattern({0x03, 0x64, 0x73, 0x32, 0x02, 0x00})},
                                         &FileTypeDSS::create};
  registry.push_back(&dss);
  // 36 FileTypeICO                00 00 01; 00 00 02 00 00 00
  static constexpr FileTypeSignature ico{{filePattern({0x00, 0x00, 0x01}),
                                          filePattern({0x00, 0x00, 0x02, 0x00, 0x00, 0x00})},
                                         &FileTypeICO::create};
  registry.push_back(&ico);
  // 37 FileTypeFLV                "FLV"
  static constexpr FileTypeSignature flv{{filePattern("FLV")}, &FileTypeFLV::create};
  registry.push_back(&flv);
  // 38 FileTypeMXF                06 0E 2B 34 02 05 01 01 0D 01 02 01 01 02
  static constexpr FileTypeSignature mxf{
      {filePattern({0x06, 0x0E, 0x2B, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0D, 0x01, 0x02, 0x01, 0x01, 0x02})},
      &FileTypeMXF::create};
  registry.push_back(&mxf);
  // 39 FileTypePDF                "%PDF-"; "%!PS-Adobe"
  static constexpr FileTypeSignature pdf{{filePattern("%PDF-"), filePattern("%!PS-Adobe")}, &FileTypePDF::create};
  registry.push_back(&pdf);
  // 40 FileTypeAIFF               "FORM"
  static constexpr FileTypeSignature aiff{{filePattern("FORM")}, &FileTypeAIFF::create};
  registry.push_back(&aiff);
  // 41 FileTypeRTF                "{\rtf"
  static constexpr FileTypeSignature rtf{{filePattern("{\\rtf")}, &FileTypeRTF::create};
  registry.push_back(&rtf);
  // 42 FileTypeMTS                (empty: every file)
  static constexpr FileTypeSignature mts{{FileTypePattern{}}, &FileTypeMTS::create};
  registry.push_back(&mts);
  // 43 FileTypeCHM                "ITSF"
  static constexpr FileTypeSignature chm{{filePattern("ITSF")}, &FileTypeCHM::create};
  registry.push_back(&chm);
  // 44 FileTypePSP                "Paint Shop Pro I"
  static constexpr FileTypeSignature psp{{filePattern("Paint Shop Pro I")}, &FileTypePSP::create};
  registry.push_back(&psp);
  // 45 FileTypeDWG                "AC10"
  static constexpr FileTypeSignature dwg{{filePattern("AC10")}, &FileTypeDWG::create};
  registry.push_back(&dwg);
  // 46 FileTypeSWF                "CWS"; "FWS"
  static constexpr FileTypeSignature swf{{filePattern("CWS"), filePattern("FWS")}, &FileTypeSWF::create};
  registry.push_back(&swf);
}

const FileTypeSignatures& fileTypeSignatures() {
  static const FileTypeSignatures registry = [] {
    FileTypeSignatures r;
    registerFileTypeSignatures(r);
    return r;
  }();
  return registry;
}

}  // namespace FileInf
