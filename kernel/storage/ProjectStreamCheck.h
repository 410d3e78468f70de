#pragma once
// What a project stream that does not load is, for a person: the words of a
// program that read a file as a project and could not (a "QS1" stream, or a
// plain project file of the oldest form, whole).
#include <cstddef>
#include <cstdint>
#include <string>

// The end of a sentence that begins "The file ...": "is empty (0 bytes)",
// "holds text, not a project", "is cut short: ...", "holds a project of a
// newer generation ...", "holds a damaged project ...", or "is not a
// project ...". For bytes that load it still says what they look like.
std::string DescribeUnloadableProject(const std::uint8_t* data, std::size_t size);
