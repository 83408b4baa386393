// The sums --hash offers, against the published test vectors, taken in one
// piece and in pieces as a file is written.

#include "CommandLine/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace FileHashTestFile {

namespace {

struct VectorCase {
  const char* FName;
  std::string FInput;
  const char* FMd5;
  const char* FSha1;
  const char* FSha256;
};

class FileHashTest : public ::testing::TestWithParam<VectorCase> {};

template <typename Hash>
std::string sumOf(const std::string& input, std::size_t piece) {
  Hash hash;
  for (std::size_t at = 0; at < input.size(); at += piece) hash.add(input.data() + at, std::min(piece, input.size() - at));
  return hash.hexDigest();
}

TEST_P(FileHashTest, MatchesTheKnownSumsWholeOrInPieces) {
  const VectorCase& c = GetParam();
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.FInput.size() + 1}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(sumOf<Utils::Md5>(c.FInput, piece), c.FMd5);
    EXPECT_EQ(sumOf<Utils::Sha1>(c.FInput, piece), c.FSha1);
    EXPECT_EQ(sumOf<CommandLine::Sha256>(c.FInput, piece), c.FSha256);
  }
}

// A sum starts again after its digest: the next file's is its own.
TEST(FileHashStartTest, StartsAgainAfterTheDigest) {
  Utils::Md5 md5;
  md5.add("abc", 3);
  (void)md5.hexDigest();
  EXPECT_EQ(md5.hexDigest(), "d41d8cd98f00b204e9800998ecf8427e");
  Utils::Sha1 sha1;
  sha1.add("abc", 3);
  (void)sha1.hexDigest();
  EXPECT_EQ(sha1.hexDigest(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

INSTANTIATE_TEST_SUITE_P(Vectors, FileHashTest, ::testing::Values(
  VectorCase{"Empty", "", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
             "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  VectorCase{"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  VectorCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
             "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"}),
  [](const auto& i) { return std::string(i.param.FName); });

}  // namespace

}  // namespace FileHashTestFile
