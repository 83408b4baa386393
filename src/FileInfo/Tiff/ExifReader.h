#pragma once

namespace Utils {
class DataView;
}

namespace FileInf {

class FileInformation;
class TiffIFD;
class TiffNode;
class TiffParser;

// Copies camera, picture and exposure values of a parsed TIFF structure into
// a file's record. The caller has set the file type first: the sensor-size
// tags of some raws count only for their types.
//
// Walk order decides which occurrence wins: every IFD is read before what
// hangs below it (IFD0, the structures under its tags, IFD1, ...). Make and
// Model of a top IFD always replace earlier ones; FNumber, ExposureTime, ISO
// and the time stamp keep their first value; the picture size keeps the
// largest area. A value that cannot be read (a count-0 numeric entry too)
// leaves its element as it was; nothing is thrown.
void readExifInformation(TiffParser& parser, FileInformation& info);
void readExifNode(const TiffNode& node, Utils::DataView& view, FileInformation& info);
void readExifIFD(const TiffIFD& ifd, Utils::DataView& view, FileInformation& info);

}  // namespace FileInf
