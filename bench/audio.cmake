# The audio benchmark compares our XM player with libxmp, a benchmark-only reference, and
# writes its busy module with the game's XM writer.
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)
target_link_libraries(bench_audio PRIVATE PkgConfig::XMP soundgen_core)
target_compile_definitions(bench_audio PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
