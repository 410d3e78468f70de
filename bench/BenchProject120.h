#pragma once
// The 120 x 120 benchmark project the benchmarks share: monthly periods
// from 2000, the template's eleven triangles and nineteen more, the
// triangles of the given layers entered with random values (seed 7; about
// 11.7 MB stored with Net, Ceded and Direct).
#include <initializer_list>
#include <memory>

#include "CProject.h"

std::unique_ptr<CProject> Generated120(std::initializer_list<unsigned short> layers = {NET, CEDED, DIRECT});
