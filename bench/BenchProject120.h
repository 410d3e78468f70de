#pragma once
// The 120 x 120 benchmark project the exchange benchmarks share: a monthly
// project of 120 exposure periods by 120 ages with the template's tables
// and nineteen generated triangles more, random cumulative values in the
// triangles of the layers given.
#include <initializer_list>
#include <memory>

class CProject;

std::unique_ptr<CProject> Generated120(std::initializer_list<unsigned short> layers);
