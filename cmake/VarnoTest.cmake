find_package(GTest REQUIRED)
include(GoogleTest)

# varno_add_test(<target> SOURCES <files...> LIBS <libs...> [THREADS] [LABEL <label>])
# THREADS marks a suite that also runs under ThreadSanitizer; LABEL names what else a suite
# needs (postgres: it starts a scratch PostgreSQL server), so it can be picked or left out.
function(varno_add_test target)
  cmake_parse_arguments(ARG "THREADS" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} varno_test_main GTest::gtest GTest::gmock Threads::Threads)
  # One label: a list here would be split into further property names.
  set(label unit)
  if(ARG_THREADS)
    set(label threads)
  endif()
  if(ARG_LABEL)
    set(label ${ARG_LABEL})
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    # Case names come from the tables; printing the raw case bytes only adds noise.
    NO_PRETTY_VALUES
    PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
