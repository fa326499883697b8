# The message catalogue: the language files in this folder are compiled by
# generate_catalogue.py into AppLocalizations (one getter or method per
# message), one table source per language and the QML singleton's header.
# Debian's interpreter first: a version manager's shim found on PATH costs
# about a second per start, and the generator's tests start it often.
find_program(WENDLEMARK_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT WENDLEMARK_PYTHON3)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(WENDLEMARK_PYTHON3 "${Python3_EXECUTABLE}")
endif()

set(WENDLEMARK_L10N_LANGUAGES de en es fr it ja ko nl pl pt ru zh)
# Every language is translated: a missing message or plural form fails the
# build. Switch off only while a new language is being written; its missing
# messages then come from English and are counted on the build output.
set(WENDLEMARK_L10N_STRICT ON)

set(WENDLEMARK_L10N_GENERATOR "${CMAKE_CURRENT_SOURCE_DIR}/l10n/generate_catalogue.py")
set(_l10n_out "${CMAKE_CURRENT_BINARY_DIR}/l10n_generated")
set(_l10n_inputs "")
set(_l10n_outputs "${_l10n_out}/l10n/app_localizations.h" "${_l10n_out}/state/l10n_cell.h")
foreach(lang IN LISTS WENDLEMARK_L10N_LANGUAGES)
  list(APPEND _l10n_inputs "${CMAKE_CURRENT_SOURCE_DIR}/l10n/${lang}.json")
  list(APPEND _l10n_outputs "${_l10n_out}/l10n/app_localizations_${lang}.h"
                            "${_l10n_out}/l10n/app_localizations_${lang}.cpp")
endforeach()
list(JOIN WENDLEMARK_L10N_LANGUAGES "," _l10n_language_list)
set(_l10n_strict "")
if(WENDLEMARK_L10N_STRICT)
  set(_l10n_strict "--strict")
endif()

# The totals guard against a message lost or added by accident.
add_custom_command(
  OUTPUT ${_l10n_outputs}
  COMMAND "${WENDLEMARK_PYTHON3}" "${WENDLEMARK_L10N_GENERATOR}"
          --source "${CMAKE_CURRENT_SOURCE_DIR}/l10n" --out "${_l10n_out}"
          --languages "${_l10n_language_list}" --template en ${_l10n_strict}
          --expect-messages 411 --expect-plain 335 --expect-placeholder 76 --expect-plural 17
          --expect-arity 65,7,2,2
  DEPENDS "${WENDLEMARK_L10N_GENERATOR}" ${_l10n_inputs}
  COMMENT "Generating the message catalogue"
  VERBATIM)

set(WENDLEMARK_L10N_GENERATED ${_l10n_outputs})
set(WENDLEMARK_L10N_INCLUDE_DIR "${_l10n_out}")

# The generator's own tests run it on small language files of their own.
function(wendlemark_l10n_test_setup target)
  target_compile_definitions(${target} PRIVATE
    WENDLEMARK_PYTHON="${WENDLEMARK_PYTHON3}"
    WENDLEMARK_L10N_GENERATOR="${WENDLEMARK_L10N_GENERATOR}")
endfunction()
