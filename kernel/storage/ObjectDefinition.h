#pragma once
// One object's definition apart from its project: its place, its names and
// every layer, as the project stream holds them, without the cells of its
// tables (their values, notes and marks are data, not definition). A
// database keeps the definitions of a template's user-defined objects this
// way, so that an analyst's new or changed table reaches every project of
// the template at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "CProject.h"

// The definition of id (any layer of it); empty when the project has no
// such object or it is a graph.
std::vector<std::uint8_t> SaveObjectDefinition(const CProject& project, QSID id);
// The layer-neutral id a definition is for; 0 when the bytes are no definition.
QSID ObjectDefinitionID(const std::vector<std::uint8_t>& bytes);
// Adds the object of a definition that the project does not hold yet,
// bound to the project's objects at once. kNameTaken when its id or one of
// its names is in use, kFail when the bytes are no definition; nothing
// changes on a failure.
QSSTATUS AddObjectFromDefinition(CProject& project, const std::vector<std::uint8_t>& bytes);
// The definition as the object an edit ends with (CProject::EndEditObject):
// the layer an edit works on, with its id; null when the bytes are no definition.
std::unique_ptr<CFormula> ObjectFromDefinition(const std::vector<std::uint8_t>& bytes);
