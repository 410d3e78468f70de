#pragma once
// Binds the graph subsystem into the program: the graph frame's data bar,
// the navigator's display settings the data source dialog lists tables by,
// renaming a graph from the project's Edit command, and printing graph
// items of print lists.
namespace qs::app {

void BindGraphs();

}  // namespace qs::app
