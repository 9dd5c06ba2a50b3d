# The Companion module (TypeScript, npm) as one CTest test. Included from the
# top-level CMakeLists.txt only when node and npm are found: it runs
# scripts/ctest.sh, which installs the locked packages when they are missing,
# builds the module, runs its tests against the built controller and
# simulator, lints it and checks its manifest.

set(LV_COMPANION_DIR ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME companion_module
         COMMAND ${CMAKE_COMMAND} -E env
                 LV4420CTL=$<TARGET_FILE:lv4420ctl>
                 LV4420_SIM=$<TARGET_FILE:lv4420-sim>
                 LV4420_MODEL_GOLDEN=$<TARGET_FILE:model_golden>
                 sh ${LV_COMPANION_DIR}/scripts/ctest.sh)
# npm ci on a fresh clone takes a while; the tests run a simulator offline and back.
# Run alone: the tests time the link rule, which a loaded machine would skew.
set_tests_properties(companion_module PROPERTIES TIMEOUT 900 LABELS companion RUN_SERIAL TRUE)
