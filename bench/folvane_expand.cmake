# Expanding folders of 1,000 to 100,000 entries, each beside a bare listing of
# the same folder in the same run, and checking a folder of 100,000 rows.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
add_executable(folvane_expand_bench ${CMAKE_CURRENT_LIST_DIR}/folvane_expand.cpp)
target_include_directories(folvane_expand_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(folvane_expand_bench PRIVATE folvane_ui_obj benchmark::benchmark Qt5::Widgets)
folvane_warnings(folvane_expand_bench)
