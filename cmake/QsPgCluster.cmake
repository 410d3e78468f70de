# The private PostgreSQL cluster helper (tests/support/PgTestCluster): the
# database tests and the database benchmarks both link it, so it is built
# whenever either is, with or without the tests.
add_library(qspgcluster STATIC ${PROJECT_SOURCE_DIR}/tests/support/PgTestCluster.cpp)
target_compile_definitions(qspgcluster PRIVATE QS_PG_STATE_FILE_DEFAULT="${CMAKE_BINARY_DIR}/bin/pgcluster.state")
target_include_directories(qspgcluster PUBLIC ${PROJECT_SOURCE_DIR}/tests/support)
