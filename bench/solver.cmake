# The solver benchmark reads the room texts from the source tree.
target_compile_definitions(bench_solver PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
