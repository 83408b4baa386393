#include "ContentRecognizers/ContentTypeRegistrations.h"

#include "ContentAnalysis/ContentTypeRegister.h"
#include "ContentAnalysis/ContentTypeTable.h"
#include "ContentRecognizers/ContentRecognizerAdobeDirectorCompressedResource.h"
#include "ContentRecognizers/ContentRecognizerAdvancedAudioCoding.h"
#include "ContentRecognizers/ContentRecognizerAdvancedSystemsFormat.h"
#include "ContentRecognizers/ContentRecognizerAIFF.h"
#include "ContentRecognizers/ContentRecognizerAMR.h"
#include "ContentRecognizers/ContentRecognizerAppleQuickTake.h"
#include "ContentRecognizers/ContentRecognizerArchiverTellmar.h"
#include "ContentRecognizers/ContentRecognizerAutocadDrawing.h"
#include "ContentRecognizers/ContentRecognizerBitmap.h"
#include "ContentRecognizers/ContentRecognizerCabinet.h"
#include "ContentRecognizers/ContentRecognizerCanonCRW.h"
#include "ContentRecognizers/ContentRecognizerCHM.h"
#include "ContentRecognizers/ContentRecognizerDigitalSpeechStandard.h"
#include "ContentRecognizers/ContentRecognizerDolbyDigital.h"
#include "ContentRecognizers/ContentRecognizerExifJPEG.h"
#include "ContentRecognizers/ContentRecognizerFLV.h"
#include "ContentRecognizers/ContentRecognizerFoveonX3F.h"
#include "ContentRecognizers/ContentRecognizerFujifilmRAF.h"
#include "ContentRecognizers/ContentRecognizerGenericJPEG.h"
#include "ContentRecognizers/ContentRecognizerGraphicsInterchangeFormat.h"
#include "ContentRecognizers/ContentRecognizerIconCursor.h"
#include "ContentRecognizers/ContentRecognizerJFIFJPEG.h"
#include "ContentRecognizers/ContentRecognizerKodakCommonInfoRAW.h"
#include "ContentRecognizers/ContentRecognizerKodakDC2.h"
#include "ContentRecognizers/ContentRecognizerKorgSong.h"
#include "ContentRecognizers/ContentRecognizerMagicLantern.h"
#include "ContentRecognizers/ContentRecognizerMatroska.h"
#include "ContentRecognizers/ContentRecognizerMinoltaMRW.h"
#include "ContentRecognizers/ContentRecognizerMPEG.h"
#include "ContentRecognizers/ContentRecognizerMPEG3.h"
#include "ContentRecognizers/ContentRecognizerMTS.h"
#include "ContentRecognizers/ContentRecognizerMusicalInstrumentDigitalInterface.h"
#include "ContentRecognizers/ContentRecognizerMXF.h"
#include "ContentRecognizers/ContentRecognizerNikonNDF.h"
#include "ContentRecognizers/ContentRecognizerOGG.h"
#include "ContentRecognizers/ContentRecognizerOLEStream.h"
#include "ContentRecognizers/ContentRecognizerOlympusORF.h"
#include "ContentRecognizers/ContentRecognizerPaintShopPro.h"
#include "ContentRecognizers/ContentRecognizerPanasonicRAW.h"
#include "ContentRecognizers/ContentRecognizerPDF.h"
#include "ContentRecognizers/ContentRecognizerPhaseOneRawTIF.h"
#include "ContentRecognizers/ContentRecognizerPhotoShopData.h"
#include "ContentRecognizers/ContentRecognizerPortableExecutable.h"
#include "ContentRecognizers/ContentRecognizerPortableNetworkGraphics.h"
#include "ContentRecognizers/ContentRecognizerQuickTime.h"
#include "ContentRecognizers/ContentRecognizerRealAudio.h"
#include "ContentRecognizers/ContentRecognizerRealMedia.h"
#include "ContentRecognizers/ContentRecognizerRedcode.h"
#include "ContentRecognizers/ContentRecognizerResourceInterchangeFileFormat.h"
#include "ContentRecognizers/ContentRecognizerRoshalArchive.h"
#include "ContentRecognizers/ContentRecognizerRTF.h"
#include "ContentRecognizers/ContentRecognizerScratch1.h"
#include "ContentRecognizers/ContentRecognizerShockwaveFlash.h"
#include "ContentRecognizers/ContentRecognizerSinarIA.h"
#include "ContentRecognizers/ContentRecognizerSyntheticmusicMobileApplicationFormat.h"
#include "ContentRecognizers/ContentRecognizerTaggedImageFileFormat.h"
#include "ContentRecognizers/ContentRecognizerTapeArchive.h"
#include "ContentRecognizers/ContentRecognizerUnixArchive.h"
#include "ContentRecognizers/ContentRecognizerWindowsMetaFile.h"
#include "ContentRecognizers/ContentRecognizerZIP.h"
#include "ContentRecognizers/ContentRecognizerZSoftPCX.h"
#include "ContentRecognizers/DefinitionOnlyRecognizers.h"

