# One scroll step of the picker, shown and painted: a wheel notch and a thumb drag, with paint
# counts, at 1,000 and at 1,000,000 visible rows; the second must cost no more than the first.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
add_executable(folvane_scroll_bench ${CMAKE_CURRENT_LIST_DIR}/folvane_scroll.cpp)
target_include_directories(folvane_scroll_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(folvane_scroll_bench PRIVATE folvane_ui_obj benchmark::benchmark Qt5::Widgets)
folvane_warnings(folvane_scroll_bench)
