# Thin wrappers so every library, program and test is declared the same way.

set(QS_WARNINGS -Wall -Wextra)
# The four-field version the program and its libraries report.
set(QS_VERSION_TEXT "${PROJECT_VERSION}.2")
add_compile_definitions(QS_VERSION_TEXT="${QS_VERSION_TEXT}")

# Precompiled headers for Qt-heavy targets: a cold build on two cores is
# dominated by Qt's headers.
set(QS_PCH_CORE <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
                <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QFile> <QtCore/QDir>)
set(QS_PCH_WIDGETS ${QS_PCH_CORE} <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QApplication>
                   <QtWidgets/QMainWindow> <QtGui/QPainter>)
# Test programs add Google Test, which every one of them parses; those
# without Qt get the standard library's common headers with it.
set(QS_PCH_TEST <gtest/gtest.h> <string> <vector> <map> <memory> <functional> <algorithm> <sstream>)

# A quick build (-DQS_QUICK_BUILD=ON; scripts/test, and so CI, configures a
# new build folder so) builds the whole tree in about half the time, for a
# build folder that is built once: test programs are compiled without
# optimisation (the code they test sits in the libraries, optimised, and
# optimising the test bodies, long runs of assertion macros, doubled the time
# to compile them) with Google Test precompiled, and every target's sources
# compile in batches (below). Off by default, as an edit then recompiles its
# whole batch.
#
# Test programs of a quick build are also position-independent, as Qt asks
# of the programs that link it; their
# precompiled headers are made with the same options, as g++ uses one only
# under the options it was made with. Google Test's assertion macros hold an
# if/else of their own, whose warning g++ no longer leaves out once the
# header comes precompiled.
set(QS_TEST_OPTIONS -O0 -fPIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-else>)

# The batches of a quick build (a unity build): a target's sources are
# compiled in batches of eight, one translation unit each, so a batch parses
# the headers its files share once. Files of one batch share their anonymous
# namespaces: two files that define a helper of the same name (a "redefinition
# of '{anonymous}::...'" error in a Unity/unity_N_cxx.cxx file) cannot sit in
# one batch. Give one of them a name of its own, or leave it out of the batches in
# the CMakeLists.txt of its target with qs_unity_skip(<files>).
option(QS_QUICK_BUILD "Build whole quickly: sources in batches, test programs unoptimised" OFF)