#include <memory>
#include <mutex>

// The program's content types, one line per row of the content-type table and
// in its order: a registration's position is the content type's index, and
// the scan breaks ties between equal priorities by that index. Every row has
// its class; a row is never stood in for by a recognizer that cannot analyze
// (the scan would take its resNotImplemented for a failure).

namespace ContentRecognition {

namespace {

// A class that promises to refuse runs of one value says so with a static
// refusesConstantRun (ContentTypeRegister::ConstantRunRefusal).
template <typename Recognizer>
void addRow(ContentTypeRegister& reg, EContentTypeRow row) {
  ContentTypeRegister::ConstantRunRefusal refusal = nullptr;
  if constexpr (requires { Recognizer::refusesConstantRun(std::uint8_t{0}); }) refusal = &Recognizer::refusesConstantRun;
  reg.add(&contentTypeTable[row], &Recognizer::create, contentTypeClassNames[row], refusal);
}

// The program's register; the list below fills it once, as it is made.
class ProgramContentTypes final : public ContentTypeRegister {
 public:
  ProgramContentTypes() { registerAll(); }

 private:
  void registerAll();
};

std::mutex gDefaultMutex;
ProgramContentTypes* gDefault = nullptr;

// Deletes the register at program exit; the definitions are static and stay.
struct DefaultHolder {
  ~DefaultHolder() {
    std::lock_guard<std::mutex> lock(gDefaultMutex);
    delete gDefault;
    gDefault = nullptr;
  }
} gDefaultHolder;

}  // namespace

ContentTypeRegister& defaultContentTypeRegister() {
  std::lock_guard<std::mutex> lock(gDefaultMutex);
  if (gDefault == nullptr) {
    auto created = std::make_unique<ProgramContentTypes>();
    created->listAll();
    gDefault = created.release();
  }
  return *gDefault;
}

void ProgramContentTypes::registerAll() {
  addRow<ContentRecognizerAdobeDirectorCompressedResource>(*this, ctrAdobeDirectorCompressedResource);
  addRow<ContentRecognizerAdvancedAudioCoding>(*this, ctrAdvancedAudioCoding);
  addRow<ContentRecognizerAdvancedSystemsFormat>(*this, ctrAdvancedSystemsFormat);
  addRow<ContentRecognizerAIFF>(*this, ctrAIFF);
  addRow<ContentRecognizerAMR>(*this, ctrAMR);
  addRow<ContentRecognizerAppleQuickTake>(*this, ctrAppleQuickTake);
  addRow<ContentRecognizerArchiverTellmar>(*this, ctrArchiverTellmar);
  addRow<ContentRecognizerAutocadDrawing>(*this, ctrAutocadDrawing);
  addRow<ContentRecognizerBitmap>(*this, ctrBitmap);
  addRow<ContentRecognizerCabinet>(*this, ctrCabinet);
  addRow<ContentRecognizerCanonCRW>(*this, ctrCanonCRW);
  addRow<ContentRecognizerCHM>(*this, ctrCHM);
  addRow<ContentRecognizerDigitalSpeechStandard>(*this, ctrDigitalSpeechStandard);
  addRow<ContentRecognizerDolbyDigital>(*this, ctrDolbyDigital);
  addRow<ContentRecognizerExifJPEG>(*this, ctrExifJPEG);
  addRow<ContentRecognizerFLV>(*this, ctrFLV);
  addRow<ContentRecognizerFoveonX3F>(*this, ctrFoveonX3F);
  addRow<ContentRecognizerFujifilmRAF>(*this, ctrFujifilmRAF);
  addRow<ContentRecognizerGenericJPEG>(*this, ctrGenericJPEG);
  addRow<ContentRecognizerGraphicsInterchangeFormat>(*this, ctrGraphicsInterchangeFormat);
  addRow<ContentRecognizerIconCursor>(*this, ctrIconCursor);
  addRow<ContentRecognizerJFIFJPEG>(*this, ctrJFIFJPEG);
  addRow<ContentRecognizerKodakCommonInfoRAW>(*this, ctrKodakCommonInfoRAW);
  addRow<ContentRecognizerKodakDC2>(*this, ctrKodakDC2);
  addRow<ContentRecognizerKorgSong>(*this, ctrKorgSong);
  addRow<ContentRecognizerMagicLantern>(*this, ctrMagicLantern);
  addRow<ContentRecognizerMinoltaMRW>(*this, ctrMinoltaMRW);
  addRow<ContentRecognizerMPEG>(*this, ctrMPEG);
  addRow<ContentRecognizerMPEG3>(*this, ctrMPEG3);
  addRow<ContentRecognizerMTS>(*this, ctrMTS);
  addRow<ContentRecognizerMusicalInstrumentDigitalInterface>(*this, ctrMusicalInstrumentDigitalInterface);
  addRow<ContentRecognizerMXF>(*this, ctrMXF);
  addRow<ContentRecognizerNikonNDF>(*this, ctrNikonNDF);
  addRow<ContentRecognizerOGG>(*this, ctrOGG);
  addRow<ContentRecognizerOLEStream>(*this, ctrOLEStream);
  addRow<ContentRecognizerOlympusORF>(*this, ctrOlympusORF);
  addRow<ContentRecognizerPaintShopPro>(*this, ctrPaintShopPro);
  addRow<ContentRecognizerPanasonicRAW>(*this, ctrPanasonicRAW);
  addRow<ContentRecognizerPDF>(*this, ctrPDF);
  addRow<ContentRecognizerPhaseOneRawTIF>(*this, ctrPhaseOneRawTIF);
  addRow<ContentRecognizerPhotoShopData>(*this, ctrPhotoShopData);
  addRow<ContentRecognizerPortableExecutable>(*this, ctrPortableExecutable);
  addRow<ContentRecognizerPortableNetworkGraphics>(*this, ctrPortableNetworkGraphics);
  addRow<ContentRecognizerQuickTime>(*this, ctrQuickTime);
  addRow<ContentRecognizerRoshalArchive>(*this, ctrRoshalArchive);
  addRow<ContentRecognizerRealAudio>(*this, ctrRealAudio);
  addRow<ContentRecognizerRealMedia>(*this, ctrRealMedia);
  addRow<ContentRecognizerRedcode>(*this, ctrRedcode);
  addRow<ContentRecognizerResourceInterchangeFileFormat>(*this, ctrResourceInterchangeFileFormat);
  addRow<ContentRecognizerRTF>(*this, ctrRTF);
  addRow<ContentRecognizerShockwaveFlash>(*this, ctrShockwaveFlash);
  addRow<ContentRecognizerSinarIA>(*this, ctrSinarIA);
  addRow<ContentRecognizerSyntheticmusicMobileApplicationFormat>(*this, ctrSyntheticmusicMobileApplicationFormat);
  addRow<ContentRecognizerTapeArchive>(*this, ctrTapeArchive);
  addRow<ContentRecognizerTaggedImageFileFormat>(*this, ctrTaggedImageFileFormat);
  addRow<ContentRecognizerUnixArchive>(*this, ctrUnixArchive);
  addRow<ContentRecognizerWindowsMetaFile>(*this, ctrWindowsMetaFile);
  addRow<ContentRecognizerZIP>(*this, ctrZIP);
  addRow<ContentRecognizerZSoftPCX>(*this, ctrZSoftPCX);
  addRow<ContentRecognizer123>(*this, ctr123);
  addRow<ContentRecognizer12M>(*this, ctr12M);
  addRow<ContentRecognizer3DM>(*this, ctr3DM);
  addRow<ContentRecognizer68K>(*this, ctr68K);
  addRow<ContentRecognizerADM>(*this, ctrADM);
  addRow<ContentRecognizerAFM>(*this, ctrAFM);
  addRow<ContentRecognizerANM>(*this, ctrANM);
  addRow<ContentRecognizerAPD>(*this, ctrAPD);
  addRow<ContentRecognizerAU>(*this, ctrAU);
  addRow<ContentRecognizerAW>(*this, ctrAW);
  addRow<ContentRecognizerBDR>(*this, ctrBDR);
  addRow<ContentRecognizerBOO>(*this, ctrBOO);
  addRow<ContentRecognizerBQY>(*this, ctrBQY);
  addRow<ContentRecognizerBTR>(*this, ctrBTR);
  addRow<ContentRecognizerCCP>(*this, ctrCCP);
  addRow<ContentRecognizerCDD>(*this, ctrCDD);
  addRow<ContentRecognizerCGD>(*this, ctrCGD);
  addRow<ContentRecognizerCGG>(*this, ctrCGG);
  addRow<ContentRecognizerCGT>(*this, ctrCGT);
  addRow<ContentRecognizerCLASS>(*this, ctrCLASS);
  addRow<ContentRecognizerCLX>(*this, ctrCLX);
  addRow<ContentRecognizerCNT>(*this, ctrCNT);
  addRow<ContentRecognizerCPI>(*this, ctrCPI);
  addRow<ContentRecognizerCRV>(*this, ctrCRV);
  addRow<ContentRecognizerCV5>(*this, ctrCV5);
  addRow<ContentRecognizerCVI>(*this, ctrCVI);
  addRow<ContentRecognizerCWL>(*this, ctrCWL);
  addRow<ContentRecognizerDCA>(*this, ctrDCA);
  addRow<ContentRecognizerDRW>(*this, ctrDRW);
  addRow<ContentRecognizerDSN>(*this, ctrDSN);
  addRow<ContentRecognizerDUN>(*this, ctrDUN);
  addRow<ContentRecognizerDXF>(*this, ctrDXF);
  addRow<ContentRecognizerEBX>(*this, ctrEBX);
  addRow<ContentRecognizerECF>(*this, ctrECF);
  addRow<ContentRecognizerEDB>(*this, ctrEDB);
  addRow<ContentRecognizerEudoraMBX>(*this, ctrEudoraMBX);
  addRow<ContentRecognizerFFX>(*this, ctrFFX);
  addRow<ContentRecognizerFH3>(*this, ctrFH3);
  addRow<ContentRecognizerFH8>(*this, ctrFH8);
  addRow<ContentRecognizerFH9>(*this, ctrFH9);
  addRow<ContentRecognizerFM>(*this, ctrFM);
  addRow<ContentRecognizerFM3>(*this, ctrFM3);
  addRow<ContentRecognizerFMB>(*this, ctrFMB);
  addRow<ContentRecognizerFTS1>(*this, ctrFTS1);
  addRow<ContentRecognizerFTS2>(*this, ctrFTS2);
  addRow<ContentRecognizerHLP>(*this, ctrHLP);
  addRow<ContentRecognizerHQX>(*this, ctrHQX);
  addRow<ContentRecognizerICM>(*this, ctrICM);
  addRow<ContentRecognizerICW>(*this, ctrICW);
  addRow<ContentRecognizerIDF>(*this, ctrIDF);
  addRow<ContentRecognizerIDX>(*this, ctrIDX);
  addRow<ContentRecognizerILK>(*this, ctrILK);
  addRow<ContentRecognizerIMG>(*this, ctrIMG);
  addRow<ContentRecognizerIND>(*this, ctrIND);
  addRow<ContentRecognizerISU>(*this, ctrISU);
  addRow<ContentRecognizerLDB>(*this, ctrLDB);
  addRow<ContentRecognizerLIB>(*this, ctrLIB);
  addRow<ContentRecognizerLNK>(*this, ctrLNK);
  addRow<ContentRecognizerLWP>(*this, ctrLWP);
  addRow<ContentRecognizerLotusFMT>(*this, ctrLotusFMT);
  addRow<ContentRecognizerMAC>(*this, ctrMAC);
  addRow<ContentRecognizerMBD>(*this, ctrMBD);
  addRow<ContentRecognizerMBW>(*this, ctrMBW);
  addRow<ContentRecognizerMCD>(*this, ctrMCD);
  addRow<ContentRecognizerMDB>(*this, ctrMDB);
  addRow<ContentRecognizerMIF>(*this, ctrMIF);
  addRow<ContentRecognizerMPD>(*this, ctrMPD);
  addRow<ContentRecognizerMSV>(*this, ctrMSV);
  addRow<ContentRecognizerMapGuidePDB>(*this, ctrMapGuidePDB);
  addRow<ContentRecognizerMicrosoftFMT>(*this, ctrMicrosoftFMT);
  addRow<ContentRecognizerMicrosoftPDB>(*this, ctrMicrosoftPDB);
  addRow<ContentRecognizerNLM>(*this, ctrNLM);
  addRow<ContentRecognizerNSF>(*this, ctrNSF);
  addRow<ContentRecognizerNTF>(*this, ctrNTF);
  addRow<ContentRecognizerOTP>(*this, ctrOTP);
  addRow<ContentRecognizerOutlookMBX>(*this, ctrOutlookMBX);
  addRow<ContentRecognizerP3C>(*this, ctrP3C);
  addRow<ContentRecognizerPBD>(*this, ctrPBD);
  addRow<ContentRecognizerPFB>(*this, ctrPFB);
  addRow<ContentRecognizerPIC>(*this, ctrPIC);
  addRow<ContentRecognizerPKR>(*this, ctrPKR);
  addRow<ContentRecognizerPP5>(*this, ctrPP5);
  addRow<ContentRecognizerPPC>(*this, ctrPPC);
  addRow<ContentRecognizerPRC1>(*this, ctrPRC1);
  addRow<ContentRecognizerPRC2>(*this, ctrPRC2);
  addRow<ContentRecognizerPRE>(*this, ctrPRE);
  addRow<ContentRecognizerPRZ>(*this, ctrPRZ);
  addRow<ContentRecognizerPT>(*this, ctrPT);
  addRow<ContentRecognizerPWD>(*this, ctrPWD);
  addRow<ContentRecognizerPWL>(*this, ctrPWL);
  addRow<ContentRecognizerPWP>(*this, ctrPWP);
  addRow<ContentRecognizerPalmMidiPDB>(*this, ctrPalmMidiPDB);
  addRow<ContentRecognizerQBW>(*this, ctrQBW);
  addRow<ContentRecognizerQDA>(*this, ctrQDA);
  addRow<ContentRecognizerQXD>(*this, ctrQXD);
  addRow<ContentRecognizerREG>(*this, ctrREG);
  addRow<ContentRecognizerRegistryData>(*this, ctrRegistryData);
  addRow<ContentRecognizerSAM>(*this, ctrSAM);
  addRow<ContentRecognizerScratch1>(*this, ctrScratch1);
  addRow<ContentRecognizerSCC>(*this, ctrSCC);
  addRow<ContentRecognizerSCD>(*this, ctrSCD);
  addRow<ContentRecognizerSCM>(*this, ctrSCM);
  addRow<ContentRecognizerSFW>(*this, ctrSFW);
  addRow<ContentRecognizerSHX>(*this, ctrSHX);
  addRow<ContentRecognizerSIT>(*this, ctrSIT);
  addRow<ContentRecognizerSKR>(*this, ctrSKR);
  addRow<ContentRecognizerSLB>(*this, ctrSLB);
  addRow<ContentRecognizerSLD>(*this, ctrSLD);
  addRow<ContentRecognizerSMI>(*this, ctrSMI);
  addRow<ContentRecognizerSPA>(*this, ctrSPA);
  addRow<ContentRecognizerTEX>(*this, ctrTEX);
  addRow<ContentRecognizerTLB>(*this, ctrTLB);
  addRow<ContentRecognizerTLX>(*this, ctrTLX);
  addRow<ContentRecognizerTTF>(*this, ctrTTF);
  addRow<ContentRecognizerUPI>(*this, ctrUPI);
  addRow<ContentRecognizerURL>(*this, ctrURL);
  addRow<ContentRecognizerUSR>(*this, ctrUSR);
  addRow<ContentRecognizerVOC>(*this, ctrVOC);
  addRow<ContentRecognizerVSD>(*this, ctrVSD);
  addRow<ContentRecognizerWK1>(*this, ctrWK1);
  addRow<ContentRecognizerWK3>(*this, ctrWK3);
  addRow<ContentRecognizerWK4>(*this, ctrWK4);
  addRow<ContentRecognizerWRI>(*this, ctrWRI);
  addRow<ContentRecognizerZOO>(*this, ctrZOO);
  // Rows added after the first table (tools/content-types-added.md).
  addRow<ContentRecognizerMatroska>(*this, ctrMatroska);
}

}  // namespace ContentRecognition
