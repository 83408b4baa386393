#pragma once

// The facts ffprobe read from the files under tests/fixtures/video (made by
// tools/fixtures/make-video-fixtures.sh, written to expected.tsv there).

#include <map>
#include <string>

namespace VideoFixtures {

using Facts = std::map<std::string, std::string>;

// The facts of one file by name ("size", "video_width", "audio_channels", ...);
// fails the test naming the path when expected.tsv or the file is missing.
Facts factsOf(const std::string& file);

// "N/A" and missing facts are empty.
std::string fact(const Facts& facts, const std::string& name);

}  // namespace VideoFixtures
