#pragma once
// Host names of a test's own, looked up as the system looks names up
// (getaddrinfo), for a test of what a login does with a name of several
// addresses. A program linked with the test resolver (qstestresolver)
// answers the names given here with the addresses given, in their order,
// and every other name as the system does; libpq's look-ups and the
// program's go through it alike. Loopback addresses only: nothing leaves
// the machine.
#include <string>
#include <vector>

namespace qs::test {

// From now on name resolves to addresses (numeric, in this order); an
// empty list gives the name back to the system.
void ResolveAs(const std::string& name, const std::vector<std::string>& addresses);

}  // namespace qs::test
