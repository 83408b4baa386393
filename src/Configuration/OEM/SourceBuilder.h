#pragma once

#include <string>

namespace OEM {

class Group;

// Builds an OEM tree from its readable XML source, for the OEM file writer:
//
//   <OEM>
//     <Group Name="Settings">
//       <Value Name="IOCacheMB" Type="int32" Value="128"/>
//       <Value Name="Mode" Type="enum" Value="b"><Entry Value="a"/><Entry Value="b"/></Value>
//       <Value Name="Logo" Type="blob" Value="pictures/logo.png"/>
//     </Group>
//   </OEM>
//
// Groups and values keep the source's order. Types: bool (true/false),
// int32, int64, float, double, string, enum (Value names the selected entry;
// empty selects none), blob (Value names a file under the assets folder,
// relative, without ".."). An optional "TypeText" attribute becomes the
// name field's type text. Everything the file format cannot hold (empty
// names, "|" or "/" in a name, texts over 65,535 bytes, more than 65,535
// entries, nesting over 63 groups) is an error, never a silently cut value.
class SourceBuilder {
public:
  explicit SourceBuilder(const std::string& assetsDir) : FAssetsDir(assetsDir) {}

  // Fills `root` (which should be empty) from the source file; false with
  // error() naming the element's path and the fault.
  [[nodiscard]] bool build(const std::string& sourceFile, Group& root);
  const std::string& error() const { return FError; }

private:
  std::string FAssetsDir;
  std::string FError;
};

}  // namespace OEM
