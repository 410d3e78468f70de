#pragma once
// How a project is split between its template and its profile data, and
// the byte forms both are stored in.
//
// Profile data: the numbers a profile owns (every array the user enters or
// selects into and every scalar, of the entered layers, and each exhibit's
// selected and interpolated factors, factors left out and weights) with the
// period structure they were saved under, so that data a quarter-end grew
// loads under the template it came from. Form (little-endian, QDataStream):
// "QSPD", u32 version 2; the structure: u16 exposure count, length, first
// year, first interval, development count, length, first age, the two
// calculated layers, u8 all-prior row, u16 months beyond the newest period;
// u32 n + n f64 row dates; u32 n + n i32 column labels; u32 n + n i32
// staircase ages; then u32 entry count and per entry i32 id (with its
// layer), u16 layer, u8 part (0 the object's cells; of an exhibit 1
// selected, 2 interpolated, 3 left-out factors, 4 weights), u16 rows,
// u16 columns, rows*columns f64 values and as many u8 cell flags.
// Version 1 (still read) had no structure and no part byte, and only
// entered arrays and scalars.
// Template: the project's streams ("QS1", "GraphData", "DefGraphStyles")
// with the profile data blanked. Form: "QSTP", u32 version 1, three byte arrays.
#include <QByteArray>
#include <QString>

class CProject;

namespace qs::db {

QByteArray EncodeProfileData(const CProject& project);
// Puts the cells into the project, bringing it first to the structure the
// data was saved under. False (and the project unchanged) when the bytes
// are damaged or a table's shape does not fit; numbers of a table the
// project no longer has are left out.
bool DecodeProfileData(const QByteArray& bytes, CProject& project, QString* why = nullptr);
// The shapes of the profile data alone (ids, layers, rows, columns): when
// it differs, the data no longer fits its stored record.
QByteArray ProfileDataShape(const CProject& project);

// The project's period structure (shape, row dates, column labels,
// staircase ages) in the form the profile data keeps it.
QByteArray PeriodStructure(const CProject& project);

QByteArray EncodeTemplate(const CProject& project);
// Replaces the project with the template's; false (project unchanged) on damage.
bool DecodeTemplate(const QByteArray& bytes, CProject& project);

}  // namespace qs::db
