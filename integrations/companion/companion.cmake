# The Companion module (TypeScript, npm) as CTest tests. Included from the
# top-level CMakeLists.txt only when node and npm are found.
#
# companion_module runs scripts/ctest.sh: installs the locked packages when
# they are missing, builds the module, runs the tests that do not time the
# link rule against the built controller and simulator, lints the module and
# checks its manifest. It mostly waits and compiles, and runs beside the rest.
#
# companion_timing runs the tests that time the link rule (its pace and
# heartbeat, and the module answering within one poll): on a loaded machine
# their measured gaps would be skewed, so they run alone.

set(LV_COMPANION_DIR ${CMAKE_CURRENT_LIST_DIR})
set(LV_COMPANION_ENV
    LV4420CTL=$<TARGET_FILE:lv4420ctl>
    LV4420_SIM=$<TARGET_FILE:lv4420-sim>
    LV4420_MODEL_GOLDEN=$<TARGET_FILE:model_golden>)
set(LV_COMPANION_TIMED test/link.test.mjs test/module.test.mjs)
string(JOIN " " LV_COMPANION_SKIP ${LV_COMPANION_TIMED})

add_test(NAME companion_module
         COMMAND ${CMAKE_COMMAND} -E env ${LV_COMPANION_ENV}
                 "LV_COMPANION_SKIP=${LV_COMPANION_SKIP}"
                 sh ${LV_COMPANION_DIR}/scripts/ctest.sh)
# npm ci on a fresh clone takes a while; the compiler and linter keep about
# two cores busy.
set_tests_properties(companion_module PROPERTIES TIMEOUT 900 LABELS companion COST 60 PROCESSORS 2
                                                 FIXTURES_SETUP companion)

add_test(NAME companion_timing
         COMMAND ${CMAKE_COMMAND} -E env ${LV_COMPANION_ENV}
                 node --test ${LV_COMPANION_TIMED}
         WORKING_DIRECTORY ${LV_COMPANION_DIR})
set_tests_properties(companion_timing PROPERTIES TIMEOUT 300 LABELS companion RUN_SERIAL TRUE
                                                 FIXTURES_REQUIRED companion)
