#pragma once
// Names of the temporary files that safe writes go through. A write that is
// cut off (the process killed, the machine off) leaves its temporary file
// behind. The writer holds its temporary open, shared with no one, from its
// creation until it takes the target's name; so a temporary of ours that can
// be deleted is one whose writer has gone, and a later run removes it.
//
// ".~kx<tag>.tmp", the tag 1 to 8 base-32 digits (0-9, a-v): never longer
// than the target's name where that has at least 9 characters, so that a
// target whose full path fits the system's path limit has a temporary that
// fits too. The leading dot hides it on Linux and under Wine.
#include <cstdint>
#include <string>
#include <string_view>

namespace kadrix {

// Matches every name TemporaryFileName makes, for a directory search.
inline constexpr std::u16string_view kTemporaryFilePattern = u".~kx*.tmp";

// The temporary file name for a target file name (without folder): as many
// tag digits as the target's length leaves beside the 8 fixed characters,
// at least 1 and at most 8, taken from the low bits of tag. Writers try
// another tag when the name is in use.
std::u16string TemporaryFileName(std::u16string_view targetName, uint64_t tag);

// Whether a name (without folder) is exactly one that TemporaryFileName makes.
bool IsTemporaryFileName(std::u16string_view fileName);

}  // namespace kadrix
