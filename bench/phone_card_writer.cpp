// Writes files into an exFAT image made by mkfs.exfat, as a driver fills a
// used card: each file's clusters linked in the FAT, taken from the first
// free ones wherever they lie, so that a file written after deletes fills
// their holes in pieces. No Debian tool writes into exFAT without mounting,
// and bench machines may have no exFAT driver. Used by make-phone-card.py.
//
// phone_card_writer IMAGE < COMMANDS, one a line:
//   mkdir FOLDER            (its parent made before; "/" separated, no leading "/")
//   add FOLDER NAME SOURCE  (FOLDER "." for the root)
//   del FOLDER NAME
//   turns FOLDER NAME SOURCE NAME2 SOURCE2  (two files written by turns, a
//                           cluster of each in turn, as a camera writes a
//                           movie and its companion; no spaces in SOURCE)
// For each file added, prints "NAME RUNS": how many pieces it lies in.
#include "TestKit/ExfatImage.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: phone_card_writer IMAGE < COMMANDS\n";
    return 2;
  }
  TestKit::ExfatImage image(argv[1]);
  if (!image.ok()) {
    std::cerr << argv[1] << ": no exFAT image\n";
    return 1;
  }
  std::map<std::string, std::uint32_t> folders{{".", image.rootCluster()}};
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream fields(line);
    std::string command, folder, name, source;
    fields >> command >> folder;
    const auto parent = [&](const std::string& path) { return path.rfind('/') == std::string::npos ? "." : path.substr(0, path.rfind('/')); };
    if (command == "mkdir") {
      const auto at = folders.find(parent(folder));
      if (at == folders.end()) return 1;
      TestKit::ExfatImage::Entry entry;
      entry.Name = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
      folders[folder] = image.makeDirectory(at->second, entry, 4);
      continue;
    }
    fields >> name;
    const auto at = folders.find(folder);
    if (at == folders.end()) {
      std::cerr << "no folder " << folder << "\n";
      return 1;
    }
    if (command == "del") {
      if (!image.remove(at->second, name)) std::cerr << "not found: " << folder << "/" << name << "\n";
      continue;
    }
    const auto readSource = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const auto runsOf = [](const std::vector<std::uint32_t>& clusters) {
      std::size_t runs = clusters.empty() ? 0 : 1;
      for (std::size_t i = 1; i < clusters.size(); ++i) runs += clusters[i] != clusters[i - 1] + 1 ? 1 : 0;
      return runs;
    };
    if (command == "turns") {
      std::string secondName, secondSource;
      fields >> source >> secondName >> secondSource;
      TestKit::ExfatImage::Entry first, second;
      first.Name = name;
      second.Name = secondName;
      if (!image.addFilesByTurns(at->second, first, readSource(source), second, readSource(secondSource))) {
        std::cerr << "does not fit: " << name << " and " << secondName << "\n";
        return 1;
      }
      std::cout << name << " " << runsOf(image.lastClusters()) << "\n";
      std::cout << secondName << " " << runsOf(image.secondClusters()) << "\n";
      continue;
    }
    std::getline(fields >> std::ws, source);
    std::ifstream in(source, std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TestKit::ExfatImage::Entry entry;
    entry.Name = name;
    entry.Chained = true;
    entry.FirstFree = true;
    if (image.addFile(at->second, entry, data) == 0 && !data.empty()) {
      std::cerr << "does not fit: " << name << "\n";
      return 1;
    }
    const auto& clusters = image.lastClusters();
    std::size_t runs = clusters.empty() ? 0 : 1;
    for (std::size_t i = 1; i < clusters.size(); ++i) runs += clusters[i] != clusters[i - 1] + 1 ? 1 : 0;
    std::cout << name << " " << runs << "\n";
  }
  return 0;
}
