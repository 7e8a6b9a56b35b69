# Building the dialog's root level over a registry file of 1,000 and 5,000 keys.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
add_executable(folvane_registry_bench ${CMAKE_CURRENT_LIST_DIR}/folvane_registry.cpp)
target_include_directories(folvane_registry_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(folvane_registry_bench PRIVATE folvane_ui_obj benchmark::benchmark Qt5::Widgets)
folvane_warnings(folvane_registry_bench)
