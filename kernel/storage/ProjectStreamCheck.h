#pragma once
// What a project stream that does not load is, for a person: the words of a
// program that read a file as a project and could not (a "QS1" stream, or a
// plain project file of the oldest form, whole).
#include <cstddef>
#include <cstdint>
#include <string>

// Where the bytes were read from: a plain project file, whole, or a part (the
// "QS1" stream) of a compound file that opened.
enum class ProjectBytes { WholeFile, PartOfFile };

// The end of a sentence that begins "The file ...": "is empty (0 bytes)",
// "holds text, not a project", "is cut short: ...", "holds a project of a
// newer generation ...", "holds a damaged project ...", or "is not a
// project ...". "Cut short" is said only of a whole file whose bytes end
// before the length its heading gives; a length no project has, or one
// beyond a part's own size, is damage. For bytes that load it still says
// what they look like.
std::string DescribeUnloadableProject(const std::uint8_t* data, std::size_t size, ProjectBytes from);