# qs_unity_skip(<files>): these sources of the current folder's targets are
# compiled alone (their file-local helpers share names with a neighbour's).
function(qs_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Batches for targets of more than one source.
function(qs_unity target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(QS_QUICK_BUILD AND count GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # g++ takes a batched source for a header and warns of every type with a
    # member from the file's anonymous namespace.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# qs_add_library(<name> [SHARED|STATIC] SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [PCH CORE|WIDGETS])
# The folder of the CMakeLists is the library's public include directory.
function(qs_add_library name)
  cmake_parse_arguments(A "SHARED;STATIC" "PCH;OUTPUT_NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind SHARED)
  if(A_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QS_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  qs_reuse_pch(${name} "${A_PCH}")
  qs_moc_if_needed(${name})
  qs_unity(${name})
endfunction()

# qs_add_executable(<name> SOURCES ... [DEPS ...] [PCH CORE|WIDGETS])
function(qs_add_executable name)
  cmake_parse_arguments(A "" "PCH" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # A program of one source gains nothing from a precompiled header: it
  # would parse the same headers once either way.
  list(LENGTH A_SOURCES count)
  if(count GREATER 1)
    qs_reuse_pch(${name} "${A_PCH}")
  endif()
  qs_moc_if_needed(${name})
  qs_unity(${name})
endfunction()

# Qt's moc runs only for targets with a source (or the header beside it)
# that declares a moc macro; Qt-free targets get no generated sources.
function(qs_moc_if_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(src ${sources})
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${dir}/${src}")
    endif()
    get_filename_component(folder "${src}" DIRECTORY)
    get_filename_component(stem "${src}" NAME_WE)
    foreach(file "${src}" "${folder}/${stem}.h")
      if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
        file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          set_target_properties(${target} PROPERTIES AUTOMOC ON)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# Libraries, programs and tests share one precompiled header per kind (CORE
# or WIDGETS), compiled once by a host target: a copy per target costs a Qt
# parse and about 150 MB of disk each.
function(qs_reuse_pch target kind)
  if(kind STREQUAL "TEST_")
    set(kind TEST)
  endif()
  if(kind STREQUAL "TEST_WIDGETS")
    qs_pch_host(qs_pch_test_widgets "${QS_PCH_WIDGETS};${QS_PCH_TEST}" "Qt6::Widgets;GTest::gtest" ${QS_TEST_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM qs_pch_test_widgets)
  elseif(kind STREQUAL "TEST_CORE")
    qs_pch_host(qs_pch_test_core "${QS_PCH_CORE};${QS_PCH_TEST}" "Qt6::Core;GTest::gtest" ${QS_TEST_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM qs_pch_test_core)
  elseif(kind STREQUAL "TEST")
    qs_pch_host(qs_pch_test "${QS_PCH_TEST}" GTest::gtest ${QS_TEST_OPTIONS})
    target_precompile_headers(${target} REUSE_FROM qs_pch_test)
  elseif(kind STREQUAL "WIDGETS")
    qs_pch_host(qs_pch_widgets "${QS_PCH_WIDGETS}" Qt6::Widgets)
    target_precompile_headers(${target} REUSE_FROM qs_pch_widgets)
  elseif(kind STREQUAL "CORE")
    qs_pch_host(qs_pch_core "${QS_PCH_CORE}" Qt6::Core)
    target_precompile_headers(${target} REUSE_FROM qs_pch_core)
  endif()
endfunction()

# The target that compiles a precompiled header once for every target that
# asks for that kind; made on first use. Further arguments are compile
# options, which the targets that reuse it share.
function(qs_pch_host host headers libs)
  if(TARGET ${host})
    return()
  endif()
  set(src "${CMAKE_BINARY_DIR}/${host}.cpp")
  if(NOT EXISTS "${src}")
    file(WRITE "${src}" "// Empty: only the precompiled header of this target is used.\n")
  endif()
  add_library(${host} OBJECT "${src}")
  target_compile_options(${host} PRIVATE ${QS_WARNINGS} ${ARGN})
  target_link_libraries(${host} PRIVATE ${libs})
  set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# qs_add_gtest(<name> SOURCES ... [LIBS ...] [PCH CORE|WIDGETS] [LABELS ...] [DBUS] [ENGINES])
# Labels gui, dbus and kernel are added by what the test links and runs under.
# Links the shared test main, which points every overridable path at a fresh
# temporary folder and runs GUI code offscreen. DBUS runs each test under its
# own private session bus. ENGINES: the program's cases run once per database
# engine (tests/support/DatabaseTestFixture.h); those ending in "/postgres"
# are labelled postgres and need the run's PostgreSQL cluster (fixture pgcluster).
function(qs_add_gtest name)
  cmake_parse_arguments(A "DBUS;ENGINES" "PCH" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${QS_WARNINGS})
  # A GUI test names qstestmain_gui in LIBS; it then replaces the plain main.
  if("qstestmain_gui" IN_LIST A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE qstestmain ${A_LIBS})
  endif()
  # In a quick build Google Test, which every test program parses, joins the
  # shared precompiled header of the program's kind (or one of its own for
  # programs without Qt).
  if(QS_QUICK_BUILD)
    target_compile_options(${name} PRIVATE ${QS_TEST_OPTIONS})
    qs_reuse_pch(${name} "TEST_${A_PCH}")
  else()
    qs_reuse_pch(${name} "${A_PCH}")
  endif()
  qs_moc_if_needed(${name})
  qs_unity(${name})
  set(env "QT_QPA_PLATFORM=offscreen" "QS_BUILD_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "QS_TEST_DATA_DIR=${PROJECT_SOURCE_DIR}/tests/data")
  # Labels pick a quick subset: `ctest -L kernel` runs the kernel's tests
  # alone, `-LE gui` leaves out the ones with windows, `-L dbus` the ones
  # under a private session bus.
  set(labels ${A_LABELS})
  if("qstestmain_gui" IN_LIST A_LIBS)
    list(APPEND labels gui)
  endif()
  if(A_DBUS)
    list(APPEND labels dbus)
  endif()
  if(name MATCHES "^test_kernel_")
    list(APPEND labels kernel)
  endif()
  if(A_DBUS)
    # Discovery and every test case run inside a private session bus whose
    # service folder is the build's, so activation finds our servers and no
    # two tests share bus names.
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/with-session-bus;${CMAKE_BINARY_DIR}/dbus-services")
  endif()
  if(A_ENGINES)
    set(pg_labels ${labels} postgres)
    qs_discover_gtests(${name} "-*/postgres" "${env}" "${labels}")
    qs_discover_gtests(${name} "*/postgres" "${env}" "${pg_labels}" FIXTURES_REQUIRED pgcluster)
  else()
    qs_discover_gtests(${name} "" "${env}" "${labels}")
  endif()
endfunction()

# qs_discover_gtests(<program> <gtest filter> <environment> <labels> [property value]...)
# Registers the program's test cases, found when ctest starts, each with the
# whole environment and every label. Discovery hands its properties on as one
# flat list and splits it again eight times on the way to a test (three times
# here, five in the script it runs when ctest starts): a list value such as
# "A=1;B=2" would reach a test as ENVIRONMENT "A=1" and a stray property
# "B=2", and every label after the first would be lost. Each split takes one
# backslash off an escaped semicolon, so the semicolons inside a value get
# eight (as CMake 3.25's GoogleTest module splits; test_registration checks
# what every test got, and fails if another version splits otherwise).
function(qs_discover_gtests name filter env labels)
  set(sep "\\\\\\\\\\\\\\\\;")
  list(JOIN env "${sep}" env)
  list(JOIN labels "${sep}" labels)
  set(props ENVIRONMENT "${env}")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  set(only)
  if(filter)
    set(only TEST_FILTER "${filter}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    ${only}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props} ${ARGN})
endfunction()
