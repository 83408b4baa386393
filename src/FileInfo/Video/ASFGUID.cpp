#include "FileInfo/Video/ASFGUID.h"

#include <algorithm>
#include <cstring>

namespace FileInf {

ASFGUID ASFGUID::fromBytes(const std::uint8_t* stored) {
  ASFGUID g;
  std::memcpy(g.bytes.data(), stored, g.bytes.size());
  return g;
}

bool ASFGUID::isEmpty() const {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The ASF format's GUID list, section by section. The Compatibility Object
// really has the Header Object's GUID there; it stays, so the list keeps its
// published order and length.
constexpr std::array<ASFGUID, 63> knownASFGUIDs = {
    // Top-level objects
    ASFGUID::fromText("75B22630-668E-11CF-A6D9-00AA0062CE6C"),  // Header Object
    ASFGUID::fromText("75B22636-668E-11CF-A6D9-00AA0062CE6C"),  // Data Object
    ASFGUID::fromText("33000890-E5B1-11CF-89F4-00A0C90349CB"),  // Simple Index Object
    ASFGUID::fromText("D6E229D3-35DA-11D1-9034-00A0C90349BE"),  // Index Object
    ASFGUID::fromText("FEB103F8-12AD-4C64-840F-2A1D2F7AD48C"),  // Media Object Index Object
    ASFGUID::fromText("3CB73FD0-0C4A-4803-953D-EDF7B6228F0C"),  // Timecode Index Object
    // Header objects
    ASFGUID::fromText("8CABDCA1-A947-11CF-8EE4-00C00C205365"),  // File Properties Object
    ASFGUID::fromText("B7DC0791-A9B7-11CF-8EE6-00C00C205365"),  // Stream Properties Object
    ASFGUID::fromText("5FBF03B5-A92E-11CF-8EE3-00C00C205365"),  // Header Extension Object
    ASFGUID::fromText("86D15240-311D-11D0-A3A4-00A0C90348F6"),  // Codec List Object
    ASFGUID::fromText("1EFB1A30-0B62-11D0-A39B-00A0C90348F6"),  // Script Command Object
    ASFGUID::fromText("F487CD01-A951-11CF-8EE6-00C00C205365"),  // Marker Object
    ASFGUID::fromText("D6E229DC-35DA-11D1-9034-00A0C90349BE"),  // Bitrate Mutual Exclusion Object
    ASFGUID::fromText("75B22635-668E-11CF-A6D9-00AA0062CE6C"),  // Error Correction Object
    ASFGUID::fromText("75B22633-668E-11CF-A6D9-00AA0062CE6C"),  // Content Description Object
    ASFGUID::fromText("D2D0A440-E307-11D2-97F0-00A0C95EA850"),  // Extended Content Description Object
    ASFGUID::fromText("2211B3FA-BD23-11D2-B4B7-00A0C955FC6E"),  // Content Branding Object
    ASFGUID::fromText("7BF875CE-468D-11D1-8D82-006097C9A2B2"),  // Stream Bitrate Properties Object
    ASFGUID::fromText("2211B3FB-BD23-11D2-B4B7-00A0C955FC6E"),  // Content Encryption Object
    ASFGUID::fromText("298AE614-2622-4C17-B935-DAE07EE9289C"),  // Extended Content Encryption Object
    ASFGUID::fromText("2211B3FC-BD23-11D2-B4B7-00A0C955FC6E"),  // Digital Signature Object
    ASFGUID::fromText("1806D474-CADF-4509-A4BA-9AABCB96AAE8"),  // Padding Object
    // Header extension objects
    ASFGUID::fromText("14E6A5CB-C672-4332-8399-A96952065B5A"),  // Extended Stream Properties Object
    ASFGUID::fromText("A08649CF-4775-4670-8A16-6E35357566CD"),  // Advanced Mutual Exclusion Object
    ASFGUID::fromText("D1465A40-5A79-4338-B71B-E36B8FD6C249"),  // Group Mutual Exclusion Object
    ASFGUID::fromText("D4FED15B-88D3-454F-81F0-ED5C45999E24"),  // Stream Prioritization Object
    ASFGUID::fromText("A69609E6-517B-11D2-B6AF-00C04FD908E9"),  // Bandwidth Sharing Object
    ASFGUID::fromText("7C4346A9-EFE0-4BFC-B229-393EDE415C85"),  // Language List Object
    ASFGUID::fromText("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA"),  // Metadata Object
    ASFGUID::fromText("44231C94-9498-49D1-A141-1D134E457054"),  // Metadata Library Object
    ASFGUID::fromText("D6E229DF-35DA-11D1-9034-00A0C90349BE"),  // Index Parameters Object
    ASFGUID::fromText("6B203BAD-3F11-48E4-ACA8-D7613DE2CFA7"),  // Media Object Index Parameters Object
    ASFGUID::fromText("F55E496D-9797-4B5D-8C8B-604DFE9BFB24"),  // Timecode Index Parameters Object
    ASFGUID::fromText("75B22630-668E-11CF-A6D9-00AA0062CE6C"),  // Compatibility Object
    ASFGUID::fromText("43058533-6981-49E6-9B74-AD12CB86D58C"),  // Advanced Content Encryption Object
    // Stream types
    ASFGUID::fromText("F8699E40-5B4D-11CF-A8FD-00805F5C442B"),  // Audio Media
    ASFGUID::fromText("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B"),  // Video Media
    ASFGUID::fromText("59DACFC0-59E6-11D0-A3AC-00A0C90348F6"),  // Command Media
    ASFGUID::fromText("B61BE100-5B4E-11CF-A8FD-00805F5C442B"),  // JFIF Media
    ASFGUID::fromText("35907DE0-E415-11CF-A917-00805F5C442B"),  // Degradable JPEG Media
    ASFGUID::fromText("91BD222C-F21C-497A-8B6D-5AA86BFC0185"),  // File Transfer Media
    ASFGUID::fromText("3AFB65E2-47EF-40F2-AC2C-70A90D71D343"),  // Binary Media
    // Web stream type-specific data
    ASFGUID::fromText("776257D4-C627-41CB-8F81-7AC7FF1C40CC"),  // Web Stream Media Subtype
    ASFGUID::fromText("DA1E6B13-8359-4050-B398-388E965BF00C"),  // Web Stream Format
    // Error correction types
    ASFGUID::fromText("20FB5700-5B55-11CF-A8FD-00805F5C442B"),  // No Error Correction
    ASFGUID::fromText("BFC3CD50-618F-11CF-8BB2-00AA00B4E220"),  // Audio Spread
    // Reserved and system identifiers
    ASFGUID::fromText("ABD3D211-A9BA-11CF-8EE6-00C00C205365"),  // Reserved 1
    ASFGUID::fromText("7A079BB6-DAA4-4E12-A5CA-91D38DC11A8D"),  // Content Encryption System Windows Media DRM Network Devices
    ASFGUID::fromText("86D15241-311D-11D0-A3A4-00A0C90348F6"),  // Reserved 2
    ASFGUID::fromText("4B1ACBE3-100B-11D0-A39B-00A0C90348F6"),  // Reserved 3
    ASFGUID::fromText("4CFEDB20-75F6-11CF-9C0F-00A0C90349CB"),  // Reserved 4
    // Mutual exclusion types
    ASFGUID::fromText("D6E22A00-35DA-11D1-9034-00A0C90349BE"),  // Mutex Language
    ASFGUID::fromText("D6E22A01-35DA-11D1-9034-00A0C90349BE"),  // Mutex Bitrate
    ASFGUID::fromText("D6E22A02-35DA-11D1-9034-00A0C90349BE"),  // Mutex Unknown
    // Bandwidth sharing types
    ASFGUID::fromText("AF6060AA-5197-11D2-B6AF-00C04FD908E9"),  // Bandwidth Sharing Exclusive
    ASFGUID::fromText("AF6060AB-5197-11D2-B6AF-00C04FD908E9"),  // Bandwidth Sharing Partial
    // Standard payload extension systems
    ASFGUID::fromText("399595EC-8667-4E2D-8FDB-98814CE76C1E"),  // Timecode
    ASFGUID::fromText("E165EC0E-19ED-45D7-B4A7-25CBD1E28E9B"),  // File Name
    ASFGUID::fromText("D590DC20-07BC-436C-9CF7-F3BBFBF1A4DC"),  // Content Type
    ASFGUID::fromText("1B1EE554-F9EA-4BC8-821A-376B74E4C4B8"),  // Pixel Aspect Ratio
    ASFGUID::fromText("C6BD9450-867F-4907-83A3-C77921B733AD"),  // Sample Duration
    ASFGUID::fromText("6698B84E-0AFA-4330-AEB2-1C0A98D7A44D"),  // Encryption Sample ID
    ASFGUID{},                                                  // end of the list
};

}  // namespace FileInf
