# The scrim's CSS in a real browser (headless Chromium), where one is installed.
find_package(Qt6 REQUIRED COMPONENTS Gui)
find_program(TINTWELL_CHROMIUM chromium)
qt_add_executable(scrim_page ${CMAKE_CURRENT_LIST_DIR}/scrim_page.cpp)
target_link_libraries(scrim_page PRIVATE Tintwell::core Qt6::Gui tintwell_warnings)
if(TINTWELL_CHROMIUM)
  add_test(NAME browser_scrim
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/scrim.sh $<TARGET_FILE:scrim_page>
                   ${TINTWELL_CHROMIUM} ${CMAKE_CURRENT_BINARY_DIR}/browser)
  set_tests_properties(browser_scrim PROPERTIES TIMEOUT 180)
endif()
