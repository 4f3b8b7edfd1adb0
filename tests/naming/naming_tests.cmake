# The naming style of src/ (.clang-tidy), checked with clang-tidy through this build's
# compile_commands.json; and a check that the rules catch a name against the style, so that a
# broken configuration cannot silently pass everything.
find_program(LUMEN_CLANG_TIDY NAMES clang-tidy clang-tidy-14 clang-tidy-15 clang-tidy-16)
add_test(NAME names_follow_the_style
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-naming.sh ${CMAKE_BINARY_DIR})
set_tests_properties(names_follow_the_style PROPERTIES
    ENVIRONMENT "CLANG_TIDY=${LUMEN_CLANG_TIDY};LUMEN_TIDY_JOBS=2" PROCESSORS 2 TIMEOUT 300)

add_test(NAME names_check_catches_a_name_against_the_style
    COMMAND ${LUMEN_CLANG_TIDY} --quiet
            ${CMAKE_CURRENT_LIST_DIR}/fixtures/names_against_the_style.cpp -- -std=c++20)
set_tests_properties(names_check_catches_a_name_against_the_style PROPERTIES
    PASS_REGULAR_EXPRESSION "invalid case style for private member 'bytesRead'.*invalid case style for enum constant 'Ready'")
