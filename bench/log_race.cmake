# The asynchronous writer raced against spdlog's asynchronous logger. spdlog is
# for this benchmark only: no library links it, and without it the race is not built.
find_package(spdlog QUIET)
if(spdlog_FOUND)
  add_executable(log_race_bench ${CMAKE_CURRENT_LIST_DIR}/log_race.cpp)
  target_link_libraries(log_race_bench PRIVATE zt_foundation benchmark::benchmark spdlog::spdlog)
  folvane_warnings(log_race_bench)
else()
  message(STATUS "spdlog not found: log_race_bench is not built")
endif()
